#include "patchstore/ULKA_PatchManager.h"

ULKA_PatchManager::ULKA_PatchManager (juce::AudioProcessorValueTreeState& state, juce::ValueTree& instanceState,
                                      Locations locations, std::unique_ptr<PatchLibrary> libraryToUse)
    : KwJuce_UniversalPatchManager (state,
                                    std::move (locations.patchFolders),
                                    std::move (locations.defaultPatchFolders),
                                    std::move (locations.userSettingsFile),
                                    std::move (locations.libraryFile),
                                    std::move (libraryToUse)),
      perInstanceState (instanceState)
{
    // (The legacy-state converter is built here.)

    // Later scans also index presets of the earlier version.
    library->setWildcard ("*.xml;*.aupreset");

    // (The legacy-file test is installed here, and the patch-slot file read.)
}

ULKA_PatchManager::~ULKA_PatchManager()
{
    // (The patch-slot file is written here.)
}
