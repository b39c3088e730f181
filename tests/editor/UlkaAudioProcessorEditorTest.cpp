/*
 * Drives the plugin editor the way a host does. The fixture makes a real processor, opens the
 * editor through createEditor on a user area the test chooses, and closes it by destroying it.
 * Sizes pass through EditorSizeRules and the user settings: each opening reads a size from them,
 * and each closing writes one back. The tests cover the opening size and resize limits, the replay
 * of every setting, browser scaling, the timer that mirrors the engine on the lamps, keyboard
 * focus, and concurrent audio. EditorOverPatchesTest rebuilds the processor over a three-patch
 * factory folder and checks the save panel across reopening, loading and saving.
 */
#include "controls/ControlsTestSupport.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "editor/PatchFolderTestSupport.h"
#include "editor/PropertyRecorder.h"
#include "editor/window/UlkaAudioProcessorEditor.h"
#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using ulka::test::pumpMessages;
using ulka::test::PropertyRecorder;

namespace
{
using Size = EditorSizeRules::Size;

// A real processor whose editor the test opens through createEditor, as a
// host does, on a user area the test chooses. No settings or mapping files
// are left behind.
class EditorWindowTest : public ::testing::Test
{
protected:
    // User files are removed before the processor is made, so it starts with no stored settings
    // and no MIDI mapping.
    EditorWindowTest()
    {
        ulka::test::ignoreXErrors();
        removeUserFiles();
        p = ulka::test::makeProcessor();
    }

    ~EditorWindowTest() override
    {
        // The editor goes before the processor. Then the global test overrides are undone, so the
        // next test sees the real user area and a multiplier of 1.0.
        editor.reset();
        p.reset();
        EditorSizeRules::setUserAreaForTesting (std::nullopt);
        ZUZ_StyleSheet::fontSizeMultiplier = 1.0f;
        removeUserFiles();
    }

    static void removeUserFiles()
    {
        // The settings path is deleted recursively; the MIDI CC mapping is a single file.
        juce::File (Paths::getPathToUserSettingsFile()).deleteRecursively();
        juce::File (Paths::getPathToMidiCCXML()).deleteFile();
    }

