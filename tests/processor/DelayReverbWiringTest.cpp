#include "processor/ProcessorTestSupport.h"

#include "engine/dsp/InterpDelay.h"
#include "engine/dsp/MatrixReverb.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/voice/ulkavoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::renderBlocks;
using ulka::test::setHostValue;

// How far the line reads behind its write point, in whole samples.
int readDistance (const InterpDelay& line)
{
    double distance = static_cast<double> (line.writeIndex) - line.readPosition;
    while (distance < 0.0)
        distance += InterpDelay::ringSize;
    return static_cast<int> (std::lround (distance));
}

class DelayWiring : public ::testing::Test
{
protected:
    void SetUp() override { processor = makeProcessor(); }

    // Rate, tempo and the sync settings, then enough blocks for every ramp.
    void runSynced (double sampleRate, float bpm, float leftDivision, float rightDivision)
    {
        prepare (*processor, sampleRate, 64);
        setHostValue (*processor, "GlobalTempo", bpm);
        setHostValue (*processor, "DelaySync", 1.0f);
        setHostValue (*processor, "DelayTimeLeftSynced", leftDivision);
        setHostValue (*processor, "DelayTimeRightSynced", rightDivision);
        renderBlocks (*processor, 2);
    }

    std::unique_ptr<UlkaAudioProcessor> processor;
};
}

//==============================================================================
TEST_F (DelayWiring, SyncedLengthsJumpToTheDivisionAtTheTempo)
{
    struct Case { double sampleRate; float bpm; int division; double length; int whole; };

    for (const auto& c : {
             Case { 48000.0, 120.0f, 5, 12000.0, 12000 },     // "1/8"
             Case { 44100.0, 120.0f, 1, 3675.0, 3675 },       // "1/16T"
             Case { 44100.0, 200.0f, 0, 1653.75, 1653 },      // "1/32": a fraction is kept
             Case { 48000.0, 90.0f, 12, 96000.0, 96000 },     // "2/4d"
             Case { 96000.0, 60.0f, 13, 262143.0, 262143 },   // "4/4" would be 384000: the ring's limit
             Case { 96000.0, 0.01f, 13, 262143.0, 262143 },   // beyond the range of int before the limit
         })
    {
        SCOPED_TRACE (::testing::Message() << c.division << " at " << c.bpm << " bpm, " << c.sampleRate << " Hz");
        processor = makeProcessor();
        runSynced (c.sampleRate, c.bpm, static_cast<float> (c.division), 8.0f);

        for (int i : { 0, 2 })
        {
            const auto& line = processor->effects.delayLines[static_cast<size_t> (i)];
            EXPECT_NEAR (line.delaySamples, c.length, 1e-3);
            EXPECT_EQ (readDistance (line), c.whole);
            EXPECT_EQ (line.speed, 1.0); // a jump, not a glide
        }
    }
}

TEST_F (DelayWiring, EachSideFollowsItsOwnDivisionAndTheTempo)
{
    runSynced (48000.0, 120.0f, 5.0f, 8.0f); // "1/8" left, "1/4" right

    const auto lengths = [this]
    {
        std::vector<int> v;
        for (const auto& line : processor->effects.delayLines)
            v.push_back (readDistance (line));
        return v;
    };

    EXPECT_EQ (lengths(), (std::vector<int> { 12000, 24000, 12000, 24000 }));

    // The host's tempo reaches the lines through the tempo callback.
    ulka::test::ScriptedPlayHead head;
    head.bpm = 60.0;
    processor->setPlayHead (&head);
    renderBlocks (*processor, 1);
    EXPECT_EQ (lengths(), (std::vector<int> { 24000, 48000, 24000, 48000 }));

    // So does a new sample rate.
    processor->setPlayHead (nullptr);
    prepare (*processor, 96000.0, 64);
    EXPECT_EQ (lengths(), (std::vector<int> { 48000, 96000, 48000, 96000 }));
}

TEST_F (DelayWiring, TempoZeroKeepsTheLengths)
{
    runSynced (48000.0, 120.0f, 5.0f, 5.0f);
    setHostValue (*processor, "GlobalTempo", 0.0f);
    renderBlocks (*processor, 1);
    EXPECT_DOUBLE_EQ (processor->effects.delayLines[0].delaySamples, 12000.0);

    setHostValue (*processor, "DelayTimeLeftSynced", 13.0f);
    renderBlocks (*processor, 2);
    EXPECT_DOUBLE_EQ (processor->effects.delayLines[0].delaySamples, 12000.0);

    // In free time as well.
    setHostValue (*processor, "DelaySync", 0.0f);
    setHostValue (*processor, "DelayTimeLeft", 0.5f);
    renderBlocks (*processor, 60);
    EXPECT_DOUBLE_EQ (processor->effects.delayLines[0].delaySamples, 12000.0);
}

