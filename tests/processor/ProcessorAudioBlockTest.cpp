#include "processor/ProcessorTestSupport.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sys/resource.h>
#include <thread>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::ScriptedPlayHead;
using ulka::test::setHostValue;

struct Peak
{
    float value = 0.0f;
    bool allFinite = true;
};

// Renders numSamples in blocks of blockSize with the given MIDI in the first
// block; returns the peak over all output channels.
Peak render (UlkaAudioProcessor& p, int numSamples, int blockSize = 512, const juce::MidiBuffer& firstMidi = {})
{
    juce::AudioBuffer<float> buffer (p.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi (firstMidi);
    Peak peak;

    for (int done = 0; done < numSamples; done += blockSize)
    {
        const int n = std::min (blockSize, numSamples - done);
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        p.processBlock (buffer, midi);
        midi.clear();

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
            {
                const float s = buffer.getSample (ch, i);
                if (! std::isfinite (s))
                    peak.allFinite = false;
                else
                    peak.value = std::max (peak.value, std::abs (s));
            }
    }

    return peak;
}

juce::MidiBuffer noteOn (int note, int velocity = 100, int position = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity)), position);
    return midi;
}

juce::MidiBuffer noteOff (int note, int position = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, note), position);
    return midi;
}

// A plain sustained saw on every module, set through the host parameters as
// a patch or the editor would. The layout's default oscillator mixes are
// silent, and the envelopes open only once the global "Vintage" amount has
// reached the modules, which the first block does.
void setUpTestSound (UlkaAudioProcessor& p)
{
    for (int m = 1; m <= 8; ++m)
    {
        const auto prefix = "voice" + juce::String (m);
        setHostValue (p, prefix + "vco1mix", 0.0f);
        setHostValue (p, prefix + "vcfcutoff", 0.8f);
    }

    render (p, 512);
}

constexpr float minus120dB = 1.0e-6f;

int risingZeroCrossings (const float* samples, int n)
{
    int count = 0;
    for (int i = 1; i < n; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            ++count;
    return count;
}
}

//==============================================================================
TEST (ProcessorAudioBlock, NoteSixtyIsAudibleAndDiesAwayAfterRelease)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 512);
    setUpTestSound (*p);

    const auto silentBefore = render (*p, 4800);
    EXPECT_LT (silentBefore.value, minus120dB);

    const auto held = render (*p, 24000, 512, noteOn (60));
    EXPECT_TRUE (held.allFinite);
    EXPECT_GT (held.value, 0.05f);

    render (*p, 512, 512, noteOff (60));
    render (*p, 3 * 48000);
    const auto tail = render (*p, 4800);
    EXPECT_TRUE (tail.allFinite);
    EXPECT_LT (tail.value, minus120dB);

    // Finished modules are not rendered at all: their oscillators stand still.
    std::vector<double> phases;
    for (auto* module : p->getVoices())
    {
        EXPECT_TRUE (module->isFinished());
        phases.push_back (module->stages().pairStage.phase1);
    }
    render (*p, 512);
    for (size_t i = 0; i < p->getVoices().size(); ++i)
        EXPECT_EQ (p->getVoices()[i]->stages().pairStage.phase1, phases[i]) << "module " << i + 1;
}

TEST (ProcessorAudioBlock, AMinuteOfVariedNotesStaysFinite)
{
    auto p = makeProcessor();
    prepare (*p, 44100.0, 256);
    setUpTestSound (*p);
    setHostValue (*p, "voice1vcfresonance", 1.0f);
    setHostValue (*p, "voice5vcfresonance", 0.9f);

    std::mt19937 random (1234);
    std::uniform_int_distribution<int> noteDist (0, 127), velocityDist (1, 127), lengthDist (64, 8000);
    std::vector<int> held;
    bool finite = true;

    for (int samples = 0; samples < 60 * 44100;)
    {
        juce::MidiBuffer midi;

        if (held.size() < 10 && (random() & 1u) != 0)
        {
            const int note = noteDist (random);
            midi.addEvent (juce::MidiMessage::noteOn (1 + static_cast<int> (random() % 16u), note,
                                                      static_cast<juce::uint8> (velocityDist (random))),
                           static_cast<int> (random() % 256u));
            held.push_back (note);
        }
        else if (! held.empty())
        {
            midi.addEvent (juce::MidiMessage::noteOff (1, held.front()), static_cast<int> (random() % 256u));
            held.erase (held.begin());
        }

        const int length = lengthDist (random);
        finite = render (*p, length, 256, midi).allFinite && finite;
        samples += length;
    }

    EXPECT_TRUE (finite);
}

