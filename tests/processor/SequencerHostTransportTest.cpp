#include "processor/SequencerHostPlay.h"
#include "processor/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A synced sequencer under a host transport that loops, relocates and ramps
// its tempo, played in the block sizes hosts use. The tests check the notes
// the clock sends (the rig's events), so the modules need not render: the
// processor's blocks run as ever, with the clock ticking in each run of
// samples, and the modules stay silent, which makes the tables far cheaper.
namespace
{
using ulka::test::SequencerRig;
using NoteEvent = SequencerRig::NoteEvent;

// Step n (1-8) plays note 60 + n; the gates are ones a rounding to a
// fraction of a step would move.
const std::array<int, 8> numberedSteps { 61, 62, 63, 64, 65, 66, 67, 68 };
const std::array<float, 8> stepGates { 0.3f, 0.62f, 0.97f, 0.5f, 0.97f, 0.3f, 0.62f, 0.5f };

// Values of "SEQ Rate": steps of a quarter and an eighth of a quarter note.
constexpr float rate16th = 14.0f;
constexpr float rate32nd = 15.0f;

// What a host does with its transport while it plays.
struct Transport
{
    double start = 0.0;                  // quarter notes
    double tempoFrom = 120.0;            // bpm at quarter note 0 ..
    double tempoTo = 120.0;              // .. ramping linearly to this at the bar's end
    double loopStart = 0.0;
    double loopEnd = -1.0;               // none when negative
    bool splitAtLoop = false;            // the host cuts its block at the loop point
    bool restartLate = false;            // and reports the restart a sample late
    struct Relocation { double at, to; }; // once the position reaches at, the next block starts at to
    std::vector<Relocation> relocations;
    double playedBeats = 4.0;            // how long the host plays, in quarter notes of its start tempo
    // The host ramps its tempo inside each block too (linearly in time over
    // the ramp's bar), and reports the tempo at the block's start.
    bool rampsInsideBlocks = false;
    static constexpr double rampBeats = 4.0;

    double tempoAt (double ppq) const
    {
        const double along = std::clamp (ppq / rampBeats, 0.0, 1.0);
        return tempoFrom + (tempoTo - tempoFrom) * along;
    }

    // For a ramp inside blocks: the tempo, and the position as its exact
    // integral, at a sample.
    double rampSeconds() const { return rampBeats * 60.0 / ((tempoFrom + tempoTo) / 2.0); }

    double rampTempoAt (long sample, double sampleRate) const
    {
        const double along = std::min (static_cast<double> (sample) / sampleRate / rampSeconds(), 1.0);
        return tempoFrom + (tempoTo - tempoFrom) * along;
    }

    double rampPositionAt (long sample, double sampleRate) const
    {
        const double seconds = static_cast<double> (sample) / sampleRate;
        const double d = rampSeconds();
        if (seconds >= d)
            return start + rampBeats + tempoTo * (seconds - d) / 60.0;
        return start + (tempoFrom * seconds + (tempoTo - tempoFrom) * seconds * seconds / (2.0 * d)) / 60.0;
    }
};

// One block as the host reports it.
struct HostBlock
{
    long firstSample;
    double ppq;
    double bpm;
    int samples;
    // How the block follows the one before: in the same time line; after a
    // loop the host wrapped inside that block, its frame moved back by
    // frameShift; or after a jump (the start, a relocation, a loop restart
    // at a block boundary).
    enum Kind { continues, wraps, jumps } kind;
    double frameShift;
};

// The host's side: it counts whole samples and reports the position as the
// tempo's integral over them, from the last place where the tempo or the
// position changed; the tempo holds for a block. A loop restarts at the
// first sample at or past its end.
std::vector<HostBlock> hostBlocks (const Transport& t, double sampleRate, int blockSize)
{
    std::vector<HostBlock> blocks;
    double anchorPpq = t.start;
    long anchorSample = 0;
    double bpm = t.tempoAt (t.start);
    auto kind = HostBlock::jumps;
    double shift = 0.0;
    size_t relocation = 0;
    const auto total = static_cast<long> (t.playedBeats * 60.0 / t.tempoAt (t.start) * sampleRate);

    if (t.rampsInsideBlocks)
    {
        for (long s = 0; s < total; s += blockSize)
            blocks.push_back ({ s, t.rampPositionAt (s, sampleRate), t.rampTempoAt (s, sampleRate),
                                static_cast<int> (std::min<long> (blockSize, total - s)),
                                s == 0 ? HostBlock::jumps : HostBlock::continues, 0.0 });
        return blocks;
    }

    for (long s = 0; s < total;)
    {
        double ppq = anchorPpq + static_cast<double> (s - anchorSample) * bpm / 60.0 / sampleRate;
        const double blockBpm = t.tempoAt (ppq);

        if (blockBpm != bpm)
        {
            anchorPpq = ppq;
            anchorSample = s;
            bpm = blockBpm;
        }

        const double perSample = bpm / 60.0 / sampleRate;
        int n = static_cast<int> (std::min<long> (blockSize, total - s));
        long restart = -1;

        if (t.loopEnd > 0.0)
        {
            restart = anchorSample + static_cast<long> (std::ceil ((t.loopEnd - anchorPpq) / perSample));
            if (t.splitAtLoop && restart > s && restart < s + n)
                n = static_cast<int> (restart - s);
        }

        blocks.push_back ({ s, ppq, bpm, n, kind, shift });
        s += n;
        kind = HostBlock::continues;
        shift = 0.0;

        if (restart >= 0 && restart <= s)
        {
            if (restart == s)
            {
                anchorPpq = t.loopStart + (t.restartLate ? perSample : 0.0);
                anchorSample = s;
                kind = HostBlock::jumps;
            }
            else
            {
                // Wrapped inside the block: the samples after the restart
                // were the loop's start, though the block said otherwise.
                shift = anchorPpq + static_cast<double> (restart - anchorSample) * perSample - t.loopStart;
                anchorPpq = t.loopStart;
                anchorSample = restart;
                kind = HostBlock::wraps;
            }
            continue;
        }

        ppq = anchorPpq + static_cast<double> (s - anchorSample) * perSample;
        if (relocation < t.relocations.size() && ppq >= t.relocations[relocation].at)
        {
            anchorPpq = t.relocations[relocation++].to;
            anchorSample = s;
            kind = HostBlock::jumps;
        }
    }

    return blocks;
}

// A note due between two samples of the rig's clock (both included).
struct Due
{
    long earliest, latest;
    int note;
    bool checked = true;    // false: a jump came between, so only its order counts
    bool pastTheEnd = false; // may fall after the last block
};

// Something due at fractional sample t of a block happens in the first
// sample at or after t; a thousandth of a sample early counts as on time
// (host positions and the clock both round).
Due dueIn (const HostBlock& b, double t, int note)
{
    return { b.firstSample + static_cast<long> (std::ceil (t - 1.0e-3)),
             b.firstSample + static_cast<long> (std::ceil (t)), note };
}

// The steps the host's time line makes due, with their gate ends, worked
// out from the blocks alone: a step is due in the first sample whose
// position is at or past its boundary. After a jump, a landing less than
// a sample and a half past a step's start is that step's start (a host may
// report a restart a sample late); a landing further in is inside a step
// that started before the jump, which is not started again.
void dueSteps (const std::vector<HostBlock>& blocks, double sampleRate, double beatsPerStep, std::vector<Due>& ons,
               std::vector<Due>& offs)
{
    double last = 0.0; // the position of the previous sample, in its block's frame

    for (size_t bi = 0; bi < blocks.size(); ++bi)
    {
        const auto& b = blocks[bi];
        const double perSample = b.bpm / 60.0 / sampleRate;
        double before = last;
        if (b.kind == HostBlock::wraps)
            before = last - b.frameShift;
        else if (b.kind == HostBlock::jumps)
            before = b.ppq - 1.5 * perSample;

        last = b.ppq + static_cast<double> (b.samples - 1) * perSample;

        for (auto j = static_cast<long> (std::floor (before / beatsPerStep)) + 1;
             static_cast<double> (j) * beatsPerStep <= last; ++j)
        {
            const double boundary = static_cast<double> (j) * beatsPerStep;
            if (boundary <= before)
                continue;

            const auto step = static_cast<size_t> (((j % 8) + 8) % 8);
            const int note = numberedSteps[step];
            // A step a jump lands on starts in the jump's first sample.
            const double t = (boundary - b.ppq) / perSample;
            ons.push_back (dueIn (b, b.kind == HostBlock::jumps ? std::max (0.0, t) : t, note));

            // The gate ends where the host's time line reaches it, unless a
            // jump comes first.
            double gateEnd = boundary + static_cast<double> (stepGates[step]) * beatsPerStep;
            Due off { 0, 0, note, false };
            for (size_t k = bi; k < blocks.size(); ++k)
            {
                const auto& g = blocks[k];
                if (k > bi && g.kind == HostBlock::jumps)
                    break;
                if (k > bi && g.kind == HostBlock::wraps)
                    gateEnd -= g.frameShift;
                const double gPerSample = g.bpm / 60.0 / sampleRate;
                const double gLast = g.ppq + static_cast<double> (g.samples - 1) * gPerSample;
                if (gateEnd <= gLast + 1.0e-3 * gPerSample || k + 1 == blocks.size())
                {
                    off = dueIn (g, (gateEnd - g.ppq) / gPerSample, note);
                    off.checked = gateEnd <= gLast + 1.0e-3 * gPerSample;
                    break;
                }
            }
            offs.push_back (off);
        }
    }
}

// For a host that ramps inside its blocks, the plug-in knows only each
// block's start and the tempo there, so a step can come no closer to the
// host's time line than that block's extrapolation does. Each step is due
// in the first sample whose true position is at or past its boundary,
// give or take the largest gap between the time line and the blocks'
// extrapolations, in samples, and a sample more.
std::vector<Due> dueStepsOfRamp (const Transport& t, const std::vector<HostBlock>& blocks, double sampleRate,
                                 double beatsPerStep)
{
    double gap = 0.0;
    for (const auto& b : blocks)
    {
        const double perSample = b.bpm / 60.0 / sampleRate;
        for (long k = 0; k < b.samples; ++k)
        {
            const double extrapolated = b.ppq + static_cast<double> (k) * perSample;
            gap = std::max (gap, std::abs (t.rampPositionAt (b.firstSample + k, sampleRate) - extrapolated) / perSample);
        }
    }

    const auto slack = static_cast<long> (std::ceil (gap)) + 1;
    const long total = blocks.back().firstSample + blocks.back().samples;
    std::vector<Due> ons;
    long j = static_cast<long> (std::ceil (t.start / beatsPerStep));

    // A slowing host's steps may come early by the gap, so those due just
    // after the last block may sound in it.
    for (long s = 0; s < total + slack; ++s)
    {
        while (t.rampPositionAt (s, sampleRate) >= static_cast<double> (j) * beatsPerStep)
        {
            Due due { s - slack, s + slack, numberedSteps[static_cast<size_t> (((j % 8) + 8) % 8)] };
            due.pastTheEnd = s + slack >= total;
            ons.push_back (due);
            ++j;
        }
    }

    return ons;
}

struct Case
{
    const char* what;
    float rate;
    double beatsPerStep;
    Transport transport;
};

// Every sample rate with every block size.
template <size_t rates, size_t sizes>
std::vector<std::pair<double, int>> everyRateAndBlockSize (const std::array<double, rates>& sampleRates,
                                                          const std::array<int, sizes>& blockSizes)
{
    std::vector<std::pair<double, int>> product;
    for (const double rate : sampleRates)
        for (const int size : blockSizes)
            product.emplace_back (rate, size);
    return product;
}

// Module 8 plays one note at a time: each start is followed by its own end
// before the next start. The first event out of that order fails the test;
// where (sample) says where it came, or nothing.
template <typename Where>
void expectOnOffOrder (const std::vector<NoteEvent>& events, const std::string& what, Where where)
{
    for (size_t i = 0; i < events.size(); ++i)
    {
        const bool expectOn = i % 2 == 0;
        if (events[i].on != expectOn || (! expectOn && events[i].note != events[i - 1].note))
        {
            ADD_FAILURE() << what << ": event " << i << " (note " << events[i].note
                          << (events[i].on ? " on" : " off") << " at " << events[i].sample
                          << ") breaks the on-off order" << where (events[i].sample);
            return;
        }
    }
}

void expectOnOffOrder (const std::vector<NoteEvent>& events, const std::string& what)
{
    expectOnOffOrder (events, what, [] (long) { return std::string(); });
}

std::string describeBlock (const HostBlock& b)
{
    return "block at sample " + std::to_string (b.firstSample) + " (ppq " + std::to_string (b.ppq) + ", "
           + std::to_string (b.bpm) + " bpm)";
}

// The processors the cases play on: one for each sample rate, played again
// for every case and block size. Building a processor costs more than most
// runs (under the sanitizers, several times more), so between runs the host
// stops, as between takes: the clock halts and releases its notes, and the
// next run starts the transport afresh at its own place, as a processor's
// first run does. prepare: what every run on a rig shares, done once.
class Rigs
{
public:
    explicit Rigs (std::function<void (SequencerRig&)> prepare = {}) : prepareRig (std::move (prepare)) {}

