/*
 * Drives a real processor and its editor through the action texts that panels, buttons and the
 * processor send, and checks the parameters, views, files and alerts that result. The fixture
 * points the machine-wide data folder at a fresh temporary root, copies the factory reverb presets
 * under it, and builds the processor and then the editor. The preset chooser and the outward MIDI
 * drag are replaced by recorders. Each chooser request goes to `shown` and its completion to
 * `pending`, so a test sends the request first and then answers it by calling a stored completion
 * with a file. Texts sent with `post` arrive only after the loop is pumped, while direct
 * `actionListenerCallback` calls act at once.
 */
#include "controls/ControlsTestSupport.h"
#include "editor/ParameterSnapshot.h"
#include "editor/main/KwJuce_ULKA_GUI.h"
#include "params/ParameterSuffix.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/TavoPresetFile.h"
#include "support/ReadOnlyFolder.h"
#include "support/WorkingFolderElsewhere.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <array>
#include <map>
#include <vector>

using ulka::test::mouseAt;
using ulka::test::pumpMessages;

namespace
{
namespace PS = ParameterSuffix;

// A press and release at (5, 5) in the view's own coordinates, with no drag between them, so the
// view sees a plain click.
void click (KwJuce_View& c)
{
    c.mouseDown (mouseAt (c, 5, 5));
    c.mouseUp (mouseAt (c, 5, 5));
}

// A real processor and its editor's main component, over a machine-wide
// folder of the test's own that holds the factory reverb presets. The
// chooser and the outward drag are replaced by recorders.
class EditorActionsTest : public ::testing::Test
{
protected:
    // The data folder is redirected before the presets are copied and before the processor is
    // made, so every path that Paths returns from here on lies under `root`.
    EditorActionsTest()
    {
        ulka::test::ignoreXErrors();
        Paths::setCommonApplicationDataFolderForTesting (root);
        // The factory reverb presets are found relative to the test data directory. They are
        // copied into the master presets folder under `root`, which is where the "lrp" tests look.
        const juce::File factory (juce::String (ULKA_TEST_DATA_DIR) + "/../src/resources/factory/ReverbPresets");
        EXPECT_TRUE (factory.copyDirectoryTo (juce::File (Paths::getPathToMasterPresetsFolder() + "/ReverbPresets")));
        // `folder` is the test's own scratch target for saves and loads, apart from `root`.
        folder.createDirectory();

        p = ulka::test::makeProcessor();
        gui = std::make_unique<KwJuce_ULKA_GUI> (*p);
        gui->setSize (1456, 902);

        // Nothing is shown: the request is recorded and its completion is kept, so the chooser
        // stays open until a test calls `pending.back()` or another stored completion.
        gui->presetRequests.chooserSlot.launcher = [this] (const PresetChooserRequest& r, PresetChooserSlot::Completion deliver)
        {
            shown.push_back (r);
            pending.push_back (std::move (deliver));
        };
        // The file that would be dragged out is recorded instead of starting a drag, so tests can
        // count exports and check their target.
        gui->midiFileDragStarter = [this] (const juce::File& f) { drags.push_back (f); };
    }

    // The editor was built from `*p`, so it is destroyed first. Only then is the data folder
    // restored and the temporary folders removed.
    ~EditorActionsTest() override
    {
        gui.reset();
        p.reset();
        Paths::setCommonApplicationDataFolderForTesting (previousRoot);
        root.deleteRecursively();
        folder.deleteRecursively();
    }

    // These are thin wrappers over the support helpers, so test bodies can name parameters by
    // their id alone.
    void setPlain (const juce::String& id, float v)
    {
        ulka::test::setHostValue (*p, id, v);
    }

    float plain (const juce::String& id) const { return ulka::test::hostValue (*p, id); }

    std::map<juce::String, float> allParameters() { return ulka::test::parameterSnapshot (*p); }

    // The eight reverb parameters are returned in a fixed order, and `expectReverb`'s expected
    // arrays use the same order, so index i means the same parameter in both.
    std::array<float, 8> reverbValues()
    {
        return { plain ("MatrixReverbSplit"), plain ("MatrixReverbPreDelay"), plain ("MatrixReverbSize"),
                 plain ("MatrixReverbDecay"), plain ("MatrixReverbModFrequency"), plain ("MatrixReverbModDepth"),
                 plain ("MatrixReverbDamping"), plain ("MatrixReverbMix") };
    }

