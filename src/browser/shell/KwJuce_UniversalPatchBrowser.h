#pragma once

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/panels/KwJuce_ZUZ_MacroSection.h"
#include "browser/shell/BrowserBorder.h"
#include "browser/state/BrowserGuiState.h"
#include "browser/tasks/ThreadTasks.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The patch browser: owns every browser panel, wires them to one another and
// to the patch manager, and switches between the library, the save panel and
// the folder and collection panel, which share one area between the header
// (logo and patch info) and the bottom bar. The five type parameters fill the
// panel roles, so a product brings its own panels:
//
//   Library      filters, search, patch list and program-change list
//   BottomBar    the strip of buttons at the foot
//   PatchInfo    the selected patch's name, author, notes and tags
//   FolderPanel  the folder list and the collection import/export
//   SavePanel    the patch's description before it is saved
//
// What the user arranged (open panel, selections, search, save entries) lives
// in the patch manager's "GUIProperties" tree, so a browser built when the
// editor reopens comes back as the user left it. It starts hidden; the editor
// shows it, lays it out at its unscaled size and scales it with
// applyEditorScale. Message thread only.
template <class Library, class BottomBar, class PatchInfo, class FolderPanel, class SavePanel>
class KwJuce_UniversalPatchBrowser : public juce::Component,
                                     private KwJuce_UniversalPatchManager::Listener
{
public:
    using BrowserBorder = ::BrowserBorder;

    KwJuce_UniversalPatchBrowser (KwJuce_UniversalPatchManager& manager, std::unique_ptr<ZUZ_StyleSheet> styleSheet)
        : lookAndFeel (std::move (styleSheet)),
          alertManager (this),
          patchManager (manager),
          mdlManager (&manager.getLibrary()),
          directories (manager.patchFolders),
          reopened (manager.browserGuiState != nullptr),
          guiProperties (BrowserGuiState::getOrCreate (manager)),
          macroSection (mdlManager),
          patchInfo (mdlManager),
          patchLibrary (directories, patchManager, guiProperties, alertManager),
          savePanel (directories, guiProperties, patchManager, alertManager),
          addCollectionMenu (directories, manager.defaultPatchFolders, guiProperties, mdlManager,
                             mdlManager->getLibraryFile().getFullPathName(), alertManager),
          logo ("kwLogo"),
          renameCollectionTask (alertManager)
    {
        setLookAndFeel (&lookAndFeel);
        setOpaque (true);
        initialise();
        showLoadedPatch();
    }

    ~KwJuce_UniversalPatchBrowser() override
    {
        // The workers read the library and write what the panels show; they
        // are asked to stop, and waited for, before anything goes. No
        // completion runs: the tasks go before a message loop turns again.
        renameCollectionTask.stopWorker();
        patchLibrary.refreshPatchesTask.stopWorker();
        patchLibrary.scanLegacyTask.stopWorker();

        setLookAndFeel (nullptr);
        patchManager.removeListener (this);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }

    void resized() override
    {
        const auto w = getWidth();
        const auto h = getHeight();

        macroSection.setBounds (part (0.15f, w), 0, part (0.35f, w), part (0.2f, h));
        patchInfo.setBounds (part (0.5f, w), 0, part (0.5f, w), part (0.2f, h));
        patchLibrary.setBounds (panelArea (w, h));
        bottomBar.setBounds (footerArea (w, h));
        savePanel.setBounds (panelArea (w, h));
        addCollectionMenu.setBounds (panelArea (w, h));
        logo.setBounds (logoArea (w, h));
        border.setBounds (0, 0, w, h);
        stretchOpenAlerts();
    }

    // The font scale of the whole browser (1 to 1.5): takes effect when the
    // browser draws with a browser look-and-feel; the lists, text bars and
    // panels refresh asynchronously, once however quickly the size changes,
    // and the popup menus take the new item height at once.
    void setFontSize (float size)
    {
        if (dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()) != nullptr)
            ZUZ_StyleSheet::fontSizeMultiplier = size;

        repaint();

        addCollectionMenu.directoryList.triggerAsyncUpdate();
        addCollectionMenu.impExp.exportList.triggerAsyncUpdate();

        savePanel.refreshListboxes();

        for (auto* bar : { &savePanel.nameBar, &savePanel.authorBar, &savePanel.notesBar, &savePanel.macro1Bar,
                           &savePanel.macro2Bar, &savePanel.macro3Bar, &savePanel.macro4Bar,
                           &savePanel.colAddNew.textBar, &savePanel.catAddNew.textBar,
                           &savePanel.typeAddNew.textBar, &savePanel.timbreAddNew.textBar })
            bar->triggerAsyncUpdate();

        for (auto* list : { &patchLibrary.collectionList, &patchLibrary.categoryList, &patchLibrary.typesList,
                            &patchLibrary.timbresList })
            list->triggerAsyncUpdate();

        patchLibrary.patchList.triggerAsyncUpdate();
        patchLibrary.programChangeList.triggerAsyncUpdate();
        patchLibrary.patchHeader.searchBar.triggerAsyncUpdate();
        patchInfo.triggerAsyncUpdate();

        // The height of 50 units of text under the browser's scale.
        const auto scaled = juce::Point<float> (50.0f, 50.0f).transformedBy (browserTransform).y;
        setPopupItemHeights (scaled * ZUZ_StyleSheet::fontSizeMultiplier);

        macroSection.triggerAsyncUpdate();
    }

    // The editor's scale of the browser (its width over the browser's base
    // width): the browser keeps its unscaled bounds and is drawn through the
    // transform; the popup menus and the program-change rows' menus follow.
    void applyEditorScale (float scale)
    {
        browserTransform = juce::AffineTransform::scale (scale);
        setTransform (browserTransform);
        setPopupItemHeights (50.0f * scale * ZUZ_StyleSheet::fontSizeMultiplier);
    }

    //==============================================================================
    // Panel callbacks and saving. The constructor installs every hook of the
    // panels as a call into one of these, in the order in which it wires the
    // panels. Their behaviour is built here, in this section only.
    //==============================================================================

    // Switches to the library, closing the folder panel when asked to.
    void showLoadMenu (bool closeFolderPanel);
    // Switches to the save panel.
    void showSaveMenu();

    // The refresh buttons of the library and the save panel.
    void refreshClicked();
    // The folder buttons of the library and the save panel.
    void openFolderPanel();
    // The folder panel's close button: back to the panel below it, with a
    // rescan when the folder list changed while it was open.
    void closeFolderPanel();
    void patchDoubleClicked();
    // A row's heart or alpha mark changed: the row's own patch file is
    // rewritten, then its library node and filter copies follow, and the
    // current patch's copies when the row is the current patch. A file that
    // cannot be rewritten takes the row's mark back and shows "ERROR".
    void setPatchFavState (bool favourite, juce::ValueTree& row);
    void setPatchAlphaState (int alpha, juce::ValueTree& row);
    void exportCollection (juce::String collection);
    void startCollectionRename (juce::Identifier newName, juce::Identifier oldName);
    // The rename task's worker body and its completion.
    void renameWorker();
    void renameCompleted();

    // The bottom bar.
    void selectPrevPatch();
    void selectNextPatch();
    // Loads a random row other than the loaded one.
    void selectRandomPatch();
    void auditionStateChanged();
    void auditionNoteChanged();
    void saveClicked();
    void clearBoxesClicked();
    void closeClicked();
    void toggleProgramChange();

    // The save panel's folder chooser chose folder.
    void saveLocationChosen (juce::String folder);
    // The folder panel's collection import has finished.
    void showImportAlert (int imported, int invalid, int duplicate);

    // Saves over the loaded patch's own file, once the checks and the
    // question (unless switched off) agree.
    void doQuickSave();
    // Saves into the folder and under the name the save chooser gives.
    void doSaveAs();
    // Saves the save panel's record as folder/<name>.xml and refreshes the
    // library. An existing file there is replaced only with replaceSamePatch
    // and when it holds the patch of that name. A refusal or a failure shows
    // "ERROR" with the reason and refreshes nothing; returns whether saved.
    bool saveActions (juce::String folder, bool replaceSamePatch = false);

    // Opens the save chooser at startFile; whenChosen gets the file chosen,
    // or an empty file when cancelled. Replaceable so that tests never open a
    // dialog.
    std::function<void (const juce::File& startFile, std::function<void (const juce::File&)> whenChosen)> launchSaveChooser =
        [this] (const juce::File& startFile, std::function<void (const juce::File&)> whenChosen)
    {
        launchNativeSaveChooser (startFile, std::move (whenChosen));
    };

