#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "support/AllocationCounter.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <iterator>

// A seeded walk of host transports through the whole processor with the
// sequencer synced: hosts that play, stop, relocate, loop on and off the
// pattern's grid, change and ramp their tempo, pre-roll, count their samples
// exactly, at a varispeed, not at all or held at 0, and now and then report
// values no host sends (non-finite or huge tempi and positions, sample
// counts at the ends of int64's range, reversed, empty and non-finite
// loops, play toggled in every block). Whatever the host does, every block
// stays finite, allocates nothing and takes no pathological time, each note
// the clock starts has ended before the next one starts (a chord: before
// the next chord), and once the host stops no module holds a key. The
// sanitizer build runs it too, where any overflow or out-of-range
// conversion stops it.
namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::ScriptedPlayHead;
using ulka::test::setHostValue;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double dblMax = std::numeric_limits<double>::max();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

constexpr int largestBlock = 8192;

// The walk's own generator (SplitMix64), so that a seed walks the same way
// with every standard library.
class WalkRandom
{
public:
    explicit WalkRandom (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    double unit() { return static_cast<double> (next() >> 11) * 0x1.0p-53; }
    bool chance (double p) { return unit() < p; }
    double between (double low, double high) { return low + (high - low) * unit(); }
    int below (int n) { return static_cast<int> (next() % static_cast<std::uint64_t> (n)); }
    int from (int low, int high) { return low + below (high - low + 1); }

    template <typename T, std::size_t n>
    T pick (const std::array<T, n>& choices) { return choices[static_cast<std::size_t> (below (static_cast<int> (n)))]; }

private:
    std::uint64_t state;
};

// Every note the clock sends, judged as it comes (on the audio thread, so
// without allocating): per target (module 8, the allocator) the notes
// started and not yet ended. A note may start only once every earlier one
// has ended, a chord's notes in one sample; a host stop ends everything
// (the processor releases every module and the allocator).
class NoteLedger final : public StepSequencer::NoteObserver
{
public:
    bool chords = false;

    void sequencerNote (std::int64_t sample, bool isOn, int note, int, bool toModule8) noexcept override
    {
        auto& t = targets[toModule8 ? 1 : 0];

        if (note < 0 || note > 127)
        {
            if (isOn)
                fault (sample, "a note-on out of range");
            return;
        }

        if (! isOn)
        {
            // An end of a note the stop already released is no fault.
            if (t.open[static_cast<std::size_t> (note)] > 0)
            {
                --t.open[static_cast<std::size_t> (note)];
                --t.sounding;
            }
            return;
        }

        ++ons;
        const int startedHere = sample == t.lastOnSample ? t.startedAtLastOn : 0;

        if (t.sounding > (chords ? startedHere : 0))
            fault (sample, "a note started while an earlier one had not ended");

        t.lastOnSample = sample;
        t.startedAtLastOn = startedHere + 1;
        ++t.open[static_cast<std::size_t> (note)];
        ++t.sounding;
    }

    void hostStopped() noexcept { targets = {}; }

    long ons = 0;
    int faults = 0;
    std::int64_t firstFaultSample = -1;
    const char* firstFault = nullptr;

private:
    void fault (std::int64_t sample, const char* what) noexcept
    {
        if (faults++ == 0)
        {
            firstFaultSample = sample;
            firstFault = what;
        }
    }

    struct Target
    {
        std::array<int, 128> open {};
        int sounding = 0;
        std::int64_t lastOnSample = -1;
        int startedAtLastOn = 0;
    };
    std::array<Target, 2> targets {};
};

// What the seed sets up: the rate, the pattern and how it plays.
struct Setup
{
    double sampleRate = 48000.0;
    float seqRate = 14.0f;      // "SequencerRate": 0 "16/4" .. 15 "1/32"
    int steps = 8;
    int mode = 0;               // 0-3, 4 chords (through the allocator only)
    bool toModule8 = true;
    int octaves = 1;
    int voiceMode = 0;
    bool lfoSynced = false;
    bool renders = false;       // the modules render in some stretches
    std::array<int, 8> notes {};
    std::array<int, 8> velocities {};
    std::array<float, 8> gates {};
    float swing = 0.5f;

