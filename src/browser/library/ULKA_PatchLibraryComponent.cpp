/*
 * Before converting legacy patches, this Ulka version of the library panel asks whether to back
 * them up first. "Yes" opens a folder chooser through the replaceable chooseBackupFolder. A folder
 * that overlaps any scanned folder is refused with an offer to choose again. Otherwise each legacy
 * file is copied into a backup subfolder and read back to compare. Conversion then starts after a
 * full backup, after "No" to the backup question, or after the user agrees to convert despite
 * failed copies. Cancelling the chooser ends everything. Each alert callback holds a SafePointer,
 * so an answer given after the panel is gone does nothing.
 */
#include "browser/library/ULKA_PatchLibraryComponent.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/Paths.h"

namespace
{
// The first name in folder that no file or folder has yet: the file's own,
// then with " (1)", " (2)", ... before its extension; each one plain file
// name in folder, so that "~Old.aupreset" is backed up beside the others.
juce::File unusedNameFor (const juce::File& source, const juce::File& folder)
{
    const auto name = source.getFileNameWithoutExtension();
    const auto extension = source.getFileExtension();
    auto candidate = PatchFileName::childOf (folder, name + extension);

    // If "Pad.xml" and "Pad (1).xml" both exist, the loop stops at "Pad (2).xml", the first number
    // that no file or folder uses.
    for (int number = 1; candidate.exists(); ++number)
        candidate = PatchFileName::childOf (folder, name + " (" + juce::String (number) + ")" + extension);

    return candidate;
}

bool copyWholeAndCompare (const juce::File& source, const juce::File& target)
{
    juce::MemoryBlock original;

    // A missing or unreadable source counts as a failed backup.
    if (! source.existsAsFile() || ! source.loadFileAsData (original))
        return false;

    const bool written = AtomicFileWriter::write (target, [&original] (juce::OutputStream& stream)
    {
        // An empty source writes nothing and still counts as written, so empty files are backed up
        // as empty files.
        return original.isEmpty() || stream.write (original.getData(), original.getSize());
    });

    juce::MemoryBlock copy;
    // Success means the target reads back byte for byte equal to the source, not just that the
    // write returned true.
    return written && target.loadFileAsData (copy) && copy == original;
}
}

ULKA_PatchLibraryComponent::ULKA_PatchLibraryComponent (juce::Array<juce::File>& foldersToUse,
                                                        KwJuce_UniversalPatchManager& manager,
                                                        std::shared_ptr<juce::ValueTree>& guiState,
                                                        KwJuce_ZUZ_AlertManager& alerts)
    : KwJuce_ZUZ_PatchLibrary (foldersToUse, manager, guiState, alerts)
{
    // The conversion task keeps the worker and completion the shared panel
    // installed: converting into the save location, then the lists and the
    // invalid-patch report.
    chooseBackupFolder = [this] (std::function<void (const juce::File&)> whenClosed)
    {
        // The native chooser is the default; tests or other callers can replace
        // chooseBackupFolder.
        launchNativeBackupChooser (std::move (whenClosed));
    };
}

ULKA_PatchLibraryComponent::~ULKA_PatchLibraryComponent() = default;

bool ULKA_PatchLibraryComponent::launchLegacyPatchesDialogue()
{
    return askAboutLegacyFiles (" incompatible patches detected.\n It is likely these were created using a previous version of Ulka.\n"
                                " Would you like to reformat them to be compatible with this version?\n"
                                "(These will be saved into your default save location).",
                                [this] { launchLegacyPatchBackupDialogue(); });
}

void ULKA_PatchLibraryComponent::launchLegacyPatchBackupDialogue()
{
    juce::Component::SafePointer<ULKA_PatchLibraryComponent> self (this);
    alertManager.createAndShowAlert ([self] (int result)
    {
        if (self == nullptr)
            return;

        // Result 1 ("No") converts without a backup. Any other result does nothing.
        if (result == 0)
            self->launchBackupLocationFileChooser();
        else if (result == 1)
            self->launchLegacyConversion();
    },
    "BACKUP?", "Would you like to backup your current patches first?", "Yes", "No", "", false, false);
}