TEST (ProcessorAudioBlock, ReferenceToneIs440HzAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto p = makeProcessor();
        prepare (*p, rate, 512);
        setHostValue (*p, "GlobalReferenceTone", 1.0f);

        const int oneSecond = static_cast<int> (rate);
        juce::AudioBuffer<float> buffer (2, oneSecond);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi); // settles the output high-pass
        p->processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR (risingZeroCrossings (buffer.getReadPointer (ch), oneSecond), 440, 1);
            const auto range = buffer.findMinMax (ch, 0, oneSecond);
            // 0.7 x 0.4 into the clipper, which gives about tanh (0.6 x 0.28).
            EXPECT_NEAR (range.getEnd(), 0.1664f, 0.005f);
            EXPECT_NEAR (range.getStart(), -0.1664f, 0.005f);
        }
    }
}

TEST (ProcessorAudioBlock, AMonoBusReceivesTheMeanOfBothChannels)
{
    // Two instances built and driven alike; one stereo, one mono.
    const auto build = [] (int channels)
    {
        kestrow::EngineRandom::reseed (77);
        auto p = makeProcessor();
        p->driftNoise.seed (1);
        p->pinkNoiseRing.fill (0.0);
        p->whiteNoiseRing.fill (0.0);
        prepare (*p, 48000.0, 256, channels);
        setUpTestSound (*p);
        setHostValue (*p, "voice1pan", 0.0f);
        setHostValue (*p, "voice2pan", 1.0f);
        return p;
    };

    auto stereo = build (2);
    auto mono = build (1);
    ASSERT_EQ (mono->getTotalNumOutputChannels(), 1);

    juce::AudioBuffer<float> stereoOut (2, 256), monoOut (1, 256);
    juce::MidiBuffer stereoMidi (noteOn (60)), monoMidi (noteOn (60));
    double sumDifference = 0.0, sumLevel = 0.0;

    for (int block = 0; block < 40; ++block)
    {
        stereo->processBlock (stereoOut, stereoMidi);
        mono->processBlock (monoOut, monoMidi);
        stereoMidi.clear();
        monoMidi.clear();

        for (int i = 0; i < 256; ++i)
        {
            const float left = stereoOut.getSample (0, i), right = stereoOut.getSample (1, i);
            sumDifference += std::abs (static_cast<double> (monoOut.getSample (0, i) - (left + right) * 0.5f));
            sumLevel += std::abs (static_cast<double> (left - right));
        }
    }

    EXPECT_GT (sumLevel, 1.0);                 // the channels really differ
    EXPECT_LT (sumDifference, sumLevel * 1e-4); // and mono is their mean
}

