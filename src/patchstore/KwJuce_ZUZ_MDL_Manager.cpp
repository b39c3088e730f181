/*
 * Keeps the metadata library tree in step with the patch files and the library file.
 * populateVTFromFile loads the stored index and prunes nodes whose files have gone.
 * rescanFromPatchFiles has scan build a separate ScanResult, possibly on a background task, and
 * adopt then swaps its children into the live tree, stores the three file lists and writes the
 * file. The manager listens to its own tree: a node's "selected" turning true is recorded as
 * selectedNode and passed to the library listeners, which is how selectPatch leads to a load.
 * aliveToken lets work queued to the message thread detect that the manager is gone.
 */
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/SafeXml.h"

#include <juce_events/juce_events.h>

namespace BI = BrowserIdentifiers;

namespace
{
const juce::Identifier patchType { "patch" };

// The empty and relative cases are rejected before any File is built from the path, so such a
// stored path simply counts as a missing file.
bool namesExistingFile (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

// A linear search comparing names as text; the first match ends it, so a tree with repeated names
// still answers true once.
bool hasNodeNamed (const juce::ValueTree& tree, const juce::String& name)
{
    for (const auto& child : tree)
        if (child.getProperty (BI::nameID).toString() == name)
            return true;

    return false;
}

// Removing from the end means each removal leaves the indices still to visit unchanged.
void removeAllChildrenLastFirst (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        tree.removeChild (i, nullptr);
}
}

// What a scan produces before it reaches the live tree.
struct KwJuce_ZUZ_MDL_Manager::ScanResult
{
    // Children are appended in scan order, so the first file seen with a name is the one indexed.
    juce::ValueTree tree { BI::MetadataLibraryID };
    std::vector<juce::File> invalid, legacy, duplicate;
};

KwJuce_ZUZ_MDL_Manager::KwJuce_ZUZ_MDL_Manager (juce::UndoManager* undo, juce::File file)
    : undoManager (undo),
      library (BI::MetadataLibraryID),
      libraryFile (std::move (file)),
      aliveToken (std::make_shared<KwJuce_ZUZ_MDL_Manager*> (this))
{
    // The manager listens to its own tree so that valueTreePropertyChanged sees selections made by
    // anyone holding the tree.
    library.addListener (this);
}

KwJuce_ZUZ_MDL_Manager::~KwJuce_ZUZ_MDL_Manager()
{
    // Reset first: an adopt that a background rescan already queued then finds the weak pointer
    // expired and does nothing.
    aliveToken.reset();
    library.removeListener (this);
}

//==============================================================================
void KwJuce_ZUZ_MDL_Manager::writeToFile()
{
    // A default File means the manager has no library file, so nothing is written.
    if (libraryFile == juce::File())
        return;

    // The selection lives only in memory.
    auto copy = library.createCopy();

    // Only the top-level patch nodes carry "selected", so one level of iteration clears every flag
    // in the copy while the live tree keeps its selection.
    for (auto child : copy)
        child.removeProperty (BI::selectedID, nullptr);

    Kw_GzipHandler::writeValueTreeToFile (copy, libraryFile);
}

bool KwJuce_ZUZ_MDL_Manager::populateVTFromFile()
{
    // A missing, oversized or damaged file yields an invalid tree, and an invalid tree has no
    // type, so the check below rejects it as well.
    const auto stored = Kw_GzipHandler::getValueTreeFromFile (libraryFile);

    // A file that cannot be read leaves the library the browser shows as it
    // was, rather than empty until the next rescan.
    if (! stored.hasType (BI::MetadataLibraryID))
        return false;

    removeAllChildrenLastFirst (library);
    library.copyPropertiesAndChildrenFrom (stored, nullptr);

    // Patch files deleted since the library was written leave it. Each node
    // goes by itself (not by its name), so a repeated name can never take a
    // patch that still exists with it.
    int dropped = 0;

    // Walked backwards so that a removal does not shift nodes still to be checked; with three
    // nodes whose middle file is gone, index 1 goes and index 0 is still visited next.
    for (int i = library.getNumChildren(); --i >= 0;)
    {
        if (! namesExistingFile (library.getChild (i).getProperty (BI::pathID).toString()))
        {
            library.removeChild (i, nullptr);
            ++dropped;
        }
    }

    // The file is rewritten only when something was pruned, so a clean load leaves it untouched.
    if (dropped > 0)
        writeToFile();

    return true;
}

//==============================================================================
void KwJuce_ZUZ_MDL_Manager::rescanFromPatchFiles (ScanTask* task,
                                                   const juce::Array<juce::File>& folders,
                                                   juce::Array<juce::File>& scanList,
                                                   const LegacyFileTest& isLegacyFile)
{
    // The scan itself always runs on the calling thread; only the hand-over to the live tree
    // depends on which thread that is.
    auto result = scan (task, folders, scanList, isLegacyFile);

    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // Without a task, or without a message manager, the result is adopted directly on the calling
    // thread.
    const bool onBackgroundTask = task != nullptr && messageManager != nullptr && ! messageManager->isThisTheMessageThread();

    if (! onBackgroundTask)
    {
        adopt (std::move (result));
        return;
    }

    // The browser's rows watch the live tree: it changes on the message
    // thread only, and not at all once the manager is gone.
    std::weak_ptr<KwJuce_ZUZ_MDL_Manager*> alive = aliveToken;
    auto shared = std::make_shared<ScanResult> (std::move (result));

    juce::MessageManager::callAsync ([alive, shared]
    {
        // Fails once the destructor has reset the token, so a late result is dropped instead of
        // touching a deleted manager.
        if (auto owner = alive.lock())
            (*owner)->adopt (std::move (*shared));
    });
}

KwJuce_ZUZ_MDL_Manager::ScanResult KwJuce_ZUZ_MDL_Manager::scan (ScanTask* task,
                                                                const juce::Array<juce::File>& folders,
                                                                juce::Array<juce::File>& scanList,
                                                                const LegacyFileTest& isLegacyFile) const
{
    ScanResult result;

    const auto listFiles = [this] (const juce::File& folder)
    {
        // The search is recursive, so sub-folders of each given folder are included.
        auto files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, wildcard);
        // Directory order differs between file systems; sorted, the first of
        // two patches with one name is the same everywhere.
        files.sort();
        return files;
    };