    // Sends text as a panel does: posted, arriving on a later turn of the loop.
    void post (juce::ActionBroadcaster& from, const juce::String& text)
    {
        // The pump runs the message loop until the posted text has been handled, so checks made
        // right after `post` see its effect and not the old values.
        from.sendActionMessage (text);
        pumpMessages();
    }

    // Member initialisers run before the constructor body, so this captures the data folder before
    // the constructor redirects it, and the destructor can put it back.
    juce::File previousRoot = Paths::getCommonApplicationDataFolder();
    // `getNonexistentChildFile` picks a name that is not yet taken, so leftovers from an earlier
    // run cannot mix with this one.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("actions-root", "", false);
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("actions", "", false);
    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<KwJuce_ULKA_GUI> gui;
    std::vector<PresetChooserRequest> shown;
    std::vector<PresetChooserSlot::Completion> pending;
    std::vector<juce::File> drags;
};

// Each of the eight values is compared within 1e-4, and a failure names its index and the action
// text that led to it.
void expectReverb (const std::array<float, 8>& actual, const std::array<float, 8>& expected, const char* context)
{
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << "value " << i << ", " << context;
}
}

// "lrp,4" loads a preset by index, and "lrp," with nothing after the comma loads the slapback set.
TEST_F (EditorActionsTest, ReverbPresetsArriveFromTheSequencerPage)
{
    auto& display = gui->keyPatchView.sequencerPage.reverbPresetDisplay;

    post (display, "lrp,4");
    expectReverb (reverbValues(), { 1.0f, 0.15f, 1.0f, 0.92f, 0.3f, 0.45f, -0.4f, 0.4f }, "lrp,4");

    post (display, "lrp,");
    const std::array<float, 8> slapback { 1.0f, 0.05f, 0.1f, 0.15f, 1.0f, 0.1f, 0.3f, 0.2f };
    expectReverb (reverbValues(), slapback, "lrp,");

    // With one factory file removed, each of the three requests that follow, whether out of range,
    // negative or at a low index, is expected to leave the slapback values exactly as they were.
    ASSERT_TRUE (juce::File (Paths::getPathToMasterPresetsFolder() + "/ReverbPresets/03 Reverb - Medium.xml").deleteFile());

    for (const auto* text : { "lrp,5", "lrp,-1", "lrp,2" })
    {
        post (display, text);
        expectReverb (reverbValues(), slapback, text);
    }
}

// The zoom button toggles: the first click sets the zoom state to the module's number, 6, and a
// second click returns it to 0. A pump follows each click because the effect arrives through the
// loop.
TEST_F (EditorActionsTest, ZoomButtonsSetTheZoomedModule)
{
    auto& zoom = gui->module (6).frontPanel.frontZoomButton;

    click (zoom);
    pumpMessages();
    EXPECT_EQ (plain (PS::Global::GlobalZoomState), 6.0f);

    click (gui->module (6).frontPanel.frontZoomButton);
    pumpMessages();
    EXPECT_EQ (plain (PS::Global::GlobalZoomState), 0.0f);
}

// The flip state is checked to be 0 before each click, so the global flip lights only when the
// eighth module shows its rear, and not before.
TEST_F (EditorActionsTest, FlipLightsWhenTheEighthModuleShowsItsRear)
{
    auto& flip = gui->globalView.flipButton;

    for (int m = 1; m <= 8; ++m)
    {
        EXPECT_EQ (flip.value, 0.0f) << "before module " << m;
        click (gui->module (m).flipButton);
        pumpMessages();
    }

    EXPECT_EQ (flip.value, 1.0f);

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (gui->module (m).getCurrentTabIndex(), 1) << "module " << m << " was not flipped again";

    // Turning module 3 back to its front clears the global flip and leaves the other seven on
    // their rear tab, at index 1.
    click (gui->module (3).flipButton);
    pumpMessages();
    EXPECT_EQ (flip.value, 0.0f);

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (gui->module (m).getCurrentTabIndex(), m == 3 ? 0 : 1) << m;
}

