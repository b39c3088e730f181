#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <utility>

// Runs a task on the message thread soon after any thread asks for it;
// several requests before it runs make one run. A request still waiting when
// the task is destroyed is dropped.
class MessageThreadTask : private juce::AsyncUpdater
{
public:
    explicit MessageThreadTask (std::function<void()> taskToRun) : task (std::move (taskToRun)) {}
    ~MessageThreadTask() override { cancelPendingUpdate(); }

    // Any thread.
    void request() { triggerAsyncUpdate(); }
    // Message thread: drops a waiting request.
    void cancel() { cancelPendingUpdate(); }
    bool isPending() const { return isUpdatePending(); }

private:
    void handleAsyncUpdate() override
    {
        if (task)
            task();
    }

    std::function<void()> task;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadTask)
};
