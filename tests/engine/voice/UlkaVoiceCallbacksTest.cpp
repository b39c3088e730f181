/*
 * Tests how each host parameter callback of the voice engine's modules turns a host value into the
 * module's stored working values. A table of single edits on module 1 runs as one parameterised
 * test, each compared within 1e-4. Scenario tests then cover clamping across modules,
 * mode-dependent LFO and VCO3 timing, shared glide, tuning and bend settings, source selectors,
 * velocity scaling, mute activity reports and solo counting. Each test builds a fresh UlkaVoiceRig
 * and reaches modules through it by one-based number. The last test checks that no callback
 * allocates memory.
 */
#include "engine/voice/UlkaVoiceRig.h"
#include "support/AllocationCounter.h"

#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/AnalogEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using ulka::test::UlkaVoiceRig;
using ulka::test::sharedWavetables;

namespace
{
// One host edit of module 1 and what it must leave in the module.
struct CallbackCase
{
    // Parameter suffix handed to the rig's set call, and the first part of the generated test
    // name.
    const char* suffix;
    float value;
    // Only a label for failure messages and test names; the lambda in read decides what is
    // actually checked.
    const char* member;
    // Reads the checked value from the module, with bools turned into 0.0 or 1.0 so one comparison
    // serves every case.
    std::function<double (const ulkavoice&)> read;
    double expected;
};

// Rebuilt on every call, so caseName, the test body and the instantiation range all index
// identical, freshly made entries.
std::vector<CallbackCase> callbackCases()
{
    // Expected gain of each side at the centre: a quarter floor plus three quarters of 0.5 raised
    // to 0.7, which is 0.25 + 0.75 × 0.6156 ≈ 0.7117.
    const double centrePan = std::pow (0.5, 0.7) * 0.75 + 0.25;

    // The expected mod depths follow the knob's distance from the dead band, doubled. At 0 the FM
    // depth is (0.49 − 0) × 2 = 0.98 raised to 2.5, and at 0.25 it is 0.48 raised to 2.5. PWM
    // depth is the linear distance above 0.51, so 1.0 gives 0.49 and 0.75 gives 0.24. For the mix
    // knobs, 0.75 leaves vco2's shifted level at −0.5 and 1.0 leaves vco1's at −1. Filter mod
    // depth is 2v − 1, the low-pass weight is 1 − v, and pan damps the far line by up to 0.25.
    return {
        // One knob, two depths, a dead band between 0.49 and 0.51.
        { "vco1mod", 0.0f, "vco1FmDepth", [] (auto& m) { return m.pair().vco1FmDepth; }, std::pow (0.98, 2.5) },
        { "vco1mod", 0.0f, "vco1PwmDepth", [] (auto& m) { return m.pair().vco1PwmDepth; }, 0.0 },
        { "vco1mod", 0.49f, "vco1FmDepth", [] (auto& m) { return m.pair().vco1FmDepth; }, 0.0 },
        { "vco1mod", 0.5f, "vco1FmDepth", [] (auto& m) { return m.pair().vco1FmDepth; }, 0.0 },
        { "vco1mod", 0.5f, "vco1PwmDepth", [] (auto& m) { return m.pair().vco1PwmDepth; }, 0.0 },
        { "vco1mod", 0.51f, "vco1PwmDepth", [] (auto& m) { return m.pair().vco1PwmDepth; }, 0.0 },
        { "vco1mod", 1.0f, "vco1PwmDepth", [] (auto& m) { return m.pair().vco1PwmDepth; }, 0.49 },
        { "vco1mod", 1.0f, "vco1FmDepth", [] (auto& m) { return m.pair().vco1FmDepth; }, 0.0 },
        { "vco2mod", 0.25f, "vco2FmDepth", [] (auto& m) { return m.pair().vco2FmDepth; }, std::pow (0.48, 2.5) },
        { "vco2mod", 0.75f, "vco2PwmDepth", [] (auto& m) { return m.pair().vco2PwmDepth; }, 0.24 },

        // Saw below the centre, pulse above, silence at it.
        { "vco1mix", 0.0f, "vco1MainLevel", [] (auto& m) { return m.pair().vco1MainLevel; }, 1.0 },
        { "vco1mix", 0.0f, "vco1ShiftedLevel", [] (auto& m) { return m.pair().vco1ShiftedLevel; }, 0.0 },
        { "vco1mix", 0.5f, "vco1MainLevel", [] (auto& m) { return m.pair().vco1MainLevel; }, 0.0 },
        { "vco1mix", 0.5f, "vco1ShiftedLevel", [] (auto& m) { return m.pair().vco1ShiftedLevel; }, 0.0 },
        { "vco1mix", 1.0f, "vco1MainLevel", [] (auto& m) { return m.pair().vco1MainLevel; }, 1.0 },
        { "vco1mix", 1.0f, "vco1ShiftedLevel", [] (auto& m) { return m.pair().vco1ShiftedLevel; }, -1.0 },
        { "vco2mix", 0.5f, "vco2MainLevel", [] (auto& m) { return m.pair().vco2MainLevel; }, 0.0 },
        { "vco2mix", 0.75f, "vco2ShiftedLevel", [] (auto& m) { return m.pair().vco2ShiftedLevel; }, -0.5 },
        { "VCO3MX", 0.5f, "vco3MixLevel", [] (auto& m) { return m.vco3().vco3MixLevel; }, 0.0 },
        { "VCO3MX", 0.5f, "noiseMixLevel", [] (auto& m) { return m.vco3().noiseMixLevel; }, 0.0 },
        { "VCO3MX", 0.0f, "vco3MixLevel", [] (auto& m) { return m.vco3().vco3MixLevel; }, 1.0 },
        { "VCO3MX", 1.0f, "noiseMixLevel", [] (auto& m) { return m.vco3().noiseMixLevel; }, 1.0 },

        // Module 1's pulse spread at full detune is positive: added, then
        // held at the top of 0.02..0.9.
        { "vco1pulse", 0.0f, "vco1PulseWidth", [] (auto& m) { return m.pair().vco1PulseWidth; }, 0.388572 * 0.055 },
        { "vco1pulse", 1.0f, "vco1PulseWidth", [] (auto& m) { return m.pair().vco1PulseWidth; }, 0.9 },
        { "vco2pulse", 0.3f, "vco2PulseWidth", [] (auto& m) { return m.pair().vco2PulseWidth; }, 0.3 + 0.341511 * 0.055 },
        { "vco2pulse", 1.0f, "vco2PulseWidth", [] (auto& m) { return m.pair().vco2PulseWidth; }, 0.9 },

        // Pan law: neither side below a quarter, 0.7117 each at the centre.
        { "pan", 0.0f, "panGainLeft", [] (auto& m) { return m.amplifierAndPan().panGainLeft; }, 1.0 },
        { "pan", 0.0f, "panGainRight", [] (auto& m) { return m.amplifierAndPan().panGainRight; }, 0.25 },
        { "pan", 0.5f, "panGainLeft", [] (auto& m) { return m.amplifierAndPan().panGainLeft; }, centrePan },
        { "pan", 0.5f, "panGainRight", [] (auto& m) { return m.amplifierAndPan().panGainRight; }, centrePan },
        { "pan", 1.0f, "panGainLeft", [] (auto& m) { return m.amplifierAndPan().panGainLeft; }, 0.25 },
        { "pan", 1.0f, "panGainRight", [] (auto& m) { return m.amplifierAndPan().panGainRight; }, 1.0 },
        { "pan", 0.0f, "right line damping", [] (auto& m) { return m.panDelayLines().panDelayRight.damping; }, 0.25 },
        { "pan", 0.0f, "left line damping", [] (auto& m) { return m.panDelayLines().panDelayLeft.damping; }, 0.0 },
        { "pan", 1.0f, "left line damping", [] (auto& m) { return m.panDelayLines().panDelayLeft.dampingCoefficient; }, 0.25 },
        { "pan", 1.0f, "left line complement", [] (auto& m) { return m.panDelayLines().panDelayLeft.dampingComplement; }, 0.75 },
        { "pan", 0.5f, "right line damping", [] (auto& m) { return m.panDelayLines().panDelayRight.damping; }, 0.0 },

        { "vcfcutoff", 0.5f, "cutoffSquared", [] (auto& m) { return m.filter().cutoffSquared; }, 0.25 },
        { "vcfresonance", 0.5f, "resonanceCubed", [] (auto& m) { return m.filter().resonanceCubed; }, 0.125 },
        { "vcfmoddepth", 0.0f, "filterModDepth", [] (auto& m) { return m.filter().filterModDepth; }, -1.0 },
        { "vcfmoddepth", 0.5f, "filterModDepth", [] (auto& m) { return m.filter().filterModDepth; }, 0.0 },
        { "vcfmode", 0.3f, "lowPassWeight", [] (auto& m) { return m.filter().lowPassWeight; }, 0.7 },
        { "Bandpass", 1.0f, "bandPass", [] (auto& m) { return m.filter().bandPass ? 1.0 : 0.0; }, 1.0 },
        { "oscsync", 1.0f, "syncOn", [] (auto& m) { return m.pair().syncOn ? 1.0 : 0.0; }, 1.0 },
        { "vcfkeyscalecentre", 70.0f, "keyscaleCentre", [] (auto& m) { return m.filter().keyscaleCentre; }, 70.0 },
        { "vcfkeyscalecentre", 0.0f, "keyIndex (below the range)", [] (auto& m) { return m.notes().keyIndex; }, 0.0 },
        { "PRESSUREAMOUNT", -0.5f, "pressureAmount", [] (auto& m) { return m.tuning().pressureAmount; }, -0.5 },
    };
}

// Its parameter is an index into callbackCases(), not the case itself, so each case stays a plain
// table row.
class UlkaVoiceCallbackTable : public ::testing::TestWithParam<std::size_t>
{
};

// Gives each instance a readable, unique name of the form suffix_value×100_member_index.
std::string caseName (const ::testing::TestParamInfo<std::size_t>& info)
{
    const auto c = callbackCases()[info.param];
    // The value is truncated to an int: 0.49 gives 49, 70 gives 7000, and −0.5 gives "-50", whose
    // minus sign the loop below turns into an underscore.
    std::string name = std::string (c.suffix) + "_" + std::to_string (static_cast<int> (c.value * 100)) + "_" + c.member;
    // Test names may hold only letters, digits and underscores, so spaces, brackets and minus
    // signs in member labels become underscores.
    for (auto& ch : name)
        if (! std::isalnum (static_cast<unsigned char> (ch)))
            ch = '_';
    // The index suffix keeps names distinct when two rows share suffix, truncated value and member
    // label.
    return name + "_" + std::to_string (info.param);
}
} // namespace

