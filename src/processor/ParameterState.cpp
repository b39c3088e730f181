#include "processor/ParameterState.h"

#include "processor/MessageThreadHold.h"

namespace
{
// The base's timer period, restored when flushing starts.
constexpr int flushIntervalMs = 100;
}

ParameterState::ParameterState (juce::AudioProcessor& owner, juce::UndoManager* undoManagerToUse,
                                const juce::Identifier& stateType,
                                std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameterList)
    // The base without parameters: its timer starts with nothing to flush.
    : juce::AudioProcessorValueTreeState (owner, undoManagerToUse)
{
    stopFlushing();

    // A callback the message thread had picked in the moment the timer ran
    // would still be reading the empty table; the hold lets it finish. A
    // message thread that does not come within the wait is not in it.
    {
        const MessageThreadHold settled (MessageThreadHold::shortWaitMs);
    }

    for (auto& parameter : parameterList)
        createAndAddParameter (std::move (parameter));

    // Setting the tree connects every parameter to a child of its own.
    state = juce::ValueTree (stateType);
}

void ParameterState::startFlushing()
{
    flushTimer().startTimer (flushIntervalMs);
}

void ParameterState::stopFlushing()
{
    flushTimer().stopTimer();
}

juce::Timer& ParameterState::flushTimer() noexcept
{
    // The base keeps its timer a private base class; the explicit cast is
    // the language's one way to that base, and well defined.
    return (juce::Timer&) *this;
}