    // The seed's place in the walk picks the output, chords, synced LFOs and
    // rendering, so that every combination is walked; the rest is drawn.
    static Setup draw (WalkRandom& random, int place)
    {
        Setup s;
        s.sampleRate = random.pick (std::array<double, 4> { 44100.0, 48000.0, 88200.0, 96000.0 });
        // Mostly steps of a quarter note down to a 32nd (many notes), now
        // and then longer ones, up to four bars.
        s.seqRate = static_cast<float> (random.chance (0.8) ? random.from (10, 15) : random.from (0, 9));
        s.steps = random.from (1, 8);
        s.toModule8 = place % 2 == 0;
        s.mode = ! s.toModule8 && place % 4 == 1 ? 4 : random.from (0, 3);
        s.octaves = random.from (1, 3);
        s.voiceMode = random.from (0, 2);
        s.lfoSynced = (place / 2) % 2 == 1;
        s.renders = (place / 4) % 2 == 0;
        for (std::size_t i = 0; i < 8; ++i)
        {
            s.notes[i] = random.from (36, 84);
            s.velocities[i] = random.chance (0.15) ? 0 : random.from (1, 127);
            s.gates[i] = random.chance (0.1) ? random.pick (std::array<float, 2> { 0.0f, 1.0f }) : static_cast<float> (random.between (0.05, 1.0));
        }
        s.swing = static_cast<float> (random.between (0.3, 0.7));
        return s;
    }

    std::string describe() const
    {
        std::ostringstream out;
        out << sampleRate << " Hz, rate " << seqRate << ", " << steps << " steps, mode " << mode
            << (toModule8 ? ", module 8" : ", allocator") << ", " << octaves << " octaves, voice mode " << voiceMode
            << (lfoSynced ? ", LFOs synced" : "") << (renders ? ", modules render" : "");
        return out.str();
    }

    void apply (UlkaAudioProcessor& p) const
    {
        // An audible saw on every module (the layout's default mixes are
        // silent), its LFO and VCO3 synced in some seeds.
        for (int m = 1; m <= 8; ++m)
        {
            namespace T = ParameterSuffix::TAVO;
            const auto id = [m] (const juce::String& suffix) { return ParameterSuffix::moduleParameterId (m, suffix); };
            setHostValue (p, id ("vco1mix"), 0.0f);
            setHostValue (p, id ("vcfcutoff"), 0.8f);
            if (lfoSynced)
            {
                setHostValue (p, id (T::LFOSYNC), 1.0f);
                setHostValue (p, id (T::LFOSYNCINTRO), static_cast<float> ((m * 5) % 16));
                setHostValue (p, id (T::LFOSYNCRATE), static_cast<float> ((m * 3) % 16));
                setHostValue (p, id (T::VCO3LFOMODE), 2.0f);
                setHostValue (p, id (T::VCO3SYNCINTRO), static_cast<float> ((m * 7) % 16));
            }
        }

        setHostValue (p, "KeyboardVoiceMode", static_cast<float> (voiceMode));
        for (int step = 1; step <= 8; ++step)
        {
            const auto i = static_cast<std::size_t> (step - 1);
            const auto prefix = "Sequencer" + juce::String (step);
            setHostValue (p, prefix, static_cast<float> (notes[i]));
            setHostValue (p, prefix + "Gate", gates[i]);
            setHostValue (p, prefix + "Velo", static_cast<float> (velocities[i]));
        }
        setHostValue (p, "Sequencer2Swing", swing);
        setHostValue (p, "Sequencer6Swing", 1.0f - swing);
        setHostValue (p, "SequencerRate", seqRate);
        setHostValue (p, "SequencerSteps", static_cast<float> (steps));
        setHostValue (p, "SequencerMode", static_cast<float> (mode));
        setHostValue (p, "SequencerOctaves", static_cast<float> (octaves));
        setHostValue (p, "SequencerOutput", toModule8 ? 0.0f : 1.0f);
        setHostValue (p, "SequencerDawSync", 1.0f);
        setHostValue (p, "SequencerOn", 1.0f);
    }
};

// The walking host: its own transport, moved by its blocks, and what it
// reports of it, now and then spoilt by a value no host sends.
class WalkingHost
{
public:
    WalkingHost (WalkRandom& r, double rate) : random (r), sampleRate (rate) {}

    ScriptedPlayHead head;

    // Before a block: the host's moves, then its report.
    void beforeBlock()
    {
        decideMoves();
        report();
    }

