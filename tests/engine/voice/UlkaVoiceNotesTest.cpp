/*
 * Checks the per-module voice (ulkavoice) through a test rig that owns eight modules, sends host
 * parameter values to them and drains the engine's parameter queue. The pitch tests put a module
 * on a note with playPitch and read each oscillator's target frequency with the module's own fixed
 * random offset taken out. The note tests drive on, off, sustain, pressure and reset directly and
 * read the note state, the envelopes and the activity the rig records. Later groups cover filter
 * key tracking, LFO sync and vintage spread, pressure routing, the lock and its hand-off, and
 * check that note and modulation calls never allocate.
 */
#include "engine/voice/UlkaVoiceRig.h"
#include "support/AllocationCounter.h"

#include "engine/framework/EngineRandom.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/AnalogEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using ulka::test::UlkaVoiceRig;

namespace
{
// The key-follow pitch of a note at a tuning, with no detune.
double keyFrequency (double tune, double semitones)
{
    // Equal-tempered pitch with note 69 at the tuning: (440, 69) gives 440, (432, 67) gives 432 *
    // 2^(-2/12) ≈ 384.87 and (432, 48) gives 432 * 2^(-21/12) ≈ 128.43.
    return tune * std::pow (2.0, (semitones - 69.0) / 12.0);
}

// An oscillator's target without the module's fixed tuning offset.
double withoutOffset1 (const ulkavoice& m) { return m.pitch().vco1TargetFrequency - static_cast<double> (m.tuning().vco1RandomOffset); }
// Both helpers subtract the per-module random offset so the tests can compare against exact
// key-follow frequencies.
double withoutOffset2 (const ulkavoice& m) { return m.pitch().vco2TargetFrequency - static_cast<double> (m.tuning().vco2RandomOffset); }

// Puts the module on a note the way the note start does, for the pitch.
void playPitch (ulkavoice& m, int noteNumber)
{
    // Only pitchNote is set; velocity, envelopes and the start delay are left alone, so this
    // touches pitch alone.
    m.carriedState().notes.pitchNote = noteNumber;
    // The callbacks are called with 0.0f and recompute the targets from the carried note; each
    // oscillator needs its own call or its target would keep the previous note.
    m.vco1FrequencyCallback (0.0f);
    m.vco2FrequencyCallback (0.0f);
    m.vco3FrequencyCallback (0.0f);
}
} // namespace

//==============================================================================
// Pitch

TEST (UlkaVoiceNotes, ModuleOneTunesToConcertPitchWithinItsOwnOffsetAndOctaveDoublesIt)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);

    // No detune applied yet: only the module's fixed offset separates it.
    playPitch (m, 69);
    // The first bound shows module 1's fixed offset is at most 0.005 Hz; the second shows it is
    // the only thing between the target and 440 Hz.
    EXPECT_LE (std::abs (m.pitch().vco1TargetFrequency - 440.0), 0.005);
    EXPECT_NEAR (m.pitch().vco1TargetFrequency, 440.0 + static_cast<double> (m.tuning().vco1RandomOffset), 1.0e-4);
    EXPECT_NEAR (m.pitch().vco3TargetFrequency, 440.0f + m.tuning().vco3RandomOffset, 1.0e-3f);

    // An octave shift of +1 sets the factor to 2, so note 69 moves from 440 to 880 Hz on all three
    // oscillators.
    rig.setGlobal ("GlobalOctaveShift", 1.0f);
    EXPECT_FLOAT_EQ (m.tuning().octaveFactor, 2.0f);
    EXPECT_NEAR (withoutOffset1 (m), 880.0, 1.0e-3);
    EXPECT_NEAR (withoutOffset2 (m), 880.0, 1.0e-3);
    EXPECT_NEAR (m.pitch().vco3TargetFrequency - m.tuning().vco3RandomOffset, 880.0f, 1.0e-2f);
    // An octave change jumps, it does not glide.
    EXPECT_FLOAT_EQ (m.stages().controlStage.glide1, static_cast<float> (m.pitch().vco1TargetFrequency));
    EXPECT_FLOAT_EQ (m.stages().controlStage.glide3, m.pitch().vco3TargetFrequency);

    // -1 halves instead: 440 / 2 = 220 Hz.
    rig.setGlobal ("GlobalOctaveShift", -1.0f);
    EXPECT_NEAR (withoutOffset1 (m), 220.0, 1.0e-3);
}

TEST (UlkaVoiceNotes, PitchFollowsCoarseFineAndTuneWithoutGlideForCoarse)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (2);
    playPitch (m, 60);

    // Portamento is on here, so the test can tell which changes glide: coarse must jump, while the
    // GlobalTune change below must not land on the target at once.
    rig.setGlobal ("GlobalPortamento", 1.0f);
    rig.setGlobal ("VCO1GlobalFrequency", 7.0f);
    EXPECT_FLOAT_EQ (m.stages().controlStage.glide1, static_cast<float> (m.pitch().vco1TargetFrequency)) << "coarse jumps";
    rig.set (2, "vco2frequency", -12.0f);
    rig.setGlobal ("GlobalTune", 432.0f);

    // Coarse +7 on note 60 plays as key 67, and vco2frequency -12 on module 2 plays as key 48,
    // both tuned from 432 Hz.
    EXPECT_NEAR (withoutOffset1 (m), keyFrequency (432.0, 67.0), 1.0e-3);
    EXPECT_NEAR (withoutOffset2 (m), keyFrequency (432.0, 48.0), 1.0e-3);
    EXPECT_NE (m.stages().controlStage.glide1, static_cast<float> (m.pitch().vco1TargetFrequency)) << "tuning glides";
    // The reference tone's step is 65536 / 48000 * 432 ≈ 589.82 per sample, the step for a 16-bit
    // phase at 48 kHz.
    EXPECT_FLOAT_EQ (rig.host.referenceToneIncrement, static_cast<float> (65536.0 / 48000.0 * 432.0));
}