private:
    void launchNativeSaveChooser (const juce::File& startFile, std::function<void (const juce::File&)> whenChosen);
    void saveAsChosen (const juce::File& chosen);
    void askToAddSaveLocation();
    // The end of both saves once written holds the patch manager's answer.
    bool finishSave (const juce::Result& written, const juce::ValueTree& stateBeforeSave);
    void showError (const juce::String& message);
    // Writes a row's mark into its patch file and, once written, into every
    // copy of that patch; takes the row's mark back when the file refuses.
    void rewriteRowMark (juce::ValueTree& row, const juce::Identifier& property, const juce::var& value);

    // Set while a row's mark is taken back, which the row reports as an edit.
    bool revertingRowMark = false;

    // The note "Audition" holds down, let go when the button rises or the
    // browser goes; the slider may move meanwhile.
    struct HeldAuditionNote
    {
        ~HeldAuditionNote() { release(); }

        void release()
        {
            if (keyboard != nullptr && note >= 0)
                keyboard->noteOff (1, note, 0.5f);

            note = -1;
        }

        juce::MidiKeyboardState* keyboard = nullptr;
        int note = -1;
    };
    HeldAuditionNote heldAuditionNote;

public:
    //==============================================================================
    // End of the panel callbacks.
    //==============================================================================

    // Starts the library's rescan of the patch folders behind its progress
    // alert.
    void launchLibraryRescan() { patchLibrary.refreshPatchesTask.launchThread (5); }

    // The browser's scale as the editor last set it.
    juce::AffineTransform browserTransform;
    KwJuce_ZUZ_LookAndFeel lookAndFeel;
    // Its alerts lie over the whole browser.
    KwJuce_ZUZ_AlertManager alertManager;
    KwJuce_UniversalPatchManager& patchManager;
    KwJuce_ZUZ_MDL_Manager* mdlManager = nullptr;
    juce::Array<juce::File>& directories;
    // An earlier browser of this instance left the state tree behind: the
    // editor was opened before.
    const bool reopened;
    std::shared_ptr<juce::ValueTree> guiProperties;
    // Follows the selected patch but is not shown in every product.
    KwJuce_ZUZ_MacroSection macroSection;
    PatchInfo patchInfo;
    Library patchLibrary;
    SavePanel savePanel;
    BottomBar bottomBar;
    FolderPanel addCollectionMenu;
    juce::ImageComponent logo;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::function<void()> onPatchSaved;
    ThreadTasks::RenameCollectionTask renameCollectionTask;
    BrowserBorder border;