TEST (ProcessorAudioBlock, HostStopWithTailOffReleasesEveryNote)
{
    for (const bool tailOff : { true, false })
    {
        SCOPED_TRACE (tailOff ? "tail-off set" : "tail-off clear");
        auto p = makeProcessor();
        ScriptedPlayHead transport;
        p->setPlayHead (&transport);
        prepare (*p, 48000.0, 512);
        setUpTestSound (*p);
        p->getUserSettings()->setProperty ("allowTailOffOnTransportStop", tailOff, nullptr);
        ASSERT_EQ (p->isTailOffOnTransportStop(), tailOff);

        transport.playing = true;
        juce::MidiBuffer chord;
        for (const int note : { 60, 64, 67 })
            chord.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
        EXPECT_GT (render (*p, 4800, 512, chord).value, 0.05f);
        EXPECT_FALSE (p->getVoiceAllocator()->lowerHeldNotes.empty() && p->getVoiceAllocator()->upperHeldNotes.empty());

        transport.playing = false;
        render (*p, 512);
        EXPECT_EQ (p->getVoiceAllocator()->lowerHeldNotes.empty() && p->getVoiceAllocator()->upperHeldNotes.empty(), tailOff);

        render (*p, 2 * 48000);
        const auto after = render (*p, 4800);

        if (tailOff)
            EXPECT_LT (after.value, minus120dB);
        else
            EXPECT_GT (after.value, 0.05f);

        p->setPlayHead (nullptr);
    }
}

TEST (ProcessorAudioBlock, TempoFollowsThePlayHeadAndStaysWithoutOne)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);

    render (*p, 64);
    EXPECT_DOUBLE_EQ (p->currentTempo, 120.0); // no play head: unchanged

    ScriptedPlayHead transport;
    transport.bpm = 90.0;
    transport.ppq = 12.5;
    p->setPlayHead (&transport);
    render (*p, 64);
    EXPECT_DOUBLE_EQ (p->currentTempo, 90.0);
    EXPECT_DOUBLE_EQ (p->getLastHostPosition(), 12.5);

    transport.hasPosition = false; // a play head that tells nothing means 120
    render (*p, 64);
    EXPECT_DOUBLE_EQ (p->currentTempo, 120.0);
    EXPECT_DOUBLE_EQ (p->getLastHostPosition(), 0.0);

    transport.hasPosition = true;
    transport.bpm = std::numeric_limits<double>::quiet_NaN();
    render (*p, 64);
    EXPECT_DOUBLE_EQ (p->currentTempo, 120.0);

    transport.bpm = 140.0;
    render (*p, 64);
    p->setPlayHead (nullptr);
    render (*p, 64);
    EXPECT_DOUBLE_EQ (p->currentTempo, 140.0);
}

// A tempo that single precision cannot hold reaches the engine once, not in
// every block. (Each tempo change also lets the delay lines glide from then
// on, which shows whether the tempo was passed on again.)
TEST (ProcessorAudioBlock, AnUnchangedHostTempoIsPassedOnOnlyOnce)
{
    auto p = makeProcessor();
    ScriptedPlayHead transport;
    transport.bpm = 120.3;
    p->setPlayHead (&transport);
    prepare (*p, 48000.0, 64);

    render (*p, 64);
    EXPECT_FLOAT_EQ (static_cast<float> (p->currentTempo), 120.3f);

    p->effects.delayLines[0].jumpOnChange = true;
    render (*p, 64);
    render (*p, 64);
    EXPECT_TRUE (p->effects.delayLines[0].jumpOnChange);

    transport.bpm = 121.0;
    render (*p, 64);
    EXPECT_FALSE (p->effects.delayLines[0].jumpOnChange);
    p->setPlayHead (nullptr);
}