TEST_F (DelayWiring, FreeTimesStartFromTheEngineDefaultsAndFollowTheHost)
{
    prepare (*processor, 48000.0, 64);
    renderBlocks (*processor, 1);

    // Left: 0.2 s on both sides; right ramps from 0.25 s to the host's 0.2 s.
    EXPECT_DOUBLE_EQ (processor->effects.delayLines[0].delaySamples, 9600.0);
    EXPECT_DOUBLE_EQ (processor->effects.delayLines[2].delaySamples, 9600.0);
    EXPECT_GT (processor->effects.delayLines[1].delaySamples, 9600.0);
    EXPECT_LE (processor->effects.delayLines[1].delaySamples, 12000.0);

    renderBlocks (*processor, 48);
    for (const auto& line : processor->effects.delayLines)
        EXPECT_DOUBLE_EQ (line.delaySamples, 9600.0);

    // Switching sync off again brings the free lengths back.
    setHostValue (*processor, "DelaySync", 1.0f);
    renderBlocks (*processor, 1);
    EXPECT_DOUBLE_EQ (processor->effects.delayLines[0].delaySamples, 12000.0);
    setHostValue (*processor, "DelaySync", 0.0f);
    renderBlocks (*processor, 1);
    EXPECT_DOUBLE_EQ (processor->effects.delayLines[0].delaySamples, 9600.0);
}

//==============================================================================
TEST_F (DelayWiring, FeedbackIsLimitedAndDarkensTheRepeats)
{
    prepare (*processor, 48000.0, 64);

    struct Case { float feedback; double amount; double coefficient; };

    for (const auto& c : { Case { 1.0f, 0.97, 0.4 }, Case { 0.75f, 0.75, 0.35 }, Case { 0.3f, 0.3, 0.3 },
                           Case { 0.5f, 0.5, 0.3 }, Case { 0.0f, 0.0, 0.3 } })
    {
        SCOPED_TRACE (c.feedback);
        setHostValue (*processor, "DelayFeedback", c.feedback);
        renderBlocks (*processor, 30);

        for (const auto& line : processor->effects.delayLines)
        {
            EXPECT_NEAR (line.feedback, c.amount, 1e-6);
            EXPECT_EQ (line.crossGain, 0.0);
            EXPECT_NEAR (line.damping, c.coefficient, 1e-6);
            EXPECT_NEAR (line.dampingCoefficient, c.coefficient, 1e-6);
            EXPECT_NEAR (line.dampingComplement, 1.0 - c.coefficient, 1e-6);
        }
    }
}

TEST_F (DelayWiring, CrossoverMovesTheFeedbackToThePartnerPath)
{
    prepare (*processor, 48000.0, 64);
    renderBlocks (*processor, 1);

    const auto paths = [this] (double own, double cross)
    {
        for (const auto& line : processor->effects.delayLines)
        {
            EXPECT_NEAR (line.feedback, own, 1e-6);
            EXPECT_NEAR (line.crossGain, cross, 1e-6);
        }
    };

    paths (0.7, 0.0);

    setHostValue (*processor, "DelayCrossover", 1.0f);
    renderBlocks (*processor, 1);
    paths (0.0, 0.7);

    setHostValue (*processor, "DelayCrossover", 1.0f); // on a second time
    renderBlocks (*processor, 1);
    paths (0.0, 0.7);

    setHostValue (*processor, "DelayFeedback", 0.4f); // follows the chosen path
    renderBlocks (*processor, 30);
    paths (0.0, 0.4);

    setHostValue (*processor, "DelayCrossover", 0.0f);
    renderBlocks (*processor, 1);
    paths (0.4, 0.0);

    // Partners: each line of a pair hears the other.
    const auto& lines = processor->effects.delayLines;
    EXPECT_EQ (lines[0].crossSource, &lines[1].lastOutput);
    EXPECT_EQ (lines[1].crossSource, &lines[0].lastOutput);
    EXPECT_EQ (lines[2].crossSource, &lines[3].lastOutput);
    EXPECT_EQ (lines[3].crossSource, &lines[2].lastOutput);
}

