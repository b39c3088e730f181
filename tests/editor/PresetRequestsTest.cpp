/*
 * Checks PresetRequests, which opens choosers through its chooserSlot and, when one completes,
 * writes or reads sequencer (.seq) and module (.tavo) presets on a real processor. The fixture
 * replaces chooserSlot.launcher so no window appears. Each request is recorded in shown and its
 * completion kept in pending. Tests can then complete a chooser later, complete it twice, or
 * complete it after its owner is gone. loadsFinished counts calls to the callback given at
 * construction, and allParameters snapshots every normalised host value so a test can prove that a
 * cancelled or unusable choice changed nothing.
 */
#include "editor/presets/PresetRequests.h"

#include "editor/ParameterSnapshot.h"

#include "params/ParameterSuffix.h"
#include "patchstore/Paths.h"
#include "processor/PluginProcessor.h"
#include "processor/ProcessorTestSupport.h"
#include "processor/TavoPresetFile.h"
#include "sequencer/presets/SequencerPresetFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{
using Kind = PresetChooserRequest::Kind;

// A real processor and the requests, with a chooser that remembers what it
// was asked and hands back whatever the test chooses, when it chooses.
class PresetRequestsTest : public ::testing::Test
{
protected:
    PresetRequestsTest()
    {
        folder.createDirectory();
        // The launcher is replaced right after construction and before any request, so every
        // chooser goes to the fixture.
        requests = std::make_unique<PresetRequests> (*processor, chooser, [this] { ++loadsFinished; });
        requests->chooserSlot.launcher = [this] (const PresetChooserRequest& r, PresetChooserSlot::Completion deliver)
        {
            shown.push_back (r);
            pending.push_back (std::move (deliver));
        };
    }

    ~PresetRequestsTest() override { folder.deleteRecursively(); }

    // Answers the latest chooser.
    void choose (const juce::File& file)
    {
        // A fatal failure here ends only this helper. The calling test then goes on without a
        // completion having run.
        ASSERT_FALSE (pending.empty());
        pending.back() (file);
    }

    float plain (const juce::String& id) { return ulka::test::hostValue (*processor, id); }

    void setPlain (const juce::String& id, float value) { ulka::test::setHostValue (*processor, id, value); }

    std::map<juce::String, float> allParameters() { return ulka::test::parameterSnapshot (*processor); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("requests", "", false);
    // requests is declared after processor, so it is destroyed first and never outlives the
    // processor it refers to.
    std::unique_ptr<UlkaAudioProcessor> processor = std::make_unique<UlkaAudioProcessor>();
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<PresetRequests> requests;
    std::vector<PresetChooserRequest> shown;
    std::vector<PresetChooserSlot::Completion> pending;
    int loadsFinished = 0;
};
}

TEST_F (PresetRequestsTest, ASequencerPresetSavedAndLoadedRestoresThePatternAndItsFolder)
{
    const auto target = folder.getChildFile ("groove.seq");
    setPlain ("Sequencer3", 72.0f);
    setPlain ("SequencerSteps", 5.0f);

    requests->saveSequencerPreset();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown.back().kind, Kind::saveSequencerPreset);
    // The save starts where shown.front() says; the first load must start there too.
    choose (target);
    ASSERT_TRUE (target.existsAsFile());

    setPlain ("Sequencer3", 10.0f);
    setPlain ("SequencerSteps", 2.0f);

    requests->loadSequencerPreset();
    const auto firstLoadFolder = shown.back().startLocation;
    EXPECT_EQ (firstLoadFolder, shown.front().startLocation) << "the first load starts where saves start";
    // Restores 72 and 5 over the 10 and 2 set after the save.
    choose (target);

    EXPECT_EQ (plain ("Sequencer3"), 72.0f);
    EXPECT_EQ (plain ("SequencerSteps"), 5.0f);

    requests->loadSequencerPreset();
    // A successful load remembers the folder of the file it read.
    EXPECT_EQ (shown.back().startLocation, folder) << "the next load starts where the last one came from";

    ASSERT_TRUE (folder.deleteRecursively());
    requests->loadSequencerPreset();
    EXPECT_EQ (shown.back().startLocation, firstLoadFolder) << "a folder that is gone is forgotten";
}

// Three unusable answers: an empty File, which means cancelled, a ten-field file and a missing
// file. None may change a parameter or the remembered folder.
TEST_F (PresetRequestsTest, CancelledOrUnusableSequencerChoicesChangeNothing)
{
    const auto tenFields = folder.getChildFile ("ten.seq");
    ASSERT_TRUE (tenFields.replaceWithText ("1,2,3,4,5,6,7,8,0.1,0.2,"));
    const auto before = allParameters();

    for (const auto& file : { juce::File(), tenFields, folder.getChildFile ("missing.seq") })
    {
        requests->loadSequencerPreset();
        choose (file);
    }

    requests->saveSequencerPreset();
    choose (juce::File());

    EXPECT_EQ (allParameters(), before);
    EXPECT_TRUE (processor->getLastSeqPresetFolder().isEmpty());
    // Only ten.seq is in the folder, so the cancelled save wrote no file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "a cancelled save writes nothing";
}

