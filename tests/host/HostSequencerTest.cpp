#include "host/HostFixture.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace ulka::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr double bpm = 120.0;

// Rate "1/4": a step is a quarter note, half a second, 24000 samples.
constexpr int quarterRate = 10;
constexpr int samplesPerStep = 24000;

// Steps 1-4 of the pattern; their intervals are what the test hears.
const int patternNotes[] { 57, 64, 69, 60 };

class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setTimeInSamples (static_cast<juce::int64> (ppq * 60.0 / bpm * rate));
        info.setTimeInSeconds (ppq * 60.0 / bpm);
        info.setIsPlaying (playing);
        return info;
    }

    double ppq = 0.0;
    bool playing = false;
};

// Fundamental of a steady tone by autocorrelation: the shortest lag whose
// correlation comes close to the best, refined between samples.
double fundamentalOf (const float* samples, int length)
{
    const int minLag = static_cast<int> (rate / 2000.0);
    const int maxLag = static_cast<int> (rate / 50.0);
    std::vector<double> correlation (static_cast<size_t> (maxLag + 2), 0.0);

    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0, energyA = 0.0, energyB = 0.0;
        for (int i = 0; i + lag < length; ++i)
        {
            const auto a = static_cast<double> (samples[i]);
            const auto b = static_cast<double> (samples[i + lag]);
            sum += a * b;
            energyA += a * a;
            energyB += b * b;
        }
        correlation[static_cast<size_t> (lag)] = sum / std::sqrt (energyA * energyB + 1.0e-30);
    }

    double best = 0.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
        best = std::max (best, correlation[static_cast<size_t> (lag)]);

    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double c = correlation[static_cast<size_t> (lag)];
        const double before = correlation[static_cast<size_t> (lag - 1)];
        const double after = correlation[static_cast<size_t> (lag + 1)];

        if (c >= 0.9 * best && c >= before && c >= after)
        {
            const double curve = before - 2.0 * c + after;
            const double shift = curve != 0.0 ? 0.5 * (before - after) / curve : 0.0;
            return rate / (lag + shift);
        }
    }

    return 0.0;
}

double rmsOf (const float* samples, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
    return std::sqrt (sum / std::max (1, length));
}

// The first sample from `from` on that sounds, or -1.
int onsetAfter (const std::vector<float>& output, int from)
{
    for (int i = std::max (0, from); i < static_cast<int> (output.size()); ++i)
        if (std::abs (output[static_cast<size_t> (i)]) > 1.0e-3f)
            return i;
    return -1;
}

// The first sound from `from` on comes at `at`, or after it within the
// modules' own attack delay (a few hundred samples, as for a key).
void expectOnsetAt (const std::vector<float>& output, int from, int at, const std::string& what)
{
    const int onset = onsetAfter (output, from) - at;
    EXPECT_GE (onset, 0) << what << " early";
    EXPECT_LT (onset, 960) << what << " late";
}

// Step 1 sounds over the window samples from step1, and step 2 a fifth
// above it from step2.
void expectSteps1And2 (const std::vector<float>& output, int step1, int step2, int window, const std::string& what)
{
    const double first = fundamentalOf (output.data() + step1, window);
    const double second = fundamentalOf (output.data() + step2, window);
    ASSERT_GT (first, 0.0) << what;
    EXPECT_NEAR (second / first, std::exp2 ((patternNotes[1] - patternNotes[0]) / 12.0), 0.02) << what;
}

// The pattern of patternNotes on module 8 (the only audible oscillator in
// the layout), four steps of quarter notes, synced to the host.
void setUpPattern (juce::AudioPluginInstance& plugin, const std::map<juce::String, int>& indices)
{
    const auto& params = plugin.getParameters();
    const auto setPlain = [&] (const juce::String& id, float value, float minimum, float maximum)
    {
        params[indices.at (id)]->setValueNotifyingHost ((value - minimum) / (maximum - minimum));
    };

    setPlain ("voice8vco1mix", 0.0f, 0.0f, 1.0f);
    for (int step = 0; step < 4; ++step)
        setPlain ("Sequencer" + juce::String (step + 1), static_cast<float> (patternNotes[step]), 0.0f, 127.0f);
    setPlain ("SequencerSteps", 4.0f, 1.0f, 8.0f);
    setPlain ("SequencerRate", static_cast<float> (quarterRate), 0.0f, 15.0f);
    setPlain ("SequencerDawSync", 1.0f, 0.0f, 1.0f);
    setPlain ("SequencerOn", 1.0f, 0.0f, 1.0f);
}