TEST_P (UlkaVoiceCallbackTable, HostValueLeavesTheMemberAtItsValue)
{
    const auto c = callbackCases()[GetParam()];
    UlkaVoiceRig rig;
    // Full detune is set before the edit so the pulse-width rows see module 1's widest spread; the
    // other rows' expectations hold under it too.
    rig.module (1).setDetune (1.0f); // the widest pulse spread

    // Module numbers are one-based here, so this edits the same module that the check below reads.
    rig.set (1, c.suffix, c.value);

    EXPECT_NEAR (c.read (rig.module (1)), c.expected, 1.0e-4) << c.suffix << " = " << c.value << ": " << c.member;
}

// One instance per table row; the Range end is exclusive, so the indices are 0 to size − 1.
INSTANTIATE_TEST_SUITE_P (UlkaVoiceCallbacks, UlkaVoiceCallbackTable,
                          ::testing::Range<std::size_t> (0, callbackCases().size()), caseName);

//==============================================================================

TEST (UlkaVoiceCallbacks, PulseWidthsStayWithinTheirLimitsWhateverTheSpread)
{
    UlkaVoiceRig rig;

    // All four corner combinations of detune and width run, with each width set after the matching
    // detune.
    for (float detune : { 0.0f, 1.0f })
        for (float width : { 0.0f, 1.0f })
        {
            // Every module gets the same detune, but the spread it produces differs by module, so
            // the limits are checked under each module's own spread.
            for (auto* m : rig.modules)
                m->setDetune (detune);

            for (int n = 1; n <= 8; ++n)
            {
                rig.set (n, "vco1pulse", width);
                rig.set (n, "vco2pulse", width);
            }

            // Both pulse widths of all eight modules must stay inside 0.02..0.9 however the spread
            // and width combine.
            for (auto* m : rig.modules)
                for (float w : { m->pair().vco1PulseWidth, m->pair().vco2PulseWidth })
                {
                    EXPECT_GE (w, 0.02f) << m->moduleNumber();
                    EXPECT_LE (w, 0.9f) << m->moduleNumber();
                }
        }

    // Module 2's spreads are negative: a width of 0 is held at the bottom.
    rig.module (2).setDetune (1.0f);
    // With module 2 at full detune, width 0 plus its negative spread falls below 0.02 and is
    // clamped up to exactly 0.02.
    rig.set (2, "vco1pulse", 0.0f);
    EXPECT_FLOAT_EQ (rig.module (2).pair().vco1PulseWidth, 0.02f);
}