// A zoom state of 3 makes the main view show its zoomed tab, index 1, before the global flip
// arrives.
TEST_F (EditorActionsTest, GlobalFlipTurnsEveryModuleAndKeepsTheZoomedOne)
{
    setPlain (PS::Global::GlobalZoomState, 3.0f);
    pumpMessages();
    ASSERT_EQ (gui->mainView.getCurrentTabIndex(), 1);

    // This flips all eight modules without leaving the zoom: the zoom view switches its front tabs
    // to index 2 and holds module 3's rear panel, and the zoom state stays 3.
    post (gui->globalView, "global flip,1");

    for (int m = 1; m <= 8; ++m)
    {
        EXPECT_EQ (gui->module (m).flipButton.value, 1.0f) << m;
        EXPECT_EQ (gui->module (m).getCurrentTabIndex(), 1) << m;
    }

    EXPECT_EQ (gui->mainView.getCurrentTabIndex(), 1) << "still zoomed";
    EXPECT_EQ (gui->mainView.zoomView.frontTabs.getCurrentTabIndex(), 2);
    EXPECT_TRUE (gui->mainView.zoomView.isParentOf (&gui->module (3).rearPanel)) << "module 3 is shown from the rear";
    EXPECT_EQ (plain (PS::Global::GlobalZoomState), 3.0f);

    // A value of 2 leaves every module flipped, just as 1 does.
    post (gui->globalView, "global flip,2");

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (gui->module (m).flipButton.value, 1.0f) << m;

    // A value of 0 turns every module back to its front, and the zoom view holds module 3's front
    // panel again.
    post (gui->globalView, "global flip,0");

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (gui->module (m).flipButton.value, 0.0f) << m;

    EXPECT_TRUE (gui->mainView.zoomView.isParentOf (&gui->module (3).frontPanel));
}

// One "setLearnMode" posted from the processor reaches every component on each module's rear panel
// and each MIDI-learn view on the sequencer page.
TEST_F (EditorActionsTest, SetLearnModeShowsEveryLearnOverlay)
{
    post (*p, "setLearnMode");

    for (int m = 1; m <= 8; ++m)
        for (auto* c : gui->module (m).rearPanel.getAllComponents())
            EXPECT_TRUE (c->learnMode) << c->parameterID;

    for (auto* c : gui->keyPatchView.sequencerPage.midiLearnViews)
        EXPECT_TRUE (c->learnMode) << c->parameterID;
}

TEST_F (EditorActionsTest, ModulePresetRequestsOpenTheChooserForThatModule)
{
    auto& rear = gui->module (3).rearPanel;

    // With edit mode at 0, a module number outside the eight and a text that is not a number each
    // open no chooser and leave edit mode unchanged.
    setPlain (PS::Global::EditMode, 0.0f);
    post (rear, "loadTavoPreset,9");
    post (rear, "loadTavoPreset,x");
    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (plain (PS::Global::EditMode), 0.0f);

    // Module 2 saved with its aftertouch on destination 2, then loaded into 7.
    setPlain (PS::Global::EditMode, 1.0f);
    setPlain (PS::moduleParameterId (2, PS::TAVO::PRESSUREDEST), 2.0f);
    setPlain (PS::moduleParameterId (2, PS::TAVO::vcfcutoff), 0.25f);
    const std::array<juce::String, 5> amounts { PS::TAVO::PRESSUREAMOUNT, PS::TAVO::AmpPressureTrim, PS::TAVO::V1MPressureTrim,
                                                PS::TAVO::V2MPressureTrim, PS::TAVO::LFORatePressureTrim };

    for (size_t d = 0; d < amounts.size(); ++d)
        setPlain (PS::moduleParameterId (2, amounts[d]), 0.3f + 0.15f * (float) d);
    const auto target = folder.getChildFile ("two.tavo");

    // Saving opens one chooser of the save kind, and answering it with `target` writes the file.
    post (gui->module (2).rearPanel, "saveTavoPreset,2");
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown.back().kind, PresetChooserRequest::Kind::saveModulePreset);
    pending.back() (target);
    ASSERT_TRUE (target.existsAsFile());

    setPlain (PS::Global::EditMode, 0.0f);
    // Edit mode is already 1 before the chooser is answered, so the load request itself switches
    // to single-module editing.
    post (gui->module (7).rearPanel, "loadTavoPreset,7");
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown.back().kind, PresetChooserRequest::Kind::loadModulePreset);
    EXPECT_EQ (shown.back().title, juce::String ("Select a TAVO preset to load"));
    EXPECT_EQ (plain (PS::Global::EditMode), 1.0f);

    auto& rear7 = gui->module (7).rearPanel;
    // The ring amounts are read before the load is completed, so the comparison after it shows
    // that every destination's ring moved.
    std::array<float, 5> ringsBefore {};

    for (size_t d = 0; d < ringsBefore.size(); ++d)
        ringsBefore[d] = rear7.pressureTargetKnobs[d]->aftertouchRingAmount;

    // Answering with module 2's file loads its settings into module 7, cutoff 0.25 included.
    pending.back() (target);
    EXPECT_NEAR (plain (PS::moduleParameterId (7, PS::TAVO::vcfcutoff)), 0.25f, 1.0e-5f);

    // Every destination's ring shows its loaded amount, not only the one the
    // destination selector names.
    EXPECT_EQ (rear7.pressureCoronaTarget, rear7.pressureTargetKnobs[2]);

    for (size_t d = 0; d < ringsBefore.size(); ++d)
        EXPECT_NE (rear7.pressureTargetKnobs[d]->aftertouchRingAmount, ringsBefore[d]) << "destination " << d;
}

