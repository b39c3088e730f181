#pragma once

#include "browser/AlertTestSupport.h"
#include "browser/PanelTestSupport.h"
#include "browser/collections/KwJuce_ZUZ_AddCollectionMenu.h"
#include "browser/library/ULKA_PatchLibraryComponent.h"
#include "browser/saving/KwJuce_ZUZ_Saving.h"
#include "browser/state/BrowserGuiState.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Paths.h"
#include "patchstore/PatchStoreTestSupport.h"
#include "processor/ProcessorTestSupport.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace ulka::test
{
// What a processor reads from and leaves in the per-user folder, and the
// rescan marker.
inline void removeProcessorUserFiles()
{
    const juce::File settings (Paths::getPathToUserSettingsFile());
    settings.getSiblingFile ("ZUZ_md_lib.xml").deleteFile();
    settings.deleteFile();
    juce::File (Paths::getPathToMButtonPresetStateFile()).deleteFile();
    Paths::getRescanMarkerFile().deleteRecursively();
}

inline juce::File writeTextFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

// A patch file the library rejects: its metadata has no "collection".
inline juce::File writeBrokenPatch (const juce::File& file)
{
    return writeTextFile (file, "<patch><metadata name=\"" + file.getFileNameWithoutExtension()
                                    + "\" author=\"\" notes=\"\" category=\"\" favourite=\"0\" instrument=\"Ulka\""
                                      " types=\"\" timbres=\"\"/><parameter_data/></patch>");
}

// A preset of the earlier version: a "savedParams" document of nine
// parameters, the first module 1's filter cutoff.
inline juce::File writeOldXmlPreset (const juce::File& file, const juce::String& cutoff = "0.75")
{
    juce::String text ("<savedParams><PARAM id=\"voice1vcfcutoff\" value=\"" + cutoff + "\"/>");
    for (int i = 1; i < 9; ++i)
        text << "<PARAM id=\"gone" << i << "\" value=\"1\"/>";
    return writeTextFile (file, text + "</savedParams>");
}

// An older ".aupreset" holding module 3's filter cutoff.
inline juce::File writeOldAuPreset (const juce::File& file, float cutoff = 0.25f)
{
    return writeTextFile (file, presetText (toBase64 (makePayload ({ { 238, cutoff } }))));
}

// Holds a scan's worker inside the legacy-file test, after passFirst files,
// until released or asked to stop (a conversion's closing rescan is never asked).
struct LatchedLegacyTest
{
    explicit LatchedLegacyTest (ULKA_PatchManager& m) : manager (m), original (m.isLegacyFile)
    {
        manager.isLegacyFile = [this] (juce::File file)
        {
            if (++calls <= passFirst)
                return original (file);
            while (! released && ! juce::Thread::currentThreadShouldExit())
                juce::Thread::sleep (2);
            return original (file);
        };
    }

    ~LatchedLegacyTest() { manager.isLegacyFile = original; }

    ULKA_PatchManager& manager;
    PatchLibrary::LegacyFileTest original;
    std::atomic<bool> released { false };
    std::atomic<int> calls { 0 };
    // Files let through before the worker is held.
    std::atomic<int> passFirst { 0 };
};

// A real processor whose patch manager scans four scratch folders (factory,
// user, an added folder and a folder of old presets), and the library, save
// and folder panels wired to it as the browser shell wires them, inside a
// window on the desktop so that the task alerts turn modal.
struct LibraryTaskStage
{
    LibraryTaskStage()
    {
        ignoreXErrors();
        removeProcessorUserFiles();

        for (const auto* name : { "Factory", "User", "Added", "Old" })
            scratch (name).createDirectory();

        p = makeProcessor();
        manager().patchFolders = { factory(), user(), added(), old() };
        manager().defaultPatchFolders = { factory(), user() };

        // The browser's own unscaled size, over which its alerts are laid.
        window.setLookAndFeel (lf.get());
        window.setBounds (0, 0, 2551, 1091);
        parent.setBounds (window.getLocalBounds());
        parent.manager = &alerts;
        window.addAndMakeVisible (parent);
        window.addToDesktop (0);
        window.setVisible (true);
        pumpFor (30);
    }

    ~LibraryTaskStage()
    {
        library.reset();
        saving.reset();
        folderPanel.reset();
        alerts.openAlerts.clear();
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
        p.reset();
        removeProcessorUserFiles();
    }

    ULKA_PatchManager& manager() { return p->getPatchManager(); }
    KwJuce_ZUZ_MDL_Manager& mdl() { return manager().getLibrary(); }

    juce::File factory() const { return scratch ("Factory"); }
    juce::File user() const { return scratch ("User"); }
    juce::File added() const { return scratch ("Added"); }
    juce::File old() const { return scratch ("Old"); }

    // A complete patch of default values named name in collection and category.
    juce::File writePatch (const juce::File& file, const juce::String& name, const juce::String& collection,
                           const juce::String& category = {})
    {
        namespace BI = BrowserIdentifiers;
        auto patch = manager().createPatchTemplateWithDefaultParameters();
        auto metadata = patch.getChildWithName (BI::metaDataID);
        metadata.setProperty (BI::nameID, name, nullptr);
        metadata.setProperty (BI::authorID, "Kestrow", nullptr);
        metadata.setProperty (BI::collectionID, collection, nullptr);
        metadata.setProperty (BI::categoryID, category, nullptr);
        EXPECT_TRUE (KwJuce_UniversalPatchManager::writePatchFile (patch, file)) << file.getFullPathName();
        return file;
    }

    // Builds the library panel (Ulka's own, or the shared one), the save
    // panel saving into the user folder and the folder panel, over the
    // library as the processor has it now; then scans the folders once
    // without a task, as the processor's first start would.
    void build (bool productPanel = true)
    {
        auto& m = manager();
        mdl().rescanFromPatchFiles (nullptr, m.patchFolders, m.scanList, m.isLegacyFile);
        auto& gui = BrowserGuiState::getOrCreate (m);

        if (productPanel)
        {
            auto panel = std::make_unique<ULKA_PatchLibraryComponent> (m.patchFolders, m, gui, alerts);
            product = panel.get();
            product->chooseBackupFolder = [this] (std::function<void (const juce::File&)> whenClosed)
            {
                ++choosersOpened;
                pendingChooser = std::move (whenClosed);
            };
            library = std::move (panel);
        }
        else
        {
            library = std::make_unique<KwJuce_ZUZ_PatchLibrary> (m.patchFolders, m, gui, alerts);
        }

        saving = std::make_unique<KwJuce_ZUZ_Saving> (m.patchFolders, gui, m, alerts);
        saving->saveLocation = user();
        folderPanel = std::make_unique<KwJuce_ZUZ_AddCollectionMenu> (m.patchFolders, m.defaultPatchFolders, gui, &mdl(),
                                                                      mdl().getLibraryFile().getFullPathName(), alerts);
        library->savingPanel = saving.get();
        library->addCollectionMenu = folderPanel.get();
        // Where the browser places its library panel.
        library->setBounds (0, 218, 2551, 764);
        parent.addAndMakeVisible (*library);
        pumpFor (60);
    }

    // Runs task to its end, completion included.
    static bool runsToItsEnd (KwJuce_AlertWithThread& task)
    {
        return pumpUntil ([&task] { return ! task.isRunInProgress(); }, 20000);
    }

    // Launches the rescan as the shell does and waits for its completion.
    void rescan()
    {
        library->refreshPatchesTask.launchThread (5);
        ASSERT_TRUE (runsToItsEnd (library->refreshPatchesTask));
        pumpFor (30);
    }

    // The newest open alert once it is shown; null when there is none.
    KwJuce_ZUZ_Alert* shownAlert()
    {
        pumpUntil ([this] { return ! alerts.openAlerts.empty() && alerts.openAlerts.back()->isVisible(); }, 1000);
        return alerts.openAlerts.empty() ? nullptr : alerts.openAlerts.back().get();
    }

    // Presses button 0, 1 or 2 of the newest alert through its own click.
    void answer (int button)
    {
        auto* alert = shownAlert();
        ASSERT_NE (alert, nullptr);
        juce::TextButton* buttons[] { &alert->firstButton, &alert->secondButton, &alert->thirdButton };
        ASSERT_TRUE (buttons[button]->isVisible()) << "button " << button << " of " << alert->title;
        const auto count = alerts.openAlerts.size();
        buttons[button]->triggerClick();
        pumpUntil ([this, count] { return alerts.openAlerts.size() != count; }, 1000);
        pumpFor (20);
    }

    // Closes the backup chooser the panel opened with folder (an empty File
    // cancels).
    void choose (const juce::File& folder)
    {
        ASSERT_TRUE (pendingChooser != nullptr) << "no chooser open";
        auto whenClosed = std::move (pendingChooser);
        pendingChooser = nullptr;
        whenClosed (folder);
    }

    juce::StringArray titles() const
    {
        juce::StringArray result;
        for (const auto& alert : alerts.openAlerts)
            result.add (alert->title);
        return result;
    }

    static juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    std::unique_ptr<KwJuce_ZUZ_LookAndFeel> lf = makeBrowserLookAndFeel();
    ScratchFolder scratch;
    std::unique_ptr<UlkaAudioProcessor> p;
    juce::Component window;
    AlertParent parent;
    KwJuce_ZUZ_AlertManager alerts { &parent };
    std::unique_ptr<KwJuce_ZUZ_PatchLibrary> library;
    ULKA_PatchLibraryComponent* product = nullptr;
    std::unique_ptr<KwJuce_ZUZ_Saving> saving;
    std::unique_ptr<KwJuce_ZUZ_AddCollectionMenu> folderPanel;
    std::function<void (const juce::File&)> pendingChooser;
    int choosersOpened = 0;
};
}