TEST (UlkaVoiceCallbacks, PanDelaysTheFarSideByAtMostAMillisecond)
{
    // 44.1 kHz is passed in so that a millisecond works out to the fractional 44.1 samples checked
    // below.
    UlkaVoiceRig rig (44100.0);
    auto& m = rig.module (2);

    // Hard left: the right side becomes the far side, so only its line is delayed and damped.
    rig.set (2, "pan", 0.0f);
    EXPECT_FLOAT_EQ (m.amplifierAndPan().maxPanDelay, 44.1f);
    // 44 samples lie below the line's 10 ms minimum, which it keeps instead.
    EXPECT_GE (m.panDelayLines().panDelayRight.delaySamples, m.panDelayLines().panDelayRight.minDelay);
    // Exact equality is checked on purpose, since the near side must get exactly 0 and the far
    // side exactly 0.25.
    EXPECT_EQ (m.panDelayLines().panDelayLeft.damping, 0.0);
    EXPECT_EQ (m.panDelayLines().panDelayRight.damping, 0.25);
    EXPECT_FLOAT_EQ (m.amplifierAndPan().panPosition, 0.0f);

    // At 0.75 the far side flips to the left, and its damping is half of 0.25, because the pan is
    // halfway from the centre to the edge.
    rig.set (2, "pan", 0.75f);
    EXPECT_EQ (m.panDelayLines().panDelayRight.damping, 0.0);
    EXPECT_DOUBLE_EQ (m.panDelayLines().panDelayLeft.damping, 0.125);
}