// Which delay lines and reverbs run for each routing: 0 lower group only,
// 1 both, 2 upper group only; none while bypassed.
TEST (ProcessorAudioBlock, EffectsRunOnlyOnTheirRoutedGroups)
{
    struct Case { bool bypassed; int delaySplit; int reverbSplit; std::array<bool, 4> lines; std::array<bool, 2> reverbs; };
    const Case cases[] = {
        { true, 1, 1, { false, false, false, false }, { false, false } },
        { false, 0, 2, { true, true, false, false }, { false, true } },
        { false, 1, 1, { true, true, true, true }, { true, true } },
        { false, 2, 0, { false, false, true, true }, { true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bypassed ? "bypassed" : "on") + ", delay " + juce::String (c.delaySplit)
                      + ", reverb " + juce::String (c.reverbSplit));
        auto p = makeProcessor();
        prepare (*p, 48000.0, 64);
        render (*p, 64); // the first block applies the engine defaults
        p->effects.bypassed = c.bypassed;
        p->effects.delaySplit = c.delaySplit;
        p->effects.reverbSplit = c.reverbSplit;

        std::array<int, 4> lineStart {};
        for (size_t i = 0; i < 4; ++i)
            lineStart[i] = p->effects.delayLines[i].writeIndex;
        const std::array<int, 2> reverbStart { p->effects.reverbs[0].leftPreDelay.writeIndex, p->effects.reverbs[1].leftPreDelay.writeIndex };

        render (*p, 64);

        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (p->effects.delayLines[i].writeIndex != lineStart[i], c.lines[i]) << "line " << i + 1;
        for (size_t i = 0; i < 2; ++i)
            EXPECT_EQ (p->effects.reverbs[i].leftPreDelay.writeIndex != reverbStart[i], c.reverbs[i]) << "reverb " << i + 1;
    }
}

TEST (ProcessorAudioBlock, PrepareToPlayForgetsHeldNotesAndSilencesModules)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 512);
    setUpTestSound (*p);
    setHostValue (*p, "KeyboardVoiceMode", 1.0f); // mono: a released key brings back the one below
    render (*p, 512);

    render (*p, 512, 512, noteOn (60));
    render (*p, 512, 512, noteOn (64));
    ASSERT_FALSE (p->getVoiceAllocator()->lowerHeldNotes.empty() && p->getVoiceAllocator()->upperHeldNotes.empty());

    prepare (*p, 48000.0, 512);
    EXPECT_TRUE (p->getVoiceAllocator()->lowerHeldNotes.empty());
    EXPECT_TRUE (p->getVoiceAllocator()->upperHeldNotes.empty());

    // Releasing the top key after the reset must not revive note 60.
    render (*p, 512, 512, noteOff (64));
    render (*p, 48000);
    EXPECT_LT (render (*p, 4800).value, minus120dB);
}

TEST (ProcessorAudioBlock, BlocksWithNotesLocksAndParameterChangesDoNotAllocate)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 256);
    setUpTestSound (*p);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    // Warm up: every path taken once.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 10);
    p->processBlock (buffer, midi);
    midi.clear();

    std::size_t allocations = 0;

    for (int block = 0; block < 200; ++block)
    {
        midi.clear();
        if (block % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, static_cast<juce::uint8> (90)), block % 256);
        if (block % 5 == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block + 3) % 24), (block * 3) % 256);
        if (block % 11 == 0)
            setHostValue (*p, "voice3vcfcutoff", static_cast<float> (block % 10) / 10.0f);
        if (block % 13 == 0)
            p->getPerInstanceState().getChild (block % 8).setProperty ("lock", block % 2, nullptr);

        ulka::test::AllocationCounter counter;
        p->processBlock (buffer, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
}

// A fresh audio thread's stack is not yet there: whatever the first notes
// need beyond the silent blocks would come from the kernel page by page,
// each a page fault inside the block that starts them (five of them made it
// three times as long as its neighbours). The silent blocks before must have
// taken them.
TEST (ProcessorAudioBlock, TheFirstNotesOnAFreshAudioThreadTakeNoPageFaults)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers keep a shadow of the stack, touched on its own";
#else
    // The render path's code and shared tables are loaded first, on this
    // thread, so that only the fresh thread's own stack is new.
    {
        auto warm = makeProcessor();
        prepare (*warm, 48000.0, 64);
        setUpTestSound (*warm);
        render (*warm, 4800, 64, noteOn (60));
    }

    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);
    setUpTestSound (*p);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer silence, chord;
    for (const int note : { 36, 43, 48, 55, 60, 64, 67, 72 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);

    long faults = -1;
    std::thread audio ([&]
    {
        for (int i = 0; i < 4; ++i)
            p->processBlock (buffer, silence);

        rusage before {}, after {};
        getrusage (RUSAGE_THREAD, &before);
        p->processBlock (buffer, chord);
        getrusage (RUSAGE_THREAD, &after);
        faults = after.ru_minflt - before.ru_minflt;
    });
    audio.join();

    EXPECT_EQ (faults, 0);
    EXPECT_FALSE (p->getVoices()[0]->isFinished()) << "the chord should have started";
#endif
}

