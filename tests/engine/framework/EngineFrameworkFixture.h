#pragma once

#include "engine/framework/EngineParameterQueue.h"
#include "engine/framework/SimpleObject.h"
#include "engine/framework/SimpleParam.h"

#include "support/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ulka::test
{
// A bare processor that only carries a parameter state, standing in for the
// real one in engine tests.
class StateOnlyProcessor : public BareProcessor
{
public:
    const juce::String getName() const override { return "StateOnly"; }
};

// A handful of host parameters: a float, an int, a bool and the same float
// in four "modules" for link tests.
inline juce::AudioProcessorValueTreeState::ParameterLayout smallLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                             juce::NormalisableRange<float> (0.0f, 2.0f), 0.5f));
    layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "steps", 1 }, "Steps", 0, 10, 3));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "toggle", 1 }, "Toggle", true));

    for (int module = 1; module <= 4; ++module)
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "voice" + juce::String (module) + "cutoff", 1 },
                                                                 "Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    return layout;
}

struct ParameterStateFixture
{
    StateOnlyProcessor processor;
    juce::AudioProcessorValueTreeState state { processor, nullptr, "savedParams", smallLayout() };
    std::unique_ptr<EngineParameterQueue> queue = std::make_unique<EngineParameterQueue>();

    juce::RangedAudioParameter& host (const juce::String& id)
    {
        auto* p = state.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }
};

// A node that sets its parameters up the way every engine node does,
// queueing through the given engine-parameter queue.
class QueueingNode : public SimpleObject
{
public:
    explicit QueueingNode (EngineParameterQueue* q) : queue (q) {}

    void initialiseParameter (SimpleParam*& param, std::function<void (float)> callback,
                              juce::String id, bool callNow) override
    {
        initialiseQueuedParameter (param, std::move (callback), std::move (id), callNow, queue);
    }

private:
    EngineParameterQueue* queue;
};

// Everything currently in the queue, oldest first, without running anything.
inline std::vector<SimpleParam*> takeQueued (EngineParameterQueue& queue)
{
    auto buffer = std::make_unique<EngineParameterDrainBuffer>();
    const int n = queue.popAll (*buffer);
    return { buffer->begin(), buffer->begin() + n };
}
}