    const auto isScannable = [] (const juce::File& folder)
    {
        return folder != juce::File() && folder.exists();
    };

    // A first pass counts every file so that progress is a fraction of the whole scan; with
    // folders of 30 and 10 files, the 35th file reports 0.875.
    int total = 0;

    for (const auto& folder : folders)
        if (isScannable (folder))
            total += listFiles (folder).size();

    int processed = 0;

    for (const auto& folder : folders)
    {
        if (! isScannable (folder))
            continue;

        // scanList is the caller's array and is overwritten per folder, so after the loop it holds
        // only the last scannable folder's files.
        scanList = listFiles (folder);

        for (const auto& file : scanList)
        {
            if (task != nullptr)
            {
                // Stopping returns what was gathered so far, and the caller adopts and writes that
                // partial result like a complete one.
                if (task->shouldStopScanning())
                    return result;

                ++processed;
                // If files appeared between the two listings, total can be 0 here; the guard
                // avoids dividing by zero.
                task->setScanProgress (total > 0 ? static_cast<double> (processed) / static_cast<double> (total) : 1.0);
            }

            // The legacy test runs first, so a legacy file is never parsed as XML and never
            // reaches the invalid list.
            if (isLegacyFile && isLegacyFile (file))
            {
                result.legacy.push_back (file);
                continue;
            }

            const auto xml = SafeXml::parseFile (file);

            if (xml == nullptr || ! xml->hasTagName (patchType.toString()))
            {
                result.invalid.push_back (file);
                continue;
            }

            auto patch = juce::ValueTree::fromXml (*xml);
            auto metadata = patch.getChildWithName (BI::metaDataID);

            // A patch tree without metadata is no patch of any kind.
            if (! metadata.isValid())
                continue;

            // Validity is checked before the name, so an invalid file never claims a name.
            // Duplicates are judged against this scan's tree only, not the live library; the
            // earlier folder, or the earlier sorted file within a folder, keeps the name.
            if (testForInvalidPatch (patch, file))
                result.invalid.push_back (file);
            else if (hasNodeNamed (result.tree, metadata.getProperty (BI::nameID).toString()))
                result.duplicate.push_back (file);
            else
                result.tree.appendChild (parsePatchMetadata (patch, file.getFullPathName()), nullptr);
        }
    }

    return result;
}

void KwJuce_ZUZ_MDL_Manager::adopt (ScanResult&& result)
{
    // Only children are replaced; the library root's own properties stay as they were.
    replaceChildren (library, result.tree);
    invalidFiles = std::move (result.invalid);
    legacyFiles = std::move (result.legacy);
    duplicateFiles = std::move (result.duplicate);
    // The file is written even after a stopped scan, so the stored index matches the partial tree.
    writeToFile();
}

void KwJuce_ZUZ_MDL_Manager::replaceChildren (juce::ValueTree& target, const juce::ValueTree& source)
{
    removeAllChildrenLastFirst (target);

    // Deep copies, so the live tree shares no nodes with the scan's tree.
    for (const auto& child : source)
        target.appendChild (child.createCopy(), nullptr);
}