TEST (UlkaVoiceCallbacks, LfoRatesAndIntrosApplyOnlyInTheirOwnMode)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);

    // At the rig's 48000 Hz, 4 cycles per second give 12000 samples per period. The step is 65536
    // divided by that period, which matches a table of 65536 entries per cycle.
    rig.set (1, "lforate", 4.0f);
    EXPECT_FLOAT_EQ (m.lfo().lfoPeriodSamples, 12000.0f);
    EXPECT_FLOAT_EQ (m.lfo().lfoStep, 65536.0f / 12000.0f);
    rig.set (1, "LFOINT", 0.5f);
    EXPECT_FLOAT_EQ (m.lfo().lfoIntroStep, 65536.0f / 24000.0f);
    // A zero-length intro is counted as one sample, so the step is the whole 65536 and no division
    // by zero occurs.
    rig.set (1, "LFOINT", 0.0f);
    EXPECT_FLOAT_EQ (m.lfo().lfoIntroStep, 65536.0f) << "an intro of no samples takes one";

    const float freeStep = m.lfo().lfoStep;
    // While the LFO runs free, the sync rate is accepted but neither the step nor the period
    // changes.
    rig.set (1, "LFOSYNCRATE", 2.0f); // ignored while free
    EXPECT_EQ (m.lfo().lfoStep, freeStep);

    // Switching to sync recomputes the period from the sync-rate setting, here 24000 × 8 samples.
    rig.set (1, "lfosync", 1.0f);
    EXPECT_FLOAT_EQ (m.lfo().lfoPeriodSamples, 24000.0f * 8.0f);
    const float syncedStep = m.lfo().lfoStep;
    const float syncedIntro = m.lfo().lfoIntroStep;
    // While synced, the free rate and free intro leave both steps untouched, mirroring the
    // free-mode check above.
    rig.set (1, "lforate", 9.0f); // ignored while synced
    rig.set (1, "LFOINT", 2.0f);
    EXPECT_EQ (m.lfo().lfoStep, syncedStep);
    EXPECT_EQ (m.lfo().lfoIntroStep, syncedIntro);

    rig.set (1, "LFOSYNCRATE", 15.0f); // "1/32"
    EXPECT_FLOAT_EQ (m.lfo().lfoPeriodSamples, 3000.0f);
    // Intro lengths in sync mode run up to 24000 × 16 samples here, so the step is correspondingly
    // small.
    rig.set (1, "LFOSYNCINTRO", 15.0f); // "16/4"
    EXPECT_FLOAT_EQ (m.lfo().lfoIntroStep, 65536.0f / (24000.0f * 16.0f));
}

