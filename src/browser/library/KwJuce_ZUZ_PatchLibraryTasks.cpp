// The library panel's background tasks (rescan and legacy conversion), their
// completions and the reports on what a rescan found.

#include "browser/library/KwJuce_ZUZ_PatchLibrary.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/collections/KwJuce_ZUZ_AddCollectionMenu.h"
#include "browser/saving/KwJuce_ZUZ_Saving.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/Paths.h"
#include "patchstore/SafeXml.h"

namespace
{
constexpr size_t maxListedNames = 11;
// Every caller passes this; the task ignores it.
constexpr int taskPriority = 5;

bool isInside (const juce::File& file, const juce::File& folder)
{
    return folder != juce::File() && file.isAChildOf (folder);
}
}

// The run functions do the work on the tasks' threads. Each completion rebuilds the lists and then
// reports what the run found: the rescan's completion asks about legacy files first, and the
// conversion's completion goes straight to the duplicate and invalid reports.
void KwJuce_ZUZ_PatchLibrary::installTaskFunctions()
{
    refreshPatchesTask.runFunction = [this]
    {
        // The task itself is passed in so that the scan can see a stop request and end between two
        // files.
        mdlManager->rescanFromPatchFiles (&refreshPatchesTask, patchManager.patchFolders, patchManager.scanList,
                                          patchManager.isLegacyFile);
        // A stop request may come after the last file; the marker then only
        // costs one more rescan.
        rescanStoppedShort = refreshPatchesTask.threadShouldExit();
    };

    refreshPatchesTask.completionFunction = [this]
    {
        // noteRescanEnded clears the flag as it reads it, so a run that stopped short writes the
        // marker once, not again later.
        noteRescanEnded();
        refreshListsAfterScan();

        // This shows one question at a time. The invalid-patch report comes here only when there
        // are no legacy files to ask about; otherwise it comes from the conversion's completion,
        // when the user chooses to convert.
        if (! launchLegacyPatchesDialogue())
            launchInvalidPatchesDialogue();
    };

    // The conversion ends with a rescan that always runs to its end.
    scanLegacyTask.runFunction = [this]
    {
        // A file that gave no patch is left where it was; the log says why.
        for (const auto& problem : patchManager.convertLegacyPatches (&scanLegacyTask, conversionFolder).problems)
            juce::Logger::writeToLog ("Legacy conversion: " + problem);
    };

    scanLegacyTask.completionFunction = [this]
    {
        refreshListsAfterScan();
        launchInvalidPatchesDialogue();
    };
}

void KwJuce_ZUZ_PatchLibrary::refreshListsAfterScan()
{
    updatePatches();
    // Row 0 is chosen because updatePatches leaves choosing a collection to its caller.
    collectionList.setToValue (0, true);

    // Both are set by the browser shell before any task can run.
    if (savingPanel != nullptr)
        savingPanel->setSaveMenuVTs();

    if (addCollectionMenu != nullptr)
        addCollectionMenu->impExp.populateList();
}

// Stopping both workers comes first. Then the flag of a rescan still in progress is settled here,
// because its completion function will not run.
void KwJuce_ZUZ_PatchLibrary::stopTasks()
{
    // The workers stop between two files.
    refreshPatchesTask.stopWorker();
    scanLegacyTask.stopWorker();

    // The run's completion will not come: the task goes with this panel.
    if (refreshPatchesTask.isRunInProgress())
        noteRescanEnded();
}

void KwJuce_ZUZ_PatchLibrary::noteRescanEnded()
{
    // exchange reads and clears the flag in one step, so the stop is dealt with once whether the
    // completion or stopTasks gets here first.
    if (! rescanStoppedShort.exchange (false))
        return;

    // The library holds only what was scanned before the stop: the next
    // browser to be shown rescans.
    if (! AtomicFileWriter::writeText (Paths::getRescanMarkerFile(), {}))
        juce::Logger::writeToLog ("Could not write the rescan marker " + Paths::getRescanMarkerFile().getFullPathName());
}

void KwJuce_ZUZ_PatchLibrary::launchLegacyConversion()
{
    // A second launch during a run is ignored, so conversionFolder never changes under a worker
    // that is still reading it.
    if (scanLegacyTask.isRunInProgress())
        return;

    // An empty path is passed on when no save panel has been set.
    conversionFolder = savingPanel != nullptr ? savingPanel->saveLocation.getFullPathName() : juce::String();
    scanLegacyTask.launchThread (taskPriority);
}

//==============================================================================
bool KwJuce_ZUZ_PatchLibrary::launchLegacyPatchesDialogue()
{
    // The count is put in front of the question, so with 3 files the alert reads "3 legacy
    // patches/banks detected." followed by the rest.
    return askAboutLegacyFiles (" legacy patches/banks detected.\n Would you like to convert them to be compatible with this instrument?\n"
                                "(These will be saved into your default save location).",
                                [this] { launchLegacyConversion(); });
}