protected:
    // A fraction of a length, truncated as the layout wants it.
    static int part (float fraction, int length) { return (int) (fraction * (float) length); }

    static juce::Rectangle<int> logoArea (int w, int h)
    {
        return { part (0.025f, w), part (0.05f, h), part (0.1f, w), part (0.1f, h) };
    }

    // Where the library, the save panel and the folder panel lie, one over
    // the other.
    static juce::Rectangle<int> panelArea (int w, int h) { return { 0, part (0.2f, h), w, part (0.7f, h) }; }
    static juce::Rectangle<int> footerArea (int w, int h) { return { 0, part (0.9f, h), w, part (0.1f, h) }; }

    void stretchOpenAlerts()
    {
        if (auto* parent = alertManager.getParent())
            for (auto& alert : alertManager.openAlerts)
                alert->setBounds (0, 0, parent->getWidth(), parent->getHeight());
    }

private:
    void initialise()
    {
        namespace BI = BrowserIdentifiers;
        namespace GS = BrowserGuiState;
        auto& state = *guiProperties;

        onPatchSaved = [] {};

        addAndMakeVisible (patchInfo);
        patchInfo.setOpaque (true);

        patchManager.addListener (this);

        addAndMakeVisible (patchLibrary);
        patchLibrary.savingPanel = &savePanel;
        patchLibrary.addCollectionMenu = &addCollectionMenu;
        patchLibrary.patchInfo = &patchInfo;

        auto& patchList = patchLibrary.patchList;
        auto& collectionList = patchLibrary.collectionList;
        patchLibrary.refreshButton.onClick = [this] { refreshClicked(); };
        patchList.onDoubleClick = [this] { patchDoubleClicked(); };
        patchList.updatePaintedPatchRow (mdlManager->getSelectedNode()[BI::nameID].toString());
        patchLibrary.onFavouriteChanged = [this] (bool favourite, juce::ValueTree& row) { setPatchFavState (favourite, row); };
        patchLibrary.onAlphaChanged = [this] (int alpha, juce::ValueTree& row) { setPatchAlphaState (alpha, row); };
        collectionList.onRenameCollection = [this] (juce::Identifier newName, juce::Identifier oldName)
        {
            startCollectionRename (newName, oldName);
        };

        renameCollectionTask.runFunction = [this] { renameWorker(); };
        renameCollectionTask.completionFunction = [this] { renameCompleted(); };

        addAndMakeVisible (bottomBar);
        bottomBar.setOpaque (true);
        const bool saveOpen = state[GS::saveMenuVisibleID];
        const bool folderOpen = state[GS::addCollectionVisibleID];

        if (folderOpen && ! saveOpen)
            bottomBar.showAddColMenuBar();
        else if (saveOpen)
            bottomBar.showSaveMenuBar();
        else
            bottomBar.showLoadMenuBar();

        bottomBar.prevButton.onClick = [this] { selectPrevPatch(); };
        bottomBar.nextButton.onClick = [this] { selectNextPatch(); };
        bottomBar.randomButton.onClick = [this] { selectRandomPatch(); };
        bottomBar.auditionButton.onStateChange = [this] { auditionStateChanged(); };
        bottomBar.midiNoteSlider.setValue (patchManager.auditionNote, juce::sendNotificationAsync);
        bottomBar.midiNoteSlider.onValueChange = [this] { auditionNoteChanged(); };
        bottomBar.saveButton.onClick = [this] { saveClicked(); };
        bottomBar.clearBoxesButton.onClick = [this] { clearBoxesClicked(); };
        bottomBar.closeButton.onClick = [this] { closeClicked(); };

        addAndMakeVisible (savePanel);
        savePanel.setOpaque (true);
        savePanel.setVisible (saveOpen);
        savePanel.refreshButton.onClick = [this] { refreshClicked(); };
        savePanel.folderButton.onClick = [this] { openFolderPanel(); };
        savePanel.onSaveLocationChosen = [this] (juce::String folder) { saveLocationChosen (folder); };

        addAndMakeVisible (addCollectionMenu);
        addCollectionMenu.setOpaque (true);
        addCollectionMenu.setVisible (folderOpen && ! saveOpen);
        addCollectionMenu.bottomBar = &bottomBar;
        addCollectionMenu.savePanel = &savePanel;

        patchLibrary.folderButton.onClick = [this] { openFolderPanel(); };
        addCollectionMenu.closeButton.onClick = [this] { closeFolderPanel(); };
        addCollectionMenu.impExp.onImportFinished = [this] (int imported, int invalid, int duplicate)
        {
            showImportAlert (imported, invalid, duplicate);
        };
        collectionList.onExportCollection = [this] (juce::String collection) { exportCollection (collection); };
        bottomBar.progChangeButton.onClick = [this] { toggleProgramChange(); };

        addAndMakeVisible (logo);
        logo.setImage (juce::ImageCache::getFromMemory (BinaryData::Kwlogowhiteorangedot_png,
                                                        BinaryData::Kwlogowhiteorangedot_pngSize));

        // Added last, so the dividers lie over every panel (alerts come later
        // and lie over them).
        addAndMakeVisible (border);
    }

    // Marks the loaded patch as the library's selection and shows it in the
    // panels, without loading it again.
    void showLoadedPatch()
    {
        namespace BI = BrowserIdentifiers;

        mdlManager->selectPatch (patchManager.currentMetadata[BI::nameID].toString(), false);

        auto node = mdlManager->getLibraryTree().getChildWithProperty (BI::selectedID, true);
        mdlManager->setSelectedNode (node);

        patchLibrary.patchList.nodeSelected (node);

        // A reopened editor's save panel keeps what the user typed into it,
        // which it restored from the state tree; the loaded patch only fills
        // it the first time.
        if (! reopened)
            savePanel.nodeSelected (node);

        macroSection.nodeSelected (node);
        patchInfo.nodeSelected (node);
    }

    void setPopupItemHeights (float height)
    {
        for (auto* popup : { &addCollectionMenu.directoryList.popup, &patchLibrary.collectionList.rowPopup,
                             &patchLibrary.patchList.rowPopup, &savePanel.authorAutoFill.popup,
                             &patchLibrary.sortPopup })
            popup->itemHeight = height;

        patchLibrary.programChangeList.shellTransform = browserTransform;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_UniversalPatchBrowser)
};

#include "browser/shell/KwJuce_UniversalPatchBrowserCallbacks.h"