TEST (UlkaVoiceCallbacks, Vco3IntroFollowsTheVco3Mode)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);

    // In key mode the VCO3 intro is taken in seconds: 1.0 gives 48000 samples at the rig's rate.
    rig.set (1, "VCO3Intro", 1.0f);
    EXPECT_FLOAT_EQ (m.vco3().vco3IntroStep, 65536.0f / 48000.0f);
    rig.set (1, "VCO3SYNCINTRO", 5.0f); // ignored in key mode
    EXPECT_FLOAT_EQ (m.vco3().vco3IntroStep, 65536.0f / 48000.0f);

    // Mode value 2 puts VCO3 into its synced mode, after which only the sync intro selector
    // counts.
    rig.set (1, "VCO3LFOMODE", 2.0f);
    rig.set (1, "VCO3SYNCINTRO", 5.0f); // "1/4"
    EXPECT_FLOAT_EQ (m.vco3().vco3IntroStep, 65536.0f / 24000.0f);
    rig.set (1, "VCO3Intro", 4.0f);     // ignored while synced
    EXPECT_FLOAT_EQ (m.vco3().vco3IntroStep, 65536.0f / 24000.0f);
}

TEST (UlkaVoiceCallbacks, LfoWaveSwitchesToAPreparedScaledTableAndNoiseKeepsIt)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    // Reference tables shared by all modules; each module's LFO table must equal one of them
    // scaled by the depth.
    const auto& waves = sharedWavetables().getLfoWaveList();

    // Waves are visited out of order and back to 0, so switching down as well as up rebuilds the
    // table.
    for (int w : { 1, 4, 0, 2 })
    {
        rig.set (1, "LFOWV", static_cast<float> (w));
        EXPECT_EQ (m.lfo().lfoWave, w);
        EXPECT_FLOAT_EQ (m.lfo().lfoDepth, 0.4f);

        const float* source = waves.at (static_cast<std::size_t> (w));
        // The sampled points include both ends of the 65536-entry table. ASSERT stops at the first
        // mismatch so a wrong wave gives one message, not five.
        for (int i : { 0, 1000, 16384, 40000, 65535 })
            ASSERT_FLOAT_EQ (m.lfo().lfoTable[i], source[i] * 0.4f) << "wave " << w << " at " << i;
    }

    // The pointer left by wave 2 is kept, to show that choosing noise doesn't replace or rebuild
    // the table.
    const float* ramp = m.lfo().lfoTable;
    rig.set (1, "LFOWV", 5.0f);
    EXPECT_EQ (m.lfo().lfoWave, 5);
    EXPECT_EQ (m.lfo().lfoTable, ramp) << "noise comes from the ring, the table stays";

    // The modules' tables are their own.
    EXPECT_NE (rig.module (2).lfo().lfoTable, m.lfo().lfoTable);
}

TEST (UlkaVoiceCallbacks, PortamentoSetsARandomisedGlideOfAtLeastOneSample)
{
    UlkaVoiceRig rig;

    // Zero portamento still gives one glide sample, so the glide step never divides by zero.
    rig.setGlobal ("GlobalPortamento", 0.0f);
    for (auto* m : rig.modules)
        EXPECT_EQ (m->pitch().glideSamples, 1);

    // At 48000 Hz, 0.1 s is 4800 samples, so the lower bound is that length plus one. Each
    // module's length is drawn at random within the bounds.
    rig.setGlobal ("GlobalPortamento", 0.1f);
    bool allEqual = true;
    for (auto* m : rig.modules)
    {
        EXPECT_GE (m->pitch().glideSamples, 4801);
        EXPECT_LE (m->pitch().glideSamples, 6529);
        // The glide counter restarts and the step times the length must equal the distance from
        // the current glide1 value to the target, so the glide lands on the target after exactly
        // glideSamples samples.
        EXPECT_EQ (m->stages().controlStage.glideCount1, 0);
        EXPECT_NEAR (m->pitch().vco1GlideStep * static_cast<float> (m->pitch().glideSamples),
                     static_cast<float> (m->pitch().vco1TargetFrequency) - m->stages().controlStage.glide1, 1.0e-3f);
        allEqual = allEqual && m->pitch().glideSamples == rig.module (1).pitch().glideSamples;
    }
    // This relies on eight independent draws not all coinciding; every module matching module 1
    // would mean one shared length.
    EXPECT_FALSE (allEqual) << "each module draws its own glide length";
}

TEST (UlkaVoiceCallbacks, BendRangeAndTuneReachEveryModule)
{
    UlkaVoiceRig rig;

    // Both are global settings, so one call must reach all eight modules.
    rig.setGlobal ("GlobalBendRange", 12.0f);
    rig.setGlobal ("GlobalTune", 440.9f);
    for (auto* m : rig.modules)
    {
        // An exact comparison: the bend range is stored in whole semitones.
        EXPECT_EQ (m->pitch().bendRangeSemitones, 12);
        EXPECT_EQ (m->pitch().bendParamTarget, 1.0) << "the internal bend stays at 0";
    }

    // The tuning is read in whole hertz.
    EXPECT_FLOAT_EQ (rig.host.referenceToneIncrement, static_cast<float> (65536.0 / 48000.0 * 440.0));
}