// Every read of a smoothed parameter is one ramp step: the block-start drain
// reads the fine tune once and the frequency callback once more, so a
// fine-tune change at 48 kHz (48 steps) settles in 24 blocks.
TEST (UlkaVoiceNotes, FineTuneRampSettlesInHalfItsStepsOfBlocks)
{
    // Pairs each oscillator's fine-tune parameter suffix with a reader for that oscillator's
    // target, so one loop checks all three.
    struct Fine
    {
        const char* suffix;
        std::function<double (const ulkavoice&)> target;
    };
    const std::vector<Fine> oscillators {
        { "vco1frequency", [] (const ulkavoice& m) { return m.pitch().vco1TargetFrequency; } },
        { "vco2frequency", [] (const ulkavoice& m) { return m.pitch().vco2TargetFrequency; } },
        { "VCO3FQ", [] (const ulkavoice& m) { return static_cast<double> (m.pitch().vco3TargetFrequency); } },
    };

    for (const auto& osc : oscillators)
    {
        // A fresh rig for each oscillator keeps one ramp from running on into the next check.
        UlkaVoiceRig rig;
        auto& m = rig.module (1);
        playPitch (m, 57);
        // Setting the host value queues the change; the loop below counts the blocks the ramp
        // needs.
        rig.host.setHostValue ("voice1" + juce::String (osc.suffix), 12.0f);

        int blocks = 0;
        double previous = osc.target (m);
        std::vector<double> targets;
        // Each drain stands for one block; the loop ends when a drain handles nothing, and the
        // 100-block cap keeps a ramp that never settles from hanging the test.
        while (drainEngineParameterQueue (rig.host.queue, *rig.scratch) > 0 && blocks < 100)
        {
            ++blocks;
            targets.push_back (osc.target (m));
        }

        // Indexing up to targets[23] below needs at least 24 recorded blocks.
        ASSERT_GE (targets.size(), 24u) << osc.suffix;
        // Each of the first 24 blocks moves the pitch on; none after that.
        for (size_t b = 0; b < 24; ++b)
        {
            EXPECT_GT (targets[b], previous) << osc.suffix << ", block " << b + 1;
            previous = targets[b];
        }
        for (size_t b = 24; b < targets.size(); ++b)
            EXPECT_EQ (targets[b], targets[23]) << osc.suffix << ", block " << b + 1;

        // Halfway (12 blocks, 24 of 48 steps) the fine tune stands at +6 semitones.
        const double start = osc.target (m) / 2.0; // the settled +12 is one octave up
        // After 12 blocks the ramp is at 6 of 12 semitones, so the target is the start frequency
        // times 2^(6/12) ≈ 1.414.
        EXPECT_NEAR (targets[11] / start, std::pow (2.0, 0.5), 0.01) << osc.suffix;
    }
}

// With vintage detune, each module reads its own entries from fixed spread tables and scales them
// by the detune amount.
TEST (UlkaVoiceNotes, DetuneKeepsASpreadAtZeroAndModuleOneDetunesVco2AsAPureRatio)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    playPitch (m, 69);

    // Module 1 reads the last entry of the reversed tables.
    m.setDetune (0.0f);
    EXPECT_FLOAT_EQ (m.tuning().vco1DetuneFactor, 0.0f);
    // At detune 0 the detune factor is 0, yet the semitone offsets stay, scaled by 0.01, so the
    // oscillators are never exactly in tune.
    EXPECT_FLOAT_EQ (m.tuning().vco1DetuneOffset, 0.071149f * 0.01f);
    EXPECT_FLOAT_EQ (m.tuning().vco2DetuneOffset, -0.246167f * 0.01f);
    EXPECT_NEAR (withoutOffset1 (m), keyFrequency (440.0, 69.0 + 0.071149 * 0.01), 1.0e-3);
    EXPECT_FLOAT_EQ (m.tuning().vco1PulseDetune, 0.388572f * 0.005f);

    // At detune 1 VCO2's factor becomes -0.292302 * 0.008, applied as a ratio of the whole
    // frequency.
    m.setDetune (1.0f);
    const double t2 = static_cast<double> (m.tuning().vco2DetuneFactor);
    EXPECT_NEAR (t2, -0.292302 * 0.008, 1.0e-8);
    const double f2 = keyFrequency (440.0, 69.0 + static_cast<double> (m.tuning().vco2DetuneOffset));
    EXPECT_NEAR (withoutOffset2 (m), (1.0 + t2) * f2, 1.0e-3); // pivot 0 Hz

    const double t1 = static_cast<double> (m.tuning().vco1DetuneFactor);
    const double f1 = keyFrequency (440.0, 69.0 + static_cast<double> (m.tuning().vco1DetuneOffset));
    // VCO1 detunes about a pivot of 226.34644 Hz: f1 + t1 * (f1 - 226.34644), so a note at the
    // pivot is not moved by the factor at all.
    EXPECT_NEAR (withoutOffset1 (m), (1.0 + t1) * f1 - t1 * 226.34644, 1.0e-3);
}