TEST_F (DelayWiring, HighpassCoefficientsFollowTheCubeOfTheSetting)
{
    struct Case { float setting; double b0; double a1; };

    for (const auto& c : { Case { 0.5f, 0.9375, 0.875 }, Case { 1.0f, 0.5, 0.0 }, Case { 0.0f, 1.0, 1.0 } })
    {
        SCOPED_TRACE (c.setting);
        processor = makeProcessor(); // lines at rest
        prepare (*processor, 48000.0, 64);
        setHostValue (*processor, "DelayHighpass", c.setting);
        renderBlocks (*processor, 1);

        for (auto& line : processor->effects.delayLines)
        {
            EXPECT_DOUBLE_EQ (line.highPassGain, c.b0);
            EXPECT_DOUBLE_EQ (line.highPassFeedback, c.a1);

            // The filter really sits in the line: a constant input reaches
            // the repeats only at setting 0, where a1 = 1 makes it pass DC.
            double out = 0.0;
            for (int i = 0; i < 30000; ++i)
            {
                double in = 1.0;
                out = 0.0;
                line.render (&in, &out);
            }
            if (c.setting == 0.0f)
                EXPECT_GT (std::abs (out), 0.1);
            else
                EXPECT_LT (std::abs (out), 1.0e-3);
        }
    }
}

// The audio block hands each reverb its six settings in the order
// pre-delay, size, decay, modulation frequency, modulation depth, damping.
// A reference reverb fed the same samples with the settings in that order
// must end in exactly the same state as the processor's.
TEST_F (DelayWiring, TheReverbReceivesItsSixSettingsInOrder)
{
    auto& p = *processor;
    prepare (p, 48000.0, 64);
    setHostValue (p, "DelayBypass", 1.0f);
    setHostValue (p, "DelayMix", 0.0f);         // the lines add nothing: the reverb hears the group alone
    setHostValue (p, "MatrixReverbSplit", 0.0f); // the lower group's reverb only
    setHostValue (p, "MatrixReverbPreDelay", 0.05f);
    setHostValue (p, "MatrixReverbSize", 0.7f);
    setHostValue (p, "MatrixReverbDecay", 0.8f);
    setHostValue (p, "MatrixReverbModFrequency", 2.5f);
    setHostValue (p, "MatrixReverbModDepth", 0.6f);
    setHostValue (p, "MatrixReverbDamping", -0.4f);
    renderBlocks (p, 60);

    // Both start from silence at the same modulation phase.
    MatrixReverb reference;
    reference.setSampleRate (48000.0f);
    p.effects.reverbs[0].setSampleRate (48000.0f);
    reference.modPhase = p.effects.reverbs[0].modPhase;

    // With no module sounding the lower group is its offset times its level
    // and the group gain.
    double group = 9.7e-8;
    group *= static_cast<double> (p.lowerVolume);
    group *= static_cast<double> (p.getGroupGain());
    const auto in = static_cast<float> (group);

    renderBlocks (p, 100);
    for (int i = 0; i < 100 * 64; ++i)
    {
        float left = 0.0f, right = 0.0f;
        reference.processBlock (&in, &in, 0.05f, 0.7f, 0.8f, 2.5f, 0.6f, -0.4f, 0, &left, &right, 0);
    }

    float largest = 0.0f;
    for (size_t k = 0; k < MatrixReverb8x8::numLines; ++k)
    {
        EXPECT_FLOAT_EQ (p.effects.reverbs[0].leftCore.lineOutputs[k], reference.leftCore.lineOutputs[k]) << "line " << k;
        EXPECT_FLOAT_EQ (p.effects.reverbs[0].rightCore.lineOutputs[k], reference.rightCore.lineOutputs[k]) << "line " << k;
        largest = std::max (largest, std::abs (reference.leftCore.lineOutputs[k]));
    }
    EXPECT_GT (largest, 0.0f) << "the reverb must have something in it to compare";
    EXPECT_FLOAT_EQ (p.effects.reverbs[0].modPhase, reference.modPhase);
}

