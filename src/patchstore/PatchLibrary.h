#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// What the patch manager needs of the metadata library: a scan wildcard, a
// way to fill the index (from the patch folders or from the library file),
// selection by patch name, and listeners that hear of selections. The
// metadata library KwJuce_ZUZ_MDL_Manager implements it.
class PatchLibrary
{
public:
    // Library listeners are called last-added first.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void nodeSelected (juce::ValueTree& node) { juce::ignoreUnused (node); }
        virtual void nodeAdded (juce::ValueTree& node) { juce::ignoreUnused (node); }
        virtual void nodeRemoved (juce::ValueTree& node) { juce::ignoreUnused (node); }
    };

    // A rescan's link to the background task that runs it: the task shows the
    // progress and may ask the scan to stop. Both are called on the scanning
    // thread.
    class ScanTask
    {
    public:
        virtual ~ScanTask() = default;
        virtual bool shouldStopScanning() = 0;
        // 0 to 1: the share of the files processed so far.
        virtual void setScanProgress (double progress) = 0;
    };

    using LegacyFileTest = std::function<bool (juce::File)>;

    virtual ~PatchLibrary() = default;

    virtual void setWildcard (const juce::String& pattern) = 0;
    virtual juce::String getWildcard() const = 0;

    // Rebuilds the index from the patch files in folders; scanList receives
    // the files found. task may be null.
    virtual void rescanFromPatchFiles (ScanTask* task,
                                       const juce::Array<juce::File>& folders,
                                       juce::Array<juce::File>& scanList,
                                       const LegacyFileTest& isLegacyFile) = 0;
    // Reads the index from the library file. Returns false when the file
    // could not be read as a library (missing, damaged or of another kind);
    // the index is then empty.
    virtual bool populateFromFile() = 0;

    // A listener is registered at most once.
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;

    // Clears the current selection, then marks the node named name as
    // selected; when notify is set every listener's nodeSelected hears of it.
    // Returns false when no node has that name (the selection stays cleared).
    virtual bool selectPatch (const juce::String& name, bool notify) = 0;

    // The "MD_LIB" tree: one "Patch" node per patch.
    virtual juce::ValueTree& getLibraryTree() = 0;

    // A new "Patch" node for the patch tree whose file is at path: the
    // patch's metadata, "path", and the "types" and "timbres" lists split
    // into numbered properties. Does not add it to the library.
    virtual juce::ValueTree createNodeForPatch (const juce::ValueTree& patch, const juce::String& path) = 0;

    // Puts node in place of the first node with the same "name" (appending it
    // at the end either way) and calls every listener's nodeAdded with it.
    virtual void addPatchNode (juce::ValueTree node) = 0;
};
