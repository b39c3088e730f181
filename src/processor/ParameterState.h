#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The host parameters' value-tree state, built so that the message thread
// cannot reach it before its owner says so.
//
// JUCE's parameter state writes changed values into its tree, through the
// undo manager, from a timer on the message thread. Built on a host's
// thread, as hosts may, that timer would run beside the rest of the
// instance's construction, which uses the same trees and undo manager. Here
// the timer is stopped as soon as it exists, before any parameter is added,
// and runs only between startFlushing() and stopFlushing(). Nothing is lost
// meanwhile: the timer only copies values the parameters hold anyway, and
// copyState() copies them too.
class ParameterState : public juce::AudioProcessorValueTreeState
{
public:
    ParameterState (juce::AudioProcessor& owner, juce::UndoManager* undoManagerToUse,
                    const juce::Identifier& stateType,
                    std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameterList);

    // From here on the timer writes values into the tree. Any thread.
    void startFlushing();
    // The timer stops; a callback already under way on the message thread
    // may still finish (see MessageThreadHold). Any thread.
    void stopFlushing();

private:
    juce::Timer& flushTimer() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ParameterState)
};
