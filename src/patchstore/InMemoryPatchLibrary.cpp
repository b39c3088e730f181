/*
 * Keeps a patch index entirely in one in-memory tree: callers build nodes from patch trees with
 * createNodeForPatch and enter them with addPatchNode, which replaces any node of the same name
 * and tells listeners. selectPatch marks one node as selected by name and can notify listeners.
 * Scanning leaves the index as it is.
 */
#include "patchstore/InMemoryPatchLibrary.h"

#include "patchstore/BrowserIdentifiers.h"

InMemoryPatchLibrary::InMemoryPatchLibrary()
    : library (BrowserIdentifiers::MetadataLibraryID)
{
}

void InMemoryPatchLibrary::rescanFromPatchFiles (const juce::Array<juce::File>&, juce::Array<juce::File>& scanList,
                                                 const LegacyFileTest&)
{
    // Nothing is indexed from disk here: the scan finds no files.
    scanList.clearQuick();
}

bool InMemoryPatchLibrary::selectPatch (const juce::String& name, bool notify)
{
    // Lookup is by exact name, and only the first match counts.
    auto node = library.getChildWithProperty (BrowserIdentifiers::nameID, name);

    // An unknown name returns false and leaves the previous selection in place.
    if (! node.isValid())
        return false;

    // The flag is cleared on every child first, so at most one node stays selected.
    for (auto child : library)
        child.removeProperty (BrowserIdentifiers::selectedID, nullptr);

    node.setProperty (BrowserIdentifiers::selectedID, true, nullptr);

    if (notify)
        listeners.call ([&node] (Listener& l) { l.nodeSelected (node); });

    return true;
}

namespace
{
// "a,b," becomes key0 "a" and key1 "b"; a blank entry keeps its number.
void splitList (juce::ValueTree& node, const juce::String& list, const juce::Identifier& key)
{
    // Only commas split the list, with no quote handling. An empty token, as after a trailing
    // comma, is dropped before numbering. A whitespace-only token stays and keeps its index but
    // sets nothing: " a, ,b" gives key0 "a" and key2 "b".
    auto tokens = juce::StringArray::fromTokens (list.trim(), ",", {});
    tokens.removeEmptyStrings (false);

    for (int i = 0; i < tokens.size(); ++i)
        if (const auto token = tokens[i].trim(); token.isNotEmpty())
            node.setProperty (key.toString() + juce::String (i), token, nullptr);

    // The combined list property is removed, so only the numbered keys stay.
    node.removeProperty (key, nullptr);
}
}

juce::ValueTree InMemoryPatchLibrary::createNodeForPatch (const juce::ValueTree& patch, const juce::String& path)
{
    juce::ValueTree node (BrowserIdentifiers::MdlChildID);
    const auto metadata = patch.getChildWithName (BrowserIdentifiers::metaDataID);

    // Without metadata the node keeps just its path, and both splits find an empty list.
    if (metadata.isValid())
        node.copyPropertiesAndChildrenFrom (metadata, nullptr);

    // Set after the copy, so a "path" inside the metadata never wins.
    node.setProperty (BrowserIdentifiers::pathID, path, nullptr);
    splitList (node, metadata[BrowserIdentifiers::timbresID].toString(), BrowserIdentifiers::timbresID);
    splitList (node, metadata[BrowserIdentifiers::typesID].toString(), BrowserIdentifiers::typesID);
    return node;
}

void InMemoryPatchLibrary::addPatchNode (juce::ValueTree node)
{
    // Removing before appending keeps one node per name; listeners hear only of the addition.
    const auto previous = library.getChildWithProperty (BrowserIdentifiers::nameID, node[BrowserIdentifiers::nameID]);

    if (previous.isValid())
        library.removeChild (previous, nullptr);

    library.appendChild (node, nullptr);
    listeners.call ([&node] (Listener& l) { l.nodeAdded (node); });
}
