#include "processor/SequencerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

// A synced sequencer under a host transport that loops, relocates and ramps
// its tempo, played in the block sizes hosts use.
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

std::string describeBlock (const HostBlock& b)
{
    return "block at sample " + std::to_string (b.firstSample) + " (ppq " + std::to_string (b.ppq) + ", "
           + std::to_string (b.bpm) + " bpm)";
}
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

            SequencerRig rig (sampleRate);
            rig.attachPlayHead();
            rig.playHead->bpm = blocks.front().bpm;
            rig.playHead->ppq = blocks.front().ppq;
            rig.setPattern (numberedSteps);
            for (size_t step = 0; step < stepGates.size(); ++step)
                ulka::test::setHostValue (rig.p(), "Sequencer" + juce::String (step + 1) + "Gate", stepGates[step]);
            for (int i = 0; i < 60; ++i)
                rig.settle(); // let the gates' ramps land
            for (size_t step = 0; step < stepGates.size(); ++step)
                ASSERT_NEAR (rig.p().getSequencer().seqGates[step], stepGates[step], 1.0e-6f) << "step " << step + 1;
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

            // Module 8 plays one note at a time: each start is followed by
            // its own end before the next start.
            const auto& events = rig.events;
            std::vector<NoteEvent> gotOns, gotOffs;
            for (const auto& e : events)
                (e.on ? gotOns : gotOffs).push_back (e);
            for (size_t i = 0; i < events.size(); ++i)
            {
                const bool expectOn = i % 2 == 0;
                if (events[i].on != expectOn || (! expectOn && events[i].note != events[i - 1].note))
                {
                    ADD_FAILURE() << what << ": event " << i << " (note " << events[i].note
                                  << (events[i].on ? " on" : " off") << " at " << events[i].sample
                                  << ") breaks the on-off order, in the " << blockAt (events[i].sample);
                    break;
                }
            }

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
void playsEveryDueStepOnce (const TimelineCase& c, double sampleRate, int blockSize, double seconds)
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

    SequencerRig rig (sampleRate);
    rig.attachPlayHead();
    rig.playHead->bpm = blocks.front().bpm;
    rig.playHead->ppq = blocks.front().ppq;
    rig.setPattern (numberedSteps);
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

    const auto& events = rig.events;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const bool expectOn = i % 2 == 0;
        if (events[i].on != expectOn || (! expectOn && events[i].note != events[i - 1].note))
        {
            ADD_FAILURE() << what << ": event " << i << " (note " << events[i].note
                          << (events[i].on ? " on" : " off") << " at " << events[i].sample
                          << ") breaks the on-off order";
            break;
        }
    }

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

    for (const auto& c : cases)
        for (const auto& [sampleRate, blockSize] : everyRateAndBlockSize (sampleRates, blockSizes))
            playsEveryDueStepOnce (c, sampleRate, blockSize, blockSize == 1 ? std::min (c.seconds, 0.8) : c.seconds);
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

    for (const auto& c : cases)
        for (const auto& [sampleRate, blockSize] : { std::pair { 44100.0, 333 }, std::pair { 48000.0, 1024 } })
            playsEveryDueStepOnce (c, sampleRate, blockSize, c.seconds);
}