TEST (UlkaVoiceNotes, Vco3FollowsItsModeAndTreatsTempoZeroAs120)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (3);
    playPitch (m, 57);

    // Note 57 plus 12 semitones on VCO3 is key 69, 440 Hz.
    rig.set (3, "VCO3FQ", 12.0f);
    EXPECT_NEAR (m.pitch().vco3TargetFrequency - m.tuning().vco3RandomOffset, 440.0f, 1.0e-2f);

    // In mode 1 VCO3 runs as an LFO at VCO3LFOFREQ in hertz, with no note or octave in its pitch.
    rig.set (3, "VCO3LFOMODE", 1.0f);
    rig.set (3, "VCO3LFOFREQ", 3.5f);
    EXPECT_NEAR (m.pitch().vco3TargetFrequency - m.tuning().vco3RandomOffset, 3.5f, 1.0e-4f);

    // Synced: one cycle per "1/4" at 120 beats per minute is 2 Hz.
    m.setTempo (0.0, 0.0);
    rig.set (3, "VCO3LFOMODE", 2.0f);
    // Index 10 is 1 beat per cycle; at 120 bpm that is 2 beats per second, so 2 Hz.
    rig.set (3, "VCO3SYNCFREQ", 10.0f);
    EXPECT_DOUBLE_EQ (m.lfo().tempoBpm, 120.0);
    EXPECT_NEAR (m.pitch().vco3TargetFrequency - m.tuning().vco3RandomOffset, 2.0f, 1.0e-4f);

    m.setTempo (90.0, 0.0);
    // Index 2 is 8 beats per cycle; at 90 bpm, 1.5 beats per second / 8 = 0.1875 Hz.
    rig.set (3, "VCO3SYNCFREQ", 2.0f); // "8/4"
    EXPECT_NEAR (m.pitch().vco3TargetFrequency - m.tuning().vco3RandomOffset, 90.0f / 60.0f / 8.0f, 1.0e-4f);
}

TEST (UlkaVoiceNotes, GlideRunsOnlyWhereThePortamentoGroupAllows)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    rig.setGlobal ("GlobalPortamento", 0.5f);
    playPitch (m, 60);
    // Settling first puts the glide on the note-60 target, so the jump to 72 starts from a known
    // place.
    m.settleGlides();

    playPitch (m, 72);
    EXPECT_GT (m.pitch().vco1GlideStep, 0.0f);
    // The per-sample step times the glide length must cover the distance still left to the new
    // target, within rounding.
    EXPECT_NEAR (m.pitch().vco1GlideStep * static_cast<float> (m.pitch().glideSamples),
                 static_cast<float> (m.pitch().vco1TargetFrequency) - m.stages().controlStage.glide1, 0.05f);

    // With portamento switched off the same kind of note change must land on the target at once,
    // on VCO1 and VCO3 alike.
    m.setPortamentoOff (true);
    playPitch (m, 48);
    EXPECT_FLOAT_EQ (m.stages().controlStage.glide1, static_cast<float> (m.pitch().vco1TargetFrequency));
    EXPECT_FLOAT_EQ (m.stages().controlStage.glide3, m.pitch().vco3TargetFrequency);
}

TEST (UlkaVoiceNotes, SyncDivisionsAreBeatsPerCycleAndZeroOutsideTheTable)
{
    // Beats per cycle for indices 0 to 15, from the longest division to the shortest.
    const float expected[] = { 16, 12, 8, 7, 6, 5, 4, 3, 2, 1.5f, 1, 0.75f, 0.5f, 0.3333f, 0.25f, 0.125f };

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (ulkavoice::syncDivisionBeatsFor (i), expected[i]) << i;

    // The entry is the float literal 0.3333f, not a third, so the exact comparison is against that
    // float's double value.
    EXPECT_EQ (static_cast<double> (ulkavoice::syncDivisionBeatsFor (13)), 0.33329999446868896);
    // Indices outside 0 to 15 give 0 beats, not a clamped entry.
    EXPECT_EQ (ulkavoice::syncDivisionBeatsFor (-1), 0.0f);
    EXPECT_EQ (ulkavoice::syncDivisionBeatsFor (16), 0.0f);
}

//==============================================================================
// Notes

