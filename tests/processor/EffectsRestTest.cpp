#include "processor/ProcessorTestSupport.h"

#include "engine/framework/EngineRandom.h"
#include "support/ReferenceScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// An instance whose effects and clippers rest when nothing moves must play
// exactly what one that always runs them plays: tails ring out in full, and
// the first note after a rest carries on from the state the rest kept.
namespace
{
using ulka::test::prepare;
using ulka::test::setHostValue;

constexpr double rate = 48000.0;
constexpr int blockSize = 100;    // not a divisor of the render chunk

struct Pair
{
    std::unique_ptr<UlkaAudioProcessor> resting, running;
    juce::AudioBuffer<float> a { 2, blockSize }, b { 2, blockSize };

    // Both from the same seeds and settings; only one may rest.
    Pair (float delayFeedback, float reverbDecay)
    {
        for (auto* p : { &resting, &running })
        {
            kestrow::EngineRandom::reseed (ulka::test::ReferenceScene::engineSeed);
            *p = std::make_unique<UlkaAudioProcessor>();
            ulka::test::ReferenceScene::seedDriftNoise (**p);
            prepare (**p, rate, blockSize);
            setHostValue (**p, "KeyboardVoiceMode", 0.0f);
            setHostValue (**p, "DelayBypass", 1.0f);
            setHostValue (**p, "DelaySplit", 1.0f);
            setHostValue (**p, "DelayFeedback", delayFeedback);
            setHostValue (**p, "MatrixReverbSplit", 1.0f);
            setHostValue (**p, "MatrixReverbDecay", reverbDecay);
            for (int m = 1; m <= 8; ++m)
                setHostValue (**p, "voice" + juce::String (m) + "vco2mix", 1.0f);
        }
        running->skipWorkAtRest = false;
    }

    // One block in each; returns the largest difference between them.
    double block (const juce::MidiBuffer& midi = {})
    {
        juce::MidiBuffer m1 (midi), m2 (midi);
        resting->processBlock (a, m1);
        running->processBlock (b, m2);

        double worst = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                worst = std::max (worst, static_cast<double> (std::abs (a.getSample (ch, i) - b.getSample (ch, i))));
        return worst;
    }

    float peak() const { return a.getMagnitude (0, blockSize); }
};

juce::MidiBuffer notes (bool on)
{
    juce::MidiBuffer midi;
    for (const int note : { 48, 55, 64 })
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (110))
                          : juce::MidiMessage::noteOff (1, note), 0);
    return midi;
}

int blocksFor (double seconds) { return static_cast<int> (seconds * rate / blockSize); }
}

TEST (EffectsRest, TailsRingOutThenRestAndTheNextNoteCarriesOn)
{
    Pair pair (0.3f, 0.2f);
    pair.block (notes (true));
    for (int b = 0; b < blocksFor (0.4); ++b)
        pair.block();
    EXPECT_GT (pair.peak(), 0.05f);
    pair.block (notes (false));

    // Until the first rest the two run the same arithmetic: the tail is the
    // same to the bit. From then on the output stays within the rest
    // tolerance of the full render (below -180 dB: the held values replace
    // changes smaller than that).
    const auto anyResting = [&pair] { return pair.resting->effects.resting || pair.resting->outputStage.clippersResting; };
    int blocks = 0;
    for (; ! anyResting() && blocks < blocksFor (30.0); ++blocks)
        ASSERT_EQ (pair.block(), 0.0) << "block " << blocks;

    double worst = 0.0;
    for (; ! (pair.resting->effects.resting && pair.resting->outputStage.clippersResting) && blocks < blocksFor (30.0); ++blocks)
        worst = std::max (worst, pair.block());
    ASSERT_TRUE (pair.resting->effects.resting && pair.resting->outputStage.clippersResting) << "never came to rest";

    // At rest the effects skip their reads, but their rings, read points and
    // modulators move on exactly as in the full render.
    for (int b = 0; b < blocksFor (1.0); ++b)
        worst = std::max (worst, pair.block());
    ASSERT_TRUE (pair.resting->effects.resting);
    for (std::size_t k = 0; k < pair.resting->effects.delayLines.size(); ++k)
    {
        EXPECT_EQ (pair.resting->effects.delayLines[k].writeIndex, pair.running->effects.delayLines[k].writeIndex) << k;
        EXPECT_EQ (pair.resting->effects.delayLines[k].readPosition, pair.running->effects.delayLines[k].readPosition) << k;
        EXPECT_EQ (pair.resting->effects.delayLines[k].modPhase, pair.running->effects.delayLines[k].modPhase) << k;
    }
    for (std::size_t k = 0; k < pair.resting->effects.reverbs.size(); ++k)
    {
        EXPECT_EQ (pair.resting->effects.reverbs[k].modPhase, pair.running->effects.reverbs[k].modPhase) << k;
        EXPECT_EQ (pair.resting->effects.reverbs[k].leftCore.writeIndex, pair.running->effects.reverbs[k].leftCore.writeIndex) << k;
        EXPECT_EQ (pair.resting->effects.reverbs[k].rightPreDelay.writeIndex, pair.running->effects.reverbs[k].rightPreDelay.writeIndex) << k;
    }
    EXPECT_LT (worst, 1.0e-8);

    // A new note wakes everything; what follows, its echoes and reverb
    // included, matches the instance that never rested: the states differ
    // by less than the rest tolerance, which after the output's rounding to
    // float leaves at most a few steps of the last bit at full scale.
    float loudest = 0.0f;
    worst = std::max (worst, pair.block (notes (true)));
    for (int b = 0; b < blocksFor (1.0); ++b)
    {
        worst = std::max (worst, pair.block());
        loudest = std::max (loudest, pair.peak());
    }
    EXPECT_FALSE (pair.resting->effects.resting);
    EXPECT_GT (loudest, 0.05f);
    EXPECT_LT (worst, 1.0e-6);
}

