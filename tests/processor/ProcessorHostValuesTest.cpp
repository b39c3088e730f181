#include "processor/SequencerTestSupport.h"

#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// Values that no host sends, through the whole processor: a sample count at
// the end of int64's range, positions near double's largest value, tempi of
// a millionth of a bpm, sample rates of gigahertz. Each reaches arithmetic
// that would overflow or convert out of range (the sanitizer build stops
// there); the processor takes it as absent or holds it, and plays on as it
// would without it.
namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::ScriptedPlayHead;
using ulka::test::SequencerRig;
using ulka::test::setHostValue;

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Step n (1-8) plays note 60 + n.
const std::array<int, 8> numberedSteps { 61, 62, 63, 64, 65, 66, 67, 68 };

// Values of "SEQ Rate": steps of a quarter and an eighth of a quarter note.
constexpr float rate16th = 14.0f;
constexpr float rate32nd = 15.0f;

using Onset = std::pair<long, int>; // sample, note

// Every step start of a pattern of the given steps playing from sample 0,
// one every stepSamples, up to the end of the run.
std::vector<Onset> gridOnsets (long stepSamples, int steps, long runSamples)
{
    std::vector<Onset> onsets;
    for (long k = 0; k * stepSamples < runSamples; ++k)
        onsets.push_back ({ k * stepSamples, 61 + static_cast<int> (k % steps) });
    return onsets;
}

std::vector<Onset> onsetsOf (const SequencerRig& rig)
{
    std::vector<Onset> onsets;
    for (const auto& e : rig.eventsOf (true))
        onsets.push_back ({ e.sample, e.note });
    return onsets;
}

// Plays blocks of blockSize under a host that reports, before each block b,
// what report (b, host) sets.
void play (SequencerRig& rig, ScriptedPlayHead& host, int blocks, int blockSize,
           const std::function<void (int, ScriptedPlayHead&)>& report)
{
    rig.blockSizes = { blockSize };
    for (int b = 0; b < blocks; ++b)
    {
        report (b, host);
        rig.run (blockSize);
    }
}

// Plays a chord from the first of blocks of 512 samples; whether every
// sample of the output was finite.
bool chordStaysFinite (UlkaAudioProcessor& p, std::initializer_list<int> notes, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (const int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);

    bool finite = true;
    for (int block = 0; block < blocks; ++block)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));
    }
    return finite;
}

