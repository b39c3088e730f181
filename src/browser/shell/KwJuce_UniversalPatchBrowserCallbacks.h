#pragma once

// The patch browser's panel callbacks and its two ways of saving: the bodies
// of the functions declared in the callbacks section of
// KwJuce_UniversalPatchBrowser. Included at the end of that header.

#include "patchstore/AtomicFileWriter.h"
#include "patchstore/PatchFileName.h"

#define KW_PATCH_BROWSER_TEMPLATE template <class Library, class BottomBar, class PatchInfo, class FolderPanel, class SavePanel>
#define KW_PATCH_BROWSER KwJuce_UniversalPatchBrowser<Library, BottomBar, PatchInfo, FolderPanel, SavePanel>

namespace PatchBrowserTexts
{
// The modifier key that turns "Save" into a quick save, as this system names it.
#if JUCE_MAC
inline const juce::String quickSaveKey { "Command" };
#else
inline const juce::String quickSaveKey { "Ctrl" };
#endif

// At most this many file names in one alert, then "...".
constexpr int maxListedFiles = 11;

inline juce::String listOfFiles (const juce::StringArray& paths)
{
    juce::String text;

    for (int i = 0; i < juce::jmin (paths.size(), maxListedFiles); ++i)
        text << "\n" << paths[i];

    if (paths.size() > maxListedFiles)
        text << "\n...";

    return text;
}
}

