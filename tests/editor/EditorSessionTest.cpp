/*
 * Tests the editor session against a processor from the test support. Marking it open and then
 * closing it sets and clears the processor's editor-open flag. Closing also drops the MIDI-learn
 * control, stores the closing size with notification and creates the user settings file only when
 * nothing is at its path. A replay of the user settings tells each listener of each property in
 * tree order, and the start-up patch is selected from the editor only under AAX with no patch
 * current. The settings file on disk and the processor type chosen for the next plug-in are shared
 * by every test, so the tests that touch them restore them.
 */
#include "controls/KwJuce_View.h"
#include "editor/PatchFolderTestSupport.h"
#include "editor/PropertyRecorder.h"
#include "editor/window/EditorSession.h"
#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Processors made while it lives report the given plug-in format.
struct PluginFormatForTest
{
    // JUCE reads this static type when the next processor is constructed, so the guard has to
    // exist before makeProcessor is called.
    explicit PluginFormatForTest (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
    // Resetting to undefined keeps the format from reaching processors that later tests make.
    ~PluginFormatForTest() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};

// Builds a new File on each call, so every check sees the disk as it is at that moment.
juce::File settingsFile() { return juce::File (Paths::getPathToUserSettingsFile()); }

using ulka::test::PropertyRecorder;

// The parameter that the factory patch in the patch tests sets to 0.25, so a load shows up as a
// change in its host value.
const juce::String mixID { "DelayMix" };
}

TEST (EditorSession, OpenFlagAndLearnTargetFollowTheEditorWhileLearnStateStays)
{
    auto p = ulka::test::makeProcessor();
    EditorSession session (*p);
    KwJuce_View control;
    auto* parameter = p->getParameterState().getParameter ("DelayMix");

    ASSERT_FALSE (p->isEditorOpen());
    session.markOpen();
    EXPECT_TRUE (p->isEditorOpen());

    p->getMidiCCHandler().setLearnArmed (true);
    p->getMidiCCHandler().setLearnTarget (parameter, &control);

    // The recorder listens only around close, so it hears the size writes and nothing from setup.
    PropertyRecorder recorder;
    p->getUserSettings()->addListener (&recorder);
    session.close ({ 1000, 620 });
    p->getUserSettings()->removeListener (&recorder);

    EXPECT_FALSE (p->isEditorOpen());
    // The control goes with the editor; what is learnt and armed stays.
    EXPECT_EQ (p->getMidiCCHandler().getLearnTargetControl(), nullptr);
    EXPECT_EQ (p->getMidiCCHandler().getLearnTargetParameter(), parameter);
    EXPECT_TRUE (p->getMidiCCHandler().isLearnArmed());
    // The closing size is stored with notification for the next editor.
    EXPECT_EQ (EditorSizeRules::storedSize (*p->getUserSettings()), (EditorSizeRules::Size { 1000, 620 }));
    // Exactly two notifications, width and then height, prove the size went in with notification
    // and in that order.
    EXPECT_EQ (recorder.heard, juce::StringArray ("width", "height"));

    // Learn is disarmed again so the processor is torn down with learn off.
    p->getMidiCCHandler().setLearnArmed (false);
}

TEST (EditorSession, ClosingCreatesAMissingSettingsFileAndLeavesAnythingElseThere)
{
    // The three states the settings path can be in before the editor closes.
    enum class Before { missing, withContents, folder };

    for (const auto before : { Before::missing, Before::withContents, Before::folder })
    {
        SCOPED_TRACE (static_cast<int> (before));
        // Clears whatever an earlier case or run left at the path before the processor exists.
        settingsFile().deleteRecursively();
        auto p = ulka::test::makeProcessor();

        if (before == Before::withContents)
        {
            ASSERT_TRUE (settingsFile().replaceWithText ("kept as it is"));
        }
        else if (before == Before::folder)
        {
            ASSERT_TRUE (settingsFile().createDirectory());
        }

        EditorSession session (*p);
        session.markOpen();
        session.close ({ 900, 560 });

        switch (before)
        {
            case Before::missing:
                EXPECT_TRUE (settingsFile().existsAsFile());
                // A file created by close is empty, so close creates it and writes no settings
                // into it.
                EXPECT_EQ (settingsFile().getSize(), 0);
                break;
            case Before::withContents:
                EXPECT_EQ (settingsFile().loadFileAsString(), "kept as it is");
                break;
            case Before::folder:
                EXPECT_TRUE (settingsFile().isDirectory());
                break;
        }

        // Destroying the processor is what writes its settings, so the path is checked after the
        // reset.
        p.reset();
        // The processor still writes its settings when it closes, and never
        // over a folder.
        EXPECT_EQ (settingsFile().isDirectory(), before == Before::folder);
        // Removes the file or folder so later cases and tests start with nothing at the path.
        settingsFile().deleteRecursively();
    }
}