    // After a block of n samples: the transport moves on.
    void afterBlock (int n)
    {
        if (! playing || n == 0)
            return;

        // The tempo's ramp, if any, and the position as its integral.
        const double before = ppq;
        const int ramped = std::min (n, rampSamplesLeft);
        const double dn = static_cast<double> (ramped);
        ppq += (bpm * dn + rampPerSample * dn * dn / 2.0) / 60.0 / sampleRate;
        bpm += rampPerSample * dn;
        rampSamplesLeft -= ramped;
        ppq += bpm * static_cast<double> (n - ramped) / 60.0 / sampleRate;

        // A loop's end passed inside the block takes the host back.
        if (looping && before < loopEnd && ppq >= loopEnd)
        {
            while (ppq >= loopEnd)
                ppq -= loopEnd - loopStart;
            resetSampleCount();
        }
        else if (count == Count::varispeed)
        {
            samples += static_cast<std::int64_t> (std::llround (static_cast<double> (n) * varispeed));
        }
        else
        {
            samples += n;
        }
    }

    bool reportsPlaying() const { return head.hasPosition && head.playing; }

    std::string describe() const
    {
        std::ostringstream out;
        out.precision (17);
        if (! head.hasPosition)
            return "no position";
        out << (head.playing ? "playing" : "stopped") << " at " << head.ppq << " qn, " << head.bpm << " bpm";
        if (head.hasSamplePosition)
            out << ", sample " << head.samplePosition;
        if (head.looping)
            out << ", loop " << head.loopStart << " .. " << head.loopEnd;
        if (spoilt != Spoilt::none)
            out << " (spoilt " << static_cast<int> (spoilt) << ")";
        return out.str();
    }

private:
    enum class Count { exact, varispeed, absent, clampedAtZero };
    enum class Spoilt
    {
        none, tempoNaN, tempoInfinite, tempoMinusInfinite, tempoMillionth, tempoHuge, tempoNegative, tempoZero,
        positionNaN, positionInfinite, positionHuge, positionLargest, positionMinusLargest, positionPastBound,
        samplesLargest, samplesSmallest, samplesJumpTo2e62, samplesPast2e53, loopReversed, loopEmpty,
        loopNaN, loopEndless, loopHuge, nothingReported, count
    };

    void decideMoves()
    {
        if (spoiltBlocksLeft > 0 && --spoiltBlocksLeft == 0)
            spoilt = Spoilt::none;
        else if (spoilt == Spoilt::none && random.chance (0.06))
        {
            spoilt = static_cast<Spoilt> (random.from (1, static_cast<int> (Spoilt::count) - 1));
            spoiltBlocksLeft = random.from (1, 6);
        }

        // Play toggled in every block, for a while.
        if (toggleBlocksLeft > 0)
        {
            --toggleBlocksLeft;
            playing = ! playing;
            return;
        }

        if (! playing)
        {
            if (random.chance (0.1))
                relocate();
            if (random.chance (0.25))
                start();
            return;
        }

        if (random.chance (0.03))
        {
            playing = false;
            return;
        }
        if (random.chance (0.01))
            toggleBlocksLeft = random.from (2, 12);
        if (random.chance (0.03))
            relocate();
        if (random.chance (0.03))
        {
            bpm = random.between (30.0, 300.0);
            rampSamplesLeft = 0;
            resetSampleCount();
        }
        if (random.chance (0.02))
        {
            // A ramp inside the blocks, reported at each block's start.
            rampSamplesLeft = random.from (1, 8) * static_cast<int> (sampleRate / 4.0);
            rampPerSample = (random.between (30.0, 300.0) - bpm) / static_cast<double> (rampSamplesLeft);
        }
        if (random.chance (0.02))
            toggleLoop();
        if (random.chance (0.02))
            changeCount();
    }

    void start()
    {
        playing = true;
        if (random.chance (0.3))
        {
            // A pre-roll, on the grid or off it.
            ppq = random.chance (0.5) ? -static_cast<double> (random.from (1, 8)) * 0.5 : -random.between (0.01, 4.0);
            resetSampleCount();
        }
    }

    void relocate()
    {
        // On a sixteenth or anywhere; now and then far into a song, up to
        // just short of the bound on positions.
        const double to = random.chance (0.05) ? 134217728.0 - random.between (0.0, 1.0e6) : random.between (0.0, 64.0);
        ppq = random.chance (0.5) ? std::floor (to * 4.0) / 4.0 : to;
        resetSampleCount();
    }

