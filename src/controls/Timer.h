#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace kestrow
{
// A juce::Timer that runs a stored callback on every tick and stops itself
// as soon as the callback returns true (or when there is no callback).
class Timer : public juce::Timer
{
public:
    Timer() = default;
    explicit Timer (std::function<bool()> newCallback) : callback (std::move (newCallback)) {}
    ~Timer() override;

    void setCallback (std::function<bool()> newCallback) { callback = std::move (newCallback); }

    void timerCallback() override;

private:
    std::function<bool()> callback;

    JUCE_DECLARE_NON_COPYABLE (Timer)
};
}