    UlkaAudioProcessorEditor& open()
    {
        // createEditor returns the base editor type. If the dynamic_cast fails, the pointer is
        // null and EXPECT_NE reports it. reset also deletes any editor left open.
        editor.reset (dynamic_cast<UlkaAudioProcessorEditor*> (p->createEditor()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // As the host does when its window closes.
    void close()
    {
        editor.reset();
    }

    // Reads back the size that EditorSizeRules keeps in the user settings.
    Size settingsSize() const { return EditorSizeRules::storedSize (*p->getUserSettings()); }
    static Size sizeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }

    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<UlkaAudioProcessorEditor> editor;
};
}

TEST_F (EditorWindowTest, OpensAtTheSizeTheRulesGiveAndRemembersItsSizeWhenClosed)
{
    struct Case { const char* what; juce::Rectangle<int> area; Size stored, opens; };
    // A stored size of {0, 0} means nothing is stored. The 3000 by 1000 case shows that a stored
    // size is used as it is, even when larger than the area. A stored width with no height is not
    // usable, so the 1920 by 1080 area gives the computed 1220 by 756. Every computed size keeps
    // the ratio 1.614; for example, 988 / 612 is about 1.614.
    const Case cases[] {
        { "first open, 875 high", { 0, 0, 1400, 875 }, { 0, 0 }, { 988, 612 } },
        { "first open on a small display", { 0, 0, 800, 560 }, { 0, 0 }, { 891, 552 } },
        { "stored beyond the display", { 0, 0, 1400, 875 }, { 3000, 1000 }, { 3000, 1000 } },
        { "stored with no height", { 0, 0, 1920, 1080 }, { 500, 0 }, { 1220, 756 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorSizeRules::setUserAreaForTesting (c.area);
        EditorSizeRules::store (*p->getUserSettings(), c.stored);

        auto& e = open();
        EXPECT_EQ (sizeOf (e), c.opens);
        EXPECT_EQ (sizeOf (e.mainComponent), c.opens);
        // Stored at once when computed.
        EXPECT_EQ (settingsSize(), EditorSizeRules::isUsableStoredSize (c.stored) ? c.stored : c.opens);

        // The host may resize within the limits, at the fixed ratio.
        const auto limits = EditorSizeRules::limitsFor (c.area);
        auto* constrainer = e.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_TRUE (e.isResizable());
        // The ratio and the 891 by 552 minimum are the same for every area; only the maximum comes
        // from limitsFor.
        EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.614);
        EXPECT_EQ (constrainer->getMinimumWidth(), 891);
        EXPECT_EQ (constrainer->getMinimumHeight(), 552);
        EXPECT_EQ (constrainer->getMaximumWidth(), limits.maximum.width);
        EXPECT_EQ (constrainer->getMaximumHeight(), limits.maximum.height);

        // The corner resizes it; the closing size is what the next one opens at.
        e.setBoundsConstrained ({ 0, 0, 900, 2000 });
        const auto resized = sizeOf (e);
        EXPECT_GE (resized.width, 891);
        EXPECT_NEAR (static_cast<double> (resized.width) / resized.height, 1.614, 0.005);
        close();
        // Closing stores the size the window had, and the next opening reproduces it exactly.
        EXPECT_EQ (settingsSize(), resized);

        EXPECT_EQ (sizeOf (open()), resized);
        close();
    }
}

TEST_F (EditorWindowTest, EditorOpenFlagLearnTargetAndSettingsFileFollowTheWindow)
{
    ASSERT_FALSE (p->isEditorOpen());

    // A second round shows that reopening after a close behaves like the first opening.
    for (int round = 0; round < 2; ++round)
    {
        auto& e = open();
        EXPECT_TRUE (p->isEditorOpen());
        // The main component made one of its knobs the learn target.
        EXPECT_NE (p->getMidiCCHandler().getLearnTargetControl(), nullptr);
        EXPECT_TRUE (e.mainComponent.isVisible());
        EXPECT_EQ (e.mainComponent.getParentComponent(), &e);

        close();
        EXPECT_FALSE (p->isEditorOpen());
        // Closing clears the learn target, so the handler keeps no pointer to a knob that is gone.
        EXPECT_EQ (p->getMidiCCHandler().getLearnTargetControl(), nullptr);
        EXPECT_TRUE (juce::File (Paths::getPathToUserSettingsFile()).existsAsFile());
    }
}

TEST_F (EditorWindowTest, CreationReplaysEverySettingOnceInOrder)
{
    // A stored size: opening stores nothing, so only the replay speaks.
    EditorSizeRules::store (*p->getUserSettings(), { 1000, 620 });
    PropertyRecorder recorder;
    // The recorder is attached before the editor exists, so it hears every property change that
    // creation causes.
    p->getUserSettings()->addListener (&recorder);

    open();
    p->getUserSettings()->removeListener (&recorder);

    juce::StringArray expected;
    // The expected list is every property name in tree order. An equal list means each setting was
    // reported exactly once, in that order, with nothing extra.
    for (int i = 0; i < p->getUserSettings()->getNumProperties(); ++i)
        expected.add (p->getUserSettings()->getPropertyName (i).toString());

    EXPECT_EQ (recorder.heard, expected);
}

TEST_F (EditorWindowTest, BrowserIsLaidOutOnceAtTheBaseSizeThenOnlyScaled)
{
    struct Case { const char* what; juce::Rectangle<int> area; Size stored; };
    const Case cases[] {
        { "first open, 875 high", { 0, 0, 1400, 875 }, { 0, 0 } },
        { "stored 1275 wide", { 0, 0, 1920, 1080 }, { 1275, 790 } },
        { "stored beyond the display", { 0, 0, 1400, 875 }, { 3000, 1000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorSizeRules::setUserAreaForTesting (c.area);
        EditorSizeRules::store (*p->getUserSettings(), c.stored);
        auto& browser = open().mainComponent.patchBrowser;

        // The browser always keeps the base bounds of 2551 by 1091. Only its transform changes: a
        // uniform scale of the editor width divided by 2551, with no translation.
        EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 2551, 1091));
        const auto scale = static_cast<float> (editor->getWidth()) / 2551.0f;
        EXPECT_FLOAT_EQ (browser.getTransform().mat00, scale);
        EXPECT_FLOAT_EQ (browser.getTransform().mat11, scale);
        EXPECT_FLOAT_EQ (browser.getTransform().mat02, 0.0f);
        EXPECT_FLOAT_EQ (browser.getTransform().mat12, 0.0f);
        // Drawn scaled: the full width of the window.
        EXPECT_NEAR (browser.getBoundsInParent().getWidth(), editor->getWidth(), 1);

        if (editor->getWidth() == 1275)
        {
            // For a width of 1275, the scale is 1275 / 2551 ≈ 0.49980, and the sort popup's item
            // height is 50 × 0.4998 ≈ 24.99.
            EXPECT_NEAR (scale, 0.49980f, 0.000005f);
            EXPECT_NEAR (browser.patchLibrary.sortPopup.itemHeight, 24.99f, 0.0005f);
        }

        close();
    }
}

TEST_F (EditorWindowTest, StoredAndChangedSettingsShowAndScaleTheBrowser)
{
    namespace SN = Constants::StateNodes;
    // The size, browser visibility and font size are all stored before opening, so the editor must
    // apply them when it is created. Font size 3 gives a multiplier of 1.3.
    EditorSizeRules::store (*p->getUserSettings(), { 1275, 790 });
    p->getUserSettings()->setProperty (SN::BrowserVisibility, true, nullptr);
    p->getUserSettings()->setProperty (SN::ZUZFontSize, 3, nullptr);

    auto& browser = open().mainComponent.patchBrowser;
    EXPECT_TRUE (browser.isVisible());
    EXPECT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, 1.3f);

    {
        // Messages are pumped first so that queued layout and painting finish before the snapshot
        // is taken.
        pumpMessages (50);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_TRUE (ulka::test::writeSnapshot (shot, "editor-browser-open-1275x790.png"));
        // The scaled browser covers the module area (its bottom edge at
        // 1091 x 0.4998 = 545); the global panel shows below it.
        EXPECT_LT (shot.getPixelAt (600, 300).getBrightness(), 0.3f);
        // (600, 540) is still above the browser's scaled bottom edge at 545, and (10, 560) lies
        // below it.
        EXPECT_LT (shot.getPixelAt (600, 540).getBrightness(), 0.3f);
        EXPECT_GT (shot.getPixelAt (10, 560).getBrightness(), 0.7f);
    }
    // The item height is scaled by the font multiplier too: 24.99 × 1.3.
    EXPECT_NEAR (browser.patchLibrary.sortPopup.itemHeight, 24.99f * 1.3f, 0.001f);

    struct Step { juce::Identifier property; juce::var value; bool visible; float multiplier; };
    // Visibility and font size change independently. 5 gives 1.5, 9 is clamped to the 1.5 of the
    // highest choice, -1 gives 1.0, and 2 gives 1.2.
    const Step steps[] {
        { SN::BrowserVisibility, false, false, 1.3f },
        { SN::ZUZFontSize, 5, false, 1.5f },
        // A hand-edited value outside the choices is clamped.
        { SN::ZUZFontSize, 9, false, 1.5f },
        { SN::ZUZFontSize, -1, false, 1.0f },
        { SN::BrowserVisibility, true, true, 1.0f },
        { SN::ZUZFontSize, 2, true, 1.2f },
    };

    for (const auto& step : steps)
    {
        p->getUserSettings()->setProperty (step.property, step.value, nullptr);
        EXPECT_EQ (browser.isVisible(), step.visible) << step.property.toString() << " " << step.value.toString();
        EXPECT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, step.multiplier) << step.value.toString();
    }