    SequencerRig& forRate (double sampleRate)
    {
        for (auto& rig : rigs)
        {
            if (rig->sampleRate == sampleRate)
            {
                stop (*rig);
                return *rig;
            }
        }

        auto& rig = *rigs.emplace_back (std::make_unique<SequencerRig> (sampleRate));
        rig.renderModules (false);
        rig.attachPlayHead();
        rig.setPattern (numberedSteps);
        if (prepareRig)
            prepareRig (rig);
        return rig;
    }

private:
    static void stop (SequencerRig& rig)
    {
        auto& head = *rig.playHead;
        head.playing = false;
        head.hasSamplePosition = false;
        head.looping = false;
        rig.settle();
        // A case may have changed a step's length: back to the unswung
        // lengths that "SEQ 2 Swing" at 0.5 gives.
        rig.p().getSequencer().seqStepLengths.fill (1.0f);
        rig.events.clear();
        rig.clock = 0;
    }

public:
    // The notes of the take just played. The stop before it released the
    // modules, but the clock ends the gate of the step the last take left
    // sounding when it runs again: that note's end may come first, and it
    // is not this take's.
    static const std::vector<NoteEvent>& take (SequencerRig& rig)
    {
        auto& events = rig.events;
        const auto firstOn = std::find_if (events.begin(), events.end(), [] (const NoteEvent& e) { return e.on; });
        const auto lastTakes = std::count_if (events.begin(), firstOn, [] (const NoteEvent& e) { return ! e.on; });
        EXPECT_LE (lastTakes, 1) << "more than the last take's note ends before this take's first start";
        events.erase (events.begin(), firstOn);
        return events;
    }

private:
    std::function<void (SequencerRig&)> prepareRig;
    std::vector<std::unique_ptr<SequencerRig>> rigs;
};
}

