#include "engine/voice/UlkaVoiceRig.h"
#include "engine/voice/VoiceNoiseRings.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "processor/DriftNoise.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace TAVO = ParameterSuffix::TAVO;

using NoiseRings = ulka::test::VoiceNoiseRings;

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

// The amplitude of the partial at one frequency, measured through a Hann
// window (whose coherent gain is one half) so that neighbouring partials
// leak almost nothing into it.
double amplitudeAt (const std::vector<double>& x, double frequency, double rate)
{
    const double w = 2.0 * 3.141592653589793 * frequency / rate;
    const auto n = static_cast<double> (x.size());
    double re = 0.0, im = 0.0;

    for (std::size_t i = 0; i < x.size(); ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * static_cast<double> (i) / n);
        re += hann * x[i] * std::cos (w * static_cast<double> (i));
        im -= hann * x[i] * std::sin (w * static_cast<double> (i));
    }

    return 4.0 * std::sqrt (re * re + im * im) / n;
}

// Rises of a falling saw: runs of samples that step upwards, counted once
// each when together they climb more than half the saw's height.
int upwardJumps (const std::vector<double>& x)
{
    int jumps = 0;
    double rise = 0.0;

    for (std::size_t i = 1; i < x.size(); ++i)
    {
        const double step = x[i] - x[i - 1];
        if (step > 0.05)
        {
            rise += step;
            continue;
        }
        if (rise > 0.5)
            ++jumps;
        rise = 0.0;
    }

    return jumps;
}

constexpr double pi = 3.141592653589793;

} // namespace