TEST (EffectsRest, ALongTailNeverRestsWhileItRings)
{
    // Feedback near its top: the repeats die away over minutes.
    Pair pair (0.97f, 0.5f);
    pair.block (notes (true));
    for (int b = 0; b < blocksFor (0.2); ++b)
        pair.block();
    pair.block (notes (false));

    for (int b = 0; b < blocksFor (8.0); ++b)
    {
        ASSERT_EQ (pair.block(), 0.0) << "block " << b;
        ASSERT_FALSE (pair.resting->effects.resting) << "block " << b;
    }
    EXPECT_GT (pair.peak(), 1.0e-4f) << "the repeats should still be loud";
}

TEST (EffectsRest, ASettingThatShapesTheHeldOutputWakesTheEffects)
{
    Pair pair (0.3f, 0.2f);
    const auto restBy = [&pair] (double seconds)
    {
        for (int b = 0; b < blocksFor (seconds) && ! pair.resting->effects.resting; ++b)
            pair.block();
        return pair.resting->effects.resting;
    };

    struct Change { const char* id; float value; };
    const Change changes[] = { { "DelayMix", 0.8f }, { "DelayCrossover", 1.0f }, { "DelayFeedback", 0.5f },
                               { "MatrixReverbMix", 0.7f }, { "DelaySplit", 0.0f }, { "MatrixReverbSplit", 2.0f } };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.id);
        ASSERT_TRUE (restBy (10.0));
        setHostValue (*pair.resting, change.id, change.value);
        setHostValue (*pair.running, change.id, change.value);
        pair.block();
        EXPECT_FALSE (pair.resting->effects.resting);
    }
}

// A run observed at once takes a shortcut when every sample moves from the
// one before; it must leave the state that observing sample by sample leaves,
// whether or not the shortcut holds.
TEST (EffectsRest, ObservingARunMatchesObservingEachSample)
{
    constexpr double tol = UlkaAudioProcessor::restTolerance;
    const double nan = std::nan ("");

    struct Case
    {
        const char* name;
        std::vector<double> a, b;
        std::array<double, 2> reference;
        int samples;
    };

    const auto ramp = [] (int n, double start, double step)
    {
        std::vector<double> v;
        for (int i = 0; i < n; ++i)
            v.push_back (start + step * i);
        return v;
    };
    const auto with = [] (std::vector<double> v, std::size_t at, double value)
    {
        v[at] = value;
        return v;
    };

    const std::vector<Case> cases {
        { "every sample moves", ramp (256, 0.1, 1.0e-3), ramp (256, -0.2, 2.0e-3), { 0.0, 0.0 }, 7 },
        { "only one channel moves", ramp (255, 0.5, 0.0), ramp (255, 0.0, 3.0e-9), { 0.5, 0.0 }, 40 },
        { "first sample within tolerance of the reference", ramp (64, 0.3, 1.0e-3), ramp (64, 0.3, 1.0e-3),
          { 0.3 + 0.5 * tol, 0.3 - 0.5 * tol }, 12 },
        { "one sample within tolerance of the one before", with (ramp (100, 0.0, 1.0e-3), 51, 0.050 + 0.5 * tol),
          with (ramp (100, 0.0, 1.0e-3), 51, 0.050 - 0.5 * tol), { 1.0, 1.0 }, 0 },
        { "steps of exactly the tolerance", ramp (33, 0.0, tol), ramp (33, 0.0, tol), { -1.0, -1.0 }, 3 },
        { "still throughout", ramp (128, 0.25, 0.0), ramp (128, -0.25, 0.0), { 0.25, -0.25 }, 100 },
        { "a NaN in a moving run", with (ramp (20, 0.0, 0.1), 9, nan), ramp (20, 0.0, 0.1), { 5.0, 5.0 }, 0 },
        { "one sample", { 0.7 }, { 0.7 }, { 0.0, 0.0 }, 3 },
        { "two samples", { 0.7, 0.8 }, { 0.1, 0.1 }, { 0.0, 0.0 }, 3 },
        { "three samples", { 0.7, 0.8, 0.9 }, { 0.1, 0.2, 0.3 }, { 0.0, 0.0 }, 3 },
    };

    for (const auto& c : cases)
    {
        ASSERT_EQ (c.a.size(), c.b.size()) << c.name;
        Stillness run { c.reference, c.samples }, each = run;

        run.observeRun (c.a.data(), c.b.data(), static_cast<int> (c.a.size()));
        for (std::size_t i = 0; i < c.a.size(); ++i)
            each.observe (c.a[i], c.b[i], tol);

        EXPECT_EQ (run.samples, each.samples) << c.name;
        for (std::size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (&run.reference[ch], &each.reference[ch], sizeof (double)), 0) << c.name << " channel " << ch;
    }
}

// Input held for longer than an int counts samples must still count as held,
// not wrap round to a negative count that wakes everything.
TEST (EffectsRest, AStillnessCountStopsAtItsLargestValue)
{
    constexpr int largest = std::numeric_limits<int>::max();
    UlkaAudioProcessor::Stillness still { { 0.25, -0.25 }, largest - 2 };

    const std::vector<double> a (8, 0.25), b (8, -0.25);
    still.observeRun (a.data(), b.data(), 8);
    EXPECT_EQ (still.samples, largest);

    still.observe (0.5, -0.25, UlkaAudioProcessor::restTolerance);
    EXPECT_EQ (still.samples, 0);
}