// Selector values map to Source members per parameter, and the same number can mean a different
// source on another selector.
TEST (UlkaVoiceCallbacks, SelectorsRouteTheChosenSourceAndIgnoreOtherValues)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    using Source = ulkavoice::Source;

    rig.set (1, "vco1modsource", 2.0f);
    EXPECT_EQ (m.pair().vco1ModSource, Source::lfo);
    rig.set (1, "vco2modsource", 1.0f);
    EXPECT_EQ (m.pair().vco2ModSource, Source::extSource);
    rig.set (1, "vco2modsource", 0.0f);
    EXPECT_EQ (m.pair().vco2ModSource, Source::env2);
    rig.set (1, "vcfmodsource", 0.0f);
    EXPECT_EQ (m.filter().filterModSource, Source::env2) << "the filter's envelope is ENV2";
    rig.set (1, "VCO3ENVSOURCE", 2.0f);
    EXPECT_EQ (m.vco3().vco3EnvSource, Source::env2);

    // The external source follows the VCO3 output wave until VCO3EXT picks noise. It stays on
    // noise while the wave changes, and returns to the current wave when set back to 0.
    rig.set (1, "VCO3WAVEOUT", 2.0f);
    EXPECT_EQ (m.vco3().vco3OutWave, Source::vco3Square);
    EXPECT_EQ (m.vco3().extSourceInput, Source::vco3Square);
    rig.set (1, "VCO3EXT", 1.0f);
    EXPECT_EQ (m.vco3().extSourceInput, Source::noise);
    rig.set (1, "VCO3WAVEOUT", 0.0f);
    EXPECT_EQ (m.vco3().vco3OutWave, Source::vco3Saw);
    EXPECT_EQ (m.vco3().extSourceInput, Source::noise) << "the external source stays selected";
    rig.set (1, "VCO3EXT", 0.0f);
    EXPECT_EQ (m.vco3().extSourceInput, Source::vco3Saw);

    // Values outside the options leave the choice in force.
    m.vco1ModulationSourceChanged (3.0f);
    m.vco3OutWaveChanged (-1.0f);
    m.vco3EnvSourceChanged (7.0f);
    EXPECT_EQ (m.pair().vco1ModSource, Source::lfo);
    EXPECT_EQ (m.vco3().vco3OutWave, Source::vco3Saw);
    EXPECT_EQ (m.vco3().vco3EnvSource, Source::env2);
}

TEST (UlkaVoiceCallbacks, VelocityAmountsFollowTheirSignAndTheChosenCurve)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    // Velocity index 65535 reads the last entry of the chosen velocity curve, so r is the curve's
    // top value and c scales it by 1.3.
    m.carriedState().notes.velocityIndex = 65535;
    const float r = m.notes().velocityCurve[65535];
    const float c = static_cast<float> (1.3 * static_cast<double> (r));

    // The sign of an amount picks the target and its magnitude sets the scale: −0.5 gives the main
    // saw 0.5 × c and leaves the shifted level at 0.
    rig.set (1, "VCO1V", -0.5f);
    EXPECT_FLOAT_EQ (m.pair().vco1MainVelocity, 0.5f * c);
    EXPECT_EQ (m.pair().vco1ShiftedVelocity, 0.0f) << "a negative amount lifts the main saw only";
    rig.set (1, "VCO2V", 0.5f);
    EXPECT_FLOAT_EQ (m.pair().vco2ShiftedVelocity, 0.5f * c);

    rig.set (1, "VCO3V", -1.0f);
    EXPECT_FLOAT_EQ (m.vco3().vco3VelocityLevel, c);
    EXPECT_EQ (m.vco3().noiseVelocityLevel, 0.0f);
    // Moving VCO3V from −1 to 0.5 moves the velocity from VCO3 to noise and clears the VCO3 level,
    // so only one target is ever non-zero.
    rig.set (1, "VCO3V", 0.5f);
    EXPECT_EQ (m.vco3().vco3VelocityLevel, 0.0f);
    EXPECT_FLOAT_EQ (m.vco3().noiseVelocityLevel, 0.5f * c);

    // Negative modulation velocity feeds FM with the amount shaped by a 2.5 power: 0.5 × r ×
    // 0.5^2.5. Positive feeds PWM linearly: 0.5 gives 0.25 × r.
    rig.set (1, "VCO1MODVEL", -0.5f);
    EXPECT_FLOAT_EQ (m.pair().vco1FmVelocity, static_cast<float> (0.5 * static_cast<double> (r) * std::pow (0.5, 2.5)));
    EXPECT_EQ (m.pair().vco1PwmVelocity, 0.0f);
    rig.set (1, "VCO2MODVEL", 0.5f);
    EXPECT_EQ (m.pair().vco2FmVelocity, 0.0f);
    EXPECT_FLOAT_EQ (m.pair().vco2PwmVelocity, 0.25f * r);

    // Amplitude has a floor at 0 but no ceiling.
    rig.set (1, "master", 1.0f);
    rig.set (1, "AmpVelocity", 1.0f);
    EXPECT_FLOAT_EQ (m.amplifierAndPan().amplitudeLevel, 1.0f + c);
    // Master 0.1 minus c would go negative, so it is held at 0.
    rig.set (1, "master", 0.1f);
    rig.set (1, "AmpVelocity", -1.0f);
    EXPECT_EQ (m.amplifierAndPan().amplitudeLevel, 0.0f);

    // Choosing another curve changes the response itself.
    rig.set (1, "VCFVELFUNC", 3.0f);
    // Pointer comparisons: the module must point at the shared table itself, not at a copy.
    EXPECT_EQ (m.notes().velocityCurve, sharedWavetables().getResponseCurve (3));
    // Curve 40 isn't one of the offered curves, so the module falls back to the linear curve
    // table.
    m.filterVelFncChanged (40.0f);
    EXPECT_EQ (m.notes().velocityCurve, sharedWavetables().getTable (WavetableHandler::linearCurveTable));
}