bool KwJuce_ZUZ_PatchLibrary::askAboutLegacyFiles (const juce::String& question, std::function<void()> onYes)
{
    const auto count = mdlManager->legacyFiles.size();

    if (count == 0)
        return false;

    juce::Component::SafePointer<KwJuce_ZUZ_PatchLibrary> self (this);
    // The alert can be answered after the panel is gone; the SafePointer then makes the answer do
    // nothing. Result 0 is the first button, "Yes".
    alertManager.createAndShowAlert ([self, onYes = std::move (onYes)] (int result)
    {
        if (self != nullptr && result == 0)
            onYes();
    },
    "WARNING", juce::String ((juce::int64) count) + question, "Yes", "No", "", false, false);

    return true;
}

// Two files "a.xml" and "b.xml" give "a, b, ". Twelve files give the first eleven names, each
// followed by ", ", and then "...".
juce::String KwJuce_ZUZ_PatchLibrary::listFileNames (const std::vector<juce::File>& files)
{
    juce::String names;

    for (size_t i = 0; i < files.size() && i < maxListedNames; ++i)
        names << files[i].getFileNameWithoutExtension() << ", ";

    if (files.size() > maxListedNames)
        names << "...";

    return names;
}

std::vector<juce::File> KwJuce_ZUZ_PatchLibrary::invalidPatchFilesToOffer() const
{
    // This is the first of each folder list, or a default File when that list is empty; isInside
    // matches no file against a default File.
    const juce::File factoryFolders[] { folders.isEmpty() ? juce::File() : folders.getReference (0),
                                        patchManager.defaultPatchFolders.isEmpty() ? juce::File()
                                                                                   : patchManager.defaultPatchFolders.getReference (0) };
    std::vector<juce::File> offered;

    // A file that does not parse, or whose root is not "patch" in any letter case, is never
    // offered.
    for (const auto& file : mdlManager->invalidFiles)
    {
        if (isInside (file, factoryFolders[0]) || isInside (file, factoryFolders[1]))
            continue;

        // The library takes the root's name as the scan does, in any case.
        if (const auto xml = SafeXml::parseFile (file); xml != nullptr && xml->getTagName().equalsIgnoreCase ("patch"))
            offered.push_back (file);
    }

    return offered;
}

void KwJuce_ZUZ_PatchLibrary::launchInvalidPatchesDialogue()
{
    const auto& duplicates = mdlManager->duplicateFiles;

    // The duplicates alert has no callback and only informs; it is shown whether or not any
    // invalid files follow.
    if (! duplicates.empty())
        alertManager.createAndShowAlert ({}, "WARNING",
                                         juce::String ((juce::int64) duplicates.size())
                                             + " duplicate patch(es) detected.\nOnly one version of these patches will be available.\n\n"
                                             + listFileNames (duplicates),
                                         "OK", "", "", false, false);

    auto offered = invalidPatchFilesToOffer();

    if (offered.empty())
        return;

    juce::Component::SafePointer<KwJuce_ZUZ_PatchLibrary> self (this);
    const auto message = juce::String ((juce::int64) offered.size())
                         + " invalid patch(es) detected.\nWould you like to move these files to trash?\n\n"
                         + listFileNames (offered);

    alertManager.createAndShowAlert ([self, files = std::move (offered)] (int result)
    {
        if (self == nullptr || result != 0)
            return;

        std::vector<juce::File> refused;
        juce::String firstReason;

        for (const auto& file : files)
        {
            // Without a moveToTrash function, every file counts as refused, with an empty reason.
            const auto moved = self->moveToTrash != nullptr ? self->moveToTrash (file) : juce::Result::fail ({});

            // A file counts as trashed only when the call succeeded and the file is really gone
            // from its place.
            if (moved.wasOk() && ! file.exists())
                continue;

            refused.push_back (file);

            // Only the first non-empty error message is kept, so the report shows one reason for
            // all the refused files.
            if (firstReason.isEmpty())
                firstReason = moved.getErrorMessage();
        }

        if (! refused.empty())
            self->reportFilesNotTrashed (refused, firstReason);
    },
    "WARNING", message, "Yes", "No", "", false, false);
}

void KwJuce_ZUZ_PatchLibrary::reportFilesNotTrashed (const std::vector<juce::File>& files, const juce::String& firstReason)
{
    auto message = juce::String ((juce::int64) files.size()) + " file(s) could not be moved to trash:\n\n" + listFileNames (files);

    if (firstReason.isNotEmpty())
        message << "\n\n" << firstReason;

    alertManager.createAndShowAlert ({}, "ERROR", message, "OK", "", "", false, false);
}
