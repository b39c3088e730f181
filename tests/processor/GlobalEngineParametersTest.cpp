/*
 * Checks how the processor turns its global host parameters into engine state. Each test gets a
 * fresh processor, changes host values with setHostValue, then renders blocks so the queued
 * changes reach the engine. The tests cover defaults set by the first block, how each engine
 * parameter is bound and in what order it is created, vibrato depth and ramp lengths, group splits
 * and switches, and keyboard-split releases. A last test counts heap allocations while the
 * callbacks run.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::renderBlocks;
using ulka::test::setHostValue;
using ulka::test::hostValue;

// Reads each voice's portamento-off flag in the order getVoices gives, so expected vectors list
// module 1 first and have one entry per voice.
std::vector<bool> portamentoOffFlags (const UlkaAudioProcessor& p)
{
    std::vector<bool> flags;
    for (const auto* voice : p.getVoices())
        flags.push_back (voice->notes().portamentoOff);
    return flags;
}

// 'v' for a module that follows the vibrato, 'n' for the neutral factor.
std::string vibratoSources (const UlkaAudioProcessor& p)
{
    // One character per voice, chosen by comparing the voice's vibratoFactor pointer with the
    // processor's two factor addresses. A '?' means it points at neither, and no expected string
    // contains one, so a stray pointer fails the comparison.
    std::string sources;
    for (const auto* voice : p.getVoices())
        sources += voice->pitch().vibratoFactor == &p.getVibratoFactor() ? 'v'
                 : voice->pitch().vibratoFactor == &p.getNeutralVibratoFactor() ? 'n' : '?';
    return sources;
}

// Nothing is rendered in SetUp, so the first renderBlocks call in a test is the block that drains
// every parameter's first change.
class GlobalEngineParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        // 48 kHz with 64-sample blocks; tests that pass their own block size to renderBlocks
        // override the 64.
        prepare (*processor, 48000.0, 64);
    }

    std::unique_ptr<UlkaAudioProcessor> processor;
};
}

//==============================================================================
TEST_F (GlobalEngineParameters, TheFirstBlockAppliesEveryDefault)
{
    auto& p = *processor;

    // Disturb what the callbacks own, so that only their first run can put it back.
    p.lowerVolume = p.upperVolume = 0.25f;
    // Vibrato rate 1 and depth 0.5 differ from the defaults 5 and 0, so matching values afterwards
    // can only come from the callbacks.
    p.vibratoRate = 1.0;
    p.vibratoDepth = 0.5;
    p.referenceToneOn = true;
    p.effects.bypassed = false;
    // A split of 2 is a valid setting but not the default 1.
    p.effects.delaySplit = p.effects.reverbSplit = 2;
    // Minus one lies outside every reverb default checked below.
    p.effects.reverbPreDelay = p.effects.reverbSize = p.effects.reverbDecay = p.effects.reverbModFrequency = -1.0f;
    p.effects.reverbModDepth = p.effects.reverbDamping = p.effects.reverbMix = -1.0f;
    p.getVoiceAllocator()->splitOn = true;
    p.getVoiceAllocator()->splitNote = 40;
    p.getVoiceAllocator()->drumMode = true;
    p.currentTempo = 77.0;

    // Every voice is set to skip the glide and follow the neutral factor; only the split callbacks
    // at their default of 1 turn all eight back.
    for (auto* voice : p.getVoices())
    {
        voice->setPortamentoOff (true);
        voice->pointVibratoAt (&p.getNeutralVibratoFactor());
    }

    // A module switch that a group switch would overwrite if its callback ran.
    setHostValue (p, "voice2mute", 1.0f);
    setHostValue (p, "voice7solo", 1.0f);

    // One block must be enough: the first block drains the queue, which holds a change for every
    // parameter.
    renderBlocks (p, 1);

    // Each value below is the engine default from the binding table in the next test. The vibrato
    // depth is 0 because an amount of 0 cubes to 0.
    EXPECT_EQ (p.lowerVolume, 1.0f);
    EXPECT_EQ (p.upperVolume, 1.0f);
    EXPECT_EQ (p.vibratoRate, 5.0);
    EXPECT_EQ (p.vibratoDepth, 0.0);
    EXPECT_FALSE (p.referenceToneOn);
    EXPECT_TRUE (p.effects.bypassed);
    EXPECT_EQ (p.effects.delaySplit, 1);
    EXPECT_EQ (p.effects.reverbSplit, 1);
    EXPECT_FLOAT_EQ (p.effects.reverbPreDelay, 0.1f);
    EXPECT_FLOAT_EQ (p.effects.reverbSize, 0.2f);
    EXPECT_FLOAT_EQ (p.effects.reverbDecay, 0.5f);
    EXPECT_FLOAT_EQ (p.effects.reverbModFrequency, 1.0f);
    EXPECT_FLOAT_EQ (p.effects.reverbModDepth, 0.3f);
    EXPECT_FLOAT_EQ (p.effects.reverbDamping, 0.0f);
    EXPECT_FLOAT_EQ (p.effects.reverbMix, 0.2f);
    EXPECT_FALSE (p.getVoiceAllocator()->splitOn);
    EXPECT_EQ (p.getVoiceAllocator()->splitNote, 60);
    EXPECT_FALSE (p.getVoiceAllocator()->drumMode);
    EXPECT_EQ (portamentoOffFlags (p), std::vector<bool> (8, false));
    EXPECT_EQ (vibratoSources (p), "vvvvvvvv");
    EXPECT_EQ (p.currentTempo, 120.0);

    // No group solo, mute or lock callback has run.
    EXPECT_EQ (hostValue (p, "voice2mute"), 1.0f);
    EXPECT_EQ (hostValue (p, "voice7solo"), 1.0f);
    // Voice 2's mute is still 1 and voice 1's is 0. A lower-group mute callback at its default of
    // 0 would have cleared all four lower mutes, voice 2's included.
    EXPECT_EQ (hostValue (p, "voice1mute"), 0.0f);
}

TEST_F (GlobalEngineParameters, EveryParameterIsBoundToItsHostParameterAndHoldsItsDefault)
{
    auto& p = *processor;

    // Each global engine parameter as the processor must make it: engine
    // name, type, engine default (the first change ramps from it), smoothing
    // and unit text.
    struct Row
    {
        const char* id;
        const char* name;
        SimpleParamType type;
        float engineDefault;
        bool smoothed;
        const char* unit;
    };
    // Short names keep the table rows on one line.
    constexpr auto F = SimpleParamType::Float;
    constexpr auto I = SimpleParamType::Int;
    constexpr auto B = SimpleParamType::Bool;
    // Names and units are compared exactly, so their spelling, case and spacing are part of what
    // is checked.
    const std::vector<Row> rows {
        { "GlobalPortamentoSplit", "Portamento Split", I, 1.0f, false, "" },
        { "LowerModuleAmp", "Volume Lower", F, 1.0f, true, "%" },
        { "UpperModuleAmp", "Volume Upper", F, 1.0f, true, "%" },
        { "GlobalTempo", "Global Tempo", F, 120.0f, false, "" },
        { "KeyboardSplit", "Kbd Split", B, 0.0f, false, "" },
        { "KeyboardSplitPosition", "Kbd Split Note", I, 60.0f, false, "" },
        { "GlobalDetune", "Detune", F, 0.0f, false, "%" },
        { "GlobalVintage", "Vintage", F, 0.0f, false, "%" },
        { "GlobalVibratoRate", "Vibrato Rate", F, 5.0f, true, "hz" },
        { "GlobalVibratoAmount", "Vibrato Amount", F, 0.0f, true, "%" },
        { "GlobalVibratoSplit", "Vibrato Split", I, 1.0f, false, "" },
        { "LowerModuleSolo", "Lower Module Solo", B, 0.0f, false, "" },
        { "LowerModuleMute", "Lower Module Mute", B, 0.0f, false, "" },
        { "LowerModuleLock", "Lower Module Lock", B, 0.0f, false, "" },
        { "UpperModuleSolo", "Upper Module Solo", B, 0.0f, false, "" },
        { "UpperModuleMute", "Upper Module Mute", B, 0.0f, false, "" },
        { "UpperModuleLock", "Upper Module Lock", B, 0.0f, false, "" },
        { "DrumMode", "Drum Mode", B, 0.0f, false, "" },
        { "GlobalReferenceTone", "Reference Tone", B, 0.0f, false, "" },
        { "DelayBypass", "Delay Bypass", B, 0.0f, false, "" },
        { "DelayTimeLeft", "Delay Left", F, 0.2f, true, "ms" },
        { "DelayTimeRight", "Delay Right", F, 0.25f, true, "ms" },
        { "DelayFeedback", "Delay Feedback", F, 0.7f, true, "%" },
        { "DelayMix", "Delay Mix", F, 0.45f, true, "%" },
        { "DelayLFODepth", "Delay LFO Depth", F, 0.2f, false, "" },
        { "DelayLFORate", "Delay LFO Rate", F, 0.1f, true, "Hz" },
        { "DelaySync", "Delay Sync", B, 0.0f, false, "" },
        { "DelayCrossover", "Delay Crossover", B, 0.0f, false, "" },
        { "DelaySplit", "Delay Split", I, 1.0f, false, "" },
        { "DelayTimeLeftSynced", "Delay Left Sync", I, 5.0f, false, "" },
        { "DelayTimeRightSynced", "Delay Right Sync", I, 5.0f, false, "" },
        { "DelayHighpass", "Delay Highpass", F, 0.0f, false, "" },
        { "MatrixReverbSplit", "Matrix Reverb Split", I, 1.0f, false, "" },
        { "MatrixReverbPreDelay", "Matrix Reverb Predelay", F, 0.1f, false, "" },
        { "MatrixReverbSize", "Matrix Reverb Size ", F, 0.2f, false, "" },
        { "MatrixReverbDecay", "Matrix Reverb Decay", F, 0.5f, false, "" },
        { "MatrixReverbModFrequency", "Matrix Reverb Mod Frequency", F, 1.0f, false, "" },
        { "MatrixReverbModDepth", "Matrix Reverb Mod Depth", F, 0.3f, false, "" },
        { "MatrixReverbDamping", "Matrix Reverb Damping", F, 0.0f, false, "" },
        { "MatrixReverbMix", "Matrix Reverb Mix", F, 0.2f, false, "" },
    };
    // Indexes the table by ID so the scan below keeps only listed parameters. The pointers stay
    // valid because rows is not changed after this.
    std::map<juce::String, const Row*> rowById;
    for (const auto& row : rows)
        rowById[row.id] = &row;

    // emplace returns false for an ID already present, so a parameter created twice is reported
    // instead of silently replacing the first.
    std::map<juce::String, SimpleParam*> byId;
    for (auto* param : p.SimpleObject::parameters)
    {
        // Null entries in the parameter list are skipped, as are parameters the table does not
        // name.
        if (param != nullptr && rowById.count (param->parameterID) > 0)
        {
            EXPECT_TRUE (byId.emplace (param->parameterID, param).second) << "twice: " << param->parameterID;
        }
    }

    // Fifty blocks outlast any ramp: the smoothing test below shows 48 steps, taken one or two per
    // block.
    renderBlocks (p, 50); // every ramp has ended

    for (const auto& row : rows)
    {
        const juce::String id (row.id);
        SCOPED_TRACE (id);
        // operator[] inserts a null pointer for an ID that was never created, which the next
        // assertion catches.
        auto* param = byId[id];
        ASSERT_NE (param, nullptr) << "no engine parameter";
        ASSERT_NE (param->hostParameter, nullptr);
        EXPECT_EQ (param->hostParameter->paramID, id);
        EXPECT_EQ (param->name, row.name);
        EXPECT_EQ (param->type, row.type);
        // The engine default is compared exactly, apart from the host default. It is the value the
        // first ramp starts from.
        EXPECT_EQ (param->defaultValue, row.engineDefault);
        EXPECT_EQ (param->smoothed, row.smoothed);
        EXPECT_EQ (param->unit, row.unit);
        // 1 ms at the 48 kHz assumed before any rate is known.
        if (row.smoothed)
        {
            EXPECT_EQ (param->rampSteps, 48);
        }

        // The host default arrives in 0..1 and is converted to the parameter's own range. Once the
        // ramps have ended, both target and current value sit on it and no steps remain.
        const float hostDefault = param->hostParameter->convertFrom0to1 (param->hostParameter->getDefaultValue());
        EXPECT_FLOAT_EQ (param->target.load(), hostDefault);
        EXPECT_FLOAT_EQ (param->currentValue, hostDefault);
        EXPECT_EQ (param->stepsRemaining, 0);
    }
}

TEST_F (GlobalEngineParameters, AreCreatedInTheirFixedOrderWithTheEffectsBetweenTheGlobalOnes)
{
    // The first block drains the queue in creation order, so the order is
    // part of what the first block does. The sequencer's own are left out;
    // the delay's come before "DrumMode", the reverbs' after it. The
    // sequencer's are told by their engine names, since one of them (the
    // gate length) has no host ID.
    const std::vector<juce::String> expected {
        "GlobalPortamentoSplit", "LowerModuleAmp", "UpperModuleAmp", "GlobalTempo", "KeyboardSplit",
        "KeyboardSplitPosition", "GlobalDetune", "GlobalVintage", "GlobalVibratoRate", "GlobalVibratoAmount",
        "GlobalVibratoSplit", "LowerModuleSolo", "LowerModuleMute", "LowerModuleLock", "UpperModuleSolo",
        "UpperModuleMute", "UpperModuleLock",
        "DelayBypass", "DelayTimeLeft", "DelayTimeRight", "DelayFeedback", "DelayMix", "DelayLFODepth",
        "DelayLFORate", "DelaySync", "DelayCrossover", "DelaySplit", "DelayTimeLeftSynced",
        "DelayTimeRightSynced", "DelayHighpass",
        "DrumMode",
        "MatrixReverbSplit", "MatrixReverbPreDelay", "MatrixReverbSize", "MatrixReverbDecay",
        "MatrixReverbModFrequency", "MatrixReverbModDepth", "MatrixReverbDamping", "MatrixReverbMix",
        "GlobalReferenceTone",
    };

    std::vector<juce::String> created;
    // rfind with position 0 can only match at the start, so this keeps every parameter whose name
    // does not begin with "SEQ ".
    for (const auto* param : processor->SimpleObject::parameters)
        if (param != nullptr && param->name.rfind ("SEQ ", 0) != 0)
            created.push_back (param->parameterID);

    EXPECT_EQ (created, expected);
}

// Depth is (0.6 × amount) cubed. For 0.5 that is 0.3³ = 0.027, for 1 it is 0.6³ = 0.216, and for
// 0.25 it is 0.15³ = 0.003375.
TEST_F (GlobalEngineParameters, VibratoAmountSetsACubicDepth)
{
    struct Case { float amount; double depth; };
    for (const auto& c : { Case { 0.5f, 0.027 }, Case { 1.0f, 0.216 }, Case { 0.25f, 0.003375 }, Case { 0.0f, 0.0 } })
    {
        SCOPED_TRACE (c.amount);
        setHostValue (*processor, "GlobalVibratoAmount", c.amount);
        // The amount is smoothed, so the depth is read only after thirty blocks have let it
        // settle; the tolerance then allows only rounding.
        renderBlocks (*processor, 30);
        EXPECT_NEAR (processor->vibratoDepth, c.depth, 1e-12);
    }
}

// Split 0 picks the lower four modules and 2 the upper four; the other four skip the glide and
// point at the neutral factor. Split 1 picks all eight. One block suffices because neither split
// is smoothed.
TEST_F (GlobalEngineParameters, GroupSplitsChooseWhichModulesGlideAndWhichFollowTheVibrato)
{
    struct Case { float split; std::vector<bool> portamentoOff; std::string vibrato; };
    const std::vector<bool> lowerOnly { false, false, false, false, true, true, true, true };
    const std::vector<bool> upperOnly { true, true, true, true, false, false, false, false };

    for (const auto& c : { Case { 0.0f, lowerOnly, "vvvvnnnn" },
                           Case { 2.0f, upperOnly, "nnnnvvvv" },
                           Case { 1.0f, std::vector<bool> (8, false), "vvvvvvvv" } })
    {
        SCOPED_TRACE (c.split);
        setHostValue (*processor, "GlobalPortamentoSplit", c.split);
        setHostValue (*processor, "GlobalVibratoSplit", c.split);
        renderBlocks (*processor, 1);
        EXPECT_EQ (portamentoOffFlags (*processor), c.portamentoOff);
        EXPECT_EQ (vibratoSources (*processor), c.vibrato);
    }
}

TEST_F (GlobalEngineParameters, SmoothedChangesRampOverFortyEightSteps)
{
    auto& p = *processor;
    // The first block is rendered before any change, so the defaults are in place before the ramps
    // under test start.
    renderBlocks (p, 1);

    // "Volume Lower" takes the drained value: one step per block.
    setHostValue (p, "LowerModuleAmp", 0.0f);
    // "Vibrato Rate" reads itself again in its callback: two steps per block.
    setHostValue (p, "GlobalVibratoRate", 12.0f);

    // Two steps per block: after 23 blocks the rate has taken 46 of its 48 steps and lies between
    // 5 and 12. The 24th block lands exactly on 12.
    renderBlocks (p, 23, 16);
    EXPECT_GT (p.vibratoRate, 5.0);
    EXPECT_LT (p.vibratoRate, 12.0);
    renderBlocks (p, 1, 16);
    EXPECT_EQ (p.vibratoRate, 12.0);

    // At one step per block the volume has taken only 24 steps so far, half of its 48.
    EXPECT_GT (p.lowerVolume, 0.0f);
    // These 4096-sample blocks still advance one step each: the ramp counts blocks, not samples.
    // After them 47 steps are done, so the volume is not yet 0.
    renderBlocks (p, 23, 4096); // the block size does not matter
    EXPECT_GT (p.lowerVolume, 0.0f);
    // The 48th block, here a single sample, completes the ramp.
    renderBlocks (p, 1, 1);
    EXPECT_EQ (p.lowerVolume, 0.0f);
    // Only the lower volume was changed; the upper one keeps its default.
    EXPECT_EQ (p.upperVolume, 1.0f);
}

TEST_F (GlobalEngineParameters, PlainSettingsReachTheirTargets)
{
    auto& p = *processor;

    setHostValue (p, "DrumMode", 1.0f);
    setHostValue (p, "GlobalReferenceTone", 1.0f);
    setHostValue (p, "GlobalTempo", 87.5f);
    setHostValue (p, "UpperModuleAmp", 0.5f);
    // Sixty blocks cover the smoothed volume's ramp; the other three are plain settings.
    renderBlocks (p, 60);

    EXPECT_TRUE (p.getVoiceAllocator()->drumMode);
    EXPECT_TRUE (p.referenceToneOn);
    EXPECT_DOUBLE_EQ (p.currentTempo, 87.5);
    EXPECT_FLOAT_EQ (p.upperVolume, 0.5f);

    // Switching the two back shows that unsmoothed settings arrive within a single block.
    setHostValue (p, "DrumMode", 0.0f);
    setHostValue (p, "GlobalReferenceTone", 0.0f);
    renderBlocks (p, 1);
    EXPECT_FALSE (p.getVoiceAllocator()->drumMode);
    EXPECT_FALSE (p.referenceToneOn);
}

// Detune and Vintage reach every module with that module's own spread: at
// Detune x, VCO1's detune factor is spread x 0.008 x; at Vintage x, the cutoff
// offset is (0.25 x + 0.01) times the module's cutoff spread.
TEST_F (GlobalEngineParameters, DetuneAndVintageSpreadEveryModuleByItsOwnAmount)
{
    auto& p = *processor;
    renderBlocks (p, 1);

    // Each module's own spread, in module order, used for both checks below.
    const std::array<double, 8> vco1DetuneSpread { 0.234693, -0.316498, 0.019416, 0.330965, -0.365428, 0.306538, 0.0497, 0.071149 };
    const std::array<double, 8> cutoffSpread { -0.368462, 0.255605, -0.04135, 0.032767, -0.281041, -0.452955, 0.178865, 0.179296 };

    for (const float amount : { 1.0f, 0.4f, 0.0f })
    {
        SCOPED_TRACE (amount);
        setHostValue (p, "GlobalDetune", amount);
        setHostValue (p, "GlobalVintage", amount);
        renderBlocks (p, 1);

        for (size_t i = 0; i < p.getVoices().size(); ++i)
        {
            SCOPED_TRACE ("module " + std::to_string (i + 1));
            const auto x = static_cast<double> (amount);
            // For example, module 1 at Detune 1 gives 0.234693 × 0.008 = 0.00187754.
            EXPECT_NEAR (p.getVoices()[i]->tuning().vco1DetuneFactor, vco1DetuneSpread[i] * 0.008 * x, 1.0e-7);
            // At Vintage 1, module 1's offset is 0.26 × -0.368462 = -0.0958. At 0 it is still 0.01
            // × spread, not zero.
            EXPECT_NEAR (p.getVoices()[i]->filter().cutoffVintageOffset, (0.25 * x + 0.01) * cutoffSpread[i], 1.0e-7);
        }
    }
}

//==============================================================================
namespace
{
// Stands in for a sounding module among the allocator's children and records
// the releases it is sent.
class SoundingModuleSpy : public SimpleObject
{
public:
    bool isFinished() const override { return false; }
    void off (int noteNumber, int delay) override { releases.emplace_back (noteNumber, delay); }

    // Each release is recorded as (note, delay) in call order. The test takes the single pair (-1,
    // 0) as a release of everything.
    std::vector<std::pair<int, int>> releases;
};
}

TEST_F (GlobalEngineParameters, AKeyboardSplitChangeReleasesEverySoundingModuleAndForgetsHeldKeys)
{
    auto& p = *processor;
    auto& children = p.getVoiceAllocator()->children;
    renderBlocks (p, 1);

    struct Case { const char* id; float value; bool splitOn; int splitNote; };

    for (const auto& c : { Case { "KeyboardSplit", 1.0f, true, 60 },
                           Case { "KeyboardSplitPosition", 61.0f, true, 61 },
                           Case { "KeyboardSplit", 0.0f, false, 61 },
                           Case { "KeyboardSplitPosition", 72.0f, false, 72 } }) // split off: released all the same
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));

        // Notes on both sides of split points 60, 61 and 72 make sure both held lists have entries
        // before the change.
        for (int note : { 40, 64, 67, 80 })
            p.getVoiceAllocator()->on (note, 100, 0);
        renderBlocks (p, 1);
        ASSERT_FALSE (p.getVoiceAllocator()->lowerHeldNotes.empty() && p.getVoiceAllocator()->upperHeldNotes.empty());

        // One sounding module in each group.
        SoundingModuleSpy lowerModule, upperModule;
        // Children 1 and 6 are replaced by spies, one in each group. They are restored right after
        // the block, before any check can stop the test, so the allocator never keeps pointers to
        // the spies once they go out of scope.
        auto* const originalLower = children[1];
        auto* const originalUpper = children[6];
        children[1] = &lowerModule;
        children[6] = &upperModule;

        setHostValue (p, c.id, c.value);
        renderBlocks (p, 1);

        children[1] = originalLower;
        children[6] = originalUpper;

        // Every case expects the same single release, even the last one, where the split is off
        // and only its position moves.
        const std::vector<std::pair<int, int>> releasedAll { { -1, 0 } };
        EXPECT_EQ (lowerModule.releases, releasedAll);
        EXPECT_EQ (upperModule.releases, releasedAll);
        EXPECT_TRUE (p.getVoiceAllocator()->lowerHeldNotes.empty());
        EXPECT_TRUE (p.getVoiceAllocator()->upperHeldNotes.empty());
        EXPECT_EQ (p.getVoiceAllocator()->splitOn, c.splitOn);
        EXPECT_EQ (p.getVoiceAllocator()->splitNote, c.splitNote);
    }
}

//==============================================================================
TEST_F (GlobalEngineParameters, GroupSwitchesSetOnlyTheirFourModules)
{
    auto& p = *processor;
    renderBlocks (p, 1);

    struct Case { const char* groupId; const char* suffix; int firstModule; };

    for (const auto& c : { Case { "LowerModuleMute", "mute", 1 }, Case { "UpperModuleMute", "mute", 5 },
                           Case { "LowerModuleSolo", "solo", 1 }, Case { "UpperModuleSolo", "solo", 5 },
                           Case { "LowerModuleLock", "lock", 1 }, Case { "UpperModuleLock", "lock", 5 } })
    {
        SCOPED_TRACE (c.groupId);

        // Builds IDs such as "voice2mute" from a module number and the case's suffix.
        const auto moduleId = [&c] (int n) { return "voice" + juce::String (n) + c.suffix; };
        const auto moduleValues = [&] { std::vector<float> v; for (int n = 1; n <= 8; ++n) v.push_back (hostValue (p, moduleId (n))); return v; };

        // One module of each group already on, set by hand.
        setHostValue (p, moduleId (2), 1.0f);
        setHostValue (p, moduleId (6), 1.0f);

        setHostValue (p, c.groupId, 1.0f);
        renderBlocks (p, 1);

        // For LowerModuleMute this gives {1,1,1,1,0,1,0,0}: voice 2 was already on, and voice 6 in
        // the other group stays as set by hand.
        std::vector<float> expected { 0, 1, 0, 0, 0, 1, 0, 0 };
        for (int n = c.firstModule; n < c.firstModule + 4; ++n)
            expected[static_cast<size_t> (n - 1)] = 1.0f;
        EXPECT_EQ (moduleValues(), expected);

        // Off again turns all four off, whatever they were before.
        setHostValue (p, c.groupId, 0.0f);
        renderBlocks (p, 1);

        // Off clears the group's four even where one was set by hand. For the lower group this
        // gives {0,0,0,0,0,1,0,0}.
        expected = { 0, 1, 0, 0, 0, 1, 0, 0 };
        for (int n = c.firstModule; n < c.firstModule + 4; ++n)
            expected[static_cast<size_t> (n - 1)] = 0.0f;
        EXPECT_EQ (moduleValues(), expected);

        // Clears the two hand-set switches so the next case starts from all off.
        setHostValue (p, moduleId (2), 0.0f);
        setHostValue (p, moduleId (6), 0.0f);
        renderBlocks (p, 1);
    }
}

TEST_F (GlobalEngineParameters, GroupSettersTakeAnyModuleSuffixAndSkipUnknownOnes)
{
    auto& p = *processor;
    renderBlocks (p, 1);

    // Sets the suffix on modules 5 to 8 only; modules 1 to 4 must keep their host default.
    p.setParameterAcrossUpperModule (0.25f, "pan");
    p.setParameterAcrossLowerModule (1.0f, "nosuchsuffix"); // nothing to set: no effect, no failure

    for (int n = 1; n <= 8; ++n)
    {
        // getParameter may return null for an unknown ID, so the assertion stops before it is
        // read.
        auto* pan = p.getParameterState().getParameter ("voice" + juce::String (n) + "pan");
        ASSERT_NE (pan, nullptr);
        EXPECT_FLOAT_EQ (pan->getValue(), n >= 5 ? 0.25f : pan->getDefaultValue()) << "module " << n;
    }
}

TEST_F (GlobalEngineParameters, AGroupLockReachesTheModulesEngineParameters)
{
    auto& p = *processor;
    renderBlocks (p, 1);

    setHostValue (p, "UpperModuleLock", 1.0f);
    // The group's own callback and the modules' lock parameters each need a block of their own.
    renderBlocks (p, 2); // the group switch, then the modules' own lock parameters

    for (const auto* voice : p.getVoices())
    {
        SCOPED_TRACE (voice->moduleNumber());
        // The check reads the target rather than the current value, which may still be ramping.
        EXPECT_EQ (voice->engineParameters().lockParam->target.load(), voice->moduleNumber() >= 5 ? 1.0f : 0.0f);
    }
}

TEST_F (GlobalEngineParameters, CallbacksDoNotAllocate)
{
    auto& p = *processor;
    // Two blocks first, so the defaults applied by the first block fall outside the counted
    // window.
    renderBlocks (p, 2);

    const std::vector<std::pair<const char*, float>> changes {
        { "GlobalPortamentoSplit", 2.0f }, { "LowerModuleAmp", 0.5f }, { "GlobalTempo", 100.0f },
        { "KeyboardSplit", 1.0f }, { "KeyboardSplitPosition", 50.0f }, { "GlobalDetune", 0.3f },
        { "GlobalVintage", 0.4f }, { "GlobalVibratoRate", 7.0f }, { "GlobalVibratoAmount", 0.6f },
        { "GlobalVibratoSplit", 0.0f }, { "LowerModuleMute", 1.0f }, { "UpperModuleSolo", 1.0f },
        { "LowerModuleLock", 1.0f }, { "DrumMode", 1.0f }, { "GlobalReferenceTone", 1.0f },
        { "DelayBypass", 1.0f }, { "DelaySync", 1.0f }, { "DelayTimeLeftSynced", 9.0f },
        { "DelayFeedback", 0.9f }, { "DelayCrossover", 1.0f }, { "DelayHighpass", 0.5f },
        { "DelayLFORate", 3.0f }, { "MatrixReverbSplit", 2.0f }, { "MatrixReverbMix", 0.6f },
    };

    // All changes are queued before counting starts, so every callback they trigger runs inside
    // the counted blocks.
    for (const auto& [id, value] : changes)
        setHostValue (p, id, value);

    // The buffer and MIDI list are created before the counter exists, so their own allocations are
    // not counted.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;
    {
        const ulka::test::AllocationCounter counter;
        // Three blocks leave room for follow-up changes, such as a group switch setting the module
        // switches in a later block.
        for (int i = 0; i < 3; ++i)
            p.processBlock (buffer, midi);
        allocations = counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    // These checks show the changes were applied inside the counted blocks, so a count of 0 means
    // the callbacks ran without allocating, not that nothing ran.
    EXPECT_TRUE (p.getVoiceAllocator()->drumMode); // the changes did arrive
    EXPECT_EQ (hostValue (p, "voice3mute"), 1.0f);
}