TEST (UlkaVoiceNotes, OffWhileTheSustainPedalHoldsKeepsTheNoteUntilThePedalLifts)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (4);

    // Start delay 0 starts the note at once, which is why released has to be cleared again after
    // it.
    m.on (60, 100, 0);
    m.setReleased (false); // the note start clears it
    m.setSustained (true);
    // While the pedal holds, off keeps the note and the envelopes' note and only drops the
    // velocity to 0; no activity is reported.
    m.off (60, 0);

    EXPECT_EQ (m.note, 60);
    EXPECT_EQ (m.velocity, 0);
    EXPECT_FALSE (m.notes().released);
    EXPECT_EQ (m.envelope1()->note, 60);
    EXPECT_TRUE (rig.takeActivity().empty());

    // What the processor does when the pedal lifts.
    m.setSustained (false);
    // Key 0 is passed, not 60: the release takes place even though the key does not match the held
    // note.
    m.off (0, 0);

    EXPECT_EQ (m.note, -1);
    EXPECT_TRUE (m.notes().released);
    EXPECT_FALSE (m.finished) << "the release still sounds";
    EXPECT_EQ (m.envelope1()->note, -1);
    EXPECT_EQ (m.envelope2()->note, -1);
    // The rig reports module 4 as index 3, and false for a note end; finished stays false because
    // the envelope release still sounds.
    EXPECT_EQ (rig.takeActivity(), (std::vector<std::pair<int, bool>> { { 3, false } }));
}

TEST (UlkaVoiceNotes, ASecondOnBeforeTheFirstNoteStartsReplacesIt)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);

    // A 40-sample start delay keeps the first note pending, so the second on lands before it
    // starts.
    m.on (60, 100, 40);
    m.on (64, 80, 3);

    EXPECT_EQ (m.notes().pendingNote, 64);
    EXPECT_EQ (m.notes().pendingVelocity, 80);
    EXPECT_EQ (m.notes().startDelay, 3);
    // The replacing note restarts the delay count from 0 and takes on its own delay of 3.
    EXPECT_EQ (m.notes().delayCounter, 0);
    EXPECT_EQ (m.note, 64);
    EXPECT_EQ (m.velocity, 80);
    EXPECT_FALSE (m.finished);
    EXPECT_EQ (m.envelope1()->note, 64);
    EXPECT_EQ (m.envelope2()->velocity, 80);
}

TEST (UlkaVoiceNotes, OffWithoutANoteOnlyRemembersTheKey)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (2);
    // Pressure is set with no note playing; the off that follows must not clear it.
    m.setPressure (0.5f);

    m.off (65, 0);

    EXPECT_EQ (m.notes().pitchNote, 65);
    EXPECT_FLOAT_EQ (m.tuning().pressure, 0.5f);
    EXPECT_TRUE (rig.takeActivity().empty());
}

TEST (UlkaVoiceNotes, OffClearsThePressureOfTheReleasedNote)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (2);
    // A nonzero amount and trim make the destinations nonzero before the off, so reading 0 after
    // it means the off cleared them.
    rig.set (2, "PRESSUREAMOUNT", 1.0f);
    rig.set (2, "V1MPressureTrim", -1.0f);
    m.on (60, 100, 0);
    m.setPressure (0.8f);
    ASSERT_GT (m.filter().filterPressure, 0.0f);

    m.off (60, 0);

    // All ten pressure destinations, across tuning, filter, amplifier, LFO and oscillator pair,
    // must be back at 0.
    for (float v : { m.tuning().pressure, m.filter().filterPressure, m.amplifierAndPan().amplitudePressure, m.lfo().lfoRatePressure, m.tuning().vco1ModPressure,
                     m.tuning().vco2ModPressure, m.pair().vco1FmPressure, m.pair().vco1PwmPressure, m.pair().vco2FmPressure, m.pair().vco2PwmPressure })
        EXPECT_EQ (v, 0.0f);
}

TEST (UlkaVoiceNotes, ResetReturnsToRestEvenUnderTheSustainPedal)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (5);
    m.on (60, 100, 0);
    m.setSustained (true);
    m.setPitchBendTarget (1.5);
    // Each line below moves one piece of carried state off its rest value so the checks after
    // reset can see it restored.
    m.carriedState().stages.controlStage.pitchBend = 1.5;
    m.midiChannel = 3;
    m.carriedState().stages.controlStage.lfoPhase = 1234.0f;
    m.carriedState().last.svfState1 = m.carriedState().last.svfState2 = 0.3;
    m.carriedState().panLines.panDelayLeft.ring[100] = 1.0;
    m.carriedState().panLines.panDelayRight.modPhase = 7.0;
    m.carriedState().panLines.panDelayLeft.jumpOnChange = false;

    m.reset();

    EXPECT_FALSE (m.notes().sustained);
    EXPECT_TRUE (m.finished);
    EXPECT_EQ (m.notes().pitchNote, -1);
    EXPECT_EQ (m.note, 60) << "the pedal kept the internal kill from releasing";
    // Reset also clears the MIDI channel and sets the pitch bend target and the bend back to 1.0.
    EXPECT_EQ (m.midiChannel, 0);
    EXPECT_EQ (m.pitch().pitchBendTarget, 1.0);
    EXPECT_EQ (m.stages().controlStage.pitchBend, 1.0);
    EXPECT_EQ (m.stages().controlStage.lfoPhase, 0.0f);
    EXPECT_EQ (m.lastSample().svfState1, 0.0);
    EXPECT_EQ (m.lastSample().svfState2, 0.0);
    // The delay lines go back to jumping on change, with the ring cleared and the modulation phase
    // at 0.
    EXPECT_TRUE (m.panDelayLines().panDelayLeft.jumpOnChange);
    EXPECT_TRUE (m.panDelayLines().panDelayRight.jumpOnChange);
    EXPECT_TRUE (std::all_of (m.panDelayLines().panDelayLeft.ring.begin(), m.panDelayLines().panDelayLeft.ring.end(), [] (double v) { return v == 0.0; }));
    EXPECT_EQ (m.panDelayLines().panDelayRight.modPhase, 0.0);
    // Glides are settled on their targets with zero step, so nothing glides after a reset.
    EXPECT_FLOAT_EQ (m.stages().controlStage.glide1, static_cast<float> (m.pitch().vco1TargetFrequency));
    EXPECT_EQ (m.pitch().vco1GlideStep, 0.0f);
    EXPECT_EQ (m.pitch().vco3GlideStep, 0.0f);

    // The oscillator phases are drawn at random on reset but must stay in [0, 1).
    for (double phase : { m.stages().pairStage.phase1, m.stages().pairStage.phase2, m.stages().vco3Stage.phase })
    {
        EXPECT_GE (phase, 0.0);
        EXPECT_LT (phase, 1.0);
    }
}

