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
    auto node = library.getChildWithProperty (BrowserIdentifiers::nameID, name);

    if (! node.isValid())
        return false;

    for (auto child : library)
        child.removeProperty (BrowserIdentifiers::selectedID, nullptr);

    node.setProperty (BrowserIdentifiers::selectedID, true, nullptr);

    if (notify)
        listeners.call ([&node] (Listener& l) { l.nodeSelected (node); });

    return true;
}