//==============================================================================
// The vibrato oscillator runs per sample: each sample's factor is 2 to the
// power depth x cos(2 pi i / 65536) at the table index i = (int) phase, and
// the phase then moves on by rate x 65536 / sample rate. Blocks of one
// sample show every sample's factor.
TEST (ProcessorAudioBlock, VibratoFactorFollowsTheCosineEverySample)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 1);
    setHostValue (*p, "GlobalVibratoAmount", 0.5f); // depth (0.6 x 0.5)^3 = 0.027
    setHostValue (*p, "GlobalVibratoRate", 12.0f);
    render (*p, 64 * 60, 64); // the ramps land

    const double depth = 0.027;
    const double increment = 12.0 * 65536.0 / 48000.0;
    double phase = p->getVibratoPhase();
    int wraps = 0;

    for (int i = 0; i < 6000; ++i) // 1.5 cycles
    {
        render (*p, 1, 1);
        const double table = std::cos (2.0 * 3.141592653589793 * std::floor (phase) / 65536.0);
        ASSERT_NEAR (p->getVibratoFactor(), std::exp2 (depth * table), 1.0e-6) << "sample " << i;

        phase += increment;
        if (phase >= 65536.0)
        {
            phase -= 65536.0;
            ++wraps;
        }
    }
    EXPECT_GE (wraps, 1);
}

// Silence is not zero: the lower group starts at 9.7e-8, the upper at 7e-8
// and the silent reference tone is 6.7e-8, the groups scaled by their
// volumes and all three by the group gain 0.4. The output high-pass (a
// Chamberlin filter with coefficient 60 / sample rate and damping 1.6)
// passes the step of that sum and then removes it. The soft clipper after it
// feeds its shaper half the signal with no gain makeup, so a small, slowly
// varying signal leaves it as 0.6 times itself.
TEST (ProcessorAudioBlock, SilentOutputIsTheOffsetsThroughTheOutputHighPass)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 256);
    render (*p, 256 * 64, 256); // every ramp has landed: nothing writes the levels again

    // Distinct group levels, so that each offset shows by its own weight.
    p->lowerVolume = 0.5f;
    p->upperVolume = 0.25f;
    p->outputStage.highPassLow = {};
    p->outputStage.highPassBand = {};

    const double step = 0.4 * (6.7e-8 + 9.7e-8 * 0.5 + 7e-8 * 0.25);
    const double f = static_cast<double> (static_cast<float> (60.0 / 48000.0));
    double low = 0.0, band = 0.0;

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    double largest = 0.0, smallest = 0.0;

    for (int block = 0; block < 40; ++block)
    {
        p->processBlock (buffer, midi);

        for (int i = 0; i < 256; ++i)
        {
            low += f * band;
            const double high = step - low - 1.6 * band;
            band += f * high;

            const int n = block * 256 + i;
            largest = std::max (largest, high);
            smallest = std::min (smallest, high);
            // The clipper's filters also delay by a few samples: past the
            // step itself the signal moves by far less than 2 % of the step
            // within that delay.
            if (n >= 64)
            {
                ASSERT_NEAR (buffer.getSample (0, i), 0.6 * high, 0.02 * step) << "sample " << n;
                ASSERT_NEAR (buffer.getSample (1, i), 0.6 * high, 0.02 * step) << "sample " << n;
            }
        }
    }

    // The case shows something: the step was passed and then undershot.
    EXPECT_GT (largest, 0.9 * step);
    EXPECT_LT (smallest, -0.05 * step);
}