// Sequencer5 is saved at 80, changed to 20 and loaded back to 80. The text after the comma in
// "loadSeqPreset,whatever" plays no part, and the processor remembers the folder of the file
// loaded last.
TEST_F (EditorActionsTest, SequencerPresetRequestsSaveAndLoad)
{
    auto& page = gui->keyPatchView.sequencerPage;
    const auto target = folder.getChildFile ("beat.seq");
    setPlain (PS::Sequencer::Sequencer5, 80.0f);

    post (page, "saveSeqPreset,");
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown.back().kind, PresetChooserRequest::Kind::saveSequencerPreset);
    pending.back() (target);

    setPlain (PS::Sequencer::Sequencer5, 20.0f);
    post (page, "loadSeqPreset,whatever");
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown.back().kind, PresetChooserRequest::Kind::loadSequencerPreset);
    pending.back() (target);
    EXPECT_EQ (plain (PS::Sequencer::Sequencer5), 80.0f);
    EXPECT_EQ (p->getLastSeqPresetFolder(), folder.getFullPathName());
}

// The installed "User" folders belong to root and are read-only to everyone
// else; here they are read-only to root too.
TEST_F (EditorActionsTest, PresetSavesGoToTheUsersOwnFolderWhenTheSharedOneIsReadOnlyAndSayWhenTheyFail)
{
    // Each case gives the save and load texts, the folder below both roots, the file name, the
    // parameter checked, its value at save time and a different value set before loading.
    struct Case
    {
        const char* save;
        const char* load;
        const char* below;
        const char* fileName;
        juce::String id;
        float saved, changed;
    };
    const Case cases[] {
        { "saveTavoPreset,2", "loadTavoPreset,2", "/TAVOPresets/User", "mine.tavo",
          PS::moduleParameterId (2, PS::TAVO::vcfcutoff), 0.25f, 0.75f },
        { "saveSeqPreset,", "loadSeqPreset,", "/SEQPresets/User", "mine.seq", PS::Sequencer::Sequencer5, 80.0f, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.save);
        // The shared and the user's own folders share the same relative path under two different
        // roots.
        const juce::File shared (Paths::getPathToPresetsFolder() + c.below);
        const juce::File own (Paths::getPathToUserPresetsFolder() + c.below);
        ASSERT_TRUE (shared.createDirectory().wasOk());
        // The lock lasts for this loop pass. `enforced` is false when the system still lets files
        // be written there, and the assert then stops the case.
        ulka::test::ReadOnlyFolder locked (shared);
        ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

        setPlain (c.id, c.saved);
        // Called directly, the request is handled at once, so `shown` can be checked without a
        // pump.
        gui->actionListenerCallback (c.save);
        ASSERT_FALSE (shown.empty());
        // The chooser opens in the user's own folder, which already exists by the time the request
        // is made.
        EXPECT_EQ (shown.back().startLocation, own);
        EXPECT_TRUE (own.isDirectory());
        pending.back() (own.getChildFile (c.fileName));
        EXPECT_TRUE (own.getChildFile (c.fileName).existsAsFile());
        EXPECT_TRUE (gui->alertManager.openAlerts.empty());

        // Aimed at the shared folder all the same.
        const auto refused = shared.getChildFile (c.fileName);
        // The answer names a folder that refuses writes: exactly one ERROR alert must name the
        // full path, and the shared folder must stay empty.
        gui->actionListenerCallback (c.save);
        pending.back() (refused);
        ASSERT_EQ (gui->alertManager.openAlerts.size(), 1u);
        EXPECT_EQ (gui->alertManager.openAlerts.back()->title, "ERROR");
        EXPECT_TRUE (gui->alertManager.openAlerts.back()->message.contains (refused.getFullPathName()))
            << gui->alertManager.openAlerts.back()->message;
        EXPECT_EQ (shared.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        gui->alertManager.openAlerts.clear();

        // The value is changed and then loaded back from the user's own folder, which shows that
        // the saved file held the value set at save time.
        setPlain (c.id, c.changed);
        gui->actionListenerCallback (c.load);
        pending.back() (own.getChildFile (c.fileName));
        EXPECT_NEAR (plain (c.id), c.saved, 1.0e-4f);
    }
}

// A new user who may not write the machine-wide folders saves a preset by
// typing a bare name; the first LOAD opens where it went, lists it through
// its patterns and loads it back.
TEST_F (EditorActionsTest, APresetSavedUnderABareNameIsFoundByTheFirstLoad)
{
    struct Case
    {
        const char* save;
        const char* load;
        const char* below;
        const char* extension;
        juce::String id;
        float saved, changed;
    };
    const Case cases[] {
        { "saveTavoPreset,3", "loadTavoPreset,3", "/TAVOPresets/User", ".tavo",
          PS::moduleParameterId (3, PS::TAVO::vcfcutoff), 0.25f, 0.75f },
        { "saveSeqPreset,", "loadSeqPreset,", "/SEQPresets/User", ".seq", PS::Sequencer::Sequencer5, 80.0f, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.save);
        const juce::File shared (Paths::getPathToPresetsFolder() + c.below);
        const juce::File own (Paths::getPathToUserPresetsFolder() + c.below);
        ASSERT_TRUE (shared.createDirectory().wasOk());
        ulka::test::ReadOnlyFolder locked (shared);
        ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

        setPlain (c.id, c.saved);
        gui->actionListenerCallback (c.save);
        ASSERT_FALSE (shown.empty());
        ASSERT_EQ (shown.back().startLocation, own);
        // A bare name gets the kind's extension, so "nu preset" becomes "nu preset.tavo" or "nu
        // preset.seq", and no file without the extension is left behind.
        pending.back() (own.getChildFile ("nu preset"));

        const auto written = own.getChildFile (juce::String ("nu preset") + c.extension);
        EXPECT_TRUE (written.existsAsFile());
        EXPECT_FALSE (own.getChildFile ("nu preset").exists()) << "no file without the extension";
        EXPECT_TRUE (gui->alertManager.openAlerts.empty());

        // A name typed with its extension keeps it as it is.
        const auto typedWhole = own.getChildFile (juce::String ("whole") + c.extension);
        // Typed with its extension, the name is written as is, for example "whole.seq" and never
        // "whole.seq.seq".
        gui->actionListenerCallback (c.save);
        pending.back() (typedWhole);
        EXPECT_TRUE (typedWhole.existsAsFile());
        EXPECT_FALSE (own.getChildFile (typedWhole.getFileName() + c.extension).exists());

        setPlain (c.id, c.changed);
        // The first load's request must both start in the folder where saves went and list the
        // written file through its own patterns.
        gui->actionListenerCallback (c.load);
        const auto& request = shown.back();
        EXPECT_EQ (request.startLocation, own) << "the first load opens where saves go";
        EXPECT_TRUE (request.startLocation.findChildFiles (juce::File::findFiles, false, request.patterns).contains (written))
            << "listed by the load's patterns: " << request.patterns;
        pending.back() (written);
        EXPECT_NEAR (plain (c.id), c.saved, 1.0e-4f);
    }
}

// The overwrite question names the file that will really be written, here "old" completed to
// "old.tavo", and never a bare "old" file.
TEST_F (EditorActionsTest, APresetSaveAsksAboutTheFileItWillReallyReplaceAndRefusesSeparators)
{
    const auto existing = folder.getChildFile ("old.tavo");
    ASSERT_TRUE (existing.replaceWithText ("keep"));
    const auto question = "'" + existing.getFullPathName() + "' already exists.\nDo you want to replace it?";
    auto& alerts = gui->alertManager.openAlerts;

    // "No" keeps it; "Yes" replaces it.
    for (const int button : { 1, 0 })
    {
        SCOPED_TRACE (button);
        gui->actionListenerCallback ("saveTavoPreset,1");
        pending.back() (folder.getChildFile ("old"));
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts.back()->title, "WARNING");
        EXPECT_EQ (alerts.back()->message, question);
        // The result callback is copied out before the list is cleared, so the answer can still be
        // given afterwards.
        auto answered = alerts.back()->onResult;
        alerts.clear();
        answered (button);
        // Button 1 leaves the text "keep" in place, and button 0 replaces it.
        EXPECT_EQ (existing.loadFileAsString() == "keep", button == 1);
        EXPECT_FALSE (folder.getChildFile ("old").exists());
    }

    // A name with a separator would make a folder of its first part: typed
    // into the chooser, "/" leads into a folder that does not exist.
    struct Refused { juce::File chosen; juce::String message; };
    // A "/" makes the first part of the name a folder, and since "AC" does not exist that folder
    // is reported missing. A backslash is refused outright with its own message.
    const Refused refusedChoices[] {
        { folder.getChildFile ("AC/DC"), "The folder \"" + folder.getChildFile ("AC").getFullPathName()
                                              + "\" does not exist. Choose a folder that does." },
        { folder.getChildFile ("AC\\DC"), "A preset name cannot contain / or \\." },
    };

    for (const auto& r : refusedChoices)
    {
        SCOPED_TRACE (r.chosen.getFullPathName());
        gui->actionListenerCallback ("saveSeqPreset,");
        pending.back() (r.chosen);
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts.back()->title, "ERROR");
        EXPECT_EQ (alerts.back()->message, r.message);
        alerts.clear();
    }

    // After all of the above, the only thing under `folder`, searched recursively, is the original
    // file.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, true), juce::Array<juce::File> { existing });
}