    close();
}

TEST_F (EditorWindowTest, MainComponentTimerShowsTheEngineOnTheEditorsOwnLamps)
{
    auto& gui = open().mainComponent;
    // The timer is stopped so the test alone calls timerCallback, and no tick runs between the
    // pushes and the checks.
    gui.stopTimer();
    const auto& steps = gui.keyPatchView.sequencerPage.stepLEDs;
    ASSERT_EQ (steps.size(), 8u);

    // Step 5 is the current step, and a step event is pushed. Activity index 2 lights module 3, so
    // gui.module numbers are one above the activity index.
    p->getSequencer().seqCurrentStep.store (5);
    p->getSequencerEvents().push (StepSequencer::seqStepEvent);
    p->getModuleActivity().push ({ 2, true });
    gui.timerCallback();

    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (steps[i]->getEffectiveValue(), i == 5 ? 1.0f : 0.0f) << i;
    EXPECT_EQ (gui.keyPatchView.sequencerPage.currentStep, 5);

    for (int m = 1; m <= 8; ++m)
    {
        const float lit = m == 3 ? 1.0f : 0.0f;
        EXPECT_EQ (gui.module (m).frontPanel.frontPlayLed.getEffectiveValue(), lit) << m;
        EXPECT_EQ (gui.module (m).rearPanel.rearPlayLed.getEffectiveValue(), lit) << m;
    }

    // The host-stop event puts out step LED 5, and a false activity for index 2 puts out both
    // lamps of module 3.
    p->getSequencerEvents().push (StepSequencer::seqHostStopEvent);
    p->getModuleActivity().push ({ 2, false });
    gui.timerCallback();
    EXPECT_EQ (steps[5]->getEffectiveValue(), 0.0f);
    EXPECT_EQ (gui.module (3).frontPanel.frontPlayLed.getEffectiveValue(), 0.0f);
    EXPECT_EQ (gui.module (3).rearPanel.rearPlayLed.getEffectiveValue(), 0.0f);
    close();
}

TEST_F (EditorWindowTest, MainComponentHasTheKeyboardFocusOnceTheWindowShows)
{
    auto& e = open();
    // The timer runs as soon as the editor exists. It is shown on the desktop, then messages are
    // pumped for up to 10 seconds until the timer has stopped.
    EXPECT_TRUE (e.isTimerRunning());
    e.addToDesktop (0);
    e.setVisible (true);

    // The timer stops after its first ticks (200 ms apart); the wait ends
    // as soon as it has.
    const auto until = juce::Time::getMillisecondCounter() + 10000;
    while (e.isTimerRunning() && juce::Time::getMillisecondCounter() < until)
        pumpMessages (20);

    EXPECT_FALSE (e.isTimerRunning());
    EXPECT_TRUE (e.mainComponent.hasKeyboardFocus (false));
    close();
}

TEST_F (EditorWindowTest, OpenResizeAndCloseWhileAnotherThreadPlaysAndAutomates)
{
    // The processor is prepared at 48 kHz with 256-sample blocks before the audio thread starts
    // calling processBlock.
    ulka::test::prepare (*p, 48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    // The audio thread sends a note-on every 32 blocks, cycling through notes 48 to 71, and
    // all-notes-off 16 blocks after each one. DelayMix is swept between 0.1 and 0.9, and
    // KeyboardSplit flips every 50 blocks. Any block whose magnitude is not finite clears the
    // finite flag.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto* mix = p->getParameterState().getParameter ("DelayMix");
        auto* split = p->getParameterState().getParameter ("KeyboardSplit");

        for (int b = 0; running.load(); ++b)
        {
            buffer.clear();
            midi.clear();
            if (b % 32 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (b / 32) % 24, static_cast<juce::uint8> (100)), 0);
            else if (b % 32 == 16)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            mix->setValueNotifyingHost (0.5f + 0.4f * std::sin (0.1f * static_cast<float> (b)));
            split->setValueNotifyingHost ((b / 50) % 2 == 0 ? 0.0f : 1.0f);
            p->processBlock (buffer, midi);

            if (! std::isfinite (buffer.getMagnitude (0, 256)))
                finite.store (false);

            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // On the message thread, twenty rounds open, show, resize and close the editor while audio and
    // automation keep running.
    for (int round = 0; round < 20; ++round)
    {
        auto& e = open();
        e.addToDesktop (0);
        e.setVisible (true);
        pumpMessages (20);

        for (const auto size : { Size { 891, 552 }, Size { 1220, 756 }, Size { 1500, 929 } })
        {
            e.setBoundsConstrained ({ 0, 0, size.width, size.height });
            pumpMessages (10);
            // A tolerance of 1 pixel allows for rounding when the constrainer keeps the ratio.
            EXPECT_NEAR (e.getWidth(), size.width, 1);
            EXPECT_NEAR (e.getHeight(), size.height, 1);
        }

        close();
        pumpMessages (5);
    }

    // The thread is stopped and joined before the counters are read. More than 20 blocks must have
    // run.
    running.store (false);
    audio.join();

    EXPECT_GT (blocks.load(), 20);
    EXPECT_TRUE (finite.load());
    EXPECT_FALSE (p->isEditorOpen());
}

namespace
{
namespace BI = BrowserIdentifiers;

// The editor over a library of three factory patches, two of them tagged,
// the way the user meets the save panel: opened from SAVE.
class EditorOverPatchesTest : public EditorWindowTest
{
protected:
    // The base constructor makes its processor before this fixture's patches member writes the
    // folder. So the processor is rebuilt here after the user files are cleared, and the new one
    // loads the three patches.
    EditorOverPatchesTest()
    {
        // The fixture's first processor knew none of the patches.
        EXPECT_TRUE (patches.allWritten);
        p.reset();
        ulka::test::FactoryPatchFolder::removeUserFiles();
        p = ulka::test::makeProcessor();

        tag ("Glass Bells", "Factory", "Keys", { "Bright", "Pad" }, { "Airy" });
        tag ("Low Drone", "Mine", "Bass", { "Dark" }, { "Warm" });
    }

    // Finds the library node by name, failing the test if there is none. It then sets the
    // collection and category, and numbered properties types0, types1 and so on, and timbres0 and
    // so on.
    void tag (const juce::String& name, const juce::String& collection, const juce::String& category,
              const juce::StringArray& types, const juce::StringArray& timbres)
    {
        // Tagged in the library the save panel reads, not in the files.
        auto node = p->getPatchManager().getLibrary().getLibraryTree().getChildWithProperty (BI::nameID, name);
        ASSERT_TRUE (node.isValid()) << name;
        node.setProperty (BI::collectionID, collection, nullptr);
        node.setProperty (BI::categoryID, category, nullptr);

        for (int i = 0; i < types.size(); ++i)
            node.setProperty ("types" + juce::String (i), types[i], nullptr);

        for (int i = 0; i < timbres.size(); ++i)
            node.setProperty ("timbres" + juce::String (i), timbres[i], nullptr);
    }

    // Selects the patch, lets the queued messages run, then requires the patch manager to report
    // that name as current.
    void load (const juce::String& name)
    {
        p->getPatchManager().getLibrary().selectPatch (name, true);
        pumpMessages();
        ASSERT_EQ (p->getPatchManager().currentMetadata[BI::nameID].toString(), name);
    }

    // SAVE is clicked only when the save panel is not already showing, because a click on SAVE
    // while its panel shows closes the browser.
    ULKA_PatchBrowser& openOnTheSavePanel()
    {
        auto& gui = open().mainComponent;
        auto& save = gui.keyPatchView.saveButton;
        const auto saving = [&gui] { return gui.patchBrowser.isVisible() && gui.patchBrowser.savePanel.isVisible(); };

        if (! saving())
        {
            save.mouseDown (ulka::test::mouseAt (save, 3, 3));
            save.mouseUp (ulka::test::mouseAt (save, 3, 3));
        }

        pumpMessages (50);
        EXPECT_TRUE (saving());
        return gui.patchBrowser;
    }

    // The tags that the list shows chosen, "NO TAG" left out, joined by ",".
    static juce::String shownTags (KwJuce_ZUZ_EditList& list)
    {
        // Row 0 is the "NO TAG" row, so only selected rows above 0 are kept.
        juce::StringArray tags;

        for (int i = 0; i < list.getNumSelectedRows(); ++i)
            if (const auto row = list.getSelectedRow (i); row > 0)
                tags.add (list.listTree.getChild (row).getType().toString());

        return tags.joinIntoString (",");
    }

    static juce::String recordTags (const juce::ValueTree& record, const juce::String& key)
    {
        juce::StringArray tags;

        // Reads key0 to key9 and skips empty values, so at most ten tags are read.
        for (int i = 0; i < 10; ++i)
            if (const auto tag = record[juce::Identifier (key + juce::String (i))].toString(); tag.isNotEmpty())
                tags.add (tag);

        return tags.joinIntoString (",");
    }

    ~EditorOverPatchesTest() override
    {
        // Gone before the folder, whose removal takes the files they write.
        editor.reset();
        // Destroying the editor and the processor here lets them finish writing before the folder
        // member is destroyed.
        p.reset();
    }

    ulka::test::FactoryPatchFolder patches {
        { "Glass Bells", {} },
        { "Low Drone", {} },
        { "Init", {} }
    };
};
}

// Closing and reopening the editor keeps every entry the user made on the
// save panel; the loaded patch only fills it the first time, and its row is
// still the one the library highlights.
TEST_F (EditorOverPatchesTest, AReopenedSavePanelKeepsWhatTheUserEntered)
{
    load ("Glass Bells");

    {
        // Loading "Glass Bells" first fills the save panel with its name and tags on this first
        // opening.
        auto& panel = openOnTheSavePanel().savePanel;
        EXPECT_EQ (panel.nameBar.getText(), "Glass Bells");
        EXPECT_EQ (shownTags (panel.typeEditList), "Bright,Pad");

        panel.nameBar.setText ("Night Bells", true);
        panel.authorBar.setText ("Rin", true);
        panel.notesBar.setText ("Slow attack", true);
        panel.macro2Bar.setText ("Shimmer", true);

        // Each list selects the row whose child is named by the tag, found through its index in
        // listTree.
        for (auto [list, tag] : { std::pair { &panel.colEditList, "Mine" }, std::pair { &panel.catEditList, "Bass" },
                                  std::pair { &panel.typeEditList, "Dark" }, std::pair { &panel.timbreEditList, "Warm" } })
            list->setToValue (list->listTree.indexOf (list->listTree.getChildWithName (tag)), true);

        pumpMessages (50);
        // The panel's ivt record must already hold the entries before the editor closes.
        ASSERT_EQ (panel.ivt[BI::nameID].toString(), "Night Bells");
        ASSERT_EQ (recordTags (panel.ivt, "types"), "Dark");
        close();
    }

    auto& browser = openOnTheSavePanel();
    auto& panel = browser.savePanel;

    // After reopening, the text bars, the ivt record and the tag lists must all still hold the
    // user's entries, not those of the loaded patch.
    const std::pair<TextBar*, const char*> fields[] {
        { &panel.nameBar, "Night Bells" }, { &panel.authorBar, "Rin" }, { &panel.notesBar, "Slow attack" }, { &panel.macro2Bar, "Shimmer" }
    };
    const std::pair<juce::Identifier, const char*> record[] {
        { BI::nameID, "Night Bells" }, { BI::authorID, "Rin" }, { BI::notesID, "Slow attack" }, { BI::macroLabel2ID, "Shimmer" },
        { BI::collectionID, "Mine" }, { BI::categoryID, "Bass" }
    };

    for (auto [bar, text] : fields)
        EXPECT_EQ (bar->getText(), text);

    for (auto [property, value] : record)
        EXPECT_EQ (panel.ivt[property].toString(), value) << property.toString();

    EXPECT_EQ (recordTags (panel.ivt, "types"), "Dark");
    EXPECT_EQ (recordTags (panel.ivt, "timbres"), "Warm");
    EXPECT_EQ (shownTags (panel.colEditList), "Mine");
    EXPECT_EQ (shownTags (panel.catEditList), "Bass");
    EXPECT_EQ (shownTags (panel.typeEditList), "Dark");
    EXPECT_EQ (shownTags (panel.timbreEditList), "Warm");

    auto& patchList = browser.patchLibrary.patchList;
    ASSERT_EQ (patchList.getNumSelectedRows(), 1);
    // The library still highlights the loaded patch, not the new name typed on the panel.
    EXPECT_EQ (patchList.getRowName (patchList.getSelectedRow()), "Glass Bells");
    close();
}

// Loading "Init" while the save panel shows empties the type and timbre
// lists; a save made before they next refresh stores none of the earlier
// patch's tags either.
TEST_F (EditorOverPatchesTest, AfterInitTheSavedTagsAreTheOnesTheListsShow)
{
    auto& browser = openOnTheSavePanel();
    auto& panel = browser.savePanel;

    load ("Glass Bells");
    EXPECT_EQ (recordTags (panel.ivt, "types"), "Bright,Pad");
    EXPECT_EQ (shownTags (panel.typeEditList), "Bright,Pad");

    // Loading "Init" while the panel shows must leave the record's tags equal to what the lists
    // show, and both empty.
    load ("Init");
    pumpMessages (50);
    EXPECT_EQ (recordTags (panel.ivt, "types"), shownTags (panel.typeEditList));
    EXPECT_EQ (recordTags (panel.ivt, "timbres"), shownTags (panel.timbreEditList));
    EXPECT_EQ (shownTags (panel.typeEditList), "");

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("saved patches");
    ASSERT_TRUE (folder.createDirectory());
    const auto chosen = folder.getChildFile ("Blank Slate.xml");
    // The chooser is replaced by one that reports the chosen file asynchronously, so no dialog
    // opens; the 100 pumps give its callback and the write time to run.
    panel.saveLocation = folder;
    browser.launchSaveChooser = [chosen] (const juce::File&, std::function<void (const juce::File&)> done)
    {
        juce::MessageManager::callAsync ([done, chosen] { done (chosen); });
    };
    // Quick save is turned off so the click goes through the chooser rather than writing over the
    // loaded patch.
    browser.bottomBar.saveButton.isQuickSave = false;
    browser.bottomBar.saveButton.triggerClick();
    pumpMessages (100);

    const auto xml = juce::parseXML (chosen);
    ASSERT_NE (xml, nullptr);
    // The saved file's metadata takes its name from the chosen file, and it has empty types and
    // timbres.
    const auto metadata = juce::ValueTree::fromXml (*xml).getChildWithName (BI::metaDataID);
    ASSERT_EQ (metadata[BI::nameID].toString(), "Blank Slate");
    EXPECT_EQ (metadata[BI::typesID].toString(), "");
    EXPECT_EQ (metadata[BI::timbresID].toString(), "");
    folder.deleteRecursively();
    close();
}