// A synced sequencer on module 8 with its own steps, rate and step count,
// the modules silent (only the clock's notes are checked).
void setUpSyncedSequencer (SequencerRig& rig, float rate, int steps)
{
    rig.renderModules (false);
    rig.setPattern (numberedSteps);
    rig.set ({ { "SequencerRate", rate }, { "SequencerSteps", static_cast<float> (steps) },
               { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });
}

// A host playing on at 120 bpm from 0 whose project time in samples is at or
// near the end of int64's range, or jumps there and back: the clock
// compares each block's sample position with the last one's plus its
// length, which must not overflow. Such a count is absent, and the clock
// follows the host by its move: every step on its sample.
TEST (ProcessorHostValues, ASampleCountAtTheEndOfItsRangeIsAbsentAndTheClockFollowsTheHostsMove)
{
    constexpr int blockSize = 512;
    constexpr int blocks = 128; // two bars of sixteenths
    constexpr std::int64_t beyond53 = (std::int64_t { 1 } << 53) + 1;

    struct Case
    {
        const char* name;
        std::function<std::int64_t (int)> samplesAt;
    };

    const Case cases[] = {
        { "the largest, then counting from 0", [] (int b) { return b == 0 ? int64Max : std::int64_t { b - 1 } * blockSize; } },
        { "stuck at the largest", [] (int) { return int64Max; } },
        { "the largest, then wrapped round to the smallest", [] (int b)
          { return b == 0 ? int64Max : int64Min + std::int64_t { b - 1 } * blockSize; } },
        { "just short of the largest, counting on", [] (int b)
          { return b == 0 ? int64Max - 100 : std::int64_t { b - 1 } * blockSize; } },
        { "past 2^53, counting on", [] (int b) { return beyond53 + std::int64_t { b } * blockSize; } },
        { "jumping to 2^62 in every other block", [] (int b)
          { return b % 2 != 0 ? std::int64_t { 1 } << 62 : std::int64_t { b } * blockSize; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedPlayHead host;
        SequencerRig rig;
        setUpSyncedSequencer (rig, rate16th, 8);
        host.playing = true;
        host.hasSamplePosition = true;
        rig.p().setPlayHead (&host);

        play (rig, host, blocks, blockSize, [&c] (int b, ScriptedPlayHead& h)
        {
            h.ppq = static_cast<double> (b * blockSize) / SequencerRig::samplesPerBeat;
            h.samplePosition = c.samplesAt (b);
        });

        EXPECT_EQ (onsetsOf (rig), gridOnsets (SequencerRig::samplesPerBeat / 4, 8, blocks * blockSize));
        rig.p().setPlayHead (nullptr);
    }
}

// A host stuck at a position no host reaches, with a pattern of four 32nds
// (half a quarter note, which such positions hold a whole number of times
// beyond double's range): the position is absent, as from a host that
// reports none, and the clock plays the pattern from its start at the
// host's tempo.
TEST (ProcessorHostValues, APositionBeyondTheBoundIsAbsentAndThePatternPlaysFromItsStart)
{
    constexpr int blockSize = 256;
    constexpr int blocks = 64;

    const double positions[] = { 1.0e308, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                 -1.0e308, std::numeric_limits<double>::infinity(), 134217728.0 * 2.0 };

    for (const double position : positions)
    {
        SCOPED_TRACE (position);
        ScriptedPlayHead host;
        SequencerRig rig;
        setUpSyncedSequencer (rig, rate32nd, 4);
        host.playing = true;
        host.ppq = position;
        rig.p().setPlayHead (&host);

        play (rig, host, blocks, blockSize, [] (int, ScriptedPlayHead&) {});

        EXPECT_EQ (rig.p().getLastHostPosition(), 0.0);
        EXPECT_EQ (onsetsOf (rig), gridOnsets (SequencerRig::samplesPerBeat / 8, 4, blocks * blockSize));
        rig.p().setPlayHead (nullptr);
    }
}

// The modules' synced LFO and VCO3 take their intros' lengths in samples
// from the tempo: at a hundredth of a bpm (the slowest "Global Tempo" sets,
// and what a host's millionth is held to) an intro of 16 beats lasts some
// 10^10 samples, beyond what int counts. It then lasts int's largest count
// (hours either way); every shorter one lasts its beats. A host's tempo of 0
// is the engine's own "no tempo", read as 120; half a bpm passes as it is.
TEST (ProcessorHostValues, SyncedIntrosLastTheirBeatsAtEveryTempoTheEngineTakes)
{
    enum class Source { host, parameter };

    struct Case
    {
        Source source;
        double bpm;             // sent by the host, or set as "Global Tempo"
        double sampleRate;
        float introChoice;      // 10 "5/4", 15 "16/4", 0 "1/32"
        double processorBpm;    // the tempo the processor passes on
        double engineBpm;       // the tempo the modules compute with
    };

    const auto held = [] (double bpm) { return static_cast<double> (static_cast<float> (bpm)); };

    const Case cases[] = {
        { Source::host, 1.0e-6, 48000.0, 10.0f, held (0.01), held (0.01) },
        { Source::host, 1.0e-6, 96000.0, 15.0f, held (0.01), held (0.01) },
        { Source::host, 0.01, 384000.0, 15.0f, held (0.01), held (0.01) },
        { Source::host, 0.0, 48000.0, 15.0f, 0.0, 120.0 },
        { Source::host, 0.5, 48000.0, 15.0f, 0.5, 0.5 },
        { Source::host, 1.0e300, 22050.0, 0.0f, 1000.0, 1000.0 },
        { Source::parameter, 0.01, 44100.0, 15.0f, held (0.01), held (0.01) },
        { Source::parameter, 0.01, 22050.0, 10.0f, held (0.01), held (0.01) },
        { Source::parameter, 0.01, 96000.0, 10.0f, held (0.01), held (0.01) },
    };

    const std::array<double, 16> introBeats { 0.125, 0.25, 1.0 / 3.0, 0.5, 0.75, 1.0, 1.5, 2.0,
                                              3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 12.0, 16.0 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.source == Source::host ? "host " : "parameter ") + std::to_string (c.bpm) + " bpm at "
                      + std::to_string (c.sampleRate) + " Hz, intro choice " + std::to_string (c.introChoice));
        ScriptedPlayHead host;
        auto p = makeProcessor();
        prepare (*p, c.sampleRate, 512);

        if (c.source == Source::host)
        {
            host.bpm = c.bpm;
            p->setPlayHead (&host);
        }
        else
        {
            setHostValue (*p, "GlobalTempo", static_cast<float> (c.bpm));
        }

        // VCO3's synced intro is computed when its choice changes, so it
        // comes from another choice once the tempo is there.
        namespace T = ParameterSuffix::TAVO;
        const auto setEveryModule = [&p] (const juce::String& suffix, float value)
        {
            for (int m = 1; m <= 8; ++m)
                setHostValue (*p, ParameterSuffix::moduleParameterId (m, suffix), value);
        };

        setEveryModule (T::VCO3SYNCINTRO, c.introChoice == 0.0f ? 1.0f : 0.0f);
        ulka::test::renderBlocks (*p, 2, 512);
        EXPECT_EQ (p->currentTempo, c.processorBpm);

        setEveryModule (T::LFOSYNC, 1.0f);
        setEveryModule (T::LFOSYNCINTRO, c.introChoice);
        setEveryModule (T::VCO3LFOMODE, 2.0f);
        setEveryModule (T::VCO3SYNCINTRO, c.introChoice);

        // A chord on every module, its LFO and VCO3 synced, rendered: the
        // output stays finite.
        EXPECT_TRUE (chordStaysFinite (*p, { 48, 52, 55, 60, 64, 67, 72, 76 }, 16));

        const double beats = introBeats[static_cast<size_t> (c.introChoice)];
        const double introSamples = std::min (std::floor (beats * 60.0 / c.engineBpm * c.sampleRate),
                                              static_cast<double> (std::numeric_limits<int>::max()));
        const auto tableLength = static_cast<double> (WavetableHandler::TableLength);

        for (auto* module : p->getVoices())
        {
            EXPECT_EQ (module->lfo().tempoBpm, c.engineBpm);
            EXPECT_NEAR (tableLength / static_cast<double> (module->lfo().lfoIntroStep), introSamples, introSamples * 1.0e-5);
            EXPECT_NEAR (tableLength / static_cast<double> (module->vco3().vco3IntroStep), introSamples, introSamples * 1.0e-5);
        }

        p->setPlayHead (nullptr);
    }
}

// A sample rate is usable above 0 and up to four times the fastest rate
// audio interfaces run at (768 kHz); a host that names another keeps the
// engine at the rate it has. A rate of 10 GHz would make the delay's line
// lengths overflow an int and the reverbs' lines take some 400 GB.
TEST (ProcessorHostValues, ASampleRateNoInterfaceRunsAtKeepsTheEngineAtItsRate)
{
    constexpr double preparedRate = 48000.0;

    struct Case
    {
        double rate;
        double engineRate;
    };

    const Case cases[] = {
        { 8000.0, 8000.0 },
        { 44100.0, 44100.0 },
        { 192000.0, 192000.0 },
        { 768000.0, 768000.0 },
        { 3072000.0, 3072000.0 },
        { 3072000.5, preparedRate },
        { 1.0e10, preparedRate },
        { 1.0e300, preparedRate },
        { std::numeric_limits<double>::infinity(), preparedRate },
        { std::numeric_limits<double>::quiet_NaN(), preparedRate },
        { 0.0, preparedRate },
        { -48000.0, preparedRate },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto p = makeProcessor();
        prepare (*p, preparedRate, 512);
        p->prepareToPlay (c.rate, 512);

        EXPECT_EQ (p->sampleRate, c.engineRate);
        for (auto* module : p->getVoices())
            EXPECT_EQ (module->sampleRate, c.engineRate);

        // A chord through the delay and the reverbs stays finite.
        EXPECT_TRUE (chordStaysFinite (*p, { 48, 55, 64, 72 }, 8));
    }
}
}