TEST_F (DelayWiring, ModulationAndWetGainReachAllFourLines)
{
    prepare (*processor, 48000.0, 64);
    renderBlocks (*processor, 1);

    for (const auto& line : processor->effects.delayLines)
    {
        EXPECT_NEAR (line.modIncrement, 0.0064, 1e-9); // 2048 / 48000 x (0.05 + 0.1)
        EXPECT_NEAR (line.modDepth, 0.2, 1e-7);
        EXPECT_NEAR (line.wetGain, 0.45, 1e-7);
    }

    setHostValue (*processor, "DelayLFORate", 7.0f);
    setHostValue (*processor, "DelayLFODepth", 0.05f);
    setHostValue (*processor, "DelayMix", 1.0f);
    renderBlocks (*processor, 30);

    for (const auto& line : processor->effects.delayLines)
    {
        EXPECT_NEAR (line.modRate, 7.0, 1e-6);
        EXPECT_NEAR (line.modIncrement, 2048.0 / 48000.0 * 7.05, 1e-7);
        EXPECT_NEAR (line.modDepth, 0.05, 1e-7);
        EXPECT_DOUBLE_EQ (line.wetGain, 1.0);
    }
}

TEST_F (DelayWiring, RoutingSwitchesReachTheAudioBlock)
{
    prepare (*processor, 48000.0, 64);
    renderBlocks (*processor, 1);
    EXPECT_TRUE (processor->effects.bypassed); // "DelayBypass" 0 is its default and skips the effects

    setHostValue (*processor, "DelayBypass", 1.0f);
    setHostValue (*processor, "DelaySplit", 2.0f);
    setHostValue (*processor, "MatrixReverbSplit", 0.0f);
    setHostValue (*processor, "MatrixReverbDamping", -0.5f);
    renderBlocks (*processor, 1);

    EXPECT_FALSE (processor->effects.bypassed);
    EXPECT_EQ (processor->effects.delaySplit, 2);
    EXPECT_EQ (processor->effects.reverbSplit, 0);
    EXPECT_FLOAT_EQ (processor->effects.reverbDamping, -0.5f);
}

//==============================================================================
// The effects heard on the output. A stand-in module plays a known burst into
// one group, so that what the delay and the reverb add can be told apart from
// the dry signal without depending on how a real module sounds.
namespace
{
class BurstModule : public ulkavoice
{
public:
    BurstModule (UlkaAudioProcessor& p, int moduleNumber)
        : ulkavoice (&WavetableHandler::shared(), moduleNumber, p.getParameterState(), &p)
    {
        // The group renders a deactivated module through its renderSamples.
        deactivated = true;
    }

    bool isFinished() const override { return false; }

    void getSample (double* left, double* right) override
    {
        if (playing && position < 2000)
        {
            const double s = 0.5 * std::sin (0.05 * position);
            *left += s;
            *right -= 0.5 * s;
        }
        ++position;
    }

    void renderSamples (const VoiceSegmentInputs&, double* left, double* right, int numSamples) override
    {
        for (int j = 0; j < numSamples; ++j)
            getSample (left + j, right + j);
    }

    void start() { playing = true; position = 0; }

    bool playing = false;
    int position = 0;
};

struct EffectSettings
{
    float bypass = 0.0f;
    float delaySplit = 1.0f;
    float reverbSplit = 1.0f;
    float delayMix = 0.45f;
    float reverbMix = 0.2f;
    float feedback = 0.7f;
    bool burstInUpperGroup = true;
};

constexpr int burstRenderLength = 16384;

// Renders a burst through a fresh processor: left and right interleaved. The
// group without the burst is turned down, so its tiny anti-denormal offset
// does not reach the effects either.
std::vector<float> renderBurst (const EffectSettings& s)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 512);

    const int slot = s.burstInUpperGroup ? 4 : 0;
    auto burst = std::make_unique<BurstModule> (*p, slot + 1);
    // The processor renders the modules its list holds; the list is read-only
    // to callers, so the stand-in goes in behind that.
    auto& modules = const_cast<std::vector<ulkavoice*>&> (p->getVoices());
    auto* original = modules[static_cast<size_t> (slot)];
    modules[static_cast<size_t> (slot)] = burst.get();

    setHostValue (*p, "DelayBypass", s.bypass);
    setHostValue (*p, "DelaySplit", s.delaySplit);
    setHostValue (*p, "MatrixReverbSplit", s.reverbSplit);
    setHostValue (*p, "DelayMix", s.delayMix);
    setHostValue (*p, "MatrixReverbMix", s.reverbMix);
    setHostValue (*p, "DelayFeedback", s.feedback);
    setHostValue (*p, s.burstInUpperGroup ? "LowerModuleAmp" : "UpperModuleAmp", 0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int i = 0; i < 60; ++i) // every ramp ends
        p->processBlock (buffer, midi);

    burst->start();
    std::vector<float> out;

    for (int done = 0; done < burstRenderLength; done += buffer.getNumSamples())
    {
        p->processBlock (buffer, midi);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            out.push_back (buffer.getSample (0, i));
            out.push_back (buffer.getSample (1, i));
        }
    }

    modules[static_cast<size_t> (slot)] = original;
    p.reset();
    return out;
}