// The user browsed from the start folder into a subfolder, which
// was removed before the answer came: the answer names that folder as gone.
TEST_F (EditorActionsTest, APresetSaveInsideARemovedSubfolderSaysTheFolderDoesNotExist)
{
    // The subfolder is removed after the request is made but before it is answered, as if it
    // vanished while the chooser was open. The error then names the full subfolder path, and
    // nothing is recreated.
    auto& alerts = gui->alertManager.openAlerts;

    for (const auto* save : { "saveTavoPreset,3", "saveSeqPreset," })
    {
        SCOPED_TRACE (save);
        const auto sub = folder.getChildFile ("Basses/Old");
        ASSERT_TRUE (sub.createDirectory().wasOk());
        gui->actionListenerCallback (save);
        ASSERT_TRUE (folder.getChildFile ("Basses").deleteRecursively());

        pending.back() (sub.getChildFile ("Bass v1.2"));
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts.back()->title, "ERROR");
        EXPECT_EQ (alerts.back()->message, "The folder \"" + sub.getFullPathName() + "\" does not exist. Choose a folder that does.");
        alerts.clear();
        EXPECT_FALSE (folder.getChildFile ("Basses").exists());
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// A preset is written under exactly the name typed, "~" and dots
// included, whatever the working folder: on another disk here, as a DAW may
// have it.
TEST_F (EditorActionsTest, APresetIsSavedUnderTheNameTypedWhateverTheWorkingFolder)
{
    // The process's working folder is moved to another location for this scope. `ready` is false
    // when that could not be done, and `kind()` says why.
    auto& alerts = gui->alertManager.openAlerts;
    const ulka::test::WorkingFolderElsewhere workingFolder (folder.getChildFile ("cwd"));
    ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();
    const auto presets = folder.getChildFile ("presets");
    ASSERT_TRUE (presets.createDirectory().wasOk());

    struct Kind { const char* save; const char* extension; };

    for (const auto& kind : { Kind { "saveTavoPreset,1", ".tavo" }, Kind { "saveSeqPreset,", ".seq" } })
    {
        for (const juce::String name : { "~Bass", "~", "a~b", "Bass v1.2", "v1.2.3", "~root" })
        {
            SCOPED_TRACE (juce::String (kind.save) + " " + name);
            // The expected file is the presets folder, a "/", the name and the extension taken
            // literally: no "~" expansion and no dot trimming, so "v1.2.3" becomes "v1.2.3.tavo".
            const auto file = PatchFileName::childOf (presets, name + kind.extension);
            ASSERT_EQ (file.getFullPathName(), presets.getFullPathName() + "/" + name + kind.extension);

            // Each name is typed both bare and with its extension. The file is deleted first so
            // the second round is a fresh write and not an overwrite, which would ask a question.
            for (const auto& typed : { name, name + kind.extension })
            {
                file.deleteFile();
                gui->actionListenerCallback (kind.save);
                pending.back() (PatchFileName::childOf (presets, typed));
                EXPECT_TRUE (alerts.empty()) << (alerts.empty() ? juce::String() : alerts.back()->message);
                alerts.clear();
                EXPECT_TRUE (file.existsAsFile());
            }
        }
    }

    // Six names for each of the two kinds give 12 files.
    EXPECT_EQ (presets.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 12) << "nothing beside them";
    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
}

// A preset file the load chooser would hide, or a name no file system keeps,
// is refused with its reason and writes nothing; names at the edge of the
// rules are written as typed, with the extension.
TEST_F (EditorActionsTest, APresetNameThatWouldHideItsFileOrIsTooLongIsRefused)
{
    auto& alerts = gui->alertManager.openAlerts;

    struct Kind { const char* save; const char* extension; };

    for (const auto& kind : { Kind { "saveTavoPreset,1", ".tavo" }, Kind { "saveSeqPreset,", ".seq" } })
    {
        SCOPED_TRACE (kind.save);
        const juce::String extension (kind.extension);
        // The repeated "a" plus the extension makes exactly 255 bytes. With ".tavo" that is 250
        // a's and 5 more, and one extra "a" reaches the 256 that the last refusal reports.
        const auto longest = juce::String::repeatedString ("a", 255 - extension.length());
        const juce::String hidden { "A preset name cannot start with a dot: the file would be hidden." };

        struct Refused { juce::String chosen, message; };
        // The first four names all begin with a dot, the extension alone included, so each gets
        // the hidden-file message. The name "..." plus the extension gets a message of its own.
        const Refused refused[] {
            { ".Intro", hidden },
            { ".Intro" + extension, hidden },
            { extension, hidden },
            { ". Pad", hidden },
            { "..." + extension, "\"...\" cannot be a preset name." },
            { longest + "a", "The preset name is too long: its file name \"" + longest + "a" + extension
                                 + "\" has 256 bytes, and a file name can have at most 255." },
        };

        for (const auto& r : refused)
        {
            SCOPED_TRACE (r.chosen);
            gui->actionListenerCallback (kind.save);
            pending.back() (folder.getChildFile (r.chosen));
            ASSERT_EQ (alerts.size(), 1u);
            EXPECT_EQ (alerts.back()->title, "ERROR");
            EXPECT_EQ (alerts.back()->message, r.message);
            alerts.clear();
        }

        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

        // These names sit at the edge of the rules and are accepted: a trailing dot gives "Grand
        // Piano..tavo", a trailing space is kept, and the longest name reaches exactly 255 bytes.
        for (const auto& name : { juce::String ("Grand Piano."), juce::String ("Pad "), longest })
        {
            SCOPED_TRACE (name);
            gui->actionListenerCallback (kind.save);
            pending.back() (folder.getChildFile (name));
            EXPECT_TRUE (alerts.empty()) << (alerts.empty() ? juce::String() : alerts.back()->message);
            alerts.clear();
            EXPECT_TRUE (folder.getChildFile (name + extension).existsAsFile());
        }

        // The folder is then emptied and recreated, so the next kind's counts start again from
        // zero.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3) << "nothing beside them";
        ASSERT_TRUE (folder.deleteRecursively());
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }
}

TEST_F (EditorActionsTest, AMidiExportThatCannotBeWrittenSaysSoOnce)
{
    const auto plainFile = folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("not a folder"));
    // When TMPDIR is unset, "/tmp" is remembered, so the restore sets that value rather than
    // unsetting the variable.
    const std::string previous = std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "/tmp";
    // The temporary folder is pointed below an ordinary file, so no folder can be made there.
    setenv ("TMPDIR", plainFile.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);

    // A drag sends one message per mouse move.
    for (int i = 0; i < 3; ++i)
        gui->actionListenerCallback ("midiDrag");

    // TMPDIR is restored before any assertion, so a failing ASSERT that returns early cannot leave
    // it changed for later tests.
    setenv ("TMPDIR", previous.c_str(), 1);

    EXPECT_TRUE (drags.empty());
    ASSERT_EQ (gui->alertManager.openAlerts.size(), 1u);
    EXPECT_EQ (gui->alertManager.openAlerts.back()->title, "ERROR");
    EXPECT_TRUE (gui->alertManager.openAlerts.back()->message.contains (plainFile.getFullPathName() + "/tmp/ulka.mid"))
        << gui->alertManager.openAlerts.back()->message;
    EXPECT_EQ (plainFile.loadFileAsString(), "not a folder");
}