    void toggleLoop()
    {
        looping = ! looping;
        if (! looping)
            return;

        // A loop on the grid (whole quarters) or off it, around the
        // position or ahead of it.
        loopStart = random.chance (0.6) ? static_cast<double> (random.from (0, 16)) : random.between (0.0, 16.0);
        loopEnd = loopStart + (random.chance (0.6) ? static_cast<double> (random.from (1, 8)) : random.between (0.1, 8.0));
        if (random.chance (0.5))
            ppq = random.between (loopStart, loopEnd);
        resetSampleCount();
    }

    void changeCount()
    {
        count = static_cast<Count> (random.from (0, 3));
        varispeed = random.between (0.9, 1.1);
        resetSampleCount();
    }

    // A host's project time in samples at its position (at its tempo now).
    void resetSampleCount() { samples = static_cast<std::int64_t> (std::llround (ppq * 60.0 / bpm * sampleRate)); }

    void report()
    {
        head.hasPosition = true;
        head.playing = playing;
        head.ppq = ppq;
        head.bpm = bpm;
        head.hasSamplePosition = count != Count::absent;
        head.samplePosition = count == Count::clampedAtZero ? std::max<std::int64_t> (samples, 0) : samples;
        head.looping = looping;
        head.loopStart = loopStart;
        head.loopEnd = loopEnd;
        ++reports;

        switch (spoilt)
        {
            case Spoilt::tempoNaN:             head.bpm = nan; break;
            case Spoilt::tempoInfinite:        head.bpm = inf; break;
            case Spoilt::tempoMinusInfinite:   head.bpm = -inf; break;
            case Spoilt::tempoMillionth:       head.bpm = 1.0e-6; break;
            case Spoilt::tempoHuge:            head.bpm = 1.0e300; break;
            case Spoilt::tempoNegative:        head.bpm = -90.0; break;
            case Spoilt::tempoZero:            head.bpm = 0.0; break;
            case Spoilt::positionNaN:          head.ppq = nan; break;
            case Spoilt::positionInfinite:     head.ppq = inf; break;
            case Spoilt::positionHuge:         head.ppq = 1.0e308; break;
            case Spoilt::positionLargest:      head.ppq = dblMax; break;
            case Spoilt::positionMinusLargest: head.ppq = -dblMax; break;
            case Spoilt::positionPastBound:    head.ppq = 134217728.0 + ppq + 1.0; break;
            case Spoilt::samplesLargest:       head.hasSamplePosition = true; head.samplePosition = int64Max; break;
            case Spoilt::samplesSmallest:      head.hasSamplePosition = true; head.samplePosition = int64Min; break;
            case Spoilt::samplesJumpTo2e62:
                head.hasSamplePosition = true;
                if (reports % 2 == 0)
                    head.samplePosition = std::int64_t { 1 } << 62;
                break;
            case Spoilt::samplesPast2e53:
                head.hasSamplePosition = true;
                head.samplePosition = (std::int64_t { 1 } << 53) + 1 + std::max<std::int64_t> (samples, 0);
                break;
            case Spoilt::loopReversed:         head.looping = true; head.loopStart = 8.0; head.loopEnd = 4.0; break;
            case Spoilt::loopEmpty:            head.looping = true; head.loopStart = head.loopEnd = std::floor (ppq); break;
            case Spoilt::loopNaN:              head.looping = true; head.loopStart = nan; head.loopEnd = 4.0; break;
            case Spoilt::loopEndless:          head.looping = true; head.loopStart = 0.0; head.loopEnd = inf; break;
            case Spoilt::loopHuge:             head.looping = true; head.loopStart = 1.0e308; head.loopEnd = dblMax; break;
            case Spoilt::nothingReported:      head.hasPosition = false; break;
            case Spoilt::none:
            case Spoilt::count:
                break;
        }
    }

    WalkRandom& random;
    const double sampleRate;

