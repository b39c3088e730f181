#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace Kestrow
{
// Watches one host parameter and runs a callback on the message thread when
// it changes. The parameter may change on any thread (host automation, the
// audio thread for MIDI-mapped controllers, the editor): off the message
// thread only the newest plain value is stored and one update is posted, so
// a burst of changes collapses into a single callback that reads the newest
// value; on the message thread the callback runs at once. The callback
// always sees the value the parameter holds when it runs.
class AsyncAudioParameterListener : public juce::AudioProcessorParameter::Listener,
                                    private juce::AsyncUpdater
{
public:
    AsyncAudioParameterListener() = default;
    ~AsyncAudioParameterListener() override;

    // Moves the listener to another parameter (or none) and reads its value.
    void attachToParameter (juce::RangedAudioParameter* newParameter);
    void setCallback (std::function<void()> newCallback);

    // The last plain value seen; any thread.
    float getValue() const noexcept { return value.load(); }
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

private:
    void handleAsyncUpdate() override;

    std::function<void()> callback;
    juce::RangedAudioParameter* parameter = nullptr;
    std::atomic<float> value { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (AsyncAudioParameterListener)
};
}