// A host's transport as VST3 hosts report it with every block: position,
// tempo, project time in samples (negative in a pre-roll) and the loop. It
// plays sample by sample along its tempo map and wraps its loop at the
// first sample at or past the loop's end, its project time moving back
// with it; the map is a tempo up to a place and another from there.
class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (tempoAt (ppq));
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setTimeInSamples (projectSamples);
        info.setTimeInSeconds (static_cast<double> (projectSamples) / rate);
        info.setIsPlaying (true);
        if (loopEnd > loopStart)
        {
            info.setIsLooping (true);
            info.setLoopPoints (LoopPoints { loopStart, loopEnd });
        }
        return info;
    }

    double tempoAt (double place) const { return place < changeAt ? tempoBefore : tempoFrom; }

    // The host moves on by the samples of a block; at a wrap its project
    // time moves back by the loop's length at the tempo that holds there.
    void play (int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            ppq += tempoAt (ppq) / 60.0 / rate;
            ++projectSamples;
            if (loopEnd > loopStart && ppq >= loopEnd)
            {
                ppq -= loopEnd - loopStart;
                projectSamples -= static_cast<juce::int64> (std::llround ((loopEnd - loopStart) * 60.0 / tempoFrom * rate));
            }
        }
    }

    double ppq = 0.0;
    juce::int64 projectSamples = 0;
    double tempoBefore = bpm, tempoFrom = bpm, changeAt = -1.0e9;
    double loopStart = 0.0, loopEnd = -1.0;
};

// Renders blocks of the given samples with the host's transport moving on
// after each, appending the first channel to output.
void renderPlaying (juce::AudioPluginInstance& plugin, PlayingHost& host, int samples, int blocks, std::vector<float>& output)
{
    juce::AudioBuffer<float> buffer (2, samples);
    juce::MidiBuffer midi;
    for (int k = 0; k < blocks; ++k)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + samples);
        host.play (samples);
    }
}
}

