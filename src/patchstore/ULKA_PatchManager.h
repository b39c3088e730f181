#pragma once

#include "patchstore/KwJuce_UniversalPatchManager.h"

// Ulka's patch manager: applies patches with the module and section locks
// respected. Holds a reference to the processor's per-instance tree, whose
// "voice" nodes carry the module locks; the tree must outlive the manager.
class ULKA_PatchManager : public KwJuce_UniversalPatchManager
{
public:
    // Where the manager's files and folders are. Empty files are never read:
    // the settings trees then take their defaults and the library starts
    // from the (possibly empty) patch folders.
    struct Locations
    {
        juce::Array<juce::File> patchFolders;
        juce::Array<juce::File> defaultPatchFolders;
        juce::File userSettingsFile;
        juce::File libraryFile;
    };

    ULKA_PatchManager (juce::AudioProcessorValueTreeState& state, juce::ValueTree& perInstanceState,
                       Locations locations, std::unique_ptr<PatchLibrary> library = nullptr);
    ~ULKA_PatchManager() override;

    juce::ValueTree& perInstanceState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_PatchManager)
};
