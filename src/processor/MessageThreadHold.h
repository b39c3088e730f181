#pragma once

#include <juce_events/juce_events.h>

#include <memory>

// Keeps the message thread waiting while this thread builds or takes down an
// object that the message thread's work touches. A plug-in on Linux whose
// host has given it no run loop (no editor opened yet) has a message thread
// of its own, beside the host's thread that creates and releases the
// instance. That thread runs the parameter state's timer, which writes
// parameter values into the state tree through the undo manager, and every
// announcement the instance queues: none of them may run while a constructor
// or a destructor changes the same trees and the same undo manager.
//
// Holds are per thread and nest. On the message thread, or while this thread
// holds the message manager's lock already (JUCE's VST3 client releases an
// instance under it), a hold takes nothing. The message thread must be
// dispatching, as a plug-in's always is: a hold waits for it to reach its
// next message.
class MessageThreadHold
{
public:
    // Begins a hold on this thread.
    static void begin()
    {
        auto& hold = current();

        if (hold.depth++ > 0)
            return;

        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager != nullptr && ! messageManager->currentThreadHasLockedMessageManager())
            hold.lock = std::make_unique<juce::MessageManagerLock>();
    }

    // Ends the hold begun last on this thread.
    static void end()
    {
        auto& hold = current();

        if (hold.depth > 0 && --hold.depth == 0)
            hold.lock.reset();
    }

    // A hold for as long as the object lives.
    class Scoped
    {
    public:
        Scoped() { begin(); }
        ~Scoped() { end(); }

        JUCE_DECLARE_NON_COPYABLE (Scoped)
    };

private:
    struct State
    {
        int depth = 0;
        std::unique_ptr<juce::MessageManagerLock> lock;
    };

    static State& current()
    {
        thread_local State state;
        return state;
    }
};