void ULKA_PatchLibraryComponent::launchBackupLocationFileChooser()
{
    // With no chooser installed, "Yes" at the backup question leads nowhere and nothing is
    // converted.
    if (chooseBackupFolder == nullptr)
        return;

    juce::Component::SafePointer<ULKA_PatchLibraryComponent> self (this);
    chooseBackupFolder ([self] (const juce::File& folder)
    {
        if (self != nullptr)
            self->backupFolderChosen (folder);
    });
}

void ULKA_PatchLibraryComponent::launchSelectNewLocationDialogue()
{
    juce::Component::SafePointer<ULKA_PatchLibraryComponent> self (this);
    alertManager.createAndShowAlert ([self] (int result)
    {
        // "OK" reopens the chooser; "Cancel" ends without a backup or a conversion.
        if (self != nullptr && result == 0)
            self->launchBackupLocationFileChooser();
    },
    "ERROR", "Please choose a location that Ulka is not currently scanning.", "OK", "Cancel", "", false, false);
}

bool ULKA_PatchLibraryComponent::isScannedLocation (const juce::File& folder) const
{
    // Overlap in either direction counts: the folder equals, lies inside, or contains a scanned
    // folder. This keeps the backup copies out of the places the library scans. Default File
    // entries are skipped.
    for (const auto* list : { &folders, &patchManager.patchFolders })
        for (const auto& scanned : *list)
            if (scanned != juce::File() && (folder == scanned || folder.isAChildOf (scanned) || scanned.isAChildOf (folder)))
                return true;

    return false;
}

std::vector<juce::File> ULKA_PatchLibraryComponent::backUpLegacyFiles (const juce::File& folder) const
{
    // Copies go into the backupFolderName subfolder of the chosen folder. The sources that failed
    // are returned, so the user can decide whether to convert them anyway.
    const auto backupFolder = folder.getChildFile (backupFolderName);
    std::vector<juce::File> notBackedUp;

    for (const auto& source : mdlManager->legacyFiles)
        if (! copyWholeAndCompare (source, unusedNameFor (source, backupFolder)))
            notBackedUp.push_back (source);

    return notBackedUp;
}

void ULKA_PatchLibraryComponent::backupFolderChosen (const juce::File& folder)
{
    // Cancelled: no backup and no conversion.
    if (folder.getFullPathName().isEmpty())
        return;

    if (isScannedLocation (folder))
    {
        launchSelectNewLocationDialogue();
        return;
    }

    // Conversion goes ahead without a question only when every legacy file was copied and
    // verified.
    if (const auto notBackedUp = backUpLegacyFiles (folder); ! notBackedUp.empty())
        askToConvertWithoutBackup (notBackedUp);
    else
        launchLegacyConversion();
}

void ULKA_PatchLibraryComponent::askToConvertWithoutBackup (const std::vector<juce::File>& notBackedUp)
{
    juce::Component::SafePointer<ULKA_PatchLibraryComponent> self (this);
    alertManager.createAndShowAlert ([self] (int result)
    {
        if (self != nullptr && result == 0)
            self->launchLegacyConversion();
    },
    "ERROR",
    juce::String ((juce::int64) notBackedUp.size()) + " patch(es) could not be backed up.\nConvert them anyway?\n\n"
        + listFileNames (notBackedUp),
    "Convert", "Cancel", "", false, false);
}

void ULKA_PatchLibraryComponent::launchNativeBackupChooser (std::function<void (const juce::File&)> whenClosed)
{
    // The chooser is kept in a member so that it stays alive while the asynchronous dialog is
    // open. The native dialog is asked for.
    backupChooser = std::make_unique<juce::FileChooser> ("Select a directory to backup your patches...",
                                                         Paths::getUserFilesChooserFolder(),
                                                         juce::String(), true, false, nullptr);

    // Without a dialog program the framework shows its own browser, which
    // needs an open or save mode.
    backupChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [whenClosed] (const juce::FileChooser& chooser) { whenClosed (chooser.getResult()); });
}