// The host plays its transport with the sequencer on and synced: module 8
// sounds step 1 from the first sample of play, then each step's pitch for the
// first half of its quarter note, the pattern repeating after four steps.
TEST_F (HostFixture, SequencerPlaysItsPatternOnModule8WithTheTransport)
{
    auto plugin = loadAtLayoutDefaults (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto indices = hostIndices();
    ASSERT_EQ (indices.size(), 753u) << "golden table unreadable or incomplete";
    setUpPattern (*plugin, indices);

    TransportPlayHead transport;
    plugin->setPlayHead (&transport);
    plugin->setPlayConfigDetails (0, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;

    const auto render = [&] (int samples)
    {
        for (int done = 0; done < samples; done += blockSize)
        {
            buffer.clear();
            plugin->processBlock (buffer, midi);
            midi.clear();
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            if (transport.playing)
                transport.ppq += blockSize / rate * bpm / 60.0;
        }
    };

    // Stopped: the synced sequencer waits in silence.
    render (samplesPerStep);
    EXPECT_LT (rmsOf (output.data(), static_cast<int> (output.size())), 1.0e-4) << "silent while the host is stopped";

    output.clear();
    transport.playing = true;
    render (5 * samplesPerStep);
    ASSERT_EQ (output.size(), static_cast<size_t> (5 * samplesPerStep));

    // Each step starts on its quarter note: after the silence that follows
    // the previous gate, its sound begins within the modules' own attack
    // delay (a few hundred samples, as for a key), never before the step.
    const auto onsetAfter = [&] (int from) { return ulka::test::onsetAfter (output, from); };

    const int firstOnset = onsetAfter (0);
    ASSERT_GE (firstOnset, 0) << "the pattern is heard";
    EXPECT_LT (firstOnset, 2 * blockSize) << "step 1 starts with play";

    for (int k = 1; k < 5; ++k)
    {
        const int stepStart = k * samplesPerStep;
        EXPECT_LT (rmsOf (output.data() + stepStart - 4000, 4000), 1.0e-3) << "silence before step " << k + 1;
        const int onset = onsetAfter (stepStart - 4000) - stepStart;
        EXPECT_GE (onset, 0) << "step " << k + 1 << " early";
        EXPECT_LT (onset, 2 * blockSize) << "step " << k + 1 << " late";
    }

    // Each step's pitch while its gate is open, relative to step 1's.
    const int window = 8000;
    const int windowStart = 2000;
    const double first = fundamentalOf (output.data() + windowStart, window);
    ASSERT_GT (first, 0.0);

    for (int k = 0; k < 5; ++k)
    {
        const int note = patternNotes[k % 4];
        const double expectedRatio = std::exp2 ((note - patternNotes[0]) / 12.0);
        const double heard = fundamentalOf (output.data() + k * samplesPerStep + windowStart, window);

        EXPECT_NEAR (heard / first, expectedRatio, 0.02 * expectedRatio)
            << "step " << k + 1 << " (note " << note << ") heard at " << heard << " Hz, step 1 at " << first << " Hz";
    }
}

namespace
{
constexpr int block = 4096;

class HostSequencerFixture : public HostFixture
{
protected:
    // The plug-in at the layout's defaults with the pattern set up, playing
    // from host in blocks of 4096 samples; null (and a failure) when it
    // does not load.
    static std::unique_ptr<juce::AudioPluginInstance> loadPlayingFrom (PlayingHost& host)
    {
        auto plugin = loadAtLayoutDefaults (rate, block);
        const auto indices = hostIndices();
        if (plugin == nullptr || indices.size() != 753u)
        {
            ADD_FAILURE() << "the plug-in or the golden table did not load";
            return nullptr;
        }

        setUpPattern (*plugin, indices);
        plugin->setPlayHead (&host);
        plugin->setPlayConfigDetails (0, 2, rate, block);
        plugin->prepareToPlay (rate, block);
        return plugin;
    }
};
}

// A host that loops quarter notes 0 to 4 (one pattern) at 120 bpm in blocks
// of 4096 samples is sent to just past the loop's start (quarter note 0.02)
// from about two blocks before the loop's end, where step 4's gate has
// ended. That is a relocation into step 1, not the loop's wrap: nothing
// sounds until step 2 starts on its quarter note. When the host then plays
// through the loop's end, the wrap starts step 1 there.
TEST_F (HostSequencerFixture, ARelocationNearALoopsEndIsNoWrapAndTheWrapStartsStep1)
{
    PlayingHost host;
    host.loopStart = 0.0;
    host.loopEnd = 4.0;
    const auto plugin = loadPlayingFrom (host);
    ASSERT_NE (plugin, nullptr);

    std::vector<float> output;
    while (host.ppq < 3.7)
        renderPlaying (*plugin, host, block, 1, output);
    ASSERT_LT (host.ppq, 4.0);

    const auto moved = static_cast<int> (output.size());
    host.ppq = 0.02;
    host.projectSamples = 480;
    renderPlaying (*plugin, host, block, 30, output);

    const int step2 = moved + samplesPerStep - 480;
    EXPECT_LT (rmsOf (output.data() + moved + 4000, step2 - moved - 4000), 1.0e-3) << "silent until step 2";
    expectOnsetAt (output, moved + 4000, step2, "step 2");

    const int wrap = moved + 4 * samplesPerStep - 480;
    ASSERT_GT (static_cast<int> (output.size()), wrap + samplesPerStep);
    EXPECT_LT (rmsOf (output.data() + wrap - 4000, 4000), 1.0e-3) << "silence before the wrap";
    expectOnsetAt (output, wrap - 4000, wrap, "step 1 at the wrap");
    expectSteps1And2 (output, wrap + 2000, step2 + 2000, 8000, "step 1 at the wrap");
}

// A host starts at quarter note -0.2 (a pre-roll, whose project time JUCE's
// VST3 client reports as 0) at 120 bpm, and its tempo rises to 300 at -0.1,
// inside its first block of 4096 samples: it passes 0 in that block while
// the block's own tempo would not reach it. Step 1 sounds from the next
// block on, late, and step 2 follows on its quarter note.
TEST_F (HostSequencerFixture, AfterAPreRollWhoseTempoRoseStep1Sounds)
{
    PlayingHost host;
    host.tempoFrom = 300.0;
    host.changeAt = -0.1;
    host.ppq = -0.2;
    host.projectSamples = -3360;  // 0.1 quarter notes at 120 bpm and 0.1 at 300
    const auto plugin = loadPlayingFrom (host);
    ASSERT_NE (plugin, nullptr);

    std::vector<float> output;
    renderPlaying (*plugin, host, block, 6, output);

    // The host reaches 0 at sample 3360 and step 2 (a quarter note at 300
    // bpm, 9600 samples) at 12960.
    const int step2 = 3360 + 9600;
    EXPECT_LT (rmsOf (output.data(), block), 1.0e-3) << "silent in the pre-roll's block";
    expectOnsetAt (output, 0, block, "step 1 in the block after the pre-roll");
    expectOnsetAt (output, step2 - 3000, step2, "step 2");
    expectSteps1And2 (output, block + 1000, step2 + 1000, 2500, "step 1 after the pre-roll");
}

// A host plays a pre-roll from quarter note -1 at 120 bpm in blocks of 4096
// samples and, at about -0.32, is sent to 0.1, inside step 1. Its move could
// be play, but its project time (2400 samples, where play would have taken
// it not even halfway to 0) tells of a jump: nothing sounds until step 2
// starts on its quarter note.
TEST_F (HostSequencerFixture, ARelocationOutOfAPreRollSoundsNothingUntilStep2)
{
    PlayingHost host;
    host.ppq = -1.0;
    host.projectSamples = -24000;
    const auto plugin = loadPlayingFrom (host);
    ASSERT_NE (plugin, nullptr);

    std::vector<float> output;
    renderPlaying (*plugin, host, block, 4, output);
    ASSERT_NEAR (host.ppq, -0.317, 1.0e-3);

    const auto moved = static_cast<int> (output.size());
    host.ppq = 0.1;
    host.projectSamples = 2400;
    renderPlaying (*plugin, host, block, 7, output);

    const int step2 = moved + samplesPerStep - 2400;
    EXPECT_LT (rmsOf (output.data(), step2), 1.0e-3) << "silent in the pre-roll and until step 2";
    expectOnsetAt (output, moved, step2, "step 2");
}
}