TEST (EditorSession, ReplayTellsEveryListenerOfEverySettingOnceInOrder)
{
    auto p = ulka::test::makeProcessor();
    // Both values are set before any listener is added, so neither is heard as a change.
    p->getUserSettings()->setProperty (Constants::StateNodes::BrowserVisibility, true, nullptr);
    p->getUserSettings()->setProperty (Constants::StateNodes::ZUZFontSize, 3, nullptr);

    PropertyRecorder first, second;
    p->getUserSettings()->addListener (&first);
    p->getUserSettings()->addListener (&second);

    // A temporary session is enough, since replaying does not need an open editor.
    EditorSession (*p).replayUserSettings();

    juce::StringArray expected;
    for (int i = 0; i < p->getUserSettings()->getNumProperties(); ++i)
        expected.add (p->getUserSettings()->getPropertyName (i).toString());

    // The expected names come from the tree itself, so order and count both follow the settings;
    // there are seven here.
    EXPECT_EQ (expected.size(), 7);
    EXPECT_EQ (first.heard, expected);
    EXPECT_EQ (second.heard, expected);
    // A replay changes no value.
    EXPECT_TRUE (static_cast<bool> (p->getUserSettings()->getProperty (Constants::StateNodes::BrowserVisibility)));
    EXPECT_EQ (static_cast<int> (p->getUserSettings()->getProperty (Constants::StateNodes::ZUZFontSize)), 3);

    p->getUserSettings()->removeListener (&first);
    p->getUserSettings()->removeListener (&second);
}

TEST (EditorSession, OnlyTheFirstEditorUnderAAXSelectsTheStartUpPatch)
{
    // Writes one factory patch under the default name with DelayMix at 0.25, and allWritten
    // reports whether each file was written.
    ulka::test::FactoryPatchFolder patches { { Paths::getDefaultPatchName(), { { mixID, 0.25 } } } };
    ASSERT_TRUE (patches.allWritten);

    PluginFormatForTest aax (juce::AudioProcessor::wrapperType_AAX);
    auto p = ulka::test::makeProcessor();

    // The AAX processor leaves the patch to the editor.
    ASSERT_FALSE (p->getPatchManager().currentPatch.isValid());
    // Because the value before selection differs from 0.25, the later check can only pass if the
    // patch was loaded.
    const float untouched = ulka::test::hostValue (*p, mixID);
    ASSERT_NE (untouched, 0.25f);

    EditorSession (*p).selectStartUpPatchIfNeeded();
    EXPECT_EQ (p->getPatchManager().currentMetadata[BrowserIdentifiers::nameID].toString(), Paths::getDefaultPatchName());
    EXPECT_NEAR (ulka::test::hostValue (*p, mixID), 0.25f, 1.0e-6f);

    // A second editor finds a patch current and loads nothing.
    ulka::test::setHostValue (*p, mixID, 0.75f);
    EditorSession (*p).selectStartUpPatchIfNeeded();
    EXPECT_NEAR (ulka::test::hostValue (*p, mixID), 0.75f, 1.0e-6f);
}

TEST (EditorSession, OtherFormatsNeverSelectAPatchFromTheEditor)
{
    ulka::test::FactoryPatchFolder patches { { Paths::getDefaultPatchName(), { { mixID, 0.25 } } } };
    ASSERT_TRUE (patches.allWritten);

    for (const auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        // Made inside the loop, so each processor gets its own format and the guard resets it at
        // the end of each pass.
        PluginFormatForTest format (type);
        auto p = ulka::test::makeProcessor();
        // The processor selected it itself.
        ASSERT_EQ (p->getPatchManager().currentMetadata[BrowserIdentifiers::nameID].toString(), Paths::getDefaultPatchName());

        // Even with no patch current, the editor leaves the parameters alone.
        p->getPatchManager().currentPatch = juce::ValueTree();
        ulka::test::setHostValue (*p, mixID, 0.75f);
        EditorSession (*p).selectStartUpPatchIfNeeded();

        EXPECT_FALSE (p->getPatchManager().currentPatch.isValid());
        EXPECT_NEAR (ulka::test::hostValue (*p, mixID), 0.75f, 1.0e-6f);
    }
}
