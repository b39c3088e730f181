#include "engine/voice/UlkaVoiceRig.h"

#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "processor/DriftNoise.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace TAVO = ParameterSuffix::TAVO;

constexpr int ringSize = 48000;

// The processor's drift-noise rings: normally distributed white noise
// (standard deviation 0.1) and the same through a pink filter, from a fixed
// seed so that every run hears the same noise.
struct NoiseRings
{
    NoiseRings()
    {
        DriftNoise noise;
        noise.seed (1234);
        for (std::size_t i = 0; i < white.size(); ++i)
            noise.next (white[i], pink[i]);
    }

    void silence()
    {
        std::fill (white.begin(), white.end(), 0.0);
        std::fill (pink.begin(), pink.end(), 0.0);
    }

    std::vector<double> white = std::vector<double> (ringSize);
    std::vector<double> pink = std::vector<double> (ringSize);
};

struct Stereo
{
    std::vector<double> left, right;
};

bool allFinite (const std::vector<double>& x)
{
    return std::all_of (x.begin(), x.end(), [] (double v) { return std::isfinite (v); });
}

double peakOf (const std::vector<double>& x)
{
    double peak = 0.0;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

double rmsOf (const std::vector<double>& x)
{
    double sum = 0.0;
    for (auto v : x)
        sum += v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / static_cast<double> (x.size()));
}