// Two save requests are made before either is answered. Only the completion of the later one
// writes a file, and answering the first writes nothing.
TEST_F (EditorActionsTest, ASecondRequestLeavesOnlyItsOwnChooserToComplete)
{
    const auto first = folder.getChildFile ("first.seq");
    const auto second = folder.getChildFile ("second.seq");

    gui->actionListenerCallback ("saveSeqPreset,");
    gui->actionListenerCallback ("saveSeqPreset,");
    ASSERT_EQ (pending.size(), 2u);
    pending[0] (first);
    pending[1] (second);
    EXPECT_FALSE (first.exists());
    EXPECT_TRUE (second.existsAsFile());

    // A chooser still open when the editor closes completes into nothing.
    gui->actionListenerCallback ("loadTavoPreset,1");
    // A copy of the completion is kept so it can still be called after the editor is gone. Calling
    // it must do nothing.
    auto orphan = pending.back();
    gui.reset();
    orphan (second);
    SUCCEED() << "no crash, no completion";
}

// One press, four moves and a release export exactly once, to "ulka.mid" in the temporary folder,
// and the file exists afterwards.
TEST_F (EditorActionsTest, DraggingTheMidiButtonExportsOncePerPress)
{
    auto& button = gui->keyPatchView.sequencerPage.midiDragButton;

    button.mouseDown (mouseAt (button, 5, 5));

    for (int i = 0; i < 4; ++i)
        button.mouseDrag (mouseAt (button, 5.0f + 10.0f * (float) i, 5));

    button.mouseUp (mouseAt (button, 45, 5));
    pumpMessages();

    ASSERT_EQ (drags.size(), 1u);
    EXPECT_EQ (drags[0], juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ulka.mid"));
    EXPECT_TRUE (drags[0].existsAsFile());
}

// An older patch file is a "savedParams" element with PARAM children, each holding an id and a
// value. Loading it with "lp,<full path>" from edit mode 2 sets edit mode to 1 and applies the
// cutoff.
TEST_F (EditorActionsTest, AnOlderPatchFileIsImportedInSingleModuleEditing)
{
    const auto cutoff = PS::moduleParameterId (1, PS::TAVO::vcfcutoff);
    juce::XmlElement state ("savedParams");
    auto* param = state.createNewChildElement ("PARAM");
    param->setAttribute ("id", cutoff);
    param->setAttribute ("value", 0.125);
    const auto file = folder.getChildFile ("older.xml");
    ASSERT_TRUE (file.replaceWithText (state.toString()));

    setPlain (PS::Global::EditMode, 2.0f);
    gui->actionListenerCallback ("lp," + file.getFullPathName());
    // The pump lets any follow-up posted by the load run before the checks.
    pumpMessages();

    EXPECT_EQ (plain (PS::Global::EditMode), 1.0f);
    EXPECT_NEAR (plain (cutoff), 0.125f, 1.0e-5f);
}

// These are near misses of known words: a different case, a missing comma, spaces, a relative path
// and an extra field. None of them may change a parameter, the flip, the chooser or the drags.
TEST_F (EditorActionsTest, UnknownWordsAndLookalikesChangeNothing)
{
    const auto before = allParameters();
    const auto flip = gui->globalView.flipButton.value;

    for (const auto* text : { "", "LRP,4", "lrp4", "zoom,1,3", "global flip", "global flip,",
                              "all tavos are flipped,1", "All tavos are flipped", "midi drag", "savetavopreset,1",
                              "lp,relative/path.xml", "nonsense,1,2" })
        gui->actionListenerCallback (text);

    pumpMessages();
    EXPECT_EQ (allParameters(), before);
    EXPECT_EQ (gui->globalView.flipButton.value, flip);
    EXPECT_TRUE (shown.empty());
    EXPECT_TRUE (drags.empty());

    // A known word with extra text still counts.
    gui->actionListenerCallback ("midiDrag,now");
    // The drag is recorded synchronously, with no pump, once text after the comma is ignored.
    EXPECT_EQ (drags.size(), 1u);
}