// Largest difference between two renders over sample frames [from, to).
float largestDifference (const std::vector<float>& a, const std::vector<float>& b, int from, int to)
{
    float largest = 0.0f;
    for (int i = from * 2; i < to * 2 && i < static_cast<int> (std::min (a.size(), b.size())); ++i)
        largest = std::max (largest, std::abs (a[static_cast<size_t> (i)] - b[static_cast<size_t> (i)]));
    return largest;
}
}

TEST (EffectsOnTheOutput, BypassZeroRendersExactlyTheDrySignalWhateverTheSettings)
{
    const auto dry = renderBurst ({});

    EffectSettings loud;
    loud.delayMix = 1.0f;
    loud.reverbMix = 1.0f;
    loud.feedback = 1.0f;
    EXPECT_EQ (renderBurst (loud), dry);

    loud.bypass = 1.0f;
    EXPECT_GT (largestDifference (renderBurst (loud), dry, 0, burstRenderLength), 0.01f);
}

TEST (EffectsOnTheOutput, DelayAndReverbAddTheirWetSignalOnlyToTheRoutedGroup)
{
    struct Case
    {
        const char* what;
        bool burstInUpperGroup;
        float delaySplit, reverbSplit, delayMix, reverbMix;
        bool wetExpected;
    };

    // Delay mix 0 adds nothing from the lines; reverb mix 0 nothing from the reverbs.
    for (const auto& c : {
             Case { "delay on the lower group only, burst in the upper", true, 0.0f, 1.0f, 0.45f, 0.0f, false },
             Case { "delay on the upper group only, burst in the upper", true, 2.0f, 1.0f, 0.45f, 0.0f, true },
             Case { "delay on both groups, burst in the lower", false, 1.0f, 1.0f, 0.45f, 0.0f, true },
             Case { "delay on the upper group only, burst in the lower", false, 2.0f, 1.0f, 0.45f, 0.0f, false },
             Case { "reverb on the lower group only, burst in the upper", true, 1.0f, 0.0f, 0.0f, 0.5f, false },
             Case { "reverb on the upper group only, burst in the upper", true, 1.0f, 2.0f, 0.0f, 0.5f, true },
             Case { "reverb on the upper group only, burst in the lower", false, 1.0f, 2.0f, 0.0f, 0.5f, false },
             Case { "reverb on the lower group only, burst in the lower", false, 1.0f, 0.0f, 0.0f, 0.5f, true },
         })
    {
        SCOPED_TRACE (c.what);

        EffectSettings dry;
        dry.burstInUpperGroup = c.burstInUpperGroup;

        EffectSettings wet = dry;
        wet.bypass = 1.0f;
        wet.delaySplit = c.delaySplit;
        wet.reverbSplit = c.reverbSplit;
        wet.delayMix = c.delayMix;
        wet.reverbMix = c.reverbMix;

        const auto drySignal = renderBurst (dry);
        const auto wetSignal = renderBurst (wet);

        // The dry burst keeps its level either way: up to single-precision
        // rounding of the group sums, nothing but what is routed is added.
        const float difference = largestDifference (wetSignal, drySignal, 0, burstRenderLength);

        if (c.wetExpected)
            EXPECT_GT (difference, 0.01f);
        else
            EXPECT_LT (difference, 1e-6f);
    }
}

TEST (EffectsOnTheOutput, TheDelayedBurstArrivesAfterTheDelayTime)
{
    EffectSettings dry;
    EffectSettings delayed;
    delayed.bypass = 1.0f;
    delayed.reverbMix = 0.0f;

    const auto drySignal = renderBurst (dry);
    const auto wetSignal = renderBurst (delayed);

    // 0.2 s at 48 kHz: nothing wet before 9600 samples, the repeat after.
    EXPECT_LT (largestDifference (wetSignal, drySignal, 0, 9500), 1e-6f);
    EXPECT_GT (largestDifference (wetSignal, drySignal, 9600, 9600 + 2100), 0.05f);
}