TEST (UlkaVoiceNotes, AResetPhaseDrawnAtTheGeneratorsMaximumWrapsToZero)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);

    // The generator's next draw after this seed is its maximum, which scales
    // to exactly 1.
    constexpr std::uint64_t seedBeforeMaximum = 0x31628af67b2131abull;
    kestrow::EngineRandom::reseed (seedBeforeMaximum);
    // The assert confirms the seed still gives the maximum, so the test cannot pass by accident.
    ASSERT_EQ (kestrow::EngineRandom::nextInt(), kestrow::EngineRandom::maxValue);

    // Reseeding again makes the reset take that same maximum as its first draw.
    kestrow::EngineRandom::reseed (seedBeforeMaximum);
    m.reset();

    // A draw of exactly 1 wraps to 0 rather than being kept, which holds phase1 inside [0, 1);
    // phase2 gets the next draw.
    EXPECT_EQ (m.stages().pairStage.phase1, 0.0);
    EXPECT_LT (m.stages().pairStage.phase2, 1.0);
}

TEST (UlkaVoiceNotes, SampleRateReachesDelayLinesAndRerunsEveryCallback)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (6);
    // At pan 0 and 48 kHz the largest pan delay is 48 samples, one millisecond.
    rig.set (6, "pan", 0.0f);
    ASSERT_FLOAT_EQ (m.amplifierAndPan().maxPanDelay, 48.0f);

    // The new rate reaches the sample period (1/96000), twice the rate (192000), the delay lines
    // and the envelopes at once.
    m.setSampleRate (96000.0);
    EXPECT_DOUBLE_EQ (m.rateAndTables().samplePeriod, 1.0 / 96000.0);
    EXPECT_DOUBLE_EQ (m.rateAndTables().twiceRate, 192000.0);
    EXPECT_DOUBLE_EQ (m.panDelayLines().panDelayLeft.sampleRate, 96000.0);
    EXPECT_DOUBLE_EQ (m.envelope2()->sampleRate, 96000.0);

    rig.drain();
    // One millisecond at 96 kHz is 96 samples.
    EXPECT_FLOAT_EQ (m.amplifierAndPan().maxPanDelay, 96.0f) << "the pan callback ran again at the new rate";

    // A rate no host should send is ignored rather than dividing by zero.
    m.setSampleRate (0.0);
    EXPECT_DOUBLE_EQ (m.sampleRate, 96000.0);
    EXPECT_DOUBLE_EQ (m.rateAndTables().samplePeriod, 1.0 / 96000.0);
}

//==============================================================================
// Cutoff tracking, LFO sync, pressure

TEST (UlkaVoiceNotes, ExponentialKeyTrackingFollowsTheOctaveAndLinearUsesTheCurve)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    // Key 64 is the note at which exponential tracking gives factor 1.
    m.carriedState().notes.pitchNote = 64;

    m.switchKeyscaleCurve (true);
    m.setVCFCutoffVelocity();
    EXPECT_FLOAT_EQ (m.filter().keyscaleFactor, 1.0f);

    rig.setGlobal ("GlobalOctaveShift", 1.0f);
    m.setVCFCutoffVelocity();
    // Octave +1 doubles the exponential tracking factor, and exponential mode leaves the linear
    // offset at 0.
    EXPECT_NEAR (m.filter().keyscaleFactor, 2.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (m.filter().cutoffVelocityOffset, 0.0f) << "no linear offset while exponential";

    // Linear: top key with full positive and full negative tracking.
    m.switchKeyscaleCurve (false);
    m.carriedState().notes.pitchNote = 127;
    // With the centre at 64, key 127 maps to the last of the curve's 65536 entries.
    rig.set (1, "vcfkeyscalecentre", 64.0f);
    ASSERT_EQ (m.notes().keyIndex, 65535);
    const float c = m.filter().keyscaleCurve[65535];
    rig.set (1, "vcfkeyscale", 1.0f);
    // Full positive tracking gives (curve - 0.5) * 2 and full negative tracking gives its mirror,
    // so the top key moves the cutoff up or down by the same amount.
    EXPECT_FLOAT_EQ (m.filter().cutoffVelocityOffset, (c - 0.5f) * 2.0f);
    rig.set (1, "vcfkeyscale", -1.0f);
    EXPECT_FLOAT_EQ (m.filter().cutoffVelocityOffset, (0.5f - c) * 2.0f);

    // Velocity adds a signed square on top.
    rig.set (1, "vcfkeyscale", 0.0f);
    m.carriedState().notes.velocityIndex = 65535;
    rig.set (1, "vcfvelocity", -0.5f);
    const float a = m.notes().velocityCurve[65535] * -0.5f;
    // The velocity term is the square of curve value times depth, kept negative for a negative
    // depth: depth -0.5 gives -a * a.
    EXPECT_FLOAT_EQ (m.filter().cutoffVelocityOffset, -a * a);
}

