#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

// What the patch manager needs of the metadata library: a scan wildcard, a
// way to fill the index (from the patch folders or from the library file),
// selection by patch name, and listeners that hear of selections. The patch
// manager talks to the library only through this, so the full library (with
// its file, scans and tags) can take the place of InMemoryPatchLibrary
// without changes to the manager.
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

    using LegacyFileTest = std::function<bool (juce::File)>;

    virtual ~PatchLibrary() = default;

    virtual void setWildcard (const juce::String& pattern) = 0;
    virtual juce::String getWildcard() const = 0;

    // Rebuilds the index from the patch files in folders; scanList receives
    // the files found.
    virtual void rescanFromPatchFiles (const juce::Array<juce::File>& folders,
                                       juce::Array<juce::File>& scanList,
                                       const LegacyFileTest& isLegacyFile) = 0;
    // Reads the index from the library file.
    virtual void populateFromFile() = 0;

    // A listener is registered at most once.
    virtual void addListener (Listener* listener) = 0;
    virtual void removeListener (Listener* listener) = 0;

    // Marks the node named name as selected and, when notify is set, calls
    // every listener's nodeSelected with it. Returns false, doing nothing,
    // when no node has that name.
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
