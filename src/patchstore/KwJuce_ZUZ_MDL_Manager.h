#pragma once

#include "patchstore/PatchLibrary.h"
#include "patchstore/ReverseOrderListenerList.h"

#include <memory>
#include <vector>

// The metadata library: the index of every patch file in the patch folders,
// one "Patch" node per patch under a root "MD_LIB" with the patch's metadata,
// the path of its file and its type and timbre tags as numbered properties
// (types0, types1, ...). The browser reads and filters this tree instead of
// opening patch files; selecting a node ("selected" turning true) is how a
// patch is chosen for loading.
//
// The index persists in the library file, a compressed value tree (despite
// its ".xml" name) without the "selected" flags.
//
// Threads: the tree that listeners watch is changed on the message thread
// only. A rescan run by a background task off the message thread builds its
// tree on that thread and hands it to the message thread, which swaps it in,
// fills the three file lists and writes the library file.
class KwJuce_ZUZ_MDL_Manager : public PatchLibrary,
                               public juce::ValueTree::Listener
{
public:
    // Library listeners (not the tree's own listeners).
    using Listener = PatchLibrary::Listener;

    // undoManager records selections (may be null).
    KwJuce_ZUZ_MDL_Manager (juce::UndoManager* undoManager, juce::File libraryFile);
    ~KwJuce_ZUZ_MDL_Manager() override;

    //==============================================================================
    // Writes the library (without "selected") to the library file. Nothing
    // happens when the manager has no library file.
    void writeToFile();

    // Replaces the library with the library file's content, dropping nodes
    // whose patch file no longer exists; the file is rewritten when any was
    // dropped. Returns false, leaving the library empty, when the file does
    // not hold a library.
    bool populateVTFromFile();

    // Rebuilds the library from the patch files matching the wildcard in
    // folders (sub-folders included, hidden files left out), folder by
    // folder, then writes the library file. Files the legacy test accepts go
    // to the legacy list, files that are no valid patch to the invalid list,
    // a later file with a name already indexed to the duplicate list. When
    // task asks to stop, the files processed so far stay indexed.
    void rescanFromPatchFiles (ScanTask* task,
                               const juce::Array<juce::File>& folders,
                               juce::Array<juce::File>& scanList,
                               const LegacyFileTest& isLegacyFile) override;

    // True when the patch tree lacks what the library needs: both children,
    // the nine metadata properties and a non-empty collection; or when file
    // has a name but is no existing file. A file without a name is not
    // examined.
    static bool testForInvalidPatch (juce::ValueTree& patch, juce::File file);

    // True when the library already has a node with the metadata's name.
    bool testForDuplicatePatch (juce::ValueTree& metadata);

    // A new "Patch" node for patch: its metadata, "path", and the tag lists
    // split into numbered properties.
    static juce::ValueTree parsePatchMetadata (juce::ValueTree patch, juce::String path);

    // Splits the comma-separated list into the properties key0, key1, ...
    // (numbered by position, empty entries skipped but counted) and removes
    // the property key itself.
    static void convertList (juce::ValueTree& node, juce::String list, juce::Identifier key);

    // Undoable: clears the selected node, then selects the node named name.
    // Without notify no library listener hears of it (nothing loads), but
    // the tree's other listeners do.
    bool selectPatch (const juce::String& name, bool notify) override;

    // Tells the library listeners of a node a user added or removed.
    void announceNodeAdded (juce::ValueTree& node);
    void announceNodeRemoved (juce::ValueTree& node);

    //==============================================================================
    void setWildcard (const juce::String& pattern) override { wildcard = pattern; }
    juce::String getWildcard() const override { return wildcard; }
    bool populateFromFile() override { return populateVTFromFile(); }
    void addListener (Listener* listener) override { listeners.add (listener); }
    void removeListener (Listener* listener) override { listeners.remove (listener); }
    juce::ValueTree& getLibraryTree() override { return library; }
    juce::ValueTree createNodeForPatch (const juce::ValueTree& patch, const juce::String& path) override
    {
        return parsePatchMetadata (patch, path);
    }
    // A saved patch replaces the node of the same name; the library file
    // follows so that the next start finds it.
    void addPatchNode (juce::ValueTree node) override;

    // The node whose "selected" turned true last; invalid until then.
    juce::ValueTree getSelectedNode() const { return selectedNode; }
    // Makes node (may be invalid) the selected node and tells no listener:
    // a browser opening over the loaded patch shows it without loading it
    // again, which a silent selectPatch alone does not record.
    void setSelectedNode (const juce::ValueTree& node) { selectedNode = node; }
    const juce::File& getLibraryFile() const noexcept { return libraryFile; }
    // The undo manager that records selections; may be null.
    juce::UndoManager* getUndoManager() const noexcept { return undoManager; }

    // Filled by the last rescan, for the browser to report.
    std::vector<juce::File> invalidFiles;
    std::vector<juce::File> legacyFiles;
    std::vector<juce::File> duplicateFiles;

private:
    struct ScanResult;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    ScanResult scan (ScanTask* task, const juce::Array<juce::File>& folders,
                     juce::Array<juce::File>& scanList, const LegacyFileTest& isLegacyFile) const;
    void adopt (ScanResult&& result);
    static void replaceChildren (juce::ValueTree& target, const juce::ValueTree& source);

    juce::UndoManager* undoManager = nullptr;
    juce::String wildcard { "*.xml" };
    juce::ValueTree library;
    juce::ValueTree selectedNode;
    ReverseOrderListenerList<Listener> listeners;
    juce::File libraryFile;

    // Lets a rescan handed to the message thread find out whether the manager
    // is still there. Created and reset on the message thread.
    std::shared_ptr<KwJuce_ZUZ_MDL_Manager*> aliveToken;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_MDL_Manager)
};
