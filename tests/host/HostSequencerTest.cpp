#include "host/HostFixture.h"

#include <cmath>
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

    const auto& params = plugin->getParameters();
    const auto setPlain = [&] (const juce::String& id, float value, float minimum, float maximum)
    {
        params[indices.at (id)]->setValueNotifyingHost ((value - minimum) / (maximum - minimum));
    };

    // Only module 8 has an audible oscillator (the layout's mixes are silent).
    setPlain ("voice8vco1mix", 0.0f, 0.0f, 1.0f);
    for (int step = 0; step < 4; ++step)
        setPlain ("Sequencer" + juce::String (step + 1), static_cast<float> (patternNotes[step]), 0.0f, 127.0f);
    setPlain ("SequencerSteps", 4.0f, 1.0f, 8.0f);
    setPlain ("SequencerRate", static_cast<float> (quarterRate), 0.0f, 15.0f);
    setPlain ("SequencerDawSync", 1.0f, 0.0f, 1.0f);
    setPlain ("SequencerOn", 1.0f, 0.0f, 1.0f);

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
    const auto onsetAfter = [&] (int from)
    {
        for (int i = from; i < static_cast<int> (output.size()); ++i)
            if (std::abs (output[static_cast<size_t> (i)]) > 1.0e-3f)
                return i;
        return -1;
    };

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
}