TEST_F (PresetRequestsTest, AModulePresetSavedFromOneModuleLoadsIntoAnotherOnly)
{
    setPlain (ParameterSuffix::Global::EditMode, 1.0f);

    // Module 2 gets a sound of its own.
    const auto& suffixes = TavoPresetFile::getParameterSuffixes();

    for (size_t i = 0; i < suffixes.size(); ++i)
    {
        auto* param = processor->getParameterState().getParameter (ParameterSuffix::moduleParameterId (2, suffixes[i]));
        ASSERT_NE (param, nullptr);
        // A distinct value per field, 0.13 + 0.37 * i wrapped into [0, 1): i = 0 gives 0.13, i = 1
        // gives 0.50 and i = 3 wraps 1.24 to 0.24.
        param->setValueNotifyingHost (std::fmod (0.13f + 0.37f * (float) i, 1.0f));
    }

    const auto target = folder.getChildFile ("module.tavo");
    requests->saveModulePreset (2);
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown.back().kind, Kind::saveModulePreset);
    choose (target);
    ASSERT_TRUE (target.existsAsFile());

    // Group editing, which the load must leave before anything is chosen.
    setPlain (ParameterSuffix::Global::EditMode, 0.0f);
    const auto before = allParameters();

    // Requested for module 7 from a preset saved from module 2. Single editing is selected before
    // the chooser opens, and the finished callback waits for the answer.
    requests->loadModulePreset (7);
    EXPECT_EQ (plain (ParameterSuffix::Global::EditMode), 1.0f) << "single editing before the chooser opens";
    EXPECT_EQ (shown.back().kind, Kind::loadModulePreset);
    EXPECT_EQ (loadsFinished, 0);
    choose (target);
    EXPECT_EQ (loadsFinished, 1);

    const auto after = allParameters();
    std::set<juce::String> loaded;

    for (const auto& suffix : suffixes)
    {
        const auto id7 = ParameterSuffix::moduleParameterId (7, suffix);
        loaded.insert (id7);
        // The tolerance allows for values passing through the file.
        EXPECT_NEAR (after.at (id7), before.at (ParameterSuffix::moduleParameterId (2, suffix)), 1.0e-3) << suffix;
    }

    // Every parameter outside module 7's preset fields, except the edit mode, must keep its value.
    for (const auto& [id, value] : after)
    {
        if (loaded.count (id) == 0 && id != ParameterSuffix::Global::EditMode)
        {
            EXPECT_EQ (value, before.at (id)) << id << " belongs to no module 7 preset field";
        }
    }
}

TEST_F (PresetRequestsTest, ACancelledModuleLoadOnlySelectsSingleEditing)
{
    setPlain (ParameterSuffix::Global::EditMode, 2.0f);
    auto before = allParameters();

    // Cancelling still selects single editing (mode 1) and still runs the finished callback, but
    // changes nothing else.
    requests->loadModulePreset (4);
    choose (juce::File());

    auto after = allParameters();
    EXPECT_EQ (plain (ParameterSuffix::Global::EditMode), 1.0f);
    after.erase (ParameterSuffix::Global::EditMode);
    before.erase (ParameterSuffix::Global::EditMode);
    EXPECT_EQ (after, before);
    EXPECT_EQ (loadsFinished, 1) << "the panels refresh after a cancelled load too";
}

TEST_F (PresetRequestsTest, AModuleOutsideOneToEightOpensNothing)
{
    setPlain (ParameterSuffix::Global::EditMode, 0.0f);

    // Module numbers outside 1 to 8 open no chooser and leave the edit mode alone.
    for (const int module : { 0, 9, -1 })
    {
        requests->loadModulePreset (module);
        requests->saveModulePreset (module);
    }

    EXPECT_TRUE (shown.empty());
    EXPECT_EQ (plain (ParameterSuffix::Global::EditMode), 0.0f);
}

TEST_F (PresetRequestsTest, OnlyTheLatestChooserCompletes)
{
    const auto first = folder.getChildFile ("first.seq");
    const auto second = folder.getChildFile ("second.seq");

    requests->saveSequencerPreset();
    requests->saveSequencerPreset();
    ASSERT_EQ (pending.size(), 2u);

    // The first completion belongs to a chooser that the second request replaced, so only
    // second.seq may be written.
    pending[0] (first);
    pending[1] (second);

    EXPECT_FALSE (first.exists()) << "the replaced chooser never completes";
    EXPECT_TRUE (second.existsAsFile());

    // Nor does one that outlives its owner.
    requests->saveSequencerPreset();
    auto orphan = pending.back();
    requests.reset();
    // The completion outlived the PresetRequests that made it, so calling it must write nothing.
    orphan (folder.getChildFile ("orphan.seq"));
    EXPECT_FALSE (folder.getChildFile ("orphan.seq").exists());
}
