/*
 * Exercises the MIDI controller mapping handler through a whole processor: the default mapping
 * tree, learning, clearing, loading and rewriting the mapping file, the value curve, routing by
 * edit mode, allocation on the audio thread and work on two threads at once. Each test builds and
 * prepares a processor with start(), feeds controllers through processBlock with sendController,
 * and runs the learn step by calling timerCallback directly instead of waiting for the timer. The
 * fixture deletes the mapping file before and after every test. Destroying the processor writes
 * the file, so several tests reset p and then read the file to see what was stored.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"
#include "processor/MidiCCHandler.h"
#include "patchstore/Paths.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::setHostValue;

// Sample rate passed to prepare; blockSize also sizes every buffer that sendController renders.
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Module 3's filter cutoff, used by several tests as a per-module parameter.
const juce::String cutoff3 { "voice3vcfcutoff" };

// Every test starts without "midicc.xml" (earlier processors in this run
// write it when they go) and leaves none behind.
class MidiCCTest : public ::testing::Test
{
protected:
    // Without the file, each test sees a first start and the default tree.
    void SetUp() override { mappingFile().deleteFile(); }

    void TearDown() override
    {
        // Destroying the processor writes the file, so it must go first; deleting first would
        // leave a file behind for the next test.
        p.reset();
        mappingFile().deleteFile();
    }

    static juce::File mappingFile() { return juce::File (Paths::getPathToMidiCCXML()); }

    // A failing ASSERT_TRUE here returns only from this helper: the test is marked failed but the
    // caller goes on.
    static void writeMappingFile (const juce::String& text)
    {
        ASSERT_TRUE (mappingFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (mappingFile().replaceWithText (text));
    }

    // The controller a written mapping file gives a parameter; -2 when the
    // file or the parameter's node is missing.
    static int controllerInFile (const juce::String& id)
    {
        // parseXML gives nullptr when the file is missing or does not parse, which maps to -2.
        const auto xml = juce::parseXML (mappingFile());

        if (xml == nullptr)
            return -2;

        // The first node with a matching ParameterID decides, so a duplicate later in the file is
        // never seen here.
        for (const auto* node : xml->getChildIterator())
            if (node->getStringAttribute ("ParameterID") == id)
                return node->getIntAttribute ("CCNumber");

        return -2;
    }

    void start()
    {
        // Assigning to p destroys any processor it still holds, which writes that processor's file
        // before the new one reads it.
        p = makeProcessor();
        prepare (*p, rate, blockSize);
    }

    MidiCCHandler& handler() { return p->getMidiCCHandler(); }
    juce::RangedAudioParameter* parameter (const juce::String& id) { return p->getParameterState().getParameter (id); }
    // The parameter's normalised 0 to 1 value, which is what a controller sets.
    float normalised (const juce::String& id) { return parameter (id)->getValue(); }

    int nodeController (const juce::String& id)
    {
        const auto node = handler().getMappingNode (id);
        // -2 marks a parameter with no node at all, apart from a node that holds -1 for
        // unassigned.
        return node.isValid() ? static_cast<int> (node.getProperty ("CCNumber")) : -2;
    }

    // One controller event at sample 0 of a stereo block; processBlock handles it within this
    // call, so its effect can be read as soon as this returns.
    void sendController (int channel, int controller, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (channel, controller, value), 0);
        juce::AudioBuffer<float> output (2, blockSize);
        p->processBlock (output, midi);
    }

    // The editor's way: arm, touch the control, move a controller, let the
    // learn step run, disarm.
    void learn (const juce::String& id, int controller)
    {
        handler().setLearnArmed (true);
        handler().setLearnTarget (parameter (id), nullptr);
        sendController (1, controller, 99);
        // The learn step runs here on the test thread; it assigns the controller collected while
        // armed to the target set just before.
        handler().timerCallback();
        handler().setLearnArmed (false);
    }

    std::unique_ptr<UlkaAudioProcessor> p;
};

//==============================================================================
TEST_F (MidiCCTest, FirstStartHasTheDefaultTreeAndWritesTheFileOnlyWhenItGoes)
{
    start();

    const auto tree = handler().getMappingsTree();
    // 8 modules of 68 entries each give 544, and 65 globals bring the total to 609.
    ASSERT_EQ (tree.getNumChildren(), 609);
    // The mapping tree hangs under the parameter state tree rather than standing alone.
    EXPECT_TRUE (tree.getParent() == p->getParameterState().state);

    for (const auto& node : tree)
    {
        EXPECT_TRUE (node.hasType ("Mapping"));
        // Every default node starts unassigned at -1.
        EXPECT_EQ (static_cast<int> (node.getProperty ("CCNumber")), -1) << node.getProperty ("ParameterID").toString();
    }

    // Each module's 68 entries, markers included, then the 65 globals.
    const std::vector<std::pair<int, const char*>> expected {
        { 0, "voice1deactivated" }, { 1, "voice1vco1frequency" }, { 12, "voice1vcfcutoff" },
        { 68, "voice2deactivated" }, { 68 * 2 + 12, "voice3vcfcutoff" }, { 7 * 68 + 67, "voice8" },
        { 544, "KeyboardVoiceMode" }, { 544 + 9, "Sequencer1Gate" }, { 608, "UpperModuleAmp" },
    };

    // startsWith lets a short prefix such as "voice8" match the full ID at index 7 * 68 + 67 =
    // 543, module 8's last entry.
    for (const auto& [index, id] : expected)
        EXPECT_TRUE (tree.getChild (index).getProperty ("ParameterID").toString().startsWith (id)) << index;

    // Starting alone does not write the file.
    EXPECT_FALSE (mappingFile().exists());

    p.reset();

    ASSERT_TRUE (mappingFile().existsAsFile());
    const auto text = mappingFile().loadFileAsString();
    // The written file uses CRLF line endings and a two-space indent for each Mapping node.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);
    EXPECT_TRUE (text.contains ("\r\n  <Mapping ParameterID=\"voice1deactivated\" CCNumber=\"-1\"/>\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MidiCCMappings"));
    EXPECT_EQ (xml->getNumChildElements(), 609);

    // Written beside the file and renamed into place: no temporary stays.
    const auto leftovers = mappingFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*midicc*");
    // Only the mapping file itself matches the pattern; a leftover temporary would make this 2.
    EXPECT_EQ (leftovers.size(), 1);
}

TEST_F (MidiCCTest, LearningAssignsTheControllerAndRelearningDropsTheOldOne)
{
    start();
    // A raw EditMode of 1 is single edit mode, the default these learning checks rely on.
    ASSERT_EQ (static_cast<int> (p->getParameterState().getRawParameterValue ("EditMode")->load()), 1);

    // Controllers arriving while learn is armed drive nothing.
    const float before = normalised (cutoff3);
    learn (cutoff3, 20);
    // The controller that is learnt must not also move the parameter while learn is armed.
    EXPECT_EQ (normalised (cutoff3), before);

    EXPECT_EQ (nodeController (cutoff3), 20);
    EXPECT_EQ (handler().getAssignedController (cutoff3), 20);
    // Learning writes the file at once, without waiting for the processor to go.
    EXPECT_EQ (controllerInFile (cutoff3), 20);
    // In single edit mode the neighbouring module's cutoff keeps -1.
    EXPECT_EQ (nodeController ("voice4vcfcutoff"), -1) << "single edit mode learns one module";

    // Module 3 last played on channel 1, so channel 1's controller 20 drives it.
    p->getVoices()[2]->midiChannel = 1;
    // Voice index 2 is module 3; controller value 127 should give a normalised 1.
    sendController (1, 20, 127);
    EXPECT_FLOAT_EQ (normalised (cutoff3), 1.0f);

    learn (cutoff3, 21);
    EXPECT_EQ (nodeController (cutoff3), 21);
    EXPECT_EQ (controllerInFile (cutoff3), 21);

    // After relearning, the old controller 20 no longer reaches the parameter, so the value stays
    // at 1.
    sendController (1, 20, 0);
    EXPECT_FLOAT_EQ (normalised (cutoff3), 1.0f) << "controller 20 was given up";
    sendController (1, 21, 0);
    EXPECT_FLOAT_EQ (normalised (cutoff3), 0.0f);
}

TEST_F (MidiCCTest, GroupEditModeLearnsEveryModuleButAGlobalAlone)
{
    start();
    // A host value of 0 selects group edit mode.
    setHostValue (*p, "EditMode", 0.0f);

    learn ("voice3vcfcutoff", 30);
    learn ("DelayMix", 31);

    // The module cutoff learnt in group mode is stored for all eight modules, in the tree and in
    // the file alike.
    for (int m = 1; m <= 8; ++m)
    {
        const auto id = "voice" + juce::String (m) + "vcfcutoff";
        EXPECT_EQ (nodeController (id), 30) << id;
        EXPECT_EQ (controllerInFile (id), 30) << id;
    }

    EXPECT_EQ (nodeController ("DelayMix"), 31);
    EXPECT_EQ (nodeController ("MatrixReverbMix"), -1);
    // Only the learnt parameter changes: another global and another of module 3's parameters keep
    // -1.
    EXPECT_EQ (nodeController ("voice3vcfresonance"), -1);
}

TEST_F (MidiCCTest, ControllersWithoutATargetOr64Or123AreNotLearnt)
{
    start();
    handler().setLearnArmed (true);

    // No target yet: dropped, and not learnt later either.
    sendController (1, 40, 10);
    // A controller collected before any target is set is dropped by this learn step and is not
    // held for later.
    handler().timerCallback();

    handler().setLearnTarget (parameter ("DelayMix"), nullptr);
    // Controllers 64 and 123, the MIDI sustain pedal and all-notes-off, are never learnt even with
    // a target set.
    sendController (1, 64, 127);
    sendController (1, 123, 0);
    handler().timerCallback();

    EXPECT_EQ (handler().getAssignedController ("DelayMix"), -1);
    EXPECT_EQ (nodeController ("DelayMix"), -1);
    // A learn step that learns nothing also writes nothing.
    EXPECT_FALSE (mappingFile().exists()) << "nothing was learnt, so nothing was written";

    // The same target does learn an ordinary controller.
    sendController (1, 41, 10);
    handler().timerCallback();
    EXPECT_EQ (handler().getAssignedController ("DelayMix"), 41);
}

TEST_F (MidiCCTest, ArmingAgainForgetsControllersCollectedBefore)
{
    start();
    handler().setLearnArmed (true);
    sendController (1, 50, 1);
    // Disarming and arming again must throw away controller 50, so the next learn step finds
    // nothing.
    handler().setLearnArmed (false);

    handler().setLearnArmed (true);
    handler().setLearnTarget (parameter ("DelayMix"), nullptr);
    handler().timerCallback();
    EXPECT_EQ (handler().getAssignedController ("DelayMix"), -1);
}

TEST_F (MidiCCTest, ClearingStopsTheControllerAtOnceAndLeavesTheFileForLater)
{
    start();
    learn ("DelayMix", 7);
    ASSERT_EQ (controllerInFile ("DelayMix"), 7);

    handler().setLearnArmed (true);
    // Clearing while armed takes effect in the tree at once.
    handler().clearMapping ("DelayMix");
    handler().setLearnArmed (false);

    EXPECT_EQ (nodeController ("DelayMix"), -1);
    // The file still holds 7 until the processor is destroyed.
    EXPECT_EQ (controllerInFile ("DelayMix"), 7);

    const float before = normalised ("DelayMix");
    // Sending the opposite extreme guarantees a change if controller 7 still reached the
    // parameter.
    sendController (1, 7, before > 0.5f ? 0 : 127);
    EXPECT_EQ (normalised ("DelayMix"), before);

    p.reset();
    EXPECT_EQ (controllerInFile ("DelayMix"), -1);
}

TEST_F (MidiCCTest, ClearingAllUnassignsEveryParameterAtOnce)
{
    start();
    learn ("DelayMix", 7);
    learn (cutoff3, 7);
    // DelayLFORate has no default node, so learning it adds one; clearing all must cover it too.
    learn ("DelayLFORate", 30);    // a parameter outside the default nodes
    ASSERT_EQ (controllerInFile ("DelayMix"), 7);

    handler().clearAllMappings();

    for (const auto& node : handler().getMappingsTree())
    {
        const auto id = node.getProperty ("ParameterID").toString();
        // equals (-1) checks the stored var itself, whatever type it holds.
        EXPECT_TRUE (node.getProperty ("CCNumber").equals (-1)) << id;
        EXPECT_EQ (handler().getAssignedController (id), -1) << id;
    }

    // No old assignment routes a controller any more.
    const float mixBefore = normalised ("DelayMix");
    const float cutoffBefore = normalised (cutoff3);
    const float rateBefore = normalised ("DelayLFORate");
    // Controller 7 was learnt for two parameters; neither may move now.
    sendController (1, 7, mixBefore > 0.5f ? 0 : 127);
    sendController (1, 30, rateBefore > 0.5f ? 0 : 127);
    EXPECT_EQ (normalised ("DelayMix"), mixBefore);
    EXPECT_EQ (normalised (cutoff3), cutoffBefore);
    EXPECT_EQ (normalised ("DelayLFORate"), rateBefore);

    // The file keeps the old numbers until the handler writes it.
    EXPECT_EQ (controllerInFile ("DelayMix"), 7);
    // Only the write on destruction stores the cleared numbers.
    p.reset();
    EXPECT_EQ (controllerInFile ("DelayMix"), -1);
    EXPECT_EQ (controllerInFile ("DelayLFORate"), -1);
}

//==============================================================================
TEST_F (MidiCCTest, AStoredAssignmentWorksFromConstruction)
{
    // Two nodes for DelayMix and one for an ID no parameter has, to check which node wins and that
    // unknown IDs are tolerated.
    writeMappingFile ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<MidiCCMappings>\n"
                      "  <Mapping ParameterID=\"DelayMix\" CCNumber=\"7\"/>\n"
                      "  <Mapping ParameterID=\"DelayMix\" CCNumber=\"9\"/>\n"
                      "  <Mapping ParameterID=\"NoSuchParameter\" CCNumber=\"7\"/>\n"
                      "</MidiCCMappings>\n");
    start();

    // The first node of an ID wins; an unknown ID loads and does nothing.
    EXPECT_EQ (handler().getAssignedController ("DelayMix"), 7);
    // The unknown ID still holds its controller in the table even though nothing can be driven by
    // it.
    EXPECT_EQ (handler().getAssignedController ("NoSuchParameter"), 7);

    // A global assignment answers on channel 3 and on channel 16 alike.
    sendController (3, 7, 127);
    EXPECT_FLOAT_EQ (normalised ("DelayMix"), 1.0f);
    sendController (16, 7, 0);
    EXPECT_FLOAT_EQ (normalised ("DelayMix"), 0.0f);
    // Controller 9 from the second DelayMix node is ignored, so the value stays at 0.
    sendController (1, 9, 127);
    EXPECT_FLOAT_EQ (normalised ("DelayMix"), 0.0f);

    // The file's nodes stay first; the parameters it lacks are added, so what
    // is learnt for them can be stored.
    const auto tree = handler().getMappingsTree();
    EXPECT_EQ (tree.getChild (0).getProperty ("ParameterID").toString(), "DelayMix");
    // The file's 3 nodes plus the 608 default parameters it lacks, all 609 but DelayMix.
    EXPECT_EQ (tree.getNumChildren(), 3 + 608);
    learn (cutoff3, 22);
    EXPECT_EQ (controllerInFile (cutoff3), 22);
}

TEST_F (MidiCCTest, AParameterOutsideTheDefaultMapGetsItsNodeWhenLearnt)
{
    start();
    // -2: no node exists yet for this parameter.
    ASSERT_EQ (nodeController ("DelayLFORate"), -2);
    const auto defaults = handler().getMappingsTree().getNumChildren();

    // Clearing an unmapped parameter adds nothing.
    handler().clearMapping ("DelayLFORate");
    // Clearing a parameter without a node must not create one.
    EXPECT_EQ (handler().getMappingsTree().getNumChildren(), defaults);

    learn ("DelayLFORate", 30);
    EXPECT_EQ (nodeController ("DelayLFORate"), 30);
    EXPECT_EQ (controllerInFile ("DelayLFORate"), 30);
    EXPECT_EQ (handler().getMappingsTree().getNumChildren(), defaults + 1);

    // Learnt again elsewhere, it keeps its one node.
    learn ("DelayLFORate", 31);
    EXPECT_EQ (handler().getMappingsTree().getNumChildren(), defaults + 1);

    // The next instance reads it from the file.
    p.reset();
    // The new processor reads back the 31 that the destroyed one wrote.
    start();
    EXPECT_EQ (handler().getAssignedController ("DelayLFORate"), 31);
    EXPECT_EQ (nodeController ("DelayLFORate"), 31);
}

// Only a whole number 0-127 assigns a controller; a value that is missing,
// empty, no number, a fraction or out of range leaves the parameter
// unassigned, so that bank select (controller 0) does not take it over.
TEST_F (MidiCCTest, OnlyWholeNumbersUpTo127AssignAController)
{
    struct Case { const char* attribute; int controller; };

    // Each case writes one DelayMix node; surrounding spaces are trimmed, so " 12 " still reads as
    // 12.
    for (const auto& c : { Case { "", -1 },                   // no attribute at all
                           Case { "CCNumber=\"\"", -1 },
                           Case { "CCNumber=\"abc\"", -1 },
                           Case { "CCNumber=\"7.5\"", -1 },
                           Case { "CCNumber=\"12abc\"", -1 },
                           Case { "CCNumber=\"128\"", -1 },
                           Case { "CCNumber=\"-3\"", -1 },
                           Case { "CCNumber=\"0\"", 0 },
                           Case { "CCNumber=\"127\"", 127 },
                           Case { "CCNumber=\" 12 \"", 12 } })
    {
        SCOPED_TRACE (c.attribute);
        writeMappingFile ("<MidiCCMappings><Mapping ParameterID=\"DelayMix\" " + juce::String (c.attribute) + "/></MidiCCMappings>");
        start();

        EXPECT_EQ (handler().getAssignedController ("DelayMix"), c.controller);
        EXPECT_EQ (nodeController ("DelayMix"), c.controller) << "the control shows what the table holds";

        const float before = normalised ("DelayMix");
        // Controller 0, bank select, sent at the opposite extreme, moves DelayMix only in the
        // cases where 0 was read.
        sendController (1, 0, before > 0.5f ? 0 : 127);
        EXPECT_EQ (normalised ("DelayMix") != before, c.controller == 0) << "bank select moves only what it is assigned to";

        p.reset();
        // An unusable value is written back as -1; a good one keeps its number.
        EXPECT_EQ (controllerInFile ("DelayMix"), c.controller) << "the file is written back as read";
        // Each case must start from its own file, not from the one the destroyed processor just
        // wrote.
        mappingFile().deleteFile();
    }
}

TEST_F (MidiCCTest, AnUnusableFileGivesTheDefaultsAndIsReplaced)
{
    // Text that does not parse, an empty file, and well-formed XML whose root is not
    // MidiCCMappings.
    const std::vector<std::pair<const char*, juce::String>> cases {
        { "garbage", "this is not XML <<<" },
        { "empty", "" },
        { "another document", "<?xml version=\"1.0\"?><patch><Mapping ParameterID=\"DelayMix\" CCNumber=\"7\"/></patch>" },
    };

    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        writeMappingFile (text);
        start();

        const auto tree = handler().getMappingsTree();
        // All three cases fall back to the full default tree of 609 nodes.
        EXPECT_EQ (tree.getNumChildren(), 609);
        EXPECT_EQ (handler().getAssignedController ("DelayMix"), -1);
        EXPECT_EQ (nodeController ("DelayMix"), -1);

        p.reset();
        // The rewrite on destruction replaces the unusable file with the defaults.
        EXPECT_EQ (controllerInFile ("DelayMix"), -1) << "the next write replaces the file";
        mappingFile().deleteFile();
    }
}

TEST_F (MidiCCTest, AReplacedTreeRebuildsTheTable)
{
    start();
    learn ("DelayMix", 7);

    juce::ValueTree mappings ("MidiCCMappings");
    MidiCCHandler::createAndAddMappingNode ("MatrixReverbMix", 0, mappings);
    MidiCCHandler::createAndAddMappingNode ("DelayFeedback", 0, mappings);
    // Only the second node is given a controller here; the first stays unassigned, as the checks
    // below expect.
    mappings.getChild (1).setProperty ("CCNumber", 74, nullptr);

    handler().replaceMappings (mappings);

    // The new tree replaces the old one wholesale, leaving exactly its two nodes.
    EXPECT_EQ (handler().getMappingsTree().getNumChildren(), 2);
    EXPECT_EQ (handler().getAssignedController ("DelayFeedback"), 74);
    EXPECT_EQ (handler().getAssignedController ("MatrixReverbMix"), -1);
    // The earlier DelayMix assignment is gone from the table as well.
    EXPECT_EQ (handler().getAssignedController ("DelayMix"), -1);

    sendController (1, 74, 0);
    EXPECT_FLOAT_EQ (normalised ("DelayFeedback"), 0.0f);
}

//==============================================================================
// Applying: the value curve and the routing by edit mode.
TEST_F (MidiCCTest, ControllerValuesFollowTheParametersCurve)
{
    writeMappingFile ("<MidiCCMappings>"
                      "<Mapping ParameterID=\"GlobalPortamento\" CCNumber=\"5\"/>"
                      "<Mapping ParameterID=\"voice2env1attack\" CCNumber=\"5\"/>"
                      "<Mapping ParameterID=\"voice2env2decay\" CCNumber=\"5\"/>"
                      "<Mapping ParameterID=\"voice2env1sustain\" CCNumber=\"5\"/>"
                      "<Mapping ParameterID=\"voice2vcfcutoff\" CCNumber=\"5\"/>"
                      "</MidiCCMappings>");
    start();
    // Module 2 last played on channel 1, so its mapped parameters answer controllers on channel 1.
    p->getVoices()[1]->midiChannel = 1;

    sendController (1, 5, 64);

    // v = 64 / 127 is about 0.50394; portamento, attack and decay follow v cubed, about 0.12798,
    // while sustain and cutoff take v itself.
    const double v = 64.0 / 127.0;
    const std::vector<std::pair<const char*, double>> expected {
        { "GlobalPortamento", v * v * v },
        { "voice2env1attack", v * v * v },
        { "voice2env2decay", v * v * v },
        { "voice2env1sustain", v },
        { "voice2vcfcutoff", v },
    };

    for (const auto& [id, value] : expected)
        EXPECT_NEAR (normalised (id), value, 1.0e-5) << id;
}

TEST_F (MidiCCTest, ModuleAssignmentsFollowTheEditMode)
{
    struct Case
    {
        const char* name;
        int editMode;
        int moduleChannel;
        int messageChannel;
        bool moduleThreeMoves;
        bool moduleOneMoves;
    };

    // Single mode reaches module 3 only when the message comes on the channel that module last
    // played; group and offset modes send the change to module 1.
    const std::vector<Case> cases {
        { "single, module played on the channel", 1, 2, 2, true, false },
        { "single, module played on another channel", 1, 2, 3, false, false },
        { "single, module never played", 1, 0, 1, false, false },
        // Module 1 takes the change; its links carry it to module 3.
        { "group", 0, 0, 5, true, true },
        { "offset", 2, 0, 5, true, true },
    };

    writeMappingFile ("<MidiCCMappings><Mapping ParameterID=\"voice3vcfcutoff\" CCNumber=\"20\"/></MidiCCMappings>");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        start();
        p->setTAVOEditMode (static_cast<UlkaAudioProcessor::EditMode> (c.editMode));
        // A channel of 0 stands for a module that has never been played.
        p->getVoices()[2]->midiChannel = c.moduleChannel;

        const float three = normalised (cutoff3);
        const float one = normalised ("voice1vcfcutoff");
        // Both cutoffs start above 0, so reading 0 afterwards means the controller reached that
        // module.
        ASSERT_NE (three, 0.0f);
        ASSERT_NE (one, 0.0f);

        sendController (c.messageChannel, 20, 0);

        EXPECT_EQ (normalised (cutoff3) == 0.0f, c.moduleThreeMoves);
        EXPECT_EQ (normalised ("voice1vcfcutoff") == 0.0f, c.moduleOneMoves);
        p.reset();
    }
}

TEST_F (MidiCCTest, ApplyingAndCollectingDoNotAllocateOnTheAudioThread)
{
    writeMappingFile ("<MidiCCMappings>"
                      "<Mapping ParameterID=\"DelayMix\" CCNumber=\"7\"/>"
                      "<Mapping ParameterID=\"GlobalPortamento\" CCNumber=\"7\"/>"
                      "<Mapping ParameterID=\"voice1vcfcutoff\" CCNumber=\"8\"/>"
                      "</MidiCCMappings>");
    start();
    p->getVoices()[0]->midiChannel = 1;

    juce::AudioBuffer<float> output (2, blockSize);
    juce::MidiBuffer midi;
    // Reserving room up front keeps the event fills from allocating inside the counted block.
    midi.ensureSize (4096);

    const auto fill = [&midi]
    {
        // 64 events on channel 1 that cycle through controllers 7, 8 and 9 with values 0 to 63,
        // one per sample offset.
        for (int i = 0; i < 64; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7 + i % 3, i), i);
    };

    // Checks both paths: applying controllers when disarmed and collecting them when armed.
    for (const bool armed : { false, true })
    {
        handler().setLearnArmed (armed);
        fill();
        p->processBlock (output, midi); // the first block settles the engine

        fill();
        // Counts allocations only for as long as it exists, which covers just the second block.
        ulka::test::AllocationCounter counter;
        p->processBlock (output, midi);
        EXPECT_EQ (counter.count(), 0u) << (armed ? "collecting" : "applying");
    }

    handler().setLearnArmed (false);
}

TEST_F (MidiCCTest, APatchChangeWhileArmedAsksForTheLearnDisplay)
{
    // Keeps every action message the processor broadcasts.
    struct Recorder : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    };

    start();
    Recorder recorder;
    p->addActionListener (&recorder);

    p->announceLearnModeAfterPatchChange();
    // The message is delivered asynchronously, so the dispatch loop runs for 20 ms to let it
    // through.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // With learn disarmed a patch change announces nothing.
    EXPECT_TRUE (recorder.messages.isEmpty());

    handler().setLearnArmed (true);
    p->announceLearnModeAfterPatchChange();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Armed, exactly one "setLearnMode" message arrives.
    EXPECT_EQ (recorder.messages, juce::StringArray ("setLearnMode"));

    handler().setLearnArmed (false);
    p->removeActionListener (&recorder);
}

//==============================================================================
// Learning, clearing and table swaps on this thread while another renders
// blocks full of controllers. Run under the sanitizers, this shows that the
// audio thread never reads a freed or half-built table.
TEST_F (MidiCCTest, LearningWhileBlocksRenderOnAnotherThread)
{
    start();
    p->setTAVOEditMode (UlkaAudioProcessor::groupEditMode);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksRendered { 0 };

    // Renders 64-sample blocks until told to stop, counting each one so the test thread can wait
    // for progress.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> output (2, 64);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        int step = 0;

        while (! stop.load())
        {
            // 16 events per block at sample offsets 0 to 60, spread over channels 1 to 16,
            // controllers 20 to 27 and values 0 to 127.
            for (int i = 0; i < 16; ++i, ++step)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + step % 16, 20 + step % 8, step % 128), i * 4);

            p->processBlock (output, midi);
            ++blocksRendered;
        }
    });

    const std::vector<juce::String> targets { "DelayMix", "voice3vcfcutoff", "GlobalPortamento", "voice5env1attack" };
    juce::Random random (1234);

    for (int round = 0; round < 300; ++round)
    {
        // The targets rotate through a global, a module cutoff, a global with a curve and a module
        // envelope time.
        const auto& id = targets[static_cast<size_t> (round) % targets.size()];
        handler().setLearnArmed (true);
        handler().setLearnTarget (parameter (id), nullptr);
        // A random edit mode from 0 to 2 each round, so learning runs in single, group and offset
        // modes.
        setHostValue (*p, "EditMode", static_cast<float> (random.nextInt (3)));

        // Let the audio thread collect something, then learn it.
        const int seen = blocksRendered.load();
        // Waits for at least two full blocks, so the audio thread collects controllers under this
        // target.
        while (blocksRendered.load() < seen + 2)
            std::this_thread::yield();

        handler().timerCallback();
        handler().setLearnArmed (false);

        // Every third round clears a random target as well, swapping the table while blocks
        // render.
        if (round % 3 == 0)
            handler().clearMapping (targets[static_cast<size_t> (random.nextInt (static_cast<int> (targets.size())))]);

        // Applying runs for a few blocks with this table.
        const int applied = blocksRendered.load();
        while (blocksRendered.load() < applied + 2)
            std::this_thread::yield();
    }

    stop = true;
    // After the join only this thread touches the handler, so the final checks are free of races.
    audio.join();

    // Table and tree agree after all of it.
    int assigned = 0;

    for (const auto& node : handler().getMappingsTree())
    {
        const auto id = node.getProperty ("ParameterID").toString();
        // Every node's CCNumber must equal what the table reports for its ID.
        EXPECT_EQ (handler().getAssignedController (id), static_cast<int> (node.getProperty ("CCNumber"))) << id;
        assigned += handler().getAssignedController (id) >= 0 ? 1 : 0;
    }

    // At least one learn must have survived the clearing.
    EXPECT_GT (assigned, 0);
}
}