TEST (UlkaVoiceCallbacks, FilterModeAndResonanceTakeVelocityAndClamp)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    m.carriedState().notes.velocityIndex = 65535;
    const double r = static_cast<double> (m.notes().velocityCurve[65535]);

    // Mode 0.9 plus a velocity offset of r goes past 1, so the high-pass weight is clamped to 1
    // and low-pass to 0.
    rig.set (1, "vcfmode", 0.9f);
    rig.set (1, "VCFMODEVEL", 1.0f);
    EXPECT_FLOAT_EQ (m.filter().modeVelocityOffset, static_cast<float> (r));
    EXPECT_EQ (m.filter().highPassWeight, 1.0f);
    EXPECT_EQ (m.filter().lowPassWeight, 0.0f);

    rig.set (1, "vcfmode", 0.5f);
    rig.set (1, "VCFMODEVEL", -0.5f);
    // A negative amount is shaped by a 2.5 power with its sign kept: −r × 0.5^2.5.
    EXPECT_FLOAT_EQ (m.filter().modeVelocityOffset, static_cast<float> (-r * std::pow (0.5, 2.5)));
    EXPECT_LT (m.filter().highPassWeight, 0.5f) << "a negative amount lowers the mode at high velocity";

    // Resonance plus its velocity offset is clamped to 0..1 at both ends, checked with full
    // positive and full negative amounts.
    rig.set (1, "vcfresonance", 1.0f);
    rig.set (1, "VCFRESVEL", 1.0f);
    EXPECT_EQ (m.filter().resonance, 1.0f);
    rig.set (1, "vcfresonance", 0.0f);
    rig.set (1, "VCFRESVEL", -1.0f);
    EXPECT_EQ (m.filter().resonance, 0.0f);
}

TEST (UlkaVoiceCallbacks, EnvelopeVelocityLengthensTheAttackThroughTheScaleParameter)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    m.carriedState().notes.velocityIndex = 65535;
    const float r = m.notes().velocityCurve[65535];
    rig.set (1, "env1attack", 0.5f);
    // Taken after the attack is set, so the comparison isolates the effect of the velocity amount.
    const double before = m.envelope1()->attackCoefficient;

    rig.set (1, "ENV1VEL", 0.5f);
    // The expected offset equals the amount cubed times r: 0.5 gives 0.125 × r, and −1 below gives
    // −r. It reaches the envelope through the scale parameter's target.
    EXPECT_FLOAT_EQ (m.engineParameters().env1ScaleParam->target.load(), r * 0.125f);
    EXPECT_FLOAT_EQ (m.envelope1()->velocityTimeOffset, r * 0.125f);
    EXPECT_GT (m.envelope1()->attackCoefficient, before) << "a longer attack has a slower pole";

    rig.set (1, "ENV2VEL", -1.0f);
    EXPECT_FLOAT_EQ (m.envelope2()->velocityTimeOffset, -r);
    EXPECT_EQ (m.envelope1()->velocityTimeOffset, r * 0.125f) << "each envelope has its own amount";
}