TEST (UlkaVoiceNotes, LfoSyncUsesTempoDivisionsAndVintageSpreadsThePeriod)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    // At 120 bpm and 48 kHz one beat is 24000 samples, so index 10 (1 beat) gives a period of
    // 24000 and a step of 65536 / 24000 ≈ 2.731.
    rig.set (1, "LFOSYNCRATE", 10.0f);   // "1/4"
    rig.set (1, "LFOSYNCINTRO", 11.0f);  // intro "6/4"
    rig.set (1, "lfosync", 1.0f);

    EXPECT_TRUE (m.lfo().lfoSyncOn);
    EXPECT_FLOAT_EQ (m.lfo().lfoPeriodSamples, 24000.0f);
    EXPECT_FLOAT_EQ (m.lfo().lfoStep, 65536.0f / 24000.0f);
    EXPECT_FLOAT_EQ (m.lfo().lfoIntroStep, 65536.0f / (24000.0f * 6.0f));

    // Tempo 0 falls back to 120, and at 60 bpm one beat takes 48000 samples.
    m.setTempo (0.0, 0.0);
    EXPECT_DOUBLE_EQ (m.lfo().tempoBpm, 120.0);
    m.setTempo (60.0, 0.0);
    EXPECT_FLOAT_EQ (m.lfo().lfoPeriodSamples, 48000.0f);

    m.setVintage (1.0f);
    // Module 1's LFO spread at full vintage is 1.01 times its table entry; synced, it moves the
    // period by the offset times 1000 samples.
    EXPECT_FLOAT_EQ (m.lfo().lfoVintageOffset, 1.01f * -0.368462f);
    EXPECT_FLOAT_EQ (m.lfo().lfoPeriodSamples, 48000.0f + m.lfo().lfoVintageOffset * 1000.0f);

    rig.set (1, "lfosync", 0.0f);
    rig.set (1, "lforate", 4.0f);
    m.setVintage (1.0f);
    // Rate 4 unsynced is 48000 / 4 = 12000 samples per cycle, and the unsynced spread is the
    // offset times 2000 samples.
    EXPECT_FLOAT_EQ (m.lfo().lfoPeriodSamples, 12000.0f + m.lfo().lfoVintageOffset * 2000.0f);
}

TEST (UlkaVoiceNotes, VintageSpreadsEachModuleFromItsOwnTableEntries)
{
    UlkaVoiceRig rig;
    auto& m1 = rig.module (1);
    auto& m8 = rig.module (8);
    // Velocity amounts at 0 keep the resonance and mode read below free of velocity.
    rig.set (1, "vcfresonance", 0.5f);
    rig.set (1, "vcfmode", 0.25f);
    rig.set (1, "VCFRESVEL", 0.0f);
    rig.set (1, "VCFMODEVEL", 0.0f);

    // Module 1 goes through 0 and then 1; module 8 stays at 0 and still gets a nonzero mode and
    // envelope spread.
    m1.setVintage (0.0f);
    m1.setVintage (1.0f);
    m8.setVintage (0.0f);

    EXPECT_FLOAT_EQ (m1.filter().cutoffVintageOffset, 0.26f * -0.368462f);
    EXPECT_FLOAT_EQ (m1.filter().resonanceVintageOffset, 0.072f * 0.071655f);
    EXPECT_FLOAT_EQ (m1.filter().modeVintageOffset, 0.029f * 0.054584f) << "module 1 reads the mode table reversed";
    EXPECT_FLOAT_EQ (m8.filter().modeVintageOffset, 0.009f * 0.071655f);
    EXPECT_FLOAT_EQ (m1.envelope1()->outputGain, 1.0f + 0.13f * 0.397656f);
    EXPECT_FLOAT_EQ (m8.envelope2()->outputGain, 1.0f + 0.05f * 0.109458f);

    // The resonance and mode callbacks ran again with the new offsets:
    // resonance 0.5 cubed, mode 0.25, each plus module 1's spread at full vintage.
    EXPECT_FLOAT_EQ (m1.filter().resonance, 0.125f + 0.072f * 0.071655f);
    // The high-pass weight is the mode plus the spread, and the low-pass weight takes the rest up
    // to 1.
    EXPECT_FLOAT_EQ (m1.filter().highPassWeight, 0.25f + 0.029f * 0.054584f);
    EXPECT_FLOAT_EQ (m1.filter().lowPassWeight, 1.0f - (0.25f + 0.029f * 0.054584f));
}

