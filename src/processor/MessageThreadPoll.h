#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

// Runs a task on the message thread at a fixed interval from start() until it
// is stopped or destroyed. For state that threads which must not post or
// wait (the audio thread) only mark in atomics, for the message thread to
// take up.
class MessageThreadPoll : private juce::Timer
{
public:
    explicit MessageThreadPoll (std::function<void()> taskToRun) : task (std::move (taskToRun)) {}
    ~MessageThreadPoll() override { stopTimer(); }

    void start (int intervalMs) { startTimer (intervalMs); }
    void stop() { stopTimer(); }

private:
    void timerCallback() override
    {
        if (task)
            task();
    }

    std::function<void()> task;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadPoll)
};