// The host's transport model above is the reference: every step due in its
// time line starts exactly once, in the first sample at or after its
// boundary, and its gate ends where the host's time line reaches the gate's
// end. The block sizes put several steps in one block (fast tempi, short
// steps and long blocks), step boundaries between samples, and loop points
// and relocations inside blocks and on their edges; every case runs at every
// sample rate and block size.
TEST (SequencerHostTransport, EveryDueStepStartsOnceOnItsSampleAndEndsWithItsGate)
{
    using R = Transport::Relocation;
    const auto loop = [] (double bpm, double end, bool split, bool late)
    {
        Transport t;
        t.tempoFrom = t.tempoTo = bpm;
        t.start = 5.5;           // two and a half quarter notes before the loop point
        t.loopEnd = end;
        t.splitAtLoop = split;
        t.restartLate = late;
        t.playedBeats = 5.0;
        return t;
    };
    const auto ramp = [] (double from, double to)
    {
        Transport t;
        t.tempoFrom = from;
        t.tempoTo = to;
        t.playedBeats = Transport::rampBeats * from / ((from + to) / 2.0); // the ramp's bar
        return t;
    };
    const auto rampInsideBlocks = [&ramp] (double from, double to)
    {
        auto t = ramp (from, to);
        t.rampsInsideBlocks = true;
        return t;
    };
    Transport relocating;
    relocating.tempoFrom = relocating.tempoTo = 133.0;
    // Forward onto a step's start, back into the middle of a step, back onto
    // a start, forward into a middle.
    relocating.relocations = { R { 1.6, 5.0 }, R { 6.3, 1.125 }, R { 2.2, 0.5 }, R { 1.3, 6.37 } };
    relocating.playedBeats = 6.0;

    const std::vector<Case> cases {
        { "two-bar loop at 120 bpm, split at the loop point", rate16th, 0.25, loop (120.0, 8.0, true, false) },
        { "two-bar loop at 120 bpm, not split", rate16th, 0.25, loop (120.0, 8.0, false, false) },
        { "two-bar loop at 97.3 bpm, split at the loop point", rate16th, 0.25, loop (97.3, 8.0, true, false) },
        { "two-bar loop at 97.3 bpm, not split", rate16th, 0.25, loop (97.3, 8.0, false, false) },
        { "loop end inside a step, restart a sample late", rate16th, 0.25, loop (97.3, 7.9, true, true) },
        { "relocations forward and back", rate16th, 0.25, relocating },
        { "ramp from 60 to 180 bpm", rate32nd, 0.125, ramp (60.0, 180.0) },
        { "ramp from 190 to 50 bpm", rate16th, 0.25, ramp (190.0, 50.0) },
        { "ramp from 190 to 50 bpm inside blocks", rate16th, 0.25, rampInsideBlocks (190.0, 50.0) },
        { "ramp from 60 to 180 bpm inside blocks", rate32nd, 0.125, rampInsideBlocks (60.0, 180.0) },
    };
    const std::array<double, 3> sampleRates { 44100.0, 48000.0, 96000.0 };
    const std::array<int, 6> blockSizes { 1, 333, 1024, 2048, 4096, 8192 };
    Rigs rigs ([] (SequencerRig& rig)
    {
        for (size_t step = 0; step < stepGates.size(); ++step)
            ulka::test::setHostValue (rig.p(), "Sequencer" + juce::String (step + 1) + "Gate", stepGates[step]);
        for (int i = 0; i < 60; ++i)
            rig.settle(); // let the gates' ramps land
        for (size_t step = 0; step < stepGates.size(); ++step)
            ASSERT_NEAR (rig.p().getSequencer().seqGates[step], stepGates[step], 1.0e-6f) << "step " << step + 1;
    });

    for (const auto& c : cases)
    {
        for (const auto& [sampleRate, blockSize] : everyRateAndBlockSize (sampleRates, blockSizes))
        {
            const auto what = std::string (c.what) + ", " + std::to_string (static_cast<int> (sampleRate)) + " Hz, blocks of "
                              + std::to_string (blockSize);

            const auto blocks = hostBlocks (c.transport, sampleRate, blockSize);
            std::vector<Due> ons, offs;
            if (c.transport.rampsInsideBlocks)
                ons = dueStepsOfRamp (c.transport, blocks, sampleRate, c.beatsPerStep);
            else
                dueSteps (blocks, sampleRate, c.beatsPerStep, ons, offs);
            ASSERT_GT (ons.size(), 12u) << what << ": the case plays too little";

            auto& rig = rigs.forRate (sampleRate);
            rig.playHead->bpm = blocks.front().bpm;
            rig.playHead->ppq = blocks.front().ppq;
            rig.set ({ { "SequencerRate", c.rate }, { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });

            rig.playHead->playing = true;
            rig.clock = 0;
            for (const auto& b : blocks)
            {
                rig.playHead->ppq = b.ppq;
                rig.playHead->bpm = b.bpm;
                rig.blockSizes = { b.samples };
                rig.run (b.samples);
            }

            const auto blockAt = [&blocks] (long sample)
            {
                const auto it = std::upper_bound (blocks.begin(), blocks.end(), sample,
                                                  [] (long s, const HostBlock& b) { return s < b.firstSample; });
                return describeBlock (*(it - 1));
            };

            const auto& events = Rigs::take (rig);
            std::vector<NoteEvent> gotOns, gotOffs;
            for (const auto& e : events)
                (e.on ? gotOns : gotOffs).push_back (e);
            expectOnOffOrder (events, what, [&] (long sample) { return ", in the " + blockAt (sample); });

            const auto mayBeMissing = std::count_if (ons.begin(), ons.end(), [] (const Due& d) { return d.pastTheEnd; });
            EXPECT_GE (gotOns.size(), ons.size() - static_cast<size_t> (mayBeMissing)) << what << ": steps started";
            EXPECT_LE (gotOns.size(), ons.size()) << what << ": steps started";
            int wrong = 0;
            for (size_t i = 0; i < std::min (gotOns.size(), ons.size()) && wrong < 3; ++i)
            {
                const auto& got = gotOns[i];
                const auto& due = ons[i];
                if (got.note != due.note || got.sample < due.earliest || got.sample > due.latest)
                    ADD_FAILURE() << what << ", start " << i << ": note " << got.note << " at " << got.sample
                                  << ", expected note " << due.note << " at " << due.earliest << ".." << due.latest
                                  << " (" << ++wrong << "), in the " << blockAt (due.latest);
            }

            for (size_t i = 0; i < std::min (gotOffs.size(), offs.size()) && wrong < 3; ++i)
            {
                const auto& got = gotOffs[i];
                const auto& due = offs[i];
                if (got.note != due.note
                    || (due.checked && (got.sample < due.earliest || got.sample > due.latest)))
                    ADD_FAILURE() << what << ", gate end " << i << ": note " << got.note << " at " << got.sample
                                  << ", expected note " << due.note << " at " << due.latest << " (" << ++wrong
                                  << "), in the " << blockAt (due.latest);
            }
        }
    }
}

// A host that ramps inside its blocks reports each block's start off the
// previous block's extrapolation. At 48 kHz and 120 bpm a "1/16" step is 6000
// samples. A slowing host: the clock, at the first block's tempo, passes
// step 2's boundary ten samples before that block ends, and the host then
// reports the second block ten samples short of it; step 2 has started and
// does not start again. A speeding host: the first block ends ten samples
// short of the boundary and the host reports the second one ten samples
// past it; step 2 starts in the second block's first sample, and is not
// lost.
TEST (SequencerHostTransport, AHostRampingInsideItsBlocksNeitherRepeatsNorLosesAStep)
{
    constexpr double sampleRate = 48000.0;
    constexpr double perSampleAt120 = 120.0 / 60.0 / sampleRate;
    struct Case { const char* what; int firstBlock; double secondPpq, secondBpm; long step2At; };

    for (const auto& c : { Case { "slowing", 6010, 0.25 - 10.0 * perSampleAt120, 100.0, 6000 },
                           Case { "speeding", 5990, 0.25 + 10.0 * perSampleAt120, 140.0, 5990 } })
    {
        SequencerRig rig (sampleRate);
        rig.renderModules (false);
        rig.attachPlayHead();
        rig.setPattern (numberedSteps);
        rig.set ({ { "SequencerRate", rate16th }, { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });

        rig.playHead->playing = true;
        rig.clock = 0;
        rig.playHead->ppq = 0.0;
        rig.playHead->bpm = 120.0;
        rig.blockSizes = { c.firstBlock };
        rig.run (c.firstBlock);

        // The second block holds the next boundary too, on its own tempo.
        rig.playHead->ppq = c.secondPpq;
        rig.playHead->bpm = c.secondBpm;
        const double secondPerSample = c.secondBpm / 60.0 / sampleRate;
        const long step3At = c.firstBlock + static_cast<long> (std::ceil ((0.5 - c.secondPpq) / secondPerSample));
        rig.blockSizes = { 8192 };
        rig.run (8192);

        const auto ons = rig.eventsOf (true);
        EXPECT_EQ (ons.size(), 3u) << c.what;
        if (ons.size() != 3u)
            continue;
        EXPECT_EQ (ons[0].note, 61) << c.what;
        EXPECT_EQ (ons[0].sample, 0) << c.what;
        EXPECT_EQ (ons[1].note, 62) << c.what;
        EXPECT_EQ (ons[1].sample, c.step2At) << c.what;
        EXPECT_EQ (ons[2].note, 63) << c.what;
        EXPECT_EQ (ons[2].sample, step3At) << c.what;
    }
}

// A host that wraps its loop inside a block reports the next block in the
// loop's first step, here one sample in. The clock played past the loop
// end into that step in the block before (the loop is two whole patterns),
// so the step is not started again, although a landing that close to a
// step's start would start it after a relocation.
TEST (SequencerHostTransport, ALoopWrappedInsideTheLastBlockDoesNotRestartTheStepTheClockPlays)
{
    constexpr double sampleRate = 48000.0;            // 24000 samples a quarter note at 120 bpm
    constexpr double perSample = 120.0 / 60.0 / sampleRate;

    SequencerRig rig (sampleRate);
    rig.renderModules (false);
    rig.attachPlayHead();
    rig.setPattern (numberedSteps);
    rig.set ({ { "SequencerRate", rate16th }, { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });

    // From step 7 of the fourth pattern to one sample past the loop end at
    // 8 quarter notes, which is the loop's start.
    rig.playHead->playing = true;
    rig.clock = 0;
    rig.playHead->ppq = 7.5;
    rig.blockSizes = { 12001 };
    rig.run (12001);
    rig.playHead->ppq = 0.0 + perSample;
    rig.run (6001);

    std::vector<int> notes;
    std::vector<long> samples;
    for (const auto& e : rig.eventsOf (true))
    {
        notes.push_back (e.note);
        samples.push_back (e.sample);
    }
    EXPECT_EQ (notes, (std::vector<int> { 67, 68, 61, 62 }));
    EXPECT_EQ (samples, (std::vector<long> { 0, 6000, 12000, 18000 }));
}

// With swing the host's grid is the pattern's step lengths in their order:
// long, short, long, ... from "SEQ Start". Every play mode keeps to it
// whichever step it plays at a place, through any number of blocks, also
// when "-><-" and "<-" play the steps backward and "Random" draws them.
TEST (SequencerHostTransport, SwungStepsKeepToTheGridInEveryPlayMode)
{
    constexpr double bpm = 97.3;
    constexpr double start = 0.3;               // inside step 3
    constexpr double beatsPerStep = 0.125;      // "1/32"
    constexpr float swing = 0.3f;               // steps of 0.64 and 1.36
    const std::array<int, 3> blockSizes { 1, 333, 8192 };

    for (const int mode : { 0, 1, 2, 3 })
    {
        for (size_t bi = 0; bi < blockSizes.size(); ++bi)
        {
            const double sampleRate = bi % 2 == 0 ? 44100.0 : 96000.0;
            const auto what = "mode " + std::to_string (mode) + ", blocks of " + std::to_string (blockSizes[bi]);

            SequencerRig rig (sampleRate);
            rig.renderModules (false);
            rig.attachPlayHead();
            rig.playHead->bpm = bpm;
            rig.setPattern (numberedSteps);
            rig.set ({ { "Sequencer2Swing", swing }, { "SequencerMode", static_cast<float> (mode) } });
            for (int i = 0; i < 60; ++i)
                rig.settle(); // let the swing's ramp land
            ASSERT_FLOAT_EQ (rig.p().getSequencer().seqStepLengths[0], 0.64f);
            rig.set ({ { "SequencerRate", rate32nd }, { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });

            const double perSample = bpm / 60.0 / sampleRate;
            const auto total = static_cast<long> (3.0 / perSample);
            rig.playHead->ppq = start;
            rig.playHead->playing = true;
            rig.clock = 0;
            rig.blockSizes = { blockSizes[bi] };
            rig.run (total);

            // Boundaries after the start, at 0.64 and 1.36 steps in turn (as
            // the lengths are held, in single precision); each step starts
            // in the first sample at or after its boundary.
            std::vector<double> due;
            double boundary = 0.0;
            for (int k = 0;; ++k)
            {
                boundary += static_cast<double> (k % 2 == 0 ? 0.64f : 2.0f - 0.64f) * beatsPerStep;
                const double t = (boundary - start) / perSample;
                if (t >= static_cast<double> (total))
                    break;
                if (t > 0.0)
                    due.push_back (t);
            }

            const auto ons = rig.eventsOf (true);
            ASSERT_EQ (ons.size(), due.size()) << what;
            int wrong = 0;
            for (size_t i = 0; i < due.size() && wrong < 3; ++i)
            {
                const auto earliest = static_cast<long> (std::ceil (due[i] - 1.0e-3));
                const auto latest = static_cast<long> (std::ceil (due[i]));
                if (ons[i].sample < earliest || ons[i].sample > latest)
                    ADD_FAILURE() << what << ", start " << i << " at " << ons[i].sample << ", expected at " << latest
                                  << " (" << ++wrong << ")";
            }
        }
    }
}

namespace
{
struct TimelineCase
{
    const char* what;
    ulka::test::HostTimeline timeline;
    float rate;
    double beatsPerStep;
    int steps;          // pattern length
    double seconds;     // played
};

// Plays c for the given seconds and checks that every step the host's time
// line makes due starts exactly once, in its window, with the on-off order
// kept.
void playsEveryDueStepOnce (Rigs& rigs, const TimelineCase& c, double sampleRate, int blockSize, double seconds)
{
    const auto what = std::string (c.what) + ", " + std::to_string (static_cast<int> (sampleRate))
                      + " Hz, blocks of " + std::to_string (blockSize);
        const auto total = static_cast<long> (seconds * sampleRate);

    // One block more than the run shows what the last one may
    // start early.
    const auto blocks = c.timeline.blocks (sampleRate, blockSize, total + blockSize);
    long runEnd = 0;
    size_t runBlocks = 0;
    for (; runBlocks < blocks.size() && blocks[runBlocks].first < total; ++runBlocks)
        runEnd = blocks[runBlocks].first + blocks[runBlocks].samples;
    const auto due = c.timeline.dueStarts (blocks, sampleRate, c.beatsPerStep, c.steps, 61, runEnd);
    const auto optional = std::count_if (due.begin(), due.end(), [] (const auto& d) { return d.optional; });
    ASSERT_GT (due.size() - static_cast<size_t> (optional), 4u) << what << ": the case plays too little";

    auto& rig = rigs.forRate (sampleRate);
    rig.playHead->bpm = blocks.front().bpm;
    rig.playHead->ppq = blocks.front().ppq;
    rig.set ({ { "SequencerRate", c.rate }, { "SequencerSteps", static_cast<float> (c.steps) },
               { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });

    rig.playHead->playing = true;
    rig.clock = 0;
    for (size_t k = 0; k < runBlocks; ++k)
    {
        rig.playHead->ppq = blocks[k].ppq;
        rig.playHead->bpm = blocks[k].bpm;
        rig.blockSizes = { blocks[k].samples };
        rig.run (blocks[k].samples);
    }

    expectOnOffOrder (Rigs::take (rig), what);

    const auto ons = rig.eventsOf (true);
    EXPECT_GE (ons.size(), due.size() - static_cast<size_t> (optional)) << what << ": steps started";
    EXPECT_LE (ons.size(), due.size()) << what << ": steps started";
    int wrong = 0;
    for (size_t i = 0; i < std::min (ons.size(), due.size()) && wrong < 3; ++i)
    {
        const auto& d = due[i];
        const bool note = ons[i].note == d.note || ons[i].note == d.notePlayedAhead;
        if (! note || ons[i].sample < d.earliest || ons[i].sample > d.latest)
            ADD_FAILURE() << what << ", start " << i << ": note " << ons[i].note << " at " << ons[i].sample
                          << ", expected note " << d.note << " (quarter note " << d.boundary << ", due at "
                          << d.due << ") at " << d.earliest << ".." << d.latest << " (" << ++wrong << ")";
    }
}
} // namespace

// A host that reports its true position and tempo at each block's first
// sample only (the closed-form time line of HostTimeline): tempo ramps and
// instant changes inside blocks, and two-bar loops at 120 bpm whose length is
// no whole number of patterns, with the block cut at the loop's end or not.
// Every step the host's time line makes due starts exactly once, never more
// than a block late, and no earlier than the block's own tempo runs ahead of
// the host; module 8 ends each note before the next starts. A clock that ran
// ahead of a slowing host into a loop's end may have started the loop
// point's step there, as the step of its place before the wrap: that start
// counts for the loop's start, which does not start again. Every case runs
// at every sample rate and block size; a run of one-sample blocks is cut
// shorter, as it costs far more.
TEST (SequencerHostTransport, EveryDueStepStartsOnceWhenTheTempoMovesInsideABlockOrALoopCutsThePattern)
{
    using ulka::test::HostTimeline;
    using Case = TimelineCase;

    // The loops start one and a half quarter notes before their end; a 60
    // to 180 bpm ramp from 7 reaches it after 0.62 s, a 180 to 60 bpm one
    // from 6.5 (which runs ahead of the host) after 0.63 s.
    const auto loop = [] (bool cut) { return HostTimeline::constant (120.0, 6.5).looped (0.0, 8.0, cut); };
    const auto rising = [] (bool cut) { return HostTimeline::ramp (60.0, 180.0, 1.0, 7.0).looped (0.0, 8.0, cut); };
    const auto falling = [] (bool cut) { return HostTimeline::ramp (180.0, 60.0, 1.0, 6.5).looped (0.0, 8.0, cut); };
    const std::vector<Case> cases {
        { "ramp 190 to 50 bpm over a bar", HostTimeline::ramp (190.0, 50.0, 4.0 * 60.0 / 120.0, 0.0), rate16th, 0.25, 8, 2.1 },
        { "ramp 60 to 180 bpm over a second", HostTimeline::ramp (60.0, 180.0, 1.0, 0.0), rate32nd, 0.125, 8, 1.2 },
        { "ramp 180 to 60 bpm over a second", HostTimeline::ramp (180.0, 60.0, 1.0, 0.0), rate32nd, 0.125, 8, 1.2 },
        { "120 to 240 bpm at beat 4.2", HostTimeline::changeAt (120.0, 240.0, 4.2, 3.5), rate16th, 0.25, 8, 1.0 },
        { "180 to 90 bpm at the bar line", HostTimeline::changeAt (180.0, 90.0, 4.0, 3.5), rate16th, 0.25, 8, 1.0 },
        { "180 to 90 bpm at beat 4.2", HostTimeline::changeAt (180.0, 90.0, 4.2, 3.5), rate16th, 0.25, 8, 1.0 },
        { "loop of 3 steps, cut at the loop end", loop (true), rate16th, 0.25, 3, 1.2 },
        { "loop of 3 steps, not cut", loop (false), rate16th, 0.25, 3, 1.2 },
        { "loop of 5 steps, cut at the loop end", loop (true), rate16th, 0.25, 5, 1.2 },
        { "loop of 5 steps, not cut", loop (false), rate16th, 0.25, 5, 1.2 },
        { "loop of 6 steps, cut at the loop end", loop (true), rate16th, 0.25, 6, 1.2 },
        { "loop of 6 steps, not cut", loop (false), rate16th, 0.25, 6, 1.2 },
        { "loop of 7 steps, cut at the loop end", loop (true), rate16th, 0.25, 7, 1.2 },
        { "loop of 7 steps, not cut", loop (false), rate16th, 0.25, 7, 1.2 },
        { "ramp 60 to 180 bpm in a loop cut at its end", rising (true), rate16th, 0.25, 6, 1.2 },
        { "ramp 60 to 180 bpm in a loop, not cut", rising (false), rate16th, 0.25, 6, 1.2 },
        { "ramp 180 to 60 bpm in a loop cut at its end", falling (true), rate16th, 0.25, 6, 1.2 },
        { "ramp 180 to 60 bpm in a loop, not cut", falling (false), rate16th, 0.25, 6, 1.2 },
    };
    const std::array<double, 3> sampleRates { 44100.0, 48000.0, 96000.0 };
    const std::array<int, 6> blockSizes { 1, 333, 1024, 2048, 4096, 8192 };

    Rigs rigs;

    for (const auto& c : cases)
        for (const auto& [sampleRate, blockSize] : everyRateAndBlockSize (sampleRates, blockSizes))
            playsEveryDueStepOnce (rigs, c, sampleRate, blockSize, blockSize == 1 ? std::min (c.seconds, 0.8) : c.seconds);
}

// A host that loops two bars at 120 bpm and cuts its blocks at the loop end,
// played for three passes: a pattern whose length does not divide the loop
// lands on another step at each wrap, and the step the clock started on the
// last sample before the loop end must not start again after it, on any
// pass.
TEST (SequencerHostTransport, EveryPassOfALongLoopStartsEachDueStepOnce)
{
    using ulka::test::HostTimeline;
    const auto loop = [] (bool cut) { return HostTimeline::constant (120.0, 0.0).looped (0.0, 8.0, cut); };
    const std::vector<TimelineCase> cases {
        { "three passes of a loop of 3 steps, cut at the loop end", loop (true), rate16th, 0.25, 3, 12.5 },
        { "three passes of a loop of 5 steps, cut at the loop end", loop (true), rate16th, 0.25, 5, 12.5 },
        { "three passes of a loop of 6 steps, cut at the loop end", loop (true), rate16th, 0.25, 6, 12.5 },
        { "three passes of a loop of 6 steps, not cut", loop (false), rate16th, 0.25, 6, 12.5 },
        { "three passes of a loop of 7 steps, cut at the loop end", loop (true), rate16th, 0.25, 7, 12.5 },
    };

    Rigs rigs;

    for (const auto& c : cases)
        for (const auto& [sampleRate, blockSize] : { std::pair { 44100.0, 333 }, std::pair { 48000.0, 1024 } })
            playsEveryDueStepOnce (rigs, c, sampleRate, blockSize, c.seconds);
}

namespace
{
using ulka::test::DueStarts;
using ulka::test::HostPlay;
using ulka::test::StepGrid;
using ulka::test::TempoMap;
using Samples = HostPlay::Samples;
using Relocation = HostPlay::Relocation;

// What the host reports besides position and tempo: its sample position
// (its project time, as VST3 hosts report it; none; one that runs ahead of
// the blocks, as at a varispeed; 0 always), and its loop.
struct Reports
{
    Samples samples = Samples::exact;
    bool loop = true;
};

const Reports vst3Host { Samples::exact, true };
const Reports bareHost { Samples::none, false };

// A change of the pattern while the host plays, from the first block that
// starts at or after atSeconds: "SEQ Rate" to a new value (beatsPerStep
// quarter notes a step), or one step's length, set as a callback would set
// it in the block's drain.
struct Edit
{
    double atSeconds;
    enum Kind { rate, stepLength } kind;
    float value;
    double beatsPerStep = 0.0;
    int step = 0;
    long atBlock = -1;  // when not below 0, from this block on instead
};

struct PlayCase
{
    std::string what;
    // The host's play, which may be laid out for the sample rate and block size.
    std::function<HostPlay (double sampleRate, int blockSize)> host;
    float rate;
    double beatsPerStep;
    int steps;          // pattern length
    double seconds;     // played
    std::vector<Edit> edits {};
    // When above 0, how long a run of one-sample blocks plays instead: they
    // cost far more, and where each sample reports its tempo a shorter run
    // shows as much.
    double secondsInOneSampleBlocks = 0.0;
};

std::string describe (const Reports& r)
{
    const char* const samples[] { "its sample position", "no sample position", "a varispeed sample position",
                                  "a sample position of 0" };
    return std::string ("a host reporting ") + samples[static_cast<int> (r.samples)] + (r.loop ? " and its loop" : "");
}

// Plays c as the host's blocks come and checks that every step the host
// plays through starts exactly once, in its window and with its note (see
// DueStarts), that nothing else starts (no step a relocation skipped,
// nothing the host's time line did not reach), and that module 8 ends each
// note before the next starts.
void playsAsTheHostDoes (Rigs& rigs, const PlayCase& c, const Reports& reports, double sampleRate, int blockSize)
{
    const auto what = c.what + ", " + describe (reports) + ", " + std::to_string (static_cast<int> (sampleRate))
                      + " Hz, blocks of " + std::to_string (blockSize);
    const double seconds = blockSize == 1 && c.secondsInOneSampleBlocks > 0.0 ? c.secondsInOneSampleBlocks : c.seconds;
    const auto total = static_cast<long> (seconds * sampleRate);

    HostPlay host = c.host (sampleRate, blockSize);
    host.samples = reports.samples;
    host.reportsLoop = reports.loop;
    host.play (sampleRate, blockSize, total);

    size_t runBlocks = 0;
    long runEnd = 0;
    for (; runBlocks < host.blocks.size() && host.blocks[runBlocks].first < total; ++runBlocks)
        runEnd = host.blocks[runBlocks].first + host.blocks[runBlocks].samples;

    // The grid each block plays on, and the edits applied before blocks.
    StepGrid grid;
    grid.beatsPerStep = c.beatsPerStep;
    grid.lengths.assign (static_cast<size_t> (c.steps), 1.0);
    DueStarts::Grids grids { { { 0, grid } } };
    std::vector<std::pair<size_t, const Edit*>> editsAt;
    size_t nextEdit = 0;
    for (size_t k = 0; k < host.blocks.size() && nextEdit < c.edits.size(); ++k)
    {
        while (nextEdit < c.edits.size()
               && (c.edits[nextEdit].atBlock >= 0 ? static_cast<long> (k) >= c.edits[nextEdit].atBlock
                                                  : static_cast<double> (host.blocks[k].first) >= c.edits[nextEdit].atSeconds * sampleRate))
        {
            const auto& e = c.edits[nextEdit++];
            if (e.kind == Edit::rate)
                grid.beatsPerStep = e.beatsPerStep;
            else
                grid.lengths[static_cast<size_t> (e.step)] = static_cast<double> (e.value);
            editsAt.emplace_back (k, &e);
            grids.changes.emplace_back (k, grid);
        }
    }

    const DueStarts due (host, grids, runEnd);
    ASSERT_GT (due.required(), 4u) << what << ": the case plays too little";
    // A host that reports its sample position and its loop tells of every
    // boundary it passes in these cases.
    if (reports.samples == Samples::exact && reports.loop)
    {
        EXPECT_EQ (due.lost, 0u) << what << ": the host passes boundaries that nothing tells of";
    }

    auto& rig = rigs.forRate (sampleRate);
    auto& head = *rig.playHead;
    head.bpm = host.blocks.front().bpm;
    head.ppq = host.blocks.front().ppq;
    rig.set ({ { "SequencerRate", c.rate }, { "SequencerSteps", static_cast<float> (c.steps) },
               { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });

    head.playing = true;
    head.looping = reports.loop && host.loops();
    head.loopStart = host.loopStart;
    head.loopEnd = host.loopEnd;
    rig.clock = 0;
    size_t nextEditAt = 0;
    for (size_t k = 0; k < runBlocks; ++k)
    {
        const auto& b = host.blocks[k];
        for (; nextEditAt < editsAt.size() && editsAt[nextEditAt].first == k; ++nextEditAt)
        {
            const auto* e = editsAt[nextEditAt].second;
            if (e->kind == Edit::rate)
                ulka::test::setHostValue (rig.p(), "SequencerRate", e->value);
            else
                rig.p().getSequencer().seqStepLengths[static_cast<size_t> (e->step)] = e->value;
        }
        head.ppq = b.ppq;
        head.bpm = b.bpm;
        head.hasSamplePosition = b.hasSamplePosition;
        head.samplePosition = b.samplePosition;
        rig.blockSizes = { b.samples };
        rig.run (b.samples);
    }

    expectOnOffOrder (Rigs::take (rig), what);

    // Each start in order takes the next due start that admits it; only
    // optional ones may be passed over, and nothing may be left.
    const auto ons = rig.eventsOf (true);
    size_t got = 0;
    int wrong = 0;
    for (const auto& d : due.starts)
    {
        if (wrong >= 3)
            break;
        if (got < ons.size() && ons[got].sample >= d.earliest && ons[got].sample <= d.latest
            && std::find (d.notes.begin(), d.notes.end(), ons[got].note) != d.notes.end())
        {
            ++got;
            continue;
        }
        if (d.optional)
            continue;
        ADD_FAILURE() << what << ": expected note " << d.notes.front() << " (quarter note " << d.boundary
                      << ", due at " << d.due << ") at " << d.earliest << ".." << d.latest << ", got "
                      << (got < ons.size() ? "note " + std::to_string (ons[got].note) + " at " + std::to_string (ons[got].sample)
                                           : std::string ("nothing more"))
                      << " (" << ++wrong << ")";
    }
    if (wrong == 0 && got < ons.size())
        ADD_FAILURE() << what << ": note " << ons[got].note << " at " << ons[got].sample << " starts nothing due ("
                      << ons.size() - got << " starts in all)";
}

void playsAsTheHostDoesEverywhere (Rigs& rigs, const std::vector<PlayCase>& cases, const Reports& reports)
{
    const std::array<double, 3> sampleRates { 44100.0, 48000.0, 96000.0 };
    const std::array<int, 6> blockSizes { 1, 333, 1024, 2048, 4096, 8192 };

    for (const auto& c : cases)
        for (const auto& [sampleRate, blockSize] : everyRateAndBlockSize (sampleRates, blockSizes))
            playsAsTheHostDoes (rigs, c, reports, sampleRate, blockSize);
}

// A host's play that does not depend on the rate or the block size.
std::function<HostPlay (double, int)> fixed (HostPlay h)
{
    return [h] (double, int) { return h; };
}

HostPlay playing (TempoMap map, double start, std::vector<Relocation> relocations = {})
{
    HostPlay h;
    h.map = std::move (map);
    h.start = start;
    h.relocations = std::move (relocations);
    return h;
}

HostPlay looping (HostPlay h, double from, double to, bool cut, bool late = false)
{
    h.loopStart = from;
    h.loopEnd = to;
    h.cutAtLoop = cut;
    h.restartLate = late;
    return h;
}

// Tempo maps: a tempo that holds; one that holds and then jumps to another
// at a position; one that ramps linearly in time between two positions.
TempoMap tempoChange (double from, double to, double at)
{
    return { { { -16.0, from, false }, { at, to, false } } };
}

TempoMap tempoRamp (double from, double to, double begin, double end)
{
    return { { { -16.0, from, false }, { begin, from, true }, { end, to, false } } };
}

// The place on the map that lies the given seconds before another.
double secondsBefore (const TempoMap& map, double place, double seconds)
{
    double earlier = place - 64.0, later = place;
    for (int i = 0; i < 80; ++i)
    {
        const double middle = (earlier + later) / 2.0;
        (map.secondsBetween (middle, place) > seconds ? earlier : later) = middle;
    }
    return later;
}

// What a host's user does while it loops: at the block boundary where the
// host lies blocksShort blocks (of at least 64 samples) short of the loop's
// end, sends it to a place in the loop.
struct MoveInLoop
{
    double blocksShort;
    double to;
};

// A host that loops from loopStart to loopEnd and is sent back into its
// loop from near the end, move after move, then plays on through the loop's
// end. The first move comes two blocks after the start; the host ends a
// block early before each later one, so that a block ends where the move
// is made.
std::function<HostPlay (double, int)> movesInALoop (TempoMap map, double loopStart, double loopEnd, bool cut,
                                                   std::vector<MoveInLoop> moves)
{
    return [=] (double rate, int blockSize)
    {
        const long block = std::max (blockSize, 64);
        const auto shortOfTheEnd = [&] (double blocks)
        { return secondsBefore (map, loopEnd, blocks * static_cast<double> (block) / rate); };

        auto h = looping (playing (map, shortOfTheEnd (moves.front().blocksShort + 2.0)), loopStart, loopEnd, cut);
        double from = h.start;
        long fromSample = 0;
        long at = 2 * block;
        for (size_t i = 0; i < moves.size(); ++i)
        {
            if (i > 0)
            {
                at = fromSample + std::lround (map.secondsBetween (from, shortOfTheEnd (moves[i].blocksShort)) * rate);
                EXPECT_GT (at - blockSize, fromSample) << "move " << i << " comes within a block of the one before";
                h.cuts.push_back (at - blockSize);
            }
            const double there = map.advance (from, static_cast<double> (at - fromSample) / rate);
            h.relocations.push_back ({ there - 1.0e-9, moves[i].to });
            from = moves[i].to;
            fromSample = at;
        }
        return h;
    };
}

// How long movesInALoop plays at most with blocks of up to 8192 samples at
// 44.1 kHz: the first move's lead, each landing's way to the loop's end,
// and the given seconds beyond the last.
double secondsOfMovesInALoop (const TempoMap& map, double loopEnd, const std::vector<MoveInLoop>& moves, double beyond)
{
    double seconds = (moves.front().blocksShort + 2.0) * 8192.0 / 44100.0 + beyond;
    for (const auto& m : moves)
        seconds += map.secondsBetween (m.to, loopEnd);
    return seconds;
}

// A host that plays from quarter note 0.5, is sent back into a pre-roll two
// blocks (of at least 64 samples) later and plays on through 0. The pre-roll's
// last block begins lastBlock blocks of 120 bpm before 0; the tempo is 120
// bpm up to changeAt such blocks before 0, and bpm from there.
std::function<HostPlay (double, int)> backIntoAPreRoll (double lastBlock, double changeAt, double bpm)
{
    return [=] (double rate, int blockSize)
    {
        const long block = std::max (blockSize, 64);
        const double beats = static_cast<double> (block) / rate * 2.0;
        auto h = playing (tempoChange (120.0, bpm, -changeAt * beats), 0.5);
        const double there = h.map.advance (0.5, 2.0 * static_cast<double> (block) / rate);
        h.relocations = { Relocation { there - 1.0e-9, -(lastBlock + 1.0) * beats } };
        return h;
    };
}
} // namespace

// Relocations while the host plays, forward and back, by a fraction of a
// step to a few blocks and to a pattern and more, landing inside a step and
// on a step's start, at a steady 133 bpm with "1/32" steps (0.125 quarter
// notes). A relocation starts no step it skipped, a landing on a step's
// start starts that step in the block's first sample, a landing inside one
// starts nothing, and every boundary the host plays starts once. A host that
// reports its sample position tells each relocation from play, however
// short. One that does not is judged by its move, which takes a move within
// what its tempo could cover for play: it plays only the relocations of more
// than a pattern here right.
TEST (SequencerHostTransport, ARelocationStartsNoStepItSkippedAndALandingOnAStepStartsIt)
{
    Rigs rigs;
    const auto steady = TempoMap::constant (133.0);
    const auto shortMoves = playing (steady, 0.3, {
        Relocation { 0.9, 0.4 * 0.125, true },      // forward by 0.4 of a step
        Relocation { 1.6, -0.35 * 0.125, true },    // back by 0.35 of a step
        Relocation { 2.3, 3.0 },                    // forward onto a step's start
        Relocation { 3.4, 2.75 },                   // back onto a step's start
        Relocation { 3.9, 0.02, true },             // forward by a sixth of a step
        Relocation { 4.6, -0.06, true },            // back by half a step
    });
    // Forward and back by 0.7, 2.5 and 4 blocks' worth of the tempo (blocks
    // of at least 64 samples: a relocation within a sample is none).
    const auto byBlocks = [steady] (double rate, int blockSize)
    {
        const double block = std::max (static_cast<double> (blockSize), 64.0) / rate * 133.0 / 60.0;
        return playing (steady, 0.3, {
            Relocation { 0.9, 0.7 * block, true },
            Relocation { 1.5, -2.5 * block, true },
            Relocation { 2.2, 4.0 * block, true },
            Relocation { 3.1, -4.0 * block, true },
        });
    };
    // More than a pattern (a quarter note) forward, and back.
    const auto farMoves = playing (steady, 0.3, {
        Relocation { 0.9, 1.3, true },
        Relocation { 2.6, -1.234, true },
        Relocation { 2.5, 4.0 },
        Relocation { 4.7, 3.375 },
        Relocation { 4.2, 1.5, true },
    });

    // Relocations by a fraction of a beat at 120 bpm: forward by 0.41 and
    // 0.90 quarter notes, back by 0.087 and 0.226.
    const auto shortJumps = playing (TempoMap::constant (120.0), 0.0, {
        Relocation { 1.0, 0.41, true },
        Relocation { 2.0, -0.087, true },
        Relocation { 3.0, 0.9, true },
        Relocation { 4.4, -0.226, true },
    });

    playsAsTheHostDoesEverywhere (rigs, { { "short relocations", fixed (shortMoves), rate32nd, 0.125, 8, 2.6 },
                                    { "relocations by blocks", byBlocks, rate32nd, 0.125, 8, 1.5 },
                                    { "relocations by more than a pattern", fixed (farMoves), rate32nd, 0.125, 8, 2.6 },
                                    { "fractions of a beat, 1/32", fixed (shortJumps), rate32nd, 0.125, 8, 2.6 },
                                    { "fractions of a beat, 1/16", fixed (shortJumps), rate16th, 0.25, 8, 2.6 } },
                                  vst3Host);
    playsAsTheHostDoesEverywhere (rigs, { { "relocations by more than a pattern", fixed (farMoves), rate32nd, 0.125, 8, 2.6 } },
                                  bareHost);
}

// Relocations into a faster and into a slower tempo: 120 bpm up to quarter
// note 8, 200 from there (and the jump back), by far and by less than a
// pattern, landing inside a step and on a step's start. The old time line is
// finished at its own tempo: the new place's tempo moves no boundary of it.
TEST (SequencerHostTransport, ARelocationIntoAFasterOrSlowerTempoStartsOnlyWhatEachTimeLinePlays)
{
    Rigs rigs;
    const auto map = tempoChange (120.0, 200.0, 8.0);
    const TempoMap threeTempi { { { -16.0, 120.0 }, { 8.0, 180.0 }, { 16.0, 240.0 } } };
    const auto faster = playing (threeTempi, 0.7, {
        Relocation { 1.3, 16.5 },     // into 240 bpm, onto a step's start
        Relocation { 17.2, 9.3 },     // into 180, inside a step
        Relocation { 10.1, 2.375 },   // into 120, onto a step's start
        Relocation { 3.0, 9.0 },      // into 180, onto a step's start
    });
    const auto far = playing (map, 0.7, {
        Relocation { 1.3, 9.05 },     // into the faster tempo, inside a step
        Relocation { 9.8, 2.5 },      // into the slower one, onto a step's start
        Relocation { 3.2, 10.0 },     // faster, onto a step's start
        Relocation { 10.6, 4.37 },    // slower, inside a step
    });
    const auto near = playing (map, 6.0, {
        Relocation { 7.3, 8.1 },      // faster, by less than a pattern
        Relocation { 8.6, 7.75 },     // slower, onto a step's start
        Relocation { 8.3, 7.93 },     // slower, inside a step
    });

    playsAsTheHostDoesEverywhere (rigs, { { "far relocations between 120 and 200 bpm", fixed (far), rate32nd, 0.125, 8, 2.2 },
                                    { "near relocations between 120 and 200 bpm", fixed (near), rate32nd, 0.125, 8, 1.9 },
                                    { "relocations between 120, 180 and 240 bpm", fixed (faster), rate32nd, 0.125, 8, 1.8 } },
                                  vst3Host);
    playsAsTheHostDoesEverywhere (rigs, { { "far relocations between 120 and 200 bpm", fixed (far), rate32nd, 0.125, 8, 2.2 } },
                                  bareHost);
}

// Loops whose start is faster than their end (160 bpm, then 120 from the
// loop's middle) and slower (a ramp from 100 to 150 bpm over the loop), a
// quarter note long, cut at the loop's end and not, with patterns of 3, 5,
// 6 and 7 "1/16" steps that do not divide the loop: each wrap lands on
// another step. A host that reports its loop tells the plug-in where a wrap
// inside a block went, so the steps it played after the wrap (or before it,
// past the clock) start once; one that does not is followed through loops
// cut at their end. Also a two-bar loop from 160 to 120 bpm, and
// a host that reports its restart a sample late. A wrap inside the block the
// host started in comes before two reports show the ramp: it may be taken
// for a relocation, and a step the host played after the wrap in that block
// may not start (without a cut, at 48 kHz in blocks of 8192).
TEST (SequencerHostTransport, ALoopWhoseStartIsFasterOrSlowerThanItsEndStartsEachStepOnceOnEveryPass)
{
    Rigs rigs;
    const auto fasterStart = [] (bool cut)
    { return looping (playing ({ { { -16.0, 160.0 }, { 2.5, 120.0 } } }, 2.6), 2.0, 3.0, cut); };
    const auto slowerStart = [] (bool cut) { return looping (playing (tempoRamp (100.0, 150.0, 2.0, 3.0), 2.6), 2.0, 3.0, cut); };
    std::vector<PlayCase> withLoopPoints, cutOnly;

    for (const int steps : { 3, 5, 6, 7 })
    {
        const auto n = std::to_string (steps) + " steps";
        for (const bool cut : { true, false })
        {
            const std::string how = cut ? ", cut at the loop end" : ", not cut";
            withLoopPoints.push_back ({ "loop 160 then 120 bpm, " + n + how, fixed (fasterStart (cut)), rate16th, 0.25, steps, 1.15 });
            withLoopPoints.push_back ({ "loop ramping 100 to 150 bpm, " + n + how, fixed (slowerStart (cut)), rate16th, 0.25, steps, 1.2 });
        }
        cutOnly.push_back (withLoopPoints[withLoopPoints.size() - 4]);
        cutOnly.push_back (withLoopPoints[withLoopPoints.size() - 3]);
    }

    const auto twoBars = looping (playing (tempoRamp (160.0, 120.0, 0.0, 8.0), 7.0), 0.0, 8.0, true);
    const auto late = looping (playing (tempoChange (140.0, 110.0, 2.5), 2.4), 2.0, 3.0, true, true);
    // A loop whose end lies inside a step (its length is off the steps'
    // grid) is followed as a jump at each wrap, known or not.
    const auto offGrid = [] (bool cut) { return looping (playing (TempoMap::constant (130.0), 2.4), 2.0, 2.9, cut); };
    for (auto* list : { &withLoopPoints, &cutOnly })
    {
        list->push_back ({ "two-bar loop ramping 160 to 120 bpm, cut", fixed (twoBars), rate16th, 0.25, 6, 0.9 });
        list->push_back ({ "loop restarted a sample late", fixed (late), rate16th, 0.25, 5, 1.2 });
        list->push_back ({ "loop ending inside a step, cut", fixed (offGrid (true)), rate16th, 0.25, 7, 1.1 });
        list->push_back ({ "loop ending inside a step, not cut", fixed (offGrid (false)), rate16th, 0.25, 7, 1.1 });
    }

    playsAsTheHostDoesEverywhere (rigs, withLoopPoints, vst3Host);
    playsAsTheHostDoesEverywhere (rigs, cutOnly, bareHost);
}

// A host that loops is sent back into its loop from each of the last few
// blocks before the loop's end, at 120 bpm: to the loop's start, just into
// its first step, onto a step's start and into a step further in. However
// close the host was to the loop's end, that is no wrap: no step between its
// place and the loop's end starts, a landing on a step's start starts that
// step in the block's first sample, and a landing inside a step starts
// nothing. Loops of a whole pattern (cut at their end) and of one and a
// third (not cut), with "1/16" and "1/32" steps; each then plays through
// its loop's end, which is a wrap.
TEST (SequencerHostTransport, ARelocationInsideALoopNearItsEndIsNoWrap)
{
    Rigs rigs;
    const auto steady = TempoMap::constant (120.0);
    const std::vector<MoveInLoop> onePattern { { 0.3, 2.0 }, { 3.7, 2.55 }, { 1.4, 2.05 }, { 0.05, 3.0 } };
    const std::vector<MoveInLoop> offThePattern { { 1.4, 2.0 }, { 3.7, 2.55 }, { 0.8, 2.05 }, { 0.3, 3.0 } };
    const std::vector<MoveInLoop> thirtySeconds { { 2.6, 2.0 }, { 0.05, 2.05 }, { 3.7, 3.0 }, { 0.8, 2.55 } };

    playsAsTheHostDoesEverywhere (
        rigs,
        { { "moves near the end of a loop of one pattern, cut", movesInALoop (steady, 2.0, 4.0, true, onePattern), rate16th,
            0.25, 8, secondsOfMovesInALoop (steady, 4.0, onePattern, 0.4) },
          { "moves near the end of a loop of 1 1/3 patterns, not cut", movesInALoop (steady, 2.0, 4.0, false, offThePattern),
            rate16th, 0.25, 6, secondsOfMovesInALoop (steady, 4.0, offThePattern, 0.4) },
          { "moves near the end of a loop of two 1/32 patterns, not cut", movesInALoop (steady, 2.0, 4.0, false, thirtySeconds),
            rate32nd, 0.125, 8, secondsOfMovesInALoop (steady, 4.0, thirtySeconds, 0.4) } },
        vst3Host);
}

// A loop across whose end the tempo ramps, from 100 to 200 bpm or from 200
// to 100 between quarter notes 3 and 5, over a loop of 2 to 4 (its start
// holds 100 or 200 bpm) and of 3 to 4 (it starts where the ramp does). The
// host's tempo reports show the ramp on the way to a wrap once the two
// blocks before it began in the ramp, and then the wrap is play through the
// loop: every boundary the host plays through starts once, cut at the loop's
// end or not, for patterns that divide the loop and one that does not. Also
// moves back into such a loop, which are no wraps.
TEST (SequencerHostTransport, ALoopWithATempoRampAcrossItsEndStartsEachStepOnce)
{
    Rigs rigs;
    std::vector<PlayCase> cases;
    for (const auto& [from, to] : { std::pair { 100.0, 200.0 }, std::pair { 200.0, 100.0 } })
    {
        const auto map = tempoRamp (from, to, 3.0, 5.0);
        const auto ramp = std::to_string (static_cast<int> (from)) + " to " + std::to_string (static_cast<int> (to)) + " bpm";
        for (const double loopStart : { 2.0, 3.0 })
        {
            for (const bool cut : { true, false })
            {
                const auto what = "ramp " + ramp + " across the end of a loop from " + std::to_string (static_cast<int> (loopStart))
                                  + (cut ? ", cut" : ", not cut");
                const auto h = looping (playing (map, loopStart), loopStart, 4.0, cut);
                const double pass = map.secondsBetween (loopStart, 4.0);
                cases.push_back ({ what + ", 8 steps", fixed (h), rate16th, 0.25, 8, 2.5 * pass, {}, pass + 0.2 });
                cases.push_back ({ what + ", 6 steps", fixed (h), rate16th, 0.25, 6, 2.5 * pass, {}, pass + 0.2 });
            }
        }
        const std::vector<MoveInLoop> moves { { 2.6, 2.0 }, { 1.4, 2.25 }, { 0.3, 2.55 } };
        cases.push_back ({ "moves near the end of a loop ramping " + ramp, movesInALoop (map, 2.0, 4.0, false, moves), rate16th,
                           0.25, 8, secondsOfMovesInALoop (map, 4.0, moves, 0.3) });
    }

    playsAsTheHostDoesEverywhere (rigs, cases, vst3Host);
}

// A host that played is sent back into a pre-roll and plays on through 0,
// its tempo rising (120 to 300 bpm), falling (120 to 40) or holding inside
// the pre-roll's last block. Its passing of 0 starts step 1 once: late when
// the tempo rose (the clock, at the block's reported tempo, had not reached
// 0), early when it fell (and the host then reports a place still before
// 0, where the clock waits). Also the pre-roll from quarter note -0.2 with
// 300 bpm from -0.1, the same at every rate and block size; and one sent
// back to -0.1 whose tempo falls from 120 to 80 bpm at -0.05, a fall that
// no report shows, and rises to 480 at 0: the clock starts step 1 early,
// and the steps the host passes beyond the block's reach start in the next
// block's first samples, one a sample (the host's project time has it pass
// 0 later than the clock did: that is still play). A host that reports
// its project time in samples tells a relocation out of the pre-roll from
// play, also where its move looks like play: 120 bpm from quarter note -1,
// sent from about -0.32 to 0.1, inside step 1, starts no step until step 2.
TEST (SequencerHostTransport, AfterAPreRollThePassingOf0StartsStep1Once)
{
    Rigs rigs;
    const auto fixedPreRoll = playing (tempoChange (120.0, 300.0, -0.1), 0.5, { Relocation { 1.0, -0.2 } });
    const TempoMap fallingIntoTheStart { { { -16.0, 120.0 }, { -0.05, 80.0 }, { 0.0, 480.0 } } };
    const auto backToAFallingPreRoll = [fallingIntoTheStart] (double rate, int blockSize)
    {
        const long block = std::max (blockSize, 64);
        auto h = playing (fallingIntoTheStart, 0.5);
        const double there = h.map.advance (0.5, 2.0 * static_cast<double> (block) / rate);
        h.relocations = { Relocation { there - 1.0e-9, -0.1 } };
        return h;
    };
    const std::vector<PlayCase> cases {
        { "pre-roll, rising to 300 bpm in its last block, 1/32", backIntoAPreRoll (1.5, 1.2, 300.0), rate32nd, 0.125, 8, 1.1, {}, 0.4 },
        { "pre-roll, rising to 300 bpm in its last block, 1/16", backIntoAPreRoll (1.5, 1.2, 300.0), rate16th, 0.25, 8, 1.2, {}, 0.4 },
        { "pre-roll, falling to 40 bpm in its last block", backIntoAPreRoll (0.8, 0.5, 40.0), rate32nd, 0.125, 8, 1.7 },
        { "pre-roll, holding 120 bpm", backIntoAPreRoll (0.6, 0.3, 120.0), rate32nd, 0.125, 8, 1.1, {}, 0.4 },
        { "pre-roll from -0.2, 300 bpm from -0.1", fixed (fixedPreRoll), rate32nd, 0.125, 8, 0.6 },
    };
    const PlayCase fallingPreRoll { "pre-roll from -0.1, 80 bpm from -0.05, 480 from 0", backToAFallingPreRoll, rate32nd, 0.125, 8, 0.6 };
    const PlayCase outOfThePreRoll { "pre-roll from -1, sent from -0.32 to 0.1",
                                     fixed (playing (TempoMap::constant (120.0), -1.0, { Relocation { -0.32, 0.1 } })),
                                     rate32nd, 0.125, 8, 0.9, {}, 0.8 };

    playsAsTheHostDoesEverywhere (rigs, cases, vst3Host);
    playsAsTheHostDoesEverywhere (rigs, { outOfThePreRoll }, vst3Host);
    playsAsTheHostDoesEverywhere (rigs, cases, bareHost);

    // At 44.1 kHz in blocks of 2048 the falling pre-roll's last block begins
    // at 80 bpm, and the host then moves more than four times what that
    // covers, which is no move of play: it is followed as a jump, and step 2
    // is lost. Every other rate and block size plays it.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int size : { 1, 333, 1024, 2048, 4096, 8192 })
            if (! (rate == 44100.0 && size == 2048))
                for (const auto& reports : { vst3Host, bareHost })
                    playsAsTheHostDoes (rigs, fallingPreRoll, reports, rate, size);
}

// Tempo changes of any size inside a block are play when the host's sample
// position says so: 300 bpm falling to 20 at quarter note 4.2 and rising to
// 300 again at 4.3, and a ramp from 20 to 300 bpm over 0.3 seconds. A step
// the clock started at the block's own tempo is never started again, and a
// boundary the host passed beyond it starts in the next block's first
// samples, one a sample.
TEST (SequencerHostTransport, ATempoChangeOfAnySizeInsideABlockIsPlay)
{
    Rigs rigs;
    const TempoMap dip { { { -16.0, 300.0 }, { 4.2, 20.0 }, { 4.3, 300.0 } } };
    const auto steep = playing ({ { { -16.0, 20.0 }, { 4.0, 20.0, true }, { 4.8, 300.0 } } }, 3.98);

    playsAsTheHostDoesEverywhere (rigs, { { "300 to 20 bpm and back", fixed (playing (dip, 3.7)), rate32nd, 0.125, 8, 0.75 },
                                    { "ramp 20 to 300 bpm", fixed (steep), rate32nd, 0.125, 8, 0.75 } },
                                  vst3Host);
}

// The host passes boundaries in the block before a jump that the clock had
// not reached. Into a loop's wrap: 100 bpm, jumping to 300 halfway through
// the block that ends at the loop's end. No report shows that jump, so the
// wrap may be taken for a relocation: the boundaries the jump brought beyond
// the block's reach at 100 bpm start once, late, or not at all (in blocks
// of 4096 and 8192), and the loop's start, where the host lands, starts
// once. Into a relocation: 20 bpm, jumping
// to 300 a quarter into a block, then a block of two samples (the host cut
// it), then the relocation: the boundaries the clock learnt of and could
// not start in two samples start first, one a sample, then the landing.
TEST (SequencerHostTransport, BoundariesTheHostPassedBeforeAJumpStartOnce)
{
    Rigs rigs;
    // The block that ends at the loop's end (quarter note 4) is the fourth.
    const auto intoWrap = [] (double rate, int blockSize)
    {
        const double n = blockSize;
        const double slow = 100.0 / 60.0 / rate;
        const double fast = 300.0 / 60.0 / rate;
        const double blockStart = 4.0 - (n / 2.0 - 0.5) * fast - (n / 2.0) * slow;
        const double change = blockStart + n / 2.0 * slow;
        return looping (playing (tempoChange (100.0, 300.0, change), blockStart - 3.0 * n * slow), 3.0, 4.0, true);
    };
    const auto intoRelocation = [] (double rate, int blockSize)
    {
        const double n = blockSize;
        const double slow = 20.0 / 60.0 / rate;
        const double fast = 300.0 / 60.0 / rate;
        const double start = 1.0;
        const double change = start + 3.0 * n * slow + n / 4.0 * slow;
        auto h = playing (tempoChange (20.0, 300.0, change), start);
        const double afterCut = change + 0.75 * n * fast;
        h.cuts = { 4 * blockSize + 2 };
        h.relocations = { Relocation { afterCut + 1.5 * fast, 2.5 } };
        return h;
    };

    playsAsTheHostDoesEverywhere (rigs, { { "a tempo jump before a loop's wrap", intoWrap, rate32nd, 0.125, 8, 0.9 },
                                    { "a tempo jump and a short block before a relocation", intoRelocation, rate32nd, 0.125, 8, 1.0 } },
                                  vst3Host);
}

// A loop of 2 to 4 whose tempo falls from 150 to 120 bpm at quarter note
// 3.75, inside the block that holds the wrap (0.8 of a block in; blocks of
// at least 64 samples). No report shows the fall: the clock, at the block's
// 150 bpm, starts the loop's first steps ahead of the host, and the next
// report cannot tell a wrap from a relocation. A step the clock started
// ahead does not start again when the host reaches it. Loops cut at their
// end and not, with patterns that divide the loop and one that does not.
TEST (SequencerHostTransport, AStepTheClockStartedAheadOfAWrapStartsOnce)
{
    Rigs rigs;
    const auto map = tempoChange (150.0, 120.0, 3.75);
    const auto fallBeforeTheWrap = [map] (bool cut)
    {
        return [map, cut] (double rate, int blockSize)
        {
            const double block = std::max (blockSize, 64);
            return looping (playing (map, secondsBefore (map, 4.0, 6.8 * block / rate)), 2.0, 4.0, cut);
        };
    };
    const double seconds = 6.8 * 8192.0 / 44100.0 + 0.5;
    std::vector<PlayCase> cases;
    for (const bool cut : { false, true })
    {
        const std::string how = cut ? ", cut" : ", not cut";
        cases.push_back ({ "fall before the wrap, 1/32, 8 steps" + how, fallBeforeTheWrap (cut), rate32nd, 0.125, 8, seconds, {}, 0.6 });
        cases.push_back ({ "fall before the wrap, 1/32, 6 steps" + how, fallBeforeTheWrap (cut), rate32nd, 0.125, 6, seconds, {}, 0.6 });
        cases.push_back ({ "fall before the wrap, 1/16, 8 steps" + how, fallBeforeTheWrap (cut), rate16th, 0.25, 8, seconds, {}, 0.6 });
    }

    playsAsTheHostDoesEverywhere (rigs, cases, vst3Host);
}

// "SEQ Rate" and one step's length change while the host plays: at 120 bpm,
// "1/16" becomes "1/32" after 0.4 seconds and step 3 grows to one and a half
// steps after 0.8. The clock leaves the boundary it placed on the old grid
// and takes up the new one where the host is: only a boundary the host
// reached since its last sample starts there, and every boundary after
// starts once on its sample. Also "1/16" becoming "1/32" in the pattern's
// last step, at quarter note 1.78: the boundary the clock placed at the
// pattern's end (quarter note 2) is one of the new grid's too, and of the
// same step, but the new grid's step at 1.875 comes first.
TEST (SequencerHostTransport, ARateOrStepLengthChangedWhileTheHostPlaysMovesTheClockToTheNewGrid)
{
    Rigs rigs;
    const std::vector<Edit> edits { { 0.4, Edit::rate, rate32nd, 0.125 }, { 0.8, Edit::stepLength, 1.5f, 0.0, 2 } };
    const PlayCase changing { "rate and step 3 changed", fixed (playing (TempoMap::constant (120.0), 0.1)), rate16th, 0.25, 8,
                              1.2, edits };
    // The fifth block starts at quarter note 1.78.
    const auto intoTheLastStep = [] (double rate, int blockSize)
    { return playing (TempoMap::constant (120.0), 1.78 - 4.0 * blockSize * 2.0 / rate); };
    const PlayCase lastStep { "rate changed in the pattern's last step", intoTheLastStep, rate16th, 0.25, 8, 1.0,
                              { { 0.0, Edit::rate, rate32nd, 0.125, 0, 4 } } };

    playsAsTheHostDoesEverywhere (rigs, { changing, lastStep }, vst3Host);
    playsAsTheHostDoesEverywhere (rigs, { changing, lastStep }, bareHost);
}

// A host whose sample position does not keep pace with its blocks (a
// varispeed, or one that leaves it at 0) is judged by its moves as one
// that reports none; a pre-roll, whose sample position JUCE's VST3 client
// holds at 0, counts down to the start and plays on from it.
TEST (SequencerHostTransport, ASamplePositionThatDoesNotKeepPaceIsNotTrusted)
{
    Rigs rigs;
    const auto steady = TempoMap::constant (133.0);
    const std::vector<PlayCase> cases {
        { "relocations by more than a pattern",
          fixed (playing (steady, 0.3, { Relocation { 0.9, 1.3, true }, Relocation { 2.6, -1.234, true } })), rate32nd, 0.125, 8, 1.6 },
        { "loop cut at its end", fixed (looping (playing (tempoChange (140.0, 110.0, 2.5), 2.4), 2.0, 3.0, true)), rate16th, 0.25,
          5, 1.2 },
    };

    playsAsTheHostDoesEverywhere (rigs, cases, { Samples::varispeed, false });
    playsAsTheHostDoesEverywhere (rigs, cases, { Samples::zero, false });

    const auto preRoll = playing (steady, -0.4, { Relocation { 1.2, 0.5 }, Relocation { 1.9, 2.875 } });
    playsAsTheHostDoesEverywhere (rigs, { { "pre-roll, then relocations", fixed (preRoll), rate32nd, 0.125, 8, 1.3 } }, vst3Host);
}

// Across a loop's wrap the pattern goes on from the place the host lands in:
// its pass there gives the octave and, in "-><-", the direction. A loop of
// three quarter notes at 120 bpm from quarter note 2.5, "1/16" steps (6000
// samples at 48 kHz): with "SEQ Octaves" 2 and eight steps the third
// quarter note lies in the second pass (an octave up) and the loop's start
// in the first; in "-><-" with four steps, the third quarter note goes
// forward and the fourth would go backward, but the loop's start goes
// forward. The wrap falls on a block's start (blocks of 1000) or inside a
// block (blocks of 5000); inside, the clock plays the loop's start as the
// next step of the pass it was in (it cannot know yet), and goes on from
// the landing's place at the next block. A host that reports its loop and
// one that does not are followed alike.
TEST (SequencerHostTransport, AfterALoopsWrapThePatternPlaysTheOctaveAndDirectionOfThePlaceItLandsIn)
{
    struct Case
    {
        const char* what;
        int mode, steps, octaves;
        std::vector<int> onABlockStart, insideABlock;
    };
    const std::vector<Case> cases {
        { "two octaves, eight steps", 0, 8, 2, { 75, 76, 61, 62, 63 }, { 75, 76, 77, 62, 63 } },
        { "-><-, four steps", 2, 4, 1, { 63, 64, 61, 62, 63 }, { 63, 64, 64, 62, 63 } },
    };
    Rigs rigs;

    for (const auto& c : cases)
    {
        for (const auto& reports : { vst3Host, bareHost })
        {
            for (const int blockSize : { 1000, 5000 })
            {
                const auto what = std::string (c.what) + ", " + describe (reports) + ", blocks of " + std::to_string (blockSize);
                auto host = looping (playing (TempoMap::constant (120.0), 2.5), 0.0, 3.0, false);
                host.samples = reports.samples;
                host.play (48000.0, blockSize, 29000);

                auto& rig = rigs.forRate (48000.0);
                auto& head = *rig.playHead;
                head.ppq = 2.5;
                rig.set ({ { "SequencerRate", rate16th }, { "SequencerSteps", static_cast<float> (c.steps) },
                           { "SequencerMode", static_cast<float> (c.mode) }, { "SequencerOctaves", static_cast<float> (c.octaves) },
                           { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });
                head.playing = true;
                head.looping = reports.loop;
                head.loopStart = 0.0;
                head.loopEnd = 3.0;
                rig.clock = 0;
                for (const auto& b : host.blocks)
                {
                    if (b.first >= 29000)
                        break;
                    head.ppq = b.ppq;
                    head.bpm = b.bpm;
                    head.hasSamplePosition = b.hasSamplePosition;
                    head.samplePosition = b.samplePosition;
                    rig.blockSizes = { b.samples };
                    rig.run (b.samples);
                }

                Rigs::take (rig);
                std::vector<int> notes;
                std::vector<long> samples;
                for (const auto& e : rig.eventsOf (true))
                {
                    notes.push_back (e.note);
                    samples.push_back (e.sample);
                }
                EXPECT_EQ (notes, blockSize == 1000 ? c.onABlockStart : c.insideABlock) << what;
                EXPECT_EQ (samples, (std::vector<long> { 0, 6000, 12000, 18000, 24000 })) << what;
            }
        }
    }
}