TEST (UlkaVoiceCallbacks, FilterTrackingSwitchFlagsTheModuleForTheBlockStart)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    // Clears any change pending from construction, so the pending flag checked below comes only
    // from this edit.
    m.takeKeyscaleCurveChange();

    rig.set (1, "vcfkeyscalecurve", 1.0f);
    EXPECT_TRUE (m.keyscaleCurveIsOn());
    EXPECT_TRUE (m.keyscaleCurveChangePending());
    EXPECT_FALSE (rig.module (2).keyscaleCurveIsOn());
}

TEST (UlkaVoiceCallbacks, MuteLightsFollowOnlyWhileTheModuleSoundsAndNoPatchIsLoading)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (3);

    // Module 3 has played no note, so muting changes the flag but reports no activity.
    rig.set (3, "mute", 1.0f);
    EXPECT_TRUE (m.notes().muted);
    EXPECT_TRUE (rig.takeActivity().empty()) << "a finished module sends nothing";

    // With a note sounding, unmute then mute reports module index 2 (zero-based) as on, then off,
    // in that order.
    m.on (60, 100, 0);
    rig.set (3, "mute", 0.0f);
    EXPECT_FALSE (m.notes().muted);
    rig.set (3, "mute", 1.0f);
    EXPECT_EQ (rig.takeActivity(), (std::vector<std::pair<int, bool>> { { 2, true }, { 2, false } }));

    // While a patch name is being shown, mute changes still apply but no activity is reported.
    rig.host.patchNameToShow = true;
    rig.set (3, "mute", 0.0f);
    EXPECT_FALSE (m.notes().muted);
    EXPECT_TRUE (rig.takeActivity().empty());
}

TEST (UlkaVoiceCallbacks, SoloKeepsCountAndReactivatesAllWhenTheLastSoloEnds)
{
    UlkaVoiceRig rig;
    const auto deactivated = [&rig]
    {
        std::vector<bool> flags;
        for (auto* m : rig.modules)
            flags.push_back (m->deactivated);
        return flags;
    };
    const std::vector<bool> none (8, false);

    // Un-soloing when nothing is soloed must not drive the count below zero or deactivate anyone.
    rig.set (3, "solo", 0.0f); // un-soloing with nothing soloed
    EXPECT_EQ (deactivated(), none);

    // The first solo deactivates every other module. A second solo raises the count to 2 and
    // reactivates its module.
    rig.set (3, "solo", 1.0f);
    EXPECT_EQ (deactivated(), (std::vector<bool> { true, true, false, true, true, true, true, true }));
    rig.set (6, "solo", 1.0f);
    EXPECT_EQ (rig.allocator->getSoloCount(), 2);
    EXPECT_TRUE (rig.module (3).soloed);
    EXPECT_FALSE (rig.module (6).deactivated);

    rig.set (5, "solo", 0.0f); // not soloed: nothing
    EXPECT_EQ (rig.allocator->getSoloCount(), 2);

    // Un-soloing 3 while 6 stays soloed deactivates 3 again, since another solo is still in force.
    rig.set (3, "solo", 0.0f);
    EXPECT_TRUE (rig.module (3).deactivated);
    EXPECT_EQ (rig.allocator->getSoloCount(), 1);

    // When the count reaches 0, every module is active again.
    rig.set (6, "solo", 0.0f);
    EXPECT_EQ (rig.allocator->getSoloCount(), 0);
    EXPECT_EQ (deactivated(), none);
}

//==============================================================================

TEST (UlkaVoiceCallbacks, NoCallbackAllocates)
{
    UlkaVoiceRig rig;
    // A sounding note makes callbacks such as mute take their active-module paths during the
    // count.
    rig.module (1).on (60, 100, 0);

    // Created after the rig and the note so that setup allocations are not counted.
    ulka::test::AllocationCounter counter;

    // Every callback of every module at the ends and the middle of its range,
    // in list order: solo, lock, mute, LFO wave and pan included.
    for (auto* m : rig.modules)
        for (auto* p : m->parameters)
            if (p->callback)
                for (float v : { p->minimum, p->maximum, 0.5f * (p->minimum + p->maximum), p->minimum })
                    p->callback (v);

    // Runs inside the counter's scope so any work deferred by the callbacks is counted too.
    rig.drain();

    EXPECT_EQ (counter.count(), 0u);
}