TEST (UlkaVoiceNotes, PressureReachesEachDestinationByItsDepth)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    // The filter gets the amount directly; each trim sets the depth to its destination, and the
    // sign of an oscillator trim chooses between FM and PWM.
    rig.set (1, "PRESSUREAMOUNT", -0.5f);
    rig.set (1, "AmpPressureTrim", 0.25f);
    rig.set (1, "V1MPressureTrim", -1.0f);
    rig.set (1, "V2MPressureTrim", 0.5f);
    rig.set (1, "LFORatePressureTrim", 0.5f);

    m.setPressure (1.0f);
    EXPECT_FLOAT_EQ (m.filter().filterPressure, -0.5f);
    EXPECT_FLOAT_EQ (m.amplifierAndPan().amplitudePressure, 0.25f);
    // The FM path takes the trim's magnitude: -1 gives 1.0 FM and no PWM.
    EXPECT_FLOAT_EQ (m.pair().vco1FmPressure, 1.0f) << "a negative depth modulates the frequency";
    EXPECT_FLOAT_EQ (m.pair().vco1PwmPressure, 0.0f);
    EXPECT_FLOAT_EQ (m.pair().vco2FmPressure, 0.0f);
    EXPECT_FLOAT_EQ (m.pair().vco2PwmPressure, 0.5f) << "a positive depth modulates the pulse width";
    // Trim 0.5 at full pressure moves the LFO by 6 Hz, a step of 65536 * 6 / 48000 = 8.192 per
    // sample.
    EXPECT_FLOAT_EQ (m.lfo().lfoRatePressure, 65536.0f * 6.0f / 48000.0f) << "an LFO at 6 Hz";

    // Synced: 15.99 * 0.5 picks division 7 ("3/4").
    rig.set (1, "lfosync", 1.0f);
    m.setPressure (1.0f);
    // 3 beats of 24000 samples each make 72000 samples per cycle.
    EXPECT_FLOAT_EQ (m.lfo().lfoRatePressure, 65536.0f / (24000.0f * 3.0f));
    rig.set (1, "LFORatePressureTrim", -0.5f);
    EXPECT_FLOAT_EQ (m.lfo().lfoRatePressure, -65536.0f / (24000.0f * 3.0f)) << "the depth callback re-applies the pressure";

    for (bool synced : { true, false })
    {
        rig.set (1, "lfosync", synced ? 1.0f : 0.0f);
        // Zero pressure clears the LFO and filter pressure in both synced and free-running modes.
        m.setPressure (0.0f);
        EXPECT_EQ (m.lfo().lfoRatePressure, 0.0f);
        EXPECT_EQ (m.filter().filterPressure, 0.0f);
    }
}

//==============================================================================
// Lock

namespace
{
// Collects the module's parameters whose disabled flag is set, so the lock tests can compare whole
// sets.
std::set<SimpleParam*> disabledParameters (ulkavoice& m)
{
    std::set<SimpleParam*> found;
    for (auto* p : m.parameters)
        if (p->disabled.load())
            found.insert (p);
    return found;
}
} // namespace

TEST (UlkaVoiceNotes, LockHoldsEverySoundParameterButLevelPlaceAndGates)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    ASSERT_TRUE (disabledParameters (m).empty());

    rig.set (1, "lock", 1.0f);
    ASSERT_TRUE (m.notes().locked);

    // Every linked parameter but the level: that includes the sync rate, the
    // VCO3 intro and the tracking-curve switch.
    std::set<SimpleParam*> expected;
    // Every parameter in parametersById except the level is expected to be disabled by the lock.
    for (auto& [id, p] : m.parametersById())
        if (p != m.engineParameters().amplitudeParam)
            expected.insert (p);

    // The count guards against parameters added to the map without deciding whether the lock holds
    // them.
    EXPECT_EQ (expected.size(), 62u);
    EXPECT_EQ (disabledParameters (m), expected);
    for (auto* p : { m.engineParameters().lfoSyncRateParam, m.engineParameters().vco3IntroParam, m.engineParameters().filterKeyscaleCurveParam })
        EXPECT_TRUE (p->disabled.load()) << p->name;
    // These parameters stay enabled while locked.
    for (auto* p : { m.engineParameters().panParam, m.engineParameters().amplitudeParam, m.engineParameters().muteParam, m.engineParameters().soloParam, m.engineParameters().lockParam, m.engineParameters().portamentoParam,
                     m.engineParameters().pitchbendAmountParam, m.engineParameters().octaveParam, m.engineParameters().globalTuneParam, m.engineParameters().vco1CoarseParam,
                     m.engineParameters().vco2CoarseParam, m.engineParameters().env1ScaleParam, m.engineParameters().env2ScaleParam })
        EXPECT_FALSE (p->disabled.load()) << p->name;

    // The lock is per module: module 2 stays untouched.
    EXPECT_TRUE (disabledParameters (rig.module (2)).empty());

    rig.set (1, "lock", 0.0f);
    EXPECT_FALSE (m.notes().locked);
    EXPECT_TRUE (disabledParameters (m).empty());
}