// Goertzel power of x at one frequency.
double powerAt (const std::vector<double>& x, double frequency, double rate)
{
    const double w = 2.0 * 3.141592653589793 * frequency / rate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;

    for (auto v : x)
    {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The frequency with the most power between lo and hi, in 1 Hz steps and
// then refined to 0.1 Hz around the best step.
double strongestFrequency (const std::vector<double>& x, double rate, double lo, double hi)
{
    auto best = lo;
    auto bestPower = -1.0;

    for (double f = lo; f <= hi; f += 1.0)
        if (const auto p = powerAt (x, f, rate); p > bestPower)
            bestPower = p, best = f;

    const auto coarse = best;
    for (double f = coarse - 1.0; f <= coarse + 1.0; f += 0.1)
        if (const auto p = powerAt (x, f, rate); p > bestPower)
            bestPower = p, best = f;

    return best;
}

// The synced phase as defined: subtract 1 while above 1.
double subtractWhileAboveOne (double phase, double& count)
{
    count = 0.0;
    while (phase > 1.0)
    {
        phase -= 1.0;
        count += 1.0;
    }
    return phase;
}
} // namespace

//==============================================================================
// The eight-module rig with the processor's noise rings and read positions,
// Vintage and Detune applied as the processor's callbacks do. Module 1 plays;
// unless a test says otherwise only its VCO1 is audible, as a saw.
class UlkaVoiceRender : public testing::Test
{
protected:
    explicit UlkaVoiceRender (double rate = 48000.0)
        : rate_ (rate), rig (rate)
    {
        const std::array<std::array<int, 3>, 8> ringStarts { { { 23, 5289, 27750 }, { 2371, 15289, 7750 },
                                                               { 4396, 1, 9999 }, { 7323, 2891, 43750 },
                                                               { 11077, 28943, 1753 }, { 23499, 18333, 31088 },
                                                               { 35761, 400, 19203 }, { 40065, 906, 29150 } } };

        for (std::size_t i = 0; i < rig.modules.size(); ++i)
        {
            auto* m = rig.modules[i];
            m->pinkNoiseRing = noise.pink.data();
            m->whiteNoiseRing = noise.white.data();
            m->noiseIndex = ringStarts[i][0];
            m->vco1DriftIndex = ringStarts[i][1];
            m->vco2DriftIndex = ringStarts[i][2];
            m->setVintage (0.0f);
            m->setDetune (0.0f);
        }

        set (TAVO::vco1mix, 0.0f);
        rig.takeActivity();
    }

    ulkavoice& voice() { return rig.module (1); }

    // A host edit of module 1's parameter, then the block-start drain.
    void set (const juce::String& suffix, float plainValue) { rig.setGlobal ("voice1" + suffix, plainValue); }

    Stereo render (int samples)
    {
        Stereo out { std::vector<double> (static_cast<std::size_t> (samples)), std::vector<double> (static_cast<std::size_t> (samples)) };

        for (std::size_t i = 0; i < out.left.size(); ++i)
            voice().getSample (&out.left[i], &out.right[i]);

        return out;
    }

    // Renders until the module reports finished, as the processor would call
    // it, for at most ten seconds; returns the samples rendered.
    int renderToEnd()
    {
        int rendered = 0;
        double left = 0.0, right = 0.0;

        for (; rendered < seconds (10.0) && ! voice().isFinished(); ++rendered)
            voice().getSample (&left, &right);

        return rendered;
    }

    int seconds (double s) const { return static_cast<int> (s * rate_); }

    double rate_;
    NoiseRings noise;        // outlives the modules that read it
    ulka::test::UlkaVoiceRig rig;
};

//==============================================================================
TEST_F (UlkaVoiceRender, Vco1SawOnNote69SoundsAt440Hz)
{
    voice().on (69, 100, 0);
    render (seconds (0.25));
    const auto sound = render (seconds (1.0));

    ASSERT_TRUE (allFinite (sound.left));
    EXPECT_GT (rmsOf (sound.left), 0.01);
    EXPECT_GT (rmsOf (sound.right), 0.01);
    // A saw's strongest partial is its fundamental.
    EXPECT_NEAR (strongestFrequency (sound.left, rate_, 50.0, 2000.0), 440.0, 4.4);
    EXPECT_NEAR (strongestFrequency (sound.right, rate_, 400.0, 480.0), 440.0, 4.4);
}

TEST_F (UlkaVoiceRender, ModuleFinishesOnceEnv1HasFadedAfterRelease)
{
    voice().on (60, 100, 0);
    render (seconds (0.2));
    voice().off (60, 0);
    EXPECT_FALSE (voice().isFinished());

    EXPECT_GT (renderToEnd(), 1);
    ASSERT_TRUE (voice().isFinished());

    // At rest: no note, the glides on their targets, the pan delays jump on
    // the next change.
    EXPECT_EQ (voice().pitchNote, -1);
    EXPECT_EQ (voice().vco1GlideFrequency, static_cast<float> (voice().vco1TargetFrequency));
    EXPECT_EQ (voice().vco2GlideFrequency, static_cast<float> (voice().vco2TargetFrequency));
    EXPECT_EQ (voice().vco3GlideFrequency, voice().vco3TargetFrequency);
    EXPECT_EQ (voice().vco1GlideStep, 0.0f);
    EXPECT_TRUE (voice().panDelayLeft.jumpOnChange);
    EXPECT_TRUE (voice().panDelayRight.jumpOnChange);
}

TEST_F (UlkaVoiceRender, NoteStartsOnceOnTheCallThatEndsTheStartDelay)
{
    struct Case { int delay; int startCall; };

    for (const auto c : { Case { 0, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 7, 7 } })
    {
        SCOPED_TRACE ("delay " + std::to_string (c.delay));
        const int note = 64 + c.delay;
        voice().on (note, 100, c.delay);

        int call = 0;
        while (voice().pitchNote != note && call < 100)
        {
            render (1);
            ++call;
        }

        EXPECT_EQ (call, c.startCall);

        render (3 * c.delay + 10);
        const auto events = rig.takeActivity();
        ASSERT_EQ (events.size(), 1u);
        EXPECT_EQ (events[0], std::make_pair (0, true));
    }
}

TEST_F (UlkaVoiceRender, ModuleDeactivatedByAnotherSoloAddsNothingAndAdvancesNothing)
{
    voice().on (57, 110, 0);
    render (seconds (0.05));

    rig.set (2, "solo", 1.0f);
    ASSERT_TRUE (voice().deactivated);

    const auto snapshot = [this] {
        auto& v = voice();
        return std::vector<double> { v.vco1Phase, v.vco2Phase, v.vco3Phase, v.lfoPhase, v.lfoIntroPosition,
                                     v.vco3IntroPosition, v.vco1GlideFrequency, static_cast<double> (v.vco1GlideCount),
                                     v.env1Out, v.env2Out, v.svfState1, v.svfState2, static_cast<double> (v.noiseIndex),
                                     static_cast<double> (v.vco1DriftIndex), static_cast<double> (v.delayCounter),
                                     v.panDelayLeft.readPosition, v.amplitudeSmoothed, v.cutoffSmoothed };
    };

    const auto before = snapshot();
    double left = 0.25, right = -0.5;
    for (int i = 0; i < 1000; ++i)
        voice().getSample (&left, &right);

    EXPECT_EQ (left, 0.25);
    EXPECT_EQ (right, -0.5);
    EXPECT_EQ (snapshot(), before);
}

TEST_F (UlkaVoiceRender, MuteSilencesTheModuleButKeepsItRunningUnlessItIsSoloed)
{
    // The activity light comes on at the note start unless the module is
    // muted without its Solo switch.
    struct Case { const char* name; bool mute; bool solo; bool audible; std::size_t lightEvents; };

    for (const auto& c : { Case { "plain", false, false, true, 1 }, Case { "muted", true, false, false, 0 },
                           Case { "muted and soloed", true, true, true, 1 } })
    {
        SCOPED_TRACE (c.name);
        set (TAVO::Mute, c.mute ? 1.0f : 0.0f);
        set (TAVO::Solo, c.solo ? 1.0f : 0.0f);
        rig.takeActivity();

        voice().on (69, 100, 0);
        const double phaseBefore = voice().vco1Phase;
        const auto sound = render (seconds (0.2));

        EXPECT_EQ (rmsOf (sound.left) > 0.01, c.audible);
        EXPECT_EQ (rmsOf (sound.right) > 0.01, c.audible);
        EXPECT_NE (voice().vco1Phase, phaseBefore);
        EXPECT_GT (voice().env1Out, 0.1);
        EXPECT_EQ (rig.takeActivity().size(), c.lightEvents);

        // Silent or not, the module plays its note to the end.
        voice().off (69, 0);
        rig.takeActivity();
        renderToEnd();
        EXPECT_TRUE (voice().isFinished());
    }
}

TEST_F (UlkaVoiceRender, LfoFreezesUnderNegativePressureAndItsNoiseIsHeldBetweenWraps)
{
    set (TAVO::lforate, 12.0f);
    set (TAVO::LFORatePressureTrim, -1.0f);
    voice().on (69, 100, 0);
    render (100);

    // Pressure asks for a rate below zero: the LFO stops instead.
    voice().setPressure (1.0f);
    const float frozenAt = voice().lfoPhase;
    render (500);
    EXPECT_EQ (voice().lfoPhase, frozenAt);

    // Noise wave: a new white value each time the phase passes a cycle
    // (twelve times a second), held in between.
    voice().setPressure (0.0f);
    set (TAVO::LFOWV, 5.0f);
    int changes = 0;
    double last = voice().lfoOut;

    for (int i = 0; i < seconds (1.0); ++i)
    {
        render (1);
        changes += voice().lfoOut != last ? 1 : 0;
        last = voice().lfoOut;
    }

    EXPECT_GE (changes, 11);
    EXPECT_LE (changes, 13);
}

//==============================================================================
// VCO2 a synced pulse, VCO1 silent. The oscillators are then held at fixed
// frequencies that no note reaches, by setting their targets directly once
// the note has started (the note start would recompute them).
class UlkaVoiceSync : public UlkaVoiceRender
{
protected:
    UlkaVoiceSync()
    {
        set (TAVO::oscsync, 1.0f);
        set (TAVO::vco1mix, 0.5f);
        set (TAVO::vco2mix, 1.0f);
        set (TAVO::vco2pulse, 0.3f);
    }

    void playAt (double vco1Hz, double vco2Hz)
    {
        voice().on (69, 100, 0);
        render (1);
        voice().vco1TargetFrequency = vco1Hz;
        voice().vco2TargetFrequency = vco2Hz;
        voice().vco1GlideCount = voice().vco2GlideCount = voice().glideSamples;
    }
};

TEST_F (UlkaVoiceSync, ExtremeRatiosStayFiniteAndBoundedForTenSeconds)
{
    struct Case { double vco1Hz, vco2Hz; };

    for (const auto c : { Case { 8.0, 11500.0 }, Case { 11500.0, 8.0 }, Case { 0.0, 440.0 },
                          Case { 440.0, 0.0 }, Case { 1.0e-300, 11500.0 }, Case { 0.01, 9000.0 } })
    {
        SCOPED_TRACE (std::to_string (c.vco1Hz) + " Hz against " + std::to_string (c.vco2Hz) + " Hz");
        playAt (c.vco1Hz, c.vco2Hz);

        for (int second = 0; second < 10; ++second)
        {
            const auto sound = render (seconds (1.0));
            ASSERT_TRUE (allFinite (sound.left));
            ASSERT_TRUE (allFinite (sound.right));
            ASSERT_LT (peakOf (sound.left), 8.0);
            ASSERT_LT (peakOf (sound.right), 8.0);
            ASSERT_GE (voice().vco2Phase, 0.0);
            ASSERT_LE (voice().vco2Phase, 1.0);
            ASSERT_GE (voice().vco2ShiftedPhase, 0.0);
            ASSERT_LE (voice().vco2ShiftedPhase, 1.0);
        }
    }
}

TEST_F (UlkaVoiceSync, SyncedPhaseIsVco1PhaseTimesTheRatioReducedIntoOneCycle)
{
    // No drift, so the oscillators run exactly at their set frequencies.
    noise.silence();

    for (const auto ratio : { 0.37, 1.0, 2.5, 7.9, 1437.5 })
    {
        SCOPED_TRACE ("ratio " + std::to_string (ratio));
        playAt (8.0, 8.0 * ratio);
        render (seconds (0.01));

        for (int i = 0; i < 2000; ++i)
        {
            const double p1 = voice().vco1Phase;
            render (1);

            const double r = (rate_ / voice().vco1Frequency) / (rate_ / voice().vco2Frequency);
            double shifted = p1 - static_cast<double> (voice().vco2PulseWidth);
            if (shifted < 0.0)
                shifted += 1.0;

            double wraps = 0.0;
            ASSERT_EQ (voice().vco2ShiftedPhase, subtractWhileAboveOne (shifted * r, wraps));
            // After the step VCO2 carries VCO1's new phase.
            ASSERT_EQ (voice().vco2Phase, voice().vco1Phase);
        }
    }
}

//==============================================================================
// Every modulation of the cutoff and the pitch pushed to one end at once.
class UlkaVoiceExtremes : public UlkaVoiceRender
{
protected:
    explicit UlkaVoiceExtremes (double rate = 48000.0)
        : UlkaVoiceRender (rate)
    {
        set (TAVO::vco2mix, 1.0f);
        set (TAVO::VCO3MX, 0.0f);
        set (TAVO::VCO3WAVEOUT, 0.0f);
        set (TAVO::vcfresonance, 1.0f);
        set (TAVO::VCFRESVEL, 1.0f);
        set (TAVO::lforate, 12.0f);
        set (TAVO::LFOWV, 4.0f);
        set (TAVO::vcfkeyscale, 1.0f);
        rig.setGlobal ("GlobalBendRange", 48.0f);
    }

    void pushUp()
    {
        set (TAVO::vcfcutoff, 1.0f);
        set (TAVO::vcfmodsource, 2.0f);   // LFO
        set (TAVO::vcfmoddepth, 1.0f);
        set (TAVO::vcfvelocity, 1.0f);
        set (TAVO::PRESSUREAMOUNT, 1.0f);
        set (TAVO::vcfkeyscalecurve, 1.0f);
        set (TAVO::vco1mod, 0.0f);        // full frequency modulation
        set (TAVO::vco1modsource, 2.0f);
        set (TAVO::VCO1MODVEL, -1.0f);
        set (TAVO::V1MPressureTrim, -1.0f);
        set (TAVO::vco2mod, 1.0f);        // full pulse-width modulation
        set (TAVO::vco2modsource, 1.0f);  // EXT SRC
        set (TAVO::VCO2MODVEL, 1.0f);
        set (TAVO::V2MPressureTrim, 1.0f);
        set (TAVO::oscsync, 1.0f);
        rig.setGlobal ("GlobalOctaveShift", 1.0f);
        voice().pitchBendTarget = 16.0;   // the processor's full upward bend at 48 semitones
        voice().on (127, 127, 0);
        voice().setPressure (1.0f);
    }

    void pushDown()
    {
        set (TAVO::vcfcutoff, 0.0f);
        set (TAVO::vcfmodsource, 0.0f);   // ENV2
        set (TAVO::vcfmoddepth, 0.0f);
        set (TAVO::vcfvelocity, -1.0f);
        set (TAVO::PRESSUREAMOUNT, -1.0f);
        set (TAVO::vcfkeyscalecurve, 1.0f);
        set (TAVO::vco1mod, 0.0f);
        set (TAVO::vco1modsource, 0.0f);
        rig.setGlobal ("GlobalOctaveShift", -1.0f);
        voice().pitchBendTarget = 1.0 / 16.0;
        voice().on (0, 127, 0);
        voice().setPressure (1.0f);
    }

    // Ten seconds in blocks, with the cutoff range and the output checked.
    void renderAndCheck (double limitHz)
    {
        Stereo sound { std::vector<double> (480), std::vector<double> (480) };

        for (int block = 0; block < seconds (10.0) / 480; ++block)
        {
            double lowest = 1.0e9, highest = 0.0;

            for (std::size_t i = 0; i < 480; ++i)
            {
                sound.left[i] = sound.right[i] = 0.0;
                voice().getSample (&sound.left[i], &sound.right[i]);
                lowest = std::min (lowest, voice().filterCutoffHz);
                highest = std::max (highest, voice().filterCutoffHz);
            }

            ASSERT_GE (lowest, 40.0);
            ASSERT_LE (highest, limitHz);
            ASSERT_TRUE (allFinite (sound.left));
            ASSERT_TRUE (allFinite (sound.right));
            ASSERT_LT (peakOf (sound.left), 100.0);
            ASSERT_LT (peakOf (sound.right), 100.0);
        }
    }
};

TEST_F (UlkaVoiceExtremes, FullUpwardModulationStaysFiniteWithTheCutoffAtMost22kHz)
{
    pushUp();
    renderAndCheck (22000.0);
    EXPECT_EQ (voice().filterCutoffHz, 22000.0);
    EXPECT_EQ (voice().vco1Frequency, 11500.0);
}

TEST_F (UlkaVoiceExtremes, FullDownwardModulationStaysFiniteWithTheCutoffAtLeast40Hz)
{
    pushDown();
    renderAndCheck (22000.0);
    EXPECT_EQ (voice().filterCutoffHz, 40.0);
}

class UlkaVoiceLowRate : public UlkaVoiceExtremes
{
protected:
    UlkaVoiceLowRate() : UlkaVoiceExtremes (16000.0) {}
};

// At 16 kHz the filter, running at 32 kHz, cannot reach 22 kHz: the top of
// the range stops below its Nyquist frequency instead of blowing up.
TEST_F (UlkaVoiceLowRate, TopCutoffStaysBelowTheFiltersNyquistFrequency)
{
    pushUp();
    renderAndCheck (16000.0);
}

//==============================================================================
TEST_F (UlkaVoiceRender, RenderingAllocatesNothing)
{
    set (TAVO::oscsync, 1.0f);
    set (TAVO::vco2mix, 0.8f);
    set (TAVO::VCO3MX, 0.3f);
    set (TAVO::LFOWV, 5.0f);
    set (TAVO::vco1modsource, 2.0f);
    set (TAVO::vco1mod, 0.2f);
    set (TAVO::vcfkeyscalecurve, 1.0f);

    voice().on (60, 90, 5);
    std::size_t allocations = 0;
    double left = 0.0, right = 0.0;

    {
        ulka::test::AllocationCounter counter;
        for (int i = 0; i < seconds (1.0); ++i)
            voice().getSample (&left, &right);
        allocations += counter.count();
    }

    voice().off (60, 0);

    {
        ulka::test::AllocationCounter counter;
        renderToEnd();
        allocations += counter.count();
    }

    EXPECT_TRUE (voice().isFinished());
    EXPECT_EQ (allocations, 0u);
}