//==============================================================================
// Panel switching

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::showLoadMenu (bool closeFolderPanel)
{
    namespace GS = BrowserGuiState;

    savePanel.setVisible (false);
    guiProperties->setProperty (GS::saveMenuVisibleID, false, nullptr);
    bottomBar.showLoadMenuBar();

    if (closeFolderPanel)
    {
        addCollectionMenu.setVisible (false);
        guiProperties->setProperty (GS::addCollectionVisibleID, false, nullptr);
        return;
    }

    addCollectionMenu.setVisible ((bool) (*guiProperties)[GS::addCollectionVisibleID]);

    if (addCollectionMenu.isVisible())
        bottomBar.showAddColMenuBar();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::showSaveMenu()
{
    savePanel.setVisible (true);
    guiProperties->setProperty (BrowserGuiState::saveMenuVisibleID, true, nullptr);
    bottomBar.showSaveMenuBar();
    // "addCollectionVisible" stays: the folder panel is only out of sight.
    addCollectionMenu.setVisible (false);
    savePanel.refreshListboxes();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::refreshClicked()
{
    launchLibraryRescan();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::openFolderPanel()
{
    addCollectionMenu.setVisible (true);
    addCollectionMenu.setOpened();
    guiProperties->setProperty (BrowserGuiState::addCollectionVisibleID, true, nullptr);
    bottomBar.showAddColMenuBar();
    addCollectionMenu.impExp.populateList();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::closeFolderPanel()
{
    addCollectionMenu.setVisible (false);
    guiProperties->setProperty (BrowserGuiState::addCollectionVisibleID, false, nullptr);

    if ((bool) (*guiProperties)[BrowserGuiState::saveMenuVisibleID])
        bottomBar.showSaveMenuBar();
    else
        bottomBar.showLoadMenuBar();

    // By position and as the file system compares names: the same folders
    // in another order, or a folder spelled in another case, are a change.
    const auto& opened = addCollectionMenu.openedFolders;
    bool changed = directories.size() != opened.size();

    for (int i = 0; ! changed && i < directories.size(); ++i)
        changed = directories.getReference (i) != opened.getReference (i);

    if (changed)
        launchLibraryRescan();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::patchDoubleClicked()
{
    bottomBar.closeButton.triggerClick();
}

//==============================================================================
// Favourite and alpha marks

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::setPatchFavState (bool favourite, juce::ValueTree& row)
{
    rewriteRowMark (row, BrowserIdentifiers::favID, favourite);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::setPatchAlphaState (int alpha, juce::ValueTree& row)
{
    rewriteRowMark (row, BrowserIdentifiers::alphaID, alpha >= 0 ? juce::var (alpha) : juce::var());
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::rewriteRowMark (juce::ValueTree& row, const juce::Identifier& property, const juce::var& value)
{
    namespace BI = BrowserIdentifiers;

    if (revertingRowMark)
        return;

    // An empty value removes the mark; a favourite is a bool in the file and
    // the int 0 or 1 in the library.
    const auto apply = [&property, &value] (juce::ValueTree tree, bool asInt)
    {
        if (! tree.isValid())
            return;

        if (value.isVoid())
            tree.removeProperty (property, nullptr);
        else if (asInt && value.isBool())
            tree.setProperty (property, (bool) value ? 1 : 0, nullptr);
        else
            tree.setProperty (property, value, nullptr);
    };

    const auto path = row[BI::pathID].toString();
    const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    juce::String name;

    const auto written = patchManager.rewritePatchMetadata (file, [&] (juce::ValueTree& metadata)
    {
        apply (metadata, false);
        name = metadata[BI::nameID].toString();
    });

    auto& library = mdlManager->getLibraryTree();

    if (written.failed())
    {
        // The row shows again what the file and the library still hold.
        const auto kept = library.getChildWithProperty (BI::nameID, row.getType().toString());
        const juce::ScopedValueSetter<bool> reverting (revertingRowMark, true);

        if (kept.hasProperty (property))
            row.setProperty (property, kept[property], nullptr);
        else if (property == BI::favID)
            row.setProperty (property, ! (bool) value, nullptr);
        else
            row.removeProperty (property, nullptr);

        patchLibrary.patchList.triggerAsyncUpdate();
        showError ("The patch file could not be changed.\n" + written.getErrorMessage());
        return;
    }

    // The library panel's filter results hold this same node.
    apply (library.getChildWithProperty (BI::nameID, name), true);

    // The save panel's record, the current metadata and the selected node
    // describe the current patch: they follow only an edit of that patch.
    if (patchManager.currentPatchFile.isNotEmpty() && file.getFullPathName() == patchManager.currentPatchFile)
    {
        apply (savePanel.ivt, false);
        apply (patchManager.currentMetadata, false);
        patchManager.currentPatchEdited();
        apply (mdlManager->getSelectedNode(), true);
    }

    patchLibrary.patchList.triggerAsyncUpdate();
    mdlManager->writeToFile();
}

//==============================================================================
// Collections

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::exportCollection (juce::String collection)
{
    addCollectionMenu.impExp.selectedCollection = collection;
    addCollectionMenu.impExp.exportCollection (true);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::startCollectionRename (juce::Identifier newName, juce::Identifier oldName)
{
    renameCollectionTask.start (mdlManager->getLibraryTree(), *guiProperties, newName.toString(), oldName.toString());
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::renameWorker()
{
    renameCollectionTask.rewriteFiles();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::renameCompleted()
{
    auto& task = renameCollectionTask;
    const auto failed = task.applyToLibrary();
    mdlManager->writeToFile();

    // The library in memory already is what the file holds: the lists are
    // rebuilt from it, and the renamed collection stays chosen.
    patchLibrary.updatePatches();
    patchLibrary.collectionList.setToValue (0, true);
    savePanel.setSaveMenuVTs();
    patchLibrary.chooseCollectionAfterRebuild (task.newName);
    patchLibrary.updateListboxesAfterSave (task.treeCopy);
    patchLibrary.patchList.updatePaintedPatchRow ({});

    if (! failed.isEmpty())
        showError ("These patch files could not be changed and stay in the collection '" + task.oldName + "':"
                   + PatchBrowserTexts::listOfFiles (failed));
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::showImportAlert (int imported, int invalid, int duplicate)
{
    const bool any = imported >= 1;
    juce::String text = any ? "Imported " + juce::String (imported) + " patches.\n" : juce::String ("No valid patches found.\n");

    if (invalid > 0 || duplicate > 0)
        text << juce::String (invalid) << " invalid patches found.\n"
             << juce::String (duplicate) << " duplicate patches found.\nInvalid and Duplicate patches have not been imported.";

    alertManager.createAndShowAlert ({}, any ? "SUCCESS" : "WARNING", text, "OK", {}, {}, false, false);
    launchLibraryRescan();
}

//==============================================================================
// The bottom bar

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::selectPrevPatch()
{
    patchLibrary.patchList.selectPrev (false);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::selectNextPatch()
{
    patchLibrary.patchList.selectNext (false);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::selectRandomPatch()
{
    auto& list = patchLibrary.patchList;
    const auto numRows = list.getNumRows();

    // Every row chosen would leave nothing to draw.
    if (numRows < 2 || list.getNumSelectedRows() >= numRows)
        return;

    auto row = list.randomGenerator.nextInt (numRows);

    while (list.isRowSelected (row))
        row = list.randomGenerator.nextInt (numRows);

    mdlManager->selectPatch (list.getRowName (row), true);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::auditionStateChanged()
{
    if (bottomBar.auditionButton.getState() == juce::Button::buttonDown)
    {
        if (heldAuditionNote.note >= 0)
            return;

        heldAuditionNote.keyboard = &patchManager.auditionKeyboardState;
        heldAuditionNote.note = juce::jlimit (0, 127, patchManager.auditionNote);
        patchManager.auditionKeyboardState.noteOn (1, heldAuditionNote.note, 0.5f);
        return;
    }

    // Hovering only passes here with no note held, which changes nothing.
    heldAuditionNote.release();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::auditionNoteChanged()
{
    patchManager.auditionNote = (int) bottomBar.midiNoteSlider.getValue();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::saveClicked()
{
    if (bottomBar.saveButton.isQuickSave)
        doQuickSave();
    else
        doSaveAs();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::clearBoxesClicked()
{
    savePanel.clearTextBoxes();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::closeClicked()
{
    setVisible (false);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::toggleProgramChange()
{
    auto& list = patchLibrary.patchList;
    const bool shown = ! patchLibrary.showProgChange;

    patchLibrary.showProgChange = shown;
    list.progChangeMode = shown;
    patchLibrary.columnWidthFraction = shown ? 0.1666f : 0.2f;
    patchLibrary.resized();

    if (! shown)
    {
        list.updatePaintedPatchRow ({});
    }
    else if (list.getNumSelectedRows() > 0)
    {
        // Picking rows for slots starts from none; nothing loads.
        const juce::ScopedValueSetter<bool> quiet (list.ignoreSelectionChanges, true);
        list.deselectRow (list.getSelectedRow (0));
    }

    guiProperties->setProperty (BrowserGuiState::showProgChangeID, shown, nullptr);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::saveLocationChosen (juce::String folder)
{
    addCollectionMenu.saveLocationLabel.setText ("Save Location: " + folder, juce::sendNotificationAsync);
}

//==============================================================================
// Saving

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::doQuickSave()
{
    namespace BI = BrowserIdentifiers;

    if (! alertManager.openAlerts.empty())
        return;

    const auto& path = patchManager.currentPatchFile;
    const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (file == juce::File() || ! file.exists())
    {
        alertManager.createAndShowAlert ({}, "WARNING", "'" + file.getFullPathName() + "'\nFile not found", "OK", {}, {},
                                         false, false);
        return;
    }

    const auto current = patchManager.currentMetadata[BI::nameID].toString();
    auto typed = savePanel.ivt[BI::nameID].toString();

    if (current != typed)
    {
        if (typed.isEmpty())
            typed = " ";

        alertManager.createAndShowAlert ({}, "WARNING",
                                         "Could not find file to overwrite.\nIf you want to create a new patch, press Save without the "
                                             + PatchBrowserTexts::quickSaveKey + " key.\nThe current patch '" + current
                                             + ".xml' does not match '" + typed + "'",
                                         "OK", {}, {}, false, false);
        return;
    }

    const auto save = [this]
    {
        const auto stateBeforeSave = guiProperties->createCopy();
        finishSave (patchManager.saveOverCurrentPatch (savePanel.ivt), stateBeforeSave);
    };

    auto& asking = patchManager.qsConfirmationState;
    static const juce::Identifier askID { "state" };

    if (! (bool) asking[askID])
    {
        save();
        return;
    }

    alertManager.createAndShowAlert (
        [this, save] (int answer)
        {
            if (answer == 2)
                return;

            if (answer == 1)
                patchManager.qsConfirmationState.setProperty (askID, false, nullptr);

            save();
        },
        "WARNING",
        "This action will overwrite the currently selected patch. Do you want to continue?\n"
        "Select OK & Hide to not show this message again when this plugin is reopened.",
        "OK", "OK & Hide", "Cancel", false, false);
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::doSaveAs()
{
    const auto& location = savePanel.saveLocation;

    if (location.getFullPathName().isEmpty())
    {
        savePanel.showInvalidLocationWarning();
        return;
    }

    // The name becomes the chooser's start file: a separator in it would
    // open the chooser in a folder of the name's first part, and a name the
    // save would refuse is better refused before the chooser than after it.
    // (A blank name still opens the chooser, to be typed there.)
    const auto typedName = savePanel.ivt[BrowserIdentifiers::nameID].toString();

    if (typedName.trim().isNotEmpty())
    {
        if (const auto named = PatchFileName::check (typedName); named.failed())
        {
            showError (named.getErrorMessage());
            return;
        }
    }

    // A save location deleted since it was chosen (or never made, like the
    // user patch folder on a first start) is made now.
    if (const auto made = AtomicFileWriter::createFolder (location); made.failed())
    {
        showError ("The patch was not saved. " + made.getErrorMessage());
        return;
    }

    // The name as typed, never read as a path: "~Pad" is no home folder.
    const auto named = PatchFileName::childOf (location, typedName);
    const auto startFile = named != juce::File() ? named : location;
    juce::Component::SafePointer<juce::Component> alive (this);

    launchSaveChooser (startFile, [this, alive] (const juce::File& chosen)
    {
        if (alive != nullptr)
            saveAsChosen (chosen);
    });
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::launchNativeSaveChooser (const juce::File& startFile, std::function<void (const juce::File&)> whenChosen)
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save Patch", startFile, "*.xml", true, false, nullptr);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [done = std::move (whenChosen)] (const juce::FileChooser& chooser) { done (chooser.getResult()); });
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::saveAsChosen (const juce::File& chosen)
{
    namespace BI = BrowserIdentifiers;

    if (chosen.getFullPathName().isEmpty())
        return;

    // An answer in a folder that is gone (or one typed with the name) is
    // refused before it is taken for the save location.
    if (const auto named = PatchFileName::checkChosenFile (chosen, "patch"); named.failed())
    {
        showError (named.getErrorMessage());
        return;
    }

    // Only ".xml" is the patch file's own extension: "Pad v1.2" stays whole.
    const auto name = PatchFileName::withoutExtension (chosen.getFileName());

    // Nor does a name the save would refuse change the save location or the
    // record, whose name the Name field would no longer show.
    if (name.isNotEmpty())
    {
        if (const auto named = PatchFileName::check (name); named.failed())
        {
            showError (named.getErrorMessage());
            return;
        }
    }

    const auto folder = chosen.getParentDirectory();

    if (folder.getFullPathName() != savePanel.saveLocation.getFullPathName())
    {
        savePanel.saveLocation = folder;
        saveLocationChosen (folder.getFullPathName());
    }

    if (name != savePanel.ivt[BI::nameID].toString())
        savePanel.ivt.setProperty (BI::nameID, name, nullptr);

    if (name.isEmpty())
        return;

    juce::File target;

    if (const auto resolved = PatchFileName::resolve (folder.getFullPathName(), name, target); resolved.failed())
    {
        showError (resolved.getErrorMessage());
        return;
    }

    // Patch names are the library's keys: a second file of a name already
    // listed would push one of the two out at the next rescan.
    const auto listed = mdlManager->getLibraryTree().getChildWithProperty (BI::nameID, name);
    const auto listedPath = listed[BI::pathID].toString();

    if (listed.isValid() && listedPath != target.getFullPathName())
    {
        alertManager.createAndShowAlert ({}, "WARNING",
                                         "A patch named '" + name + "' is already in the library:\n" + listedPath
                                             + "\nSave it under another name.",
                                         "OK", {}, {}, false, false);
        return;
    }

    const auto saveThere = [this, folder]
    {
        if (! saveActions (folder.getFullPathName(), true))
            return;

        showLoadMenu (true);
        askToAddSaveLocation();
    };

    // The chooser asked before replacing the file it returned, but not
    // before replacing "name.xml" when another file was chosen.
    if (target.exists() && target != chosen)
    {
        juce::Component::SafePointer<juce::Component> alive (this);
        alertManager.createAndShowAlert (
            [alive, saveThere] (int answer)
            {
                if (alive != nullptr && answer == 0)
                    saveThere();
            },
            "WARNING", "'" + target.getFullPathName() + "' already exists.\nDo you want to replace it?", "Yes", "No", {},
            false, false);
        return;
    }

    saveThere();
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::askToAddSaveLocation()
{
    const auto location = savePanel.saveLocation;

    for (const auto& folder : directories)
        if (location == folder || location.isAChildOf (folder))
            return;

    alertManager.createAndShowAlert (
        [this, location] (int answer)
        {
            if (answer != 0)
                return;

            addCollectionMenu.addDirectory (location);
            launchLibraryRescan();
            showLoadMenu (true);
        },
        "WARNING",
        "Could not find the directory for your newly saved patch. Would you like to add this directory now?\n"
        " This process will rescan all patches.",
        "Yes", "No", {}, false, false);
}

KW_PATCH_BROWSER_TEMPLATE
bool KW_PATCH_BROWSER::saveActions (juce::String folder, bool replaceSamePatch)
{
    const auto stateBeforeSave = guiProperties->createCopy();
    return finishSave (patchManager.savePatch (savePanel.ivt, folder, replaceSamePatch), stateBeforeSave);
}

KW_PATCH_BROWSER_TEMPLATE
bool KW_PATCH_BROWSER::finishSave (const juce::Result& written, const juce::ValueTree& stateBeforeSave)
{
    if (written.failed())
    {
        showError (written.getErrorMessage());
        return false;
    }

    onPatchSaved();
    mdlManager->writeToFile();

    // The lists come back with the rows they had chosen before the save.
    mdlManager->populateVTFromFile();
    patchLibrary.updatePatches();
    patchLibrary.collectionList.setToValue (0, true);
    patchLibrary.updateListboxesAfterSave (stateBeforeSave);
    return true;
}

KW_PATCH_BROWSER_TEMPLATE
void KW_PATCH_BROWSER::showError (const juce::String& message)
{
    alertManager.createAndShowAlert ({}, "ERROR", message, "OK", {}, {}, false, false);
}

#undef KW_PATCH_BROWSER
#undef KW_PATCH_BROWSER_TEMPLATE