TEST (UlkaVoiceNotes, ALockedModuleIgnoresGroupEditsElsewhereIncludingTheAddedParameters)
{
    UlkaVoiceRig rig;
    auto& locked = rig.module (1);
    auto& free = rig.module (3);
    rig.set (1, "lock", 1.0f);

    for (const char* suffix : { "LFOSYNCRATE", "VCO3Intro", "vcfkeyscalecurve", "vcfcutoff" })
        rig.module (2).parametersById().at ("voice2" + juce::String (suffix))->setLinkMode (SimpleParam::groupLinkMode);

    const float before = rig.hostValue (1, "LFOSYNCRATE");
    rig.set (2, "LFOSYNCRATE", 3.0f);
    rig.set (2, "VCO3Intro", 2.0f);
    rig.set (2, "vcfkeyscalecurve", 1.0f);
    rig.set (2, "vcfcutoff", 0.1f);

    // The locked module keeps its host value for these edits, while module 3 takes them up.
    EXPECT_EQ (rig.hostValue (1, "LFOSYNCRATE"), before);
    EXPECT_EQ (rig.hostValue (1, "vcfkeyscalecurve"), 0.0f);
    EXPECT_FALSE (locked.keyscaleCurveIsOn());
    // 0.49 is 0.7 squared for the locked module; module 3 gets the edit, 0.1 squared = 0.01.
    EXPECT_FLOAT_EQ (locked.filter().cutoffSquared, 0.49f);

    EXPECT_EQ (rig.hostValue (3, "LFOSYNCRATE"), 3.0f);
    EXPECT_TRUE (free.keyscaleCurveIsOn());
    EXPECT_FLOAT_EQ (free.filter().cutoffSquared, 0.01f);
}

TEST (UlkaVoiceNotes, UnlockTakesUpHostValuesChangedWhileLocked)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (4);
    // Cutoff 0.5 gives 0.25 squared, and the locked module holds that until unlock.
    rig.set (4, "vcfcutoff", 0.5f);
    rig.set (4, "lock", 1.0f);

    // Automation and direct edits of the locked module reach only the host.
    rig.set (4, "vcfcutoff", 0.2f);
    rig.set (4, "vco1mix", 1.0f);
    rig.set (4, "env1attack", 1.1f);
    rig.set (4, "pan", 0.0f);
    EXPECT_FLOAT_EQ (m.filter().cutoffSquared, 0.25f);
    // Pan is not held by the lock, so pan 0 takes effect at once.
    EXPECT_FLOAT_EQ (m.amplifierAndPan().panGainLeft, 1.0f) << "pan stays live";

    rig.set (4, "lock", 0.0f);

    // Unlock takes up each value set while locked: 0.2 squared = 0.04, mix 1 as level -1.0, and
    // the attack target 1.1.
    EXPECT_FLOAT_EQ (m.filter().cutoffSquared, 0.04f);
    EXPECT_DOUBLE_EQ (m.pair().vco1ShiftedLevel, -1.0);
    EXPECT_FLOAT_EQ (m.envelope1()->parameters[0]->target.load(), 1.1f);
}

TEST (UlkaVoiceNotes, TheProcessorsLockHandOffLocksLikeTheLockParameter)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (7);
    m.setLocked (true);
    rig.set (7, "vcfmode", 1.0f);
    // While locked, the mode edit does not reach the filter, so the high-pass weight is only the
    // clamped vintage spread.
    EXPECT_FLOAT_EQ (m.filter().highPassWeight, std::clamp (m.filter().modeVintageOffset, 0.0f, 1.0f));

    m.setLocked (false);
    // Unlock sets the parameter's target at once, but the weight changes only after the queue is
    // drained.
    EXPECT_FLOAT_EQ (m.engineParameters().filterModeParam->target.load(), 1.0f);
    rig.drain();
    EXPECT_FLOAT_EQ (m.filter().highPassWeight, 1.0f);
}

//==============================================================================

TEST (UlkaVoiceNotes, NoteEventsAndModulationNeverAllocate)
{
    UlkaVoiceRig rig;
    auto& m = rig.module (1);
    rig.set (1, "vcfcutoff", 0.3f);
    rig.set (1, "lock", 1.0f);
    // The locked edit gives the unlock inside the counted section below a pending value to take
    // up.
    rig.set (1, "vcfcutoff", 0.6f); // dropped while locked, taken up at unlock

    // The counter starts after setup, so only the calls below are counted.
    ulka::test::AllocationCounter counter;

    m.on (60, 100, 5);
    m.on (62, 90, 0);
    m.setSustained (true);
    m.off (62, 0);
    m.setSustained (false);
    m.off (62, 0);
    m.off (64, 0);
    m.setPressure (0.7f);
    m.setTempo (133.0, 4.0);
    m.setTavoLfoSyncCallback (1.0f);
    m.setVCFCutoffVelocity();
    m.setVintage (0.6f);
    m.setDetune (0.4f);
    m.setLocked (false);
    m.setLocked (true);
    m.reset();
    m.setSampleRate (44100.0);
    // The allocator path is included alongside the direct module calls.
    rig.allocator->on (67, 100, 0);
    rig.allocator->off (67, 0);
    rig.drain();

    EXPECT_EQ (counter.count(), 0u);
}
