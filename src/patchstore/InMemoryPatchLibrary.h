#pragma once

#include "patchstore/PatchLibrary.h"
#include "patchstore/ReverseOrderListenerList.h"

// A patch library whose index lives only in memory: nodes are added to its
// tree by whoever knows the patches. It neither scans folders nor reads a
// library file (both leave the index as it is); selection and listeners
// behave as in the full library.
class InMemoryPatchLibrary : public PatchLibrary
{
public:
    InMemoryPatchLibrary();

    void setWildcard (const juce::String& pattern) override { wildcard = pattern; }
    juce::String getWildcard() const override { return wildcard; }

    void rescanFromPatchFiles (const juce::Array<juce::File>& folders, juce::Array<juce::File>& scanList,
                               const LegacyFileTest& isLegacyFile) override;
    void populateFromFile() override {}

    void addListener (Listener* listener) override { listeners.add (listener); }
    void removeListener (Listener* listener) override { listeners.remove (listener); }

    bool selectPatch (const juce::String& name, bool notify) override;

    juce::ValueTree& getLibraryTree() override { return library; }

    juce::ValueTree createNodeForPatch (const juce::ValueTree& patch, const juce::String& path) override;
    void addPatchNode (juce::ValueTree node) override;

private:
    juce::String wildcard;
    juce::ValueTree library;
    ReverseOrderListenerList<Listener> listeners;
};