//==============================================================================
// The eight-module rig with the processor's noise rings and read positions,
// Vintage and Detune applied as the processor's callbacks do. Module 1 plays;
// unless a test says otherwise only its VCO1 is audible, as a saw.
struct VoiceBench
{
    explicit VoiceBench (double rate = 48000.0)
        : rate_ (rate), rig (rate)
    {
        const std::array<std::array<int, 3>, 8> ringStarts { { { 23, 5289, 27750 }, { 2371, 15289, 7750 },
                                                               { 4396, 1, 9999 }, { 7323, 2891, 43750 },
                                                               { 11077, 28943, 1753 }, { 23499, 18333, 31088 },
                                                               { 35761, 400, 19203 }, { 40065, 906, 29150 } } };

        for (std::size_t i = 0; i < rig.modules.size(); ++i)
        {
            auto* m = rig.modules[i];
            m->useNoiseRings (noise.pink.data(), noise.white.data(), ringStarts[i][0], ringStarts[i][1], ringStarts[i][2]);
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

class UlkaVoiceRender : public testing::Test, protected VoiceBench
{
protected:
    explicit UlkaVoiceRender (double rate = 48000.0) : VoiceBench (rate) {}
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

    // The module stays in play exactly as long as ENV1 does: it finishes on
    // the sample in which ENV1 reports finished, not before and not after.
    int rendered = 0;
    double left = 0.0, right = 0.0;
    for (; rendered < seconds (10.0) && ! voice().isFinished(); ++rendered)
    {
        voice().getSample (&left, &right);
        ASSERT_EQ (voice().isFinished(), voice().envelope1()->isFinished()) << "sample " << rendered;
    }
    ASSERT_TRUE (voice().isFinished());

    // At rest: no note, the glides on their targets, the pan delays jump on
    // the next change.
    EXPECT_EQ (voice().notes().pitchNote, -1);
    EXPECT_EQ (voice().stages().controlStage.glide1, static_cast<float> (voice().pitch().vco1TargetFrequency));
    EXPECT_EQ (voice().stages().controlStage.glide2, static_cast<float> (voice().pitch().vco2TargetFrequency));
    EXPECT_EQ (voice().stages().controlStage.glide3, voice().pitch().vco3TargetFrequency);
    EXPECT_EQ (voice().pitch().vco1GlideStep, 0.0f);
    EXPECT_TRUE (voice().panDelayLines().panDelayLeft.jumpOnChange);
    EXPECT_TRUE (voice().panDelayLines().panDelayRight.jumpOnChange);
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
        while (voice().notes().pitchNote != note && call < 100)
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
        return std::vector<double> { v.stages().pairStage.phase1, v.stages().pairStage.phase2, v.stages().vco3Stage.phase, v.stages().controlStage.lfoPhase, v.stages().controlStage.lfoIntro,
                                     v.stages().controlStage.vco3Intro, v.stages().controlStage.glide1, static_cast<double> (v.stages().controlStage.glideCount1),
                                     v.lastSample().env1Out, v.lastSample().env2Out, v.lastSample().svfState1, v.lastSample().svfState2, static_cast<double> (v.stages().controlStage.noiseAt),
                                     static_cast<double> (v.stages().controlStage.drift1At), static_cast<double> (v.notes().delayCounter),
                                     v.panDelayLines().panDelayLeft.readPosition, v.lastSample().amplitudeSmoothed, v.stages().controlStage.cutoffLevel };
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
        const double phaseBefore = voice().stages().pairStage.phase1;
        const auto sound = render (seconds (0.2));

        EXPECT_EQ (rmsOf (sound.left) > 0.01, c.audible);
        EXPECT_EQ (rmsOf (sound.right) > 0.01, c.audible);
        EXPECT_NE (voice().stages().pairStage.phase1, phaseBefore);
        EXPECT_GT (voice().lastSample().env1Out, 0.1);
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
    const float frozenAt = voice().stages().controlStage.lfoPhase;
    render (500);
    EXPECT_EQ (voice().stages().controlStage.lfoPhase, frozenAt);

    // Noise wave: a new white value each time the phase passes a cycle
    // (twelve times a second), held in between.
    voice().setPressure (0.0f);
    set (TAVO::LFOWV, 5.0f);
    int changes = 0;
    double last = voice().stages().controlStage.lfoOut;

    for (int i = 0; i < seconds (1.0); ++i)
    {
        render (1);
        changes += voice().stages().controlStage.lfoOut != last ? 1 : 0;
        last = voice().stages().controlStage.lfoOut;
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
        voice().carriedState().pitch.vco1TargetFrequency = vco1Hz;
        voice().carriedState().pitch.vco2TargetFrequency = vco2Hz;
        voice().carriedState().stages.controlStage.glideCount1 = voice().carriedState().stages.controlStage.glideCount2 = voice().pitch().glideSamples;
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
            ASSERT_GE (voice().stages().pairStage.phase2, 0.0);
            ASSERT_LE (voice().stages().pairStage.phase2, 1.0);
            ASSERT_GE (voice().lastSample().vco2ShiftedPhase, 0.0);
            ASSERT_LE (voice().lastSample().vco2ShiftedPhase, 1.0);
        }
    }
}

// Hard sync heard on the wave: VCO2 (a saw here) starts its cycle again
// whenever VCO1 does, so the output repeats with VCO1's period whatever
// VCO2's frequency, and each VCO1 cycle holds VCO2's own resets plus the one
// sync forces. Free-running, VCO2 keeps its own period.
TEST_F (UlkaVoiceSync, SyncedVco2RepeatsWithVco1sPeriodAndResetsOnEachVco1Cycle)
{
    noise.silence(); // no drift: the oscillators run exactly at their set frequencies
    set (TAVO::vco2mix, 0.0f);

    // VCO1 at 480 Hz: a period of exactly 100 samples. VCO2 1.37 times faster.
    constexpr int period = 100;
    const double vco2Hz = 480.0 * 1.37;

    for (const bool sync : { true, false })
    {
        SCOPED_TRACE (sync ? "synced" : "free");
        set (TAVO::oscsync, sync ? 1.0f : 0.0f);
        playAt (480.0, vco2Hz);
        render (seconds (0.3)); // the envelope, amplifier and cutoff settle

        std::vector<double> wave, out;
        for (int i = 0; i < 20 * period; ++i)
        {
            double left = 0.0, right = 0.0;
            voice().getSample (&left, &right);
            wave.push_back (voice().lastSample().vco2MainOut);
            out.push_back (left);
        }

        double worst = 0.0;
        for (std::size_t i = period; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - out[i - period]));
        const double peak = peakOf (out);
        ASSERT_GT (peak, 0.05);

        if (sync)
        {
            // One natural reset (1.37 cycles) and the forced one per VCO1 cycle.
            EXPECT_NEAR (upwardJumps (wave), 2 * 20, 1);
            EXPECT_LT (worst, 1.0e-3 * peak) << "the synced output repeats every VCO1 cycle";
        }
        else
        {
            EXPECT_NEAR (upwardJumps (wave), 20 * period * vco2Hz / rate_, 1);
            EXPECT_GT (worst, 0.2 * peak) << "a free VCO2 does not follow VCO1's period";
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
        voice().setPitchBendTarget (16.0);   // the processor's full upward bend at 48 semitones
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
        voice().setPitchBendTarget (1.0 / 16.0);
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
                lowest = std::min (lowest, voice().lastSample().filterCutoffHz);
                highest = std::max (highest, voice().lastSample().filterCutoffHz);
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
    EXPECT_EQ (voice().lastSample().filterCutoffHz, 22000.0);
    EXPECT_EQ (voice().lastSample().vco1Frequency, 11500.0);
}

TEST_F (UlkaVoiceExtremes, FullDownwardModulationStaysFiniteWithTheCutoffAtLeast40Hz)
{
    pushDown();
    renderAndCheck (22000.0);
    EXPECT_EQ (voice().lastSample().filterCutoffHz, 40.0);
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
// VCO1's level law, measured on its first two partials against a plain saw.
// A falling saw's k-th partial is 2/(pi k); a pulse of width w, the saw minus
// the saw shifted by w, has k-th partial (2/(pi k)) * 2 |sin(pi k w)|; the
// mixer scales the saw by 2 (0.5 - mix) below the centre and the pulse by
// 2 (mix - 0.5) above it. So each partial, relative to the same partial of the
// full saw, is the level times 1 (saw) or 2 |sin(pi k w)| (pulse).
struct LevelCase
{
    const char* name;
    float mix;
    std::function<void (VoiceBench&)> adjust; // after the callbacks, before the note
    int velocity;
    double expectedFirst, expectedSecond;     // relative to the full saw
};

// The pulse width module 1 plays with "VCO1 Pulse Width" 0.5: its detune
// spread at Detune 0 is added (0.388572 x 0.005).
const double modulePulseWidth = 0.5 + 0.388572 * 0.005;
double pulsePartial (int k, double width) { return 2.0 * std::abs (std::sin (pi * k * width)); }
// The linear velocity curve at velocity 127 (index 65535 of 65536).
const double topVelocity = 65535.0 / 65536.0;

struct Partials
{
    double first, second;
};

// Plays note 69 at a velocity and measures VCO1's first two partials over one
// second once the envelope, amplifier and mixer have settled. No drift, the
// filter wide open, the velocity curve linear.
Partials playAndMeasure (VoiceBench& bench, float mix, const std::function<void (VoiceBench&)>& adjust, int velocity)
{
    bench.noise.silence();
    bench.set (TAVO::vcfcutoff, 1.0f);
    bench.set (TAVO::VCFVELFUNC, 7.0f);
    bench.set (TAVO::vco1pulse, 0.5f);
    bench.set (TAVO::vco1mix, mix);
    if (adjust)
        adjust (bench);

    bench.voice().on (69, velocity, 0);
    bench.render (bench.seconds (0.3));
    const auto sound = bench.render (bench.seconds (1.0));
    const double f = bench.voice().lastSample().vco1Frequency;
    return { amplitudeAt (sound.left, f, bench.rate_), amplitudeAt (sound.left, 2.0 * f, bench.rate_) };
}

TEST (UlkaVoiceLevels, MixPulseWidthAndVelocityAmountsSetEachPartialByTheLevelLaw)
{
    auto setPulseWidth = [] (double width) { return [width] (VoiceBench& b) { b.voice().carriedState().pair.vco1PulseWidth = static_cast<float> (width); }; };
    auto set = [] (juce::String suffix, float value) { return [suffix, value] (VoiceBench& b) { b.set (suffix, value); }; };
    const double v = topVelocity;
    const double a = 0.5 * 1.3 * v; // an amount of 0.5 times 1.3 times the velocity response
    const std::complex<double> shift1 = std::polar (1.0, -2.0 * pi * modulePulseWidth);
    const std::complex<double> shift2 = std::polar (1.0, -4.0 * pi * modulePulseWidth);

    const std::vector<LevelCase> cases {
        { "mix 0.25: the saw at half level", 0.25f, {}, 127, 0.5, 0.5 },
        { "mix at the centre: silent", 0.5f, {}, 127, 0.0, 0.0 },
        { "mix 0.75: the pulse at half level", 0.75f, {}, 127, 0.5 * pulsePartial (1, modulePulseWidth), 0.5 * pulsePartial (2, modulePulseWidth) },
        { "mix 1: the full pulse, nearly square", 1.0f, {}, 127, pulsePartial (1, modulePulseWidth), pulsePartial (2, modulePulseWidth) },
        { "pulse width 0.25", 1.0f, setPulseWidth (0.25), 127, pulsePartial (1, 0.25), pulsePartial (2, 0.25) },
        { "pulse width 0: the shifted saw cancels the saw", 1.0f, setPulseWidth (0.0), 127, 0.0, 0.0 },
        { "pulse width 1: the shifted saw cancels the saw", 1.0f, setPulseWidth (1.0), 127, 0.0, 0.0 },
        { "negative amplitude velocity at the centre brings in the saw", 0.5f, set (TAVO::VCO1V, -0.5f), 127, a, a },
        { "positive amplitude velocity at the centre brings in the pulse", 0.5f, set (TAVO::VCO1V, 0.5f), 127,
          a * pulsePartial (1, modulePulseWidth), a * pulsePartial (2, modulePulseWidth) },
        { "positive amplitude velocity on the full saw adds the shifted saw", 0.0f, set (TAVO::VCO1V, 0.5f), 127,
          std::abs (1.0 - a * shift1), std::abs (1.0 - a * shift2) },
        { "amplitude velocity follows the note's velocity", 0.5f, set (TAVO::VCO1V, -1.0f), 64,
          1.3 * std::floor (64.0 / 127.0 * 65535.0) / 65536.0, 1.3 * std::floor (64.0 / 127.0 * 65535.0) / 65536.0 },
        // The amplifier: "Amplitude" 0.7 plus the velocity amount times 1.3 v, never below 0.
        { "amplifier velocity raises the level", 0.0f, set (TAVO::AmpVelocity, 0.2f), 127,
          (0.7 + 0.26 * v) / 0.7, (0.7 + 0.26 * v) / 0.7 },
        { "amplifier velocity lowers the level", 0.0f, set (TAVO::AmpVelocity, -0.2f), 127,
          (0.7 - 0.26 * v) / 0.7, (0.7 - 0.26 * v) / 0.7 },
        { "amplifier velocity never drives the level below 0", 0.0f, set (TAVO::AmpVelocity, -1.0f), 127, 0.0, 0.0 },
    };

    VoiceBench reference;
    reference.set (TAVO::master, 0.7f);
    const auto saw = playAndMeasure (reference, 0.0f, {}, 127);
    ASSERT_GT (saw.first, 0.01);
    // The saw itself: its second partial is half its first.
    EXPECT_NEAR (saw.second / saw.first, 0.5, 0.01);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VoiceBench bench;
        bench.set (TAVO::master, 0.7f);
        const auto measured = playAndMeasure (bench, c.mix, c.adjust, c.velocity);

        // 1 % of the saw's partial: the band-limiting correction and the
        // one-second windowed measurement move a partial by less than that.
        EXPECT_NEAR (measured.first / saw.first, c.expectedFirst, 0.01);
        EXPECT_NEAR (measured.second / saw.second, c.expectedSecond, 0.01);
    }
}

//==============================================================================
// The filter, measured on VCO3's sine alone. The state-variable filter runs at
// twice the sample rate with trapezoidal integrators, which is the bilinear
// image of the analogue prototype: with g = tan(pi fc / 2fs) and
// r = tan(pi f / 2fs) / g, the low-pass is 1 / (1 - r^2 + j r/Q) and the
// high-pass -r^2 / (1 - r^2 + j r/Q); the mode mixes them. The cutoff, Q and
// mode weights are those module 1 derives from its settings (with Vintage 0
// its cutoff offset is 0.01 x -0.368462, its resonance 0.007 x 0.071655 and
// its mode offset 0.009 x 0.054584).
double filterGain (double toneHz, float cutoffKnob, float mode, double rate)
{
    const double c = std::clamp (static_cast<double> (cutoffKnob) * static_cast<double> (cutoffKnob) + 0.01 * -0.368462, 0.0, 1.0);
    const double fc = std::clamp (40.0 + 21960.0 * c * c, 40.0, 22000.0);
    const double q = 0.45 + 21.55 * (0.7 * c + 0.3) * (0.007 * 0.071655);
    const double highPass = std::clamp (static_cast<double> (mode) + 0.009 * 0.054584, 0.0, 1.0);
    const double g = std::tan (pi * fc / (2.0 * rate));
    const double r = std::tan (pi * toneHz / (2.0 * rate)) / g;
    const std::complex<double> denominator (1.0 - r * r, r / q);
    return std::abs (((1.0 - highPass) - highPass * r * r) / denominator);
}

double sineLevelThroughFilter (int note, float cutoffKnob, float mode, double& toneHz)
{
    VoiceBench bench;
    bench.noise.silence();
    bench.set (TAVO::vco1mix, 0.5f);
    bench.set (TAVO::vco2mix, 0.5f);
    bench.set (TAVO::VCO3MX, 0.0f);      // VCO3 alone, no noise
    bench.set (TAVO::VCO3WAVEOUT, 1.0f); // sine
    bench.set (TAVO::vcfmoddepth, 0.5f); // no cutoff modulation
    bench.set (TAVO::vcfvelocity, 0.0f);
    bench.set (TAVO::vcfkeyscale, 0.0f);
    bench.set (TAVO::vcfkeyscalecurve, 0.0f);
    bench.set (TAVO::vcfresonance, 0.0f);
    bench.set (TAVO::VCFRESVEL, 0.0f);
    bench.set (TAVO::VCFMODEVEL, 0.0f);
    bench.set (TAVO::vcfcutoff, cutoffKnob);
    bench.set (TAVO::vcfmode, mode);

    bench.voice().on (note, 100, 0);
    bench.render (bench.seconds (0.3));
    const auto sound = bench.render (bench.seconds (0.5));
    toneHz = bench.voice().lastSample().vco3Frequency;
    return rmsOf (sound.left);
}

TEST (UlkaVoiceFilter, LowPassAndHighPassAttenuateByTheFilterResponse)
{
    struct Case
    {
        const char* name;
        int note;
        float mode, cutoff, openCutoff;
    };

    // Cutoff knob 0.46 puts the cutoff near 1 kHz; the reference is the same
    // tone through the filter opened all the way for that mode.
    for (const auto& c : { Case { "low-pass, tone an octave above the cutoff", 93, 0.0f, 0.46f, 1.0f },
                           Case { "low-pass, tone two octaves above the cutoff", 105, 0.0f, 0.46f, 1.0f },
                           Case { "high-pass, tone an octave below the cutoff", 69, 1.0f, 0.46f, 0.0f },
                           Case { "high-pass, tone two octaves below the cutoff", 57, 1.0f, 0.46f, 0.0f } })
    {
        SCOPED_TRACE (c.name);
        double toneHz = 0.0, openToneHz = 0.0;
        const double filtered = sineLevelThroughFilter (c.note, c.cutoff, c.mode, toneHz);
        const double open = sineLevelThroughFilter (c.note, c.openCutoff, c.mode, openToneHz);
        ASSERT_GT (open, 0.01);
        ASSERT_NEAR (toneHz, openToneHz, 0.01);

        const double expected = filterGain (toneHz, c.cutoff, c.mode, 48000.0) / filterGain (toneHz, c.openCutoff, c.mode, 48000.0);
        EXPECT_LT (expected, 0.4) << "the case must attenuate clearly";
        // 2 %: the filter's half-step input is interpolated from neighbouring
        // samples, which moves these tones by well under that.
        EXPECT_NEAR (filtered / open, expected, 0.02 * expected);
    }
}

//==============================================================================
// EXT SRC modulating VCO1's frequency: the envelope source (here the constant
// 1) times one plus the input, the input being VCO3's wave or, with "VCO3
// External Source" on, the noise. VCO3 runs as a 1 Hz square, the noise ring
// holds a constant 0.5, so the modulation is 0 or 2 from VCO3 and 1.5 from
// the noise, and VCO1 runs at 2^(depth x modulation) times its pitch.
TEST_F (UlkaVoiceRender, ExternalSourceFeedsVco3sWaveOrTheNoiseIntoTheModulation)
{
    std::fill (noise.white.begin(), noise.white.end(), 0.5);
    std::fill (noise.pink.begin(), noise.pink.end(), 0.5);
    set (TAVO::VCO3LFOMODE, 1.0f);
    set (TAVO::VCO3LFOFREQ, 1.0f);
    set (TAVO::VCO3WAVEOUT, 2.0f);   // square
    set (TAVO::VCO3ENVSOURCE, 1.0f); // the constant 1
    set (TAVO::vco1modsource, 1.0f); // EXT SRC
    set (TAVO::vco1mod, 0.25f);      // frequency modulation depth 0.48^2.5
    set (TAVO::VCO1MODVEL, 0.0f);
    const double depth = std::pow (0.48, 2.5);

    for (const bool fromNoise : { false, true })
    {
        SCOPED_TRACE (fromNoise ? "noise" : "VCO3");
        set (TAVO::VCO3EXT, fromNoise ? 1.0f : 0.0f);
        voice().on (69, 100, 0);
        render (10);

        int low = 0, high = 0, noisy = 0, other = 0;
        for (int i = 0; i < seconds (1.0); ++i)
        {
            render (1);
            // The drift adds 0.0005 x 0.5 to the factor.
            const double factor = voice().lastSample().vco1Frequency / static_cast<double> (voice().stages().controlStage.glide1) - 0.00025;
            if (std::abs (factor - 1.0) < 1.0e-4)
                ++low;
            else if (std::abs (factor - std::pow (2.0, 2.0 * depth)) < 1.0e-4)
                ++high;
            else if (std::abs (factor - std::pow (2.0, 1.5 * depth)) < 1.0e-4)
                ++noisy;
            else
                ++other;
        }

        if (fromNoise)
        {
            EXPECT_EQ (noisy, seconds (1.0));
        }
        else
        {
            // Half a second each way, less the samples at the square's edges.
            EXPECT_GT (low, seconds (0.45));
            EXPECT_GT (high, seconds (0.45));
            EXPECT_LT (other, 20);
        }
    }
}

//==============================================================================
// "VCO3 Retrigger" restarts VCO3's wave at each note start (its "sine" is
// read from the bank's cosine, so it begins at cos 0 = 1; the phase begins at
// 0 and takes one step down); VCO1 and VCO2 run on untouched.
TEST_F (UlkaVoiceRender, Vco3RetriggerRestartsOnlyVco3)
{
    for (const bool retrigger : { true, false })
    {
        SCOPED_TRACE (retrigger ? "retrigger" : "free");
        set (TAVO::VCO3Retrigger, retrigger ? 1.0f : 0.0f);
        voice().on (60, 100, 0);
        render (777);

        const double vco1Before = voice().stages().pairStage.phase1;
        const double vco2Before = voice().stages().pairStage.phase2;
        const double vco3Before = voice().stages().vco3Stage.phase;
        voice().on (64, 100, 0);
        render (1);

        auto wrap = [] (double p) { return p > 1.0 ? p - 1.0 : (p < 0.0 ? p + 1.0 : p); };
        EXPECT_NEAR (voice().stages().pairStage.phase1, wrap (vco1Before + voice().lastSample().vco1Frequency / rate_), 1.0e-9);
        EXPECT_NEAR (voice().stages().pairStage.phase2, wrap (vco2Before - voice().lastSample().vco2Frequency / rate_), 1.0e-9);

        const double vco3Step = static_cast<double> (voice().lastSample().vco3Frequency) / rate_;
        if (retrigger)
        {
            EXPECT_EQ (voice().vco3Sine(), 1.0);
            EXPECT_NEAR (voice().stages().vco3Stage.phase, 1.0 - vco3Step, 1.0e-6);
        }
        else
        {
            EXPECT_NE (voice().vco3Sine(), 1.0);
            EXPECT_NEAR (voice().stages().vco3Stage.phase, wrap (vco3Before - vco3Step), 1.0e-6);
        }
    }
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

//==============================================================================
// The processor renders each module over a run of samples after it has
// advanced the drift rings and the vibrato for the whole run. That must sound
// exactly like rendering sample by sample with both advanced per sample:
// through a delayed note start and the note's end inside a run, while ring
// slots a module reads just ahead of the writer are rewritten during the run.
namespace
{
// The module's noise and drift positions relative to the writer, which
// starts at slot 0.
struct RingReaders
{
    int noise = 23;        // a few slots ahead of the writer
    int drift1 = 100;
    int drift2 = 47990;    // just behind it, across the ring's end
};

// Settings a case adds on top of the sides' common ones.
using RunSettings = std::function<void (VoiceBench&)>;

struct RunSide
{
    explicit RunSide (RingReaders readers = RingReaders {}, const RunSettings& extra = {})
    {
        // Identical modules on both sides: the same draws at construction.
        kestrow::EngineRandom::reseed (77);
        bench = std::make_unique<VoiceBench>();
        auto& v = bench->voice();
        v.pointVibratoAt (&vibrato);
        v.useNoiseRings (v.rateAndTables().pinkNoiseRing, v.rateAndTables().whiteNoiseRing, readers.noise, readers.drift1, readers.drift2);
        writer.seed (99);

        bench->set (TAVO::LFOWV, 5.0f);        // noise: reads the white ring
        bench->set (TAVO::lforate, 40.0f);
        bench->set (TAVO::vcfmodsource, 2.0f);
        bench->set (TAVO::vcfmoddepth, 0.6f);
        bench->set (TAVO::vco1modsource, 2.0f);
        bench->set (TAVO::vco1mod, 0.3f);
        bench->set (TAVO::VCO3MX, 0.4f);
        bench->set (TAVO::vcfkeyscalecurve, 1.0f);
        bench->set (TAVO::env1decay, 0.01f);

        if (extra)
            extra (*bench);
    }

    // The processor's per-sample step: a new ring value and vibrato factor.
    void advance (int sample)
    {
        auto& rings = bench->noise;
        writer.next (rings.white[static_cast<std::size_t> (writeIndex)], rings.pink[static_cast<std::size_t> (writeIndex)]);
        writeIndex = writeIndex + 1 < static_cast<int> (rings.pink.size()) ? writeIndex + 1 : 0;
        vibrato = static_cast<float> (1.0 + 0.02 * std::sin (0.003 * sample));
    }

    std::unique_ptr<VoiceBench> bench;
    DriftNoise writer;
    int writeIndex = 0;
    float vibrato = 1.0f;
};

void expectRunsRenderWhatSingleSamplesRender (RingReaders readers, const RunSettings& extra = {})
{
    // The first rig in the process also builds the shared tables, which
    // takes draws of its own; the two compared sides come after it.
    const RunSide firstInProcess;
    RunSide single (readers, extra), runs (readers, extra);
    const int total = 40000;
    const int releaseAt = 12000;
    std::vector<double> singleLeft (total), singleRight (total), runLeft (total), runRight (total);

    // The LFO's value as each sample leaves it; a run must leave the same,
    // heard or not.
    std::vector<double> singleLfo (total);
    int lfoMismatches = 0;

    for (auto* side : { &single, &runs })
    {
        kestrow::EngineRandom::reseed (5);
        side->bench->voice().on (60, 100, 300);
    }

    for (int i = 0; i < total; ++i)
    {
        if (i == releaseAt)
            single.bench->voice().off (60, 0);

        single.advance (i);
        if (! single.bench->voice().isFinished())
            single.bench->voice().getSample (&singleLeft[static_cast<std::size_t> (i)], &singleRight[static_cast<std::size_t> (i)]);
        singleLfo[static_cast<std::size_t> (i)] = single.bench->voice().stages().controlStage.lfoOut;
    }

    // Runs of varied lengths, the first starting the note 300 samples in.
    const std::array<int, 5> lengths { 256, 1, 77, 200, 13 };
    std::array<float, 256> vibratos {};
    std::array<double, 256> pinkBefore {}, whiteBefore {};
    auto& rings = runs.bench->noise;

    for (int i = 0, r = 0; i < total; ++r)
    {
        int n = std::min (lengths[static_cast<std::size_t> (r) % lengths.size()], total - i);
        if (i < releaseAt && i + n > releaseAt)
            n = releaseAt - i; // key-ups arrive between runs, as MIDI does
        if (i == releaseAt)
            runs.bench->voice().off (60, 0);

        VoiceSegmentInputs shared;
        shared.vibratoSource = &runs.vibrato;
        shared.vibrato = vibratos.data();
        shared.ringStart = runs.writeIndex;
        shared.length = n;
        shared.pinkBefore = pinkBefore.data();
        shared.whiteBefore = whiteBefore.data();

        for (int j = 0; j < n; ++j)
        {
            const auto slot = static_cast<std::size_t> (runs.writeIndex);
            pinkBefore[static_cast<std::size_t> (j)] = rings.pink[slot];
            whiteBefore[static_cast<std::size_t> (j)] = rings.white[slot];
            runs.advance (i + j);
            vibratos[static_cast<std::size_t> (j)] = runs.vibrato;
        }

        if (! runs.bench->voice().isFinished())
            runs.bench->voice().renderSamples (shared, &runLeft[static_cast<std::size_t> (i)], &runRight[static_cast<std::size_t> (i)], n);
        lfoMismatches += runs.bench->voice().stages().controlStage.lfoOut != singleLfo[static_cast<std::size_t> (i + n - 1)] ? 1 : 0;

        i += n;
    }

    EXPECT_TRUE (single.bench->voice().isFinished());
    EXPECT_TRUE (runs.bench->voice().isFinished());
    EXPECT_GT (*std::max_element (singleLeft.begin(), singleLeft.end()), 0.01);
    const auto firstDifference = std::mismatch (singleLeft.begin(), singleLeft.end(), runLeft.begin()).first - singleLeft.begin();
    EXPECT_EQ (firstDifference, total);
    EXPECT_EQ (singleLeft, runLeft);
    EXPECT_EQ (singleRight, runRight);
    EXPECT_EQ (single.bench->voice().stages().pairStage.phase1, runs.bench->voice().stages().pairStage.phase1);
    EXPECT_EQ (lfoMismatches, 0);
}
} // namespace

TEST (UlkaVoiceRuns, RunsRenderExactlyWhatSingleSamplesRender)
{
    expectRunsRenderWhatSingleSamplesRender ({});
}

// Readers on the writer's own slot (rewritten before the module reads it),
// one full run ahead, and one slot behind.
TEST (UlkaVoiceRuns, RunsMatchSingleSamplesWithReadersAtTheEdgesOfTheRewrittenSlots)
{
    for (const auto readers : { RingReaders { 0, 0, 47999 }, RingReaders { 1, 255, 1 }, RingReaders { 256, 256, 0 } })
    {
        SCOPED_TRACE ("readers at " + std::to_string (readers.noise) + ", " + std::to_string (readers.drift1) + ", "
                      + std::to_string (readers.drift2));
        expectRunsRenderWhatSingleSamplesRender (readers);
    }
}

// Once the smoothed cutoff has landed with no modulation on it, the filter's
// coefficients stand still over whole runs, which are then worked out once
// per run; that must still give what single samples give, in each filter
// mode and with and without key tracking.
TEST (UlkaVoiceRuns, RunsMatchSingleSamplesWhileTheCutoffStandsStill)
{
    struct Case
    {
        const char* name;
        void (*adjust) (VoiceBench&);
    };
    const Case cases[] {
        { "key tracking", [] (VoiceBench& b) { b.set (TAVO::vcfmoddepth, 0.5f); } },
        { "no key tracking", [] (VoiceBench& b) { b.set (TAVO::vcfmoddepth, 0.5f); b.set (TAVO::vcfkeyscalecurve, 0.0f); } },
        { "band-pass", [] (VoiceBench& b) { b.set (TAVO::vcfmoddepth, 0.5f); b.set (TAVO::Bandpass, 1.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectRunsRenderWhatSingleSamplesRender ({}, c.adjust);
    }
}

// A run takes shortcuts a single sample does not: the oscillators' reset
// corrections only near a reset, a landed intro or a standing modulation
// exponent as one value for a whole stretch. Each case selects some of them
// (or keeps them off) and must still render exactly what single samples do.
TEST (UlkaVoiceRuns, ShortcutsOfRunsRenderWhatSingleSamplesRender)
{
    struct Case
    {
        const char* name;
        RunSettings settings;
    };

    const std::vector<Case> cases {
        { "sync on, square mixes", [] (VoiceBench& b) { b.set (TAVO::oscsync, 1.0f); b.set (TAVO::vco1mix, 1.0f); b.set (TAVO::vco2mix, 1.0f); } },
        { "table LFO, no modulation depth", [] (VoiceBench& b) { b.set (TAVO::LFOWV, 1.0f); b.set (TAVO::vco1mod, 0.0f); } },
        { "short intros", [] (VoiceBench& b) { b.set (TAVO::LFOINT, 0.01f); b.set (TAVO::VCO3Intro, 0.02f); } },
        { "intros longer than the table's steps", [] (VoiceBench& b) { b.set (TAVO::LFOINT, 3.0f); b.set (TAVO::VCO3Intro, 2.0f); } },
        { "high VCO2, VCO3 sine heard", [] (VoiceBench& b) { b.set (TAVO::vco2freq, 24.0f); b.set (TAVO::VCO3WAVEOUT, 1.0f); b.set (TAVO::VCO3FQ, 19.0f); } },
        // Nothing hears the LFO, whose table is then read once a run, and the
        // free VCOs take their controls before VCO3's phase.
        { "table LFO unheard, VCOs on the envelopes", [] (VoiceBench& b) { b.set (TAVO::LFOWV, 1.0f); b.set (TAVO::vco1modsource, 0.0f); b.set (TAVO::vcfmodsource, 0.0f); } },
        { "noise LFO unheard, VCOs on the envelopes", [] (VoiceBench& b) { b.set (TAVO::vco1modsource, 0.0f); b.set (TAVO::vcfmodsource, 0.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectRunsRenderWhatSingleSamplesRender ({}, c.settings);
    }
}

//==============================================================================
// A group of modules rendered together runs their filter recursions side by
// side. It must add exactly what rendering each unfinished module alone, in
// module order, adds: whichever modules sound, are finished, start a delayed
// note or end inside the run, are muted or soloed, over runs of any length.
namespace
{
struct GroupSide
{
    GroupSide()
    {
        kestrow::EngineRandom::reseed (31);
        bench = std::make_unique<VoiceBench>();
        // Every module sounds its VCO1 and VCO3 through a resonant filter
        // that the LFO sweeps.
        for (int m = 1; m <= 8; ++m)
        {
            auto& rig = bench->rig;
            rig.set (m, "vco1mix", 0.0f);
            rig.set (m, "vcfmodsource", 2.0f);
            rig.set (m, "vcfmoddepth", 0.6f);
            rig.set (m, "lforate", 7.0f);
            rig.set (m, "vcfresonance", 0.8f);
            rig.set (m, "vcfkeyscalecurve", 1.0f);
            rig.set (m, "VCO3MX", 0.4f);
            rig.set (m, "env1decay", 0.01f);
        }

        bench->rig.set (2, "pan", -0.7f);
        bench->rig.set (7, "pan", 0.9f);
        bench->rig.set (3, "Bandpass", 1.0f);
    }

    std::unique_ptr<VoiceBench> bench;
};

struct GroupCase
{
    const char* name;
    int runLength;
    // Per module 1..8: -1 no note, otherwise the note's start delay.
    std::array<int, 8> delays;
    int releaseAt;           // key-ups of every note, between runs; -1 never
    int muted, soloed;       // a module number, or 0
    int stillFrom = 9;       // modules from this one on have no filter modulation
};

void expectGroupRendersWhatModulesRenderAlone (const GroupCase& c)
{
    SCOPED_TRACE (c.name + std::string (", runs of ") + std::to_string (c.runLength));
    GroupSide group, alone;
    const int total = 5000;

    for (auto* side : { &group, &alone })
    {
        auto& rig = side->bench->rig;
        if (c.muted > 0)
            rig.set (c.muted, "mute", 1.0f);
        if (c.soloed > 0)
            rig.set (c.soloed, "solo", 1.0f);
        for (int m = c.stillFrom; m <= 8; ++m)
            rig.set (m, "vcfmoddepth", 0.0f);

        kestrow::EngineRandom::reseed (5);
        for (int m = 1; m <= 8; ++m)
            if (const int delay = c.delays[static_cast<std::size_t> (m - 1)]; delay >= 0)
                rig.module (m).on (45 + 5 * m, 70 + 7 * m, delay);
    }

    std::vector<double> groupOut (4 * total), aloneOut (4 * total);
    auto& rings = group.bench->noise;
    bool anySounding = false;
    bool released = false;

    for (int i = 0; i < total;)
    {
        const int n = std::min (c.runLength, total - i);
        if (c.releaseAt >= 0 && i >= c.releaseAt && ! released)
        {
            released = true;
            for (auto* side : { &group, &alone })
                for (int m = 1; m <= 8; ++m)
                    side->bench->rig.module (m).off (45 + 5 * m, 0);
        }

        VoiceSegmentInputs shared;
        // The rings stand still; each module reads its own vibrato factor.
        shared.ringStart = 0;
        shared.length = std::min (n, ulkavoice::maxRunLength);
        shared.pinkBefore = rings.pink.data();
        shared.whiteBefore = rings.white.data();

        const auto at = [i, total] (std::vector<double>& out, int channel) { return &out[static_cast<std::size_t> (channel * total + i)]; };

        // Lower and upper groups, as the processor renders them.
        auto& groupModules = group.bench->rig.modules;
        for (int g = 0; g < 2; ++g)
            ulkavoice::renderGroup (groupModules.data() + 4 * g, 4, shared, at (groupOut, 2 * g), at (groupOut, 2 * g + 1), n);

        for (int m = 0; m < 8; ++m)
        {
            auto* module = alone.bench->rig.modules[static_cast<std::size_t> (m)];
            anySounding = anySounding || ! module->isFinished();
            if (! module->isFinished())
                module->renderSamples (shared, at (aloneOut, m < 4 ? 0 : 2), at (aloneOut, m < 4 ? 1 : 3), n);
        }

        i += n;
    }

    EXPECT_TRUE (anySounding);
    EXPECT_GT (peakOf (aloneOut), 0.01);

    const auto firstDifference = std::mismatch (aloneOut.begin(), aloneOut.end(), groupOut.begin()).first - aloneOut.begin();
    EXPECT_EQ (firstDifference, 4 * total);

    for (int m = 1; m <= 8; ++m)
    {
        SCOPED_TRACE ("module " + std::to_string (m));
        const auto& a = alone.bench->rig.module (m);
        const auto& b = group.bench->rig.module (m);
        EXPECT_EQ (a.isFinished(), b.isFinished());
        EXPECT_EQ (a.lastSample().svfState1, b.lastSample().svfState1);
        EXPECT_EQ (a.lastSample().svfState2, b.lastSample().svfState2);
        EXPECT_EQ (a.lastSample().svfLowPass, b.lastSample().svfLowPass);
        EXPECT_EQ (a.lastSample().svfPreviousInput, b.lastSample().svfPreviousInput);
        EXPECT_EQ (a.lastSample().amplitudeSmoothed, b.lastSample().amplitudeSmoothed);
        EXPECT_EQ (a.stages().pairStage.phase1, b.stages().pairStage.phase1);
        EXPECT_EQ (a.notes().delayCounter, b.notes().delayCounter);
    }
}
} // namespace

TEST (UlkaVoiceGroups, GroupRenderAddsExactlyWhatEachModuleAddsAloneInOrder)
{
    const std::array<int, 8> allNow { 0, 0, 0, 0, 0, 0, 0, 0 };
    const std::array<int, 8> someSilent { 0, -1, 0, -1, -1, 0, -1, 0 };
    const std::array<int, 8> delayed { 0, 30, 0, 100, 5, 0, 250, 0 };
    const std::array<GroupCase, 15> cases { {
        { "all sounding", 1, allNow, -1, 0, 0 },
        { "all sounding", 7, allNow, -1, 0, 0 },
        { "all sounding", 64, allNow, -1, 0, 0 },
        { "all sounding", 256, allNow, -1, 0, 0 },
        { "all sounding, longer than a run", 600, allNow, 2400, 0, 0 },
        { "some never started or finished", 64, someSilent, 1000, 0, 0 },
        { "delayed note starts inside runs", 256, delayed, -1, 0, 0 },
        { "delayed note starts inside runs", 7, delayed, -1, 0, 0 },
        { "ENV1 ends inside runs", 256, delayed, 1536, 0, 0 },
        { "one muted", 64, allNow, 2048, 3, 0 },
        { "one muted", 256, allNow, 2048, 2, 0 },
        { "one soloed and muted", 256, allNow, 2048, 6, 6 },
        // Still cutoffs take their own lane steps, or the written-out ones
        // beside moving cutoffs.
        { "cutoffs standing still", 64, allNow, 2048, 0, 0, 1 },
        { "some cutoffs standing still", 256, someSilent, 2048, 0, 0, 3 },
        { "some cutoffs standing still", 7, delayed, -1, 0, 0, 3 },
    } };

    const GroupSide firstInProcess; // builds the shared tables with draws of its own

    for (const auto& c : cases)
        expectGroupRendersWhatModulesRenderAlone (c);
}
