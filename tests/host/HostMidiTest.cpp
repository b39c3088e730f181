#include "host/HostFixture.h"

#include <cmath>
#include <functional>
#include <map>

namespace ulka::test
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}

// The layout's default oscillator mixes are silent: a full saw on every
// module, and polyphonic play so that each key has a module of its own.
void makeEveryModuleAudible (juce::AudioPluginInstance& plugin, const std::map<juce::String, int>& indices)
{
    const auto& params = plugin.getParameters();
    for (int m = 1; m <= 8; ++m)
        params[indices.at ("voice" + juce::String (m) + "vco1mix")]->setValueNotifyingHost (0.0f);
    params[indices.at ("KeyboardVoiceMode")]->setValueNotifyingHost (0.0f);
}

// Renders blocks for the given time, sending midi with the first; returns
// the output's peak. afterBlock runs after every block.
float renderPeak (juce::AudioPluginInstance& plugin, juce::MidiBuffer& midi, double seconds,
                 const std::function<void()>& afterBlock = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    float peak = 0.0f;

    for (int b = 0; b < static_cast<int> (seconds * rate) / blockSize; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        midi.clear();
        peak = std::max (peak, peakOf (buffer));
        if (afterBlock)
            afterBlock();
    }

    return peak;
}
}

// A host plays a chord on the instrument and hears it: silence before the
// chord, sound while it is held, and the sound dies away once it is released.
TEST_F (HostFixture, PlaysAChordSentAsMidi)
{
    auto plugin = loadAtLayoutDefaults (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto indices = hostIndices();
    ASSERT_EQ (indices.size(), 753u) << "golden table unreadable or incomplete";

    makeEveryModuleAudible (*plugin, indices);

    plugin->setPlayConfigDetails (0, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    const auto renderFor = [&] (double seconds) { return renderPeak (*plugin, midi, seconds); };

    EXPECT_LT (renderFor (0.1), 1.0e-3f) << "silent before the chord";

    for (const int note : { 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (110)), 0);
    EXPECT_GT (renderFor (0.5), 0.05f) << "the chord is heard";

    for (const int note : { 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    renderFor (2.0);
    EXPECT_LT (renderFor (0.1), 1.0e-3f) << "silent again after the release";
}

// With the user settings a first start gives, a host that stops its
// transport releases the notes still held: the sound dies away although no
// note-off ever arrives.
TEST_F (HostFixture, ATransportStopReleasesHeldNotes)
{
    auto plugin = loadAtLayoutDefaults (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    const auto indices = hostIndices();
    ASSERT_EQ (indices.size(), 753u) << "golden table unreadable or incomplete";

    makeEveryModuleAudible (*plugin, indices);

    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            info.setIsPlaying (playing);
            return info;
        }

        double ppq = 0.0;
        bool playing = true;
    } transport;

    plugin->setPlayHead (&transport);
    plugin->setPlayConfigDetails (0, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    juce::MidiBuffer midi;
    const auto renderFor = [&] (double seconds)
    {
        return renderPeak (*plugin, midi, seconds, [&transport]
        {
            if (transport.playing)
                transport.ppq += blockSize / rate * 2.0;
        });
    };

    renderFor (0.1);
    for (const int note : { 60, 64, 67 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (110)), 0);
    renderFor (1.0);
    EXPECT_GT (renderFor (0.1), 0.05f) << "held notes sound on while the transport plays";

    transport.playing = false;
    renderFor (2.0);
    EXPECT_LT (renderFor (0.1), 1.0e-3f) << "the stop released the held notes";

    plugin->releaseResources();
    plugin->setPlayHead (nullptr);
}
}