    bool playing = false;
    double ppq = 0.0;
    double bpm = 120.0;
    double rampPerSample = 0.0;
    int rampSamplesLeft = 0;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 4.0;
    Count count = Count::exact;
    double varispeed = 1.0;
    std::int64_t samples = 0;
    int toggleBlocksLeft = 0;
    Spoilt spoilt = Spoilt::none;
    int spoiltBlocksLeft = 0;
    long reports = 0;
};

int drawBlockSize (WalkRandom& random)
{
    const double u = random.unit();
    if (u < 0.05)
        return 0;
    if (u < 0.08)
        return 1;
    if (u < 0.18)
        return random.from (2, 63);
    if (u < 0.78)
        return random.pick (std::array<int, 5> { 64, 128, 256, 512, 1024 });
    if (u < 0.95)
        return random.from (1000, largestBlock);
    return largestBlock;
}

// How the walk is cut: seeds, blocks per seed, and the blocks in which the
// modules render (a stretch of blocks of at most 512 samples in the seeds
// that render; elsewhere the clock runs and the modules stay silent, which
// is far cheaper). Each seed builds a processor of its own, which costs as
// much under the sanitizers as a thousand blocks: fewer, longer walks.
constexpr std::uint64_t walkSeeds[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
constexpr int blocksPerSeed = 2500;
constexpr int renderStretchBlocks = 400;

// The slowest block of the walk in Release, some 3 ms, rounded up.
constexpr double quietWorstBlockMs = 4.0;

TEST (HostTransportWalk, EveryHostTransportPlaysFiniteWithoutAllocationHangOrStuckNotes)
{
    long totalOns = 0;
    float loudest = 0.0f;
    const double blockLimitMs = ulka::test::hangLimitMs (quietWorstBlockMs);

    for (int place = 0; place < static_cast<int> (std::size (walkSeeds)); ++place)
    {
        const auto seed = walkSeeds[static_cast<std::size_t> (place)];
        WalkRandom random (seed);
        const auto setup = Setup::draw (random, place);
        SCOPED_TRACE ("seed " + std::to_string (seed) + ": " + setup.describe());

        auto p = makeProcessor();
        prepare (*p, setup.sampleRate, largestBlock);
        p->getUserSettings()->setProperty ("allowTailOffOnTransportStop", true, nullptr);
        ASSERT_TRUE (p->isTailOffOnTransportStop());
        setup.apply (*p);
        ulka::test::renderBlocks (*p, 4, 64);

        NoteLedger ledger;
        ledger.chords = setup.mode == 4 && ! setup.toModule8;
        p->getSequencer().seqNoteObserver = &ledger;

        WalkingHost host (random, setup.sampleRate);
        p->setPlayHead (&host.head);

        juce::AudioBuffer<float> buffer (2, largestBlock);
        juce::MidiBuffer midi;
        const int renderFrom = setup.renders ? random.from (0, blocksPerSeed - renderStretchBlocks) : blocksPerSeed;
        bool wasPlaying = false;

        for (int block = 0; block <= blocksPerSeed; ++block)
        {
            // The last block stops the host.
            const bool last = block == blocksPerSeed;
            host.beforeBlock();
            if (last)
                host.head.playing = false;

            const bool renders = block >= renderFrom && block < renderFrom + renderStretchBlocks;
            const int n = renders ? std::min (drawBlockSize (random), 512) : drawBlockSize (random);
            p->renderModules = renders;
            buffer.setSize (2, n, false, false, true);

            std::size_t allocations = 0;
            const auto started = std::chrono::steady_clock::now();
            {
                ulka::test::AllocationCounter counter;
                p->processBlock (buffer, midi);
                allocations = counter.count();
            }
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;

            const auto where = [&] { return "block " + std::to_string (block) + " of " + std::to_string (n) + " samples, " + host.describe(); };
            ASSERT_EQ (allocations, 0u) << where();
            ASSERT_LT (took.count(), blockLimitMs) << where();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    const float s = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (s)) << where() << ", channel " << ch << ", sample " << i;
                    loudest = std::max (loudest, std::abs (s));
                }

            ASSERT_EQ (ledger.faults, 0) << ledger.firstFault << " at clock sample " << ledger.firstFaultSample << ", by "
                                         << where();

            const bool playingNow = host.reportsPlaying();
            if (wasPlaying && ! playingNow)
            {
                for (auto* module : p->getVoices())
                    ASSERT_EQ (module->note, -1) << "module " << module->moduleNumber() << " holds a key after the stop in "
                                                 << where();
                ledger.hostStopped();
            }
            wasPlaying = playingNow;
            host.afterBlock (n);
        }

        totalOns += ledger.ons;
        p->getSequencer().seqNoteObserver = nullptr;
        p->setPlayHead (nullptr);
    }

    // The walk played: the clock started notes, and real audio was checked.
    EXPECT_GT (totalOns, 1000);
    EXPECT_GT (loudest, 1.0e-3f);
}
}
