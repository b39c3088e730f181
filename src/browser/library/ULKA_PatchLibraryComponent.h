#pragma once

#include "browser/library/KwJuce_ZUZ_PatchLibrary.h"

#include <functional>
#include <memory>
#include <vector>

// Ulka's library panel: the shared library page, with the product's own
// handling of legacy patches found by a rescan. Instead of the shared
// question it asks in turn: convert them? back up the originals first? into
// which folder? It then copies the originals into "Ulka Patch Backup" in
// that folder and converts in the background. Message thread only.
class ULKA_PatchLibraryComponent : public KwJuce_ZUZ_PatchLibrary
{
public:
    ULKA_PatchLibraryComponent (juce::Array<juce::File>& folders, KwJuce_UniversalPatchManager& manager,
                                std::shared_ptr<juce::ValueTree>& guiState, KwJuce_ZUZ_AlertManager& alerts);
    ~ULKA_PatchLibraryComponent() override;

    // The first question of the chain, when the last rescan found legacy
    // files; returns whether it asked.
    bool launchLegacyPatchesDialogue() override;
    // "BACKUP?": "Yes" opens the folder chooser, "No" converts at once.
    void launchLegacyPatchBackupDialogue();
    // Asks for the folder to back up into; a cancelled chooser ends the chain.
    void launchBackupLocationFileChooser();
    // "ERROR" for a folder that is, lies inside or holds a scanned folder:
    // "OK" asks for another folder, "Cancel" ends the chain.
    void launchSelectNewLocationDialogue();

    // True when folder is a scanned folder, lies inside one or holds one:
    // backups there would be scanned as legacy files again.
    bool isScannedLocation (const juce::File& folder) const;
    // Copies every legacy file into folder/"Ulka Patch Backup", never over an
    // existing file (a taken name gets " (1)", " (2)", ...), each copy written
    // whole and compared with its source. Returns the files that were not
    // backed up.
    std::vector<juce::File> backUpLegacyFiles (const juce::File& folder) const;

    // Shows the backup folder chooser and calls back once with the folder
    // chosen, or an empty File when cancelled. Replaceable so that tests
    // never open a dialog.
    std::function<void (std::function<void (const juce::File&)>)> chooseBackupFolder;

    // The chooser of the last backup request, kept until its callback ran.
    std::unique_ptr<juce::FileChooser> backupChooser;

    static inline const juce::String backupFolderName { "Ulka Patch Backup" };

private:
    void backupFolderChosen (const juce::File& folder);
    void askToConvertWithoutBackup (const std::vector<juce::File>& notBackedUp);
    void launchNativeBackupChooser (std::function<void (const juce::File&)> whenClosed);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_PatchLibraryComponent)
};