//==============================================================================
bool KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (juce::ValueTree& patch, juce::File file)
{
    const auto metadata = patch.getChildWithName (BI::metaDataID);

    // Both the metadata and the parameter child must be present.
    if (! metadata.isValid() || ! patch.getChildWithName (BI::paramDataID).isValid())
        return true;

    // Only presence is checked here; an empty name or author passes, while the collection must
    // also be non-empty.
    for (const auto* id : { &BI::nameID, &BI::authorID, &BI::collectionID })
        if (! metadata.hasProperty (*id))
            return true;

    if (metadata.getProperty (BI::collectionID).toString().isEmpty())
        return true;

    for (const auto* id : { &BI::notesID, &BI::categoryID, &BI::favID, &BI::instrumentID, &BI::typesID, &BI::timbresID })
        if (! metadata.hasProperty (*id))
            return true;

    // A default file (the collection import's) names no file to look for.
    if (file.getFileName().isNotEmpty() && ! file.existsAsFile())
        return true;

    return false;
}

bool KwJuce_ZUZ_MDL_Manager::testForDuplicatePatch (juce::ValueTree& metadata)
{
    // Unlike the scan's duplicate test, this one compares against the live library.
    return hasNodeNamed (library, metadata.getProperty (BI::nameID).toString());
}

juce::ValueTree KwJuce_ZUZ_MDL_Manager::parsePatchMetadata (juce::ValueTree patch, juce::String path)
{
    juce::ValueTree node (BI::MdlChildID);
    const auto metadata = patch.getChildWithName (BI::metaDataID);

    // Without metadata the node gets only "path", and the two list conversions receive empty text
    // and add nothing.
    if (metadata.isValid())
        node.copyPropertiesAndChildrenFrom (metadata, nullptr);

    node.setProperty (BI::pathID, path, nullptr);
    // convertList removes the copied comma-separated "timbres" and "types" properties, leaving
    // only the numbered ones.
    convertList (node, metadata.getProperty (BI::timbresID).toString(), BI::timbresID);
    convertList (node, metadata.getProperty (BI::typesID).toString(), BI::typesID);
    return node;
}

void KwJuce_ZUZ_MDL_Manager::convertList (juce::ValueTree& node, juce::String list, juce::Identifier key)
{
    // Example: " Pad, ,Lead" becomes "Pad", " ", "Lead", giving types0=Pad and types2=Lead;
    // "Pad,,Lead" loses its empty token and gives types0=Pad and types1=Lead.
    auto tokens = juce::StringArray::fromTokens (list.trim(), ",", {});

    // A token with no characters at all is no entry; a blank one keeps its
    // number but sets nothing.
    tokens.removeEmptyStrings (false);

    for (int i = 0; i < tokens.size(); ++i)
    {
        const auto entry = tokens[i].trim();

        if (entry.isNotEmpty())
            node.setProperty (key.toString() + juce::String (i), entry, nullptr);
    }

    node.removeProperty (key, nullptr);
}

//==============================================================================
bool KwJuce_ZUZ_MDL_Manager::selectPatch (const juce::String& name, bool notify)
{
    // Starting a transaction makes the clear and the new selection undo together as one step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // The old selection is cleared even when name matches no node, in which case false is returned
    // and no node is left selected.
    auto previous = library.getChildWithProperty (BI::selectedID, true);

    if (previous.isValid())
        previous.setProperty (BI::selectedID, false, undoManager);

    // The first node carrying that name is chosen.
    auto node = library.getChildWithProperty (BI::nameID, name);

    if (! node.isValid())
        return false;

    if (notify)
        node.setProperty (BI::selectedID, true, undoManager);
    else
        node.setPropertyExcludingListener (this, BI::selectedID, true, undoManager);

    return true;
}

void KwJuce_ZUZ_MDL_Manager::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Only the selection loads: other flags turning true ("favourite",
    // "alpha") are data.
    if (property != BI::selectedID || ! static_cast<bool> (node.getProperty (property)))
        return;

    // Stored before the listeners run, so a listener calling getSelectedNode already sees this
    // node.
    selectedNode = node;
    listeners.call ([&node] (Listener& l) { l.nodeSelected (node); });
}

void KwJuce_ZUZ_MDL_Manager::announceNodeAdded (juce::ValueTree& node)
{
    listeners.call ([&node] (Listener& l) { l.nodeAdded (node); });
}

void KwJuce_ZUZ_MDL_Manager::announceNodeRemoved (juce::ValueTree& node)
{
    listeners.call ([&node] (Listener& l) { l.nodeRemoved (node); });
}

void KwJuce_ZUZ_MDL_Manager::addPatchNode (juce::ValueTree node)
{
    // Only the first node with the same name is replaced, and the new node is appended at the end
    // rather than taking the old position.
    const auto previous = library.getChildWithProperty (BrowserIdentifiers::nameID, node[BrowserIdentifiers::nameID]);

    if (previous.isValid())
        library.removeChild (previous, nullptr);

    library.appendChild (node, nullptr);
    // Listeners hear of the node before the library file is written.
    announceNodeAdded (node);
    writeToFile();
}
