#pragma once

#include "engine/framework/EngineParameterQueue.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/framework/LockFreeQueue.h"

#include "support/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <utility>

class WavetableHandler;
class ulkavoice;

namespace ulka::test
{
// The wavetable bank, computed once for the whole test run (17 MB).
WavetableHandler& sharedWavetables();

// Stands in for the processor around voice modules: a bare audio processor
// carrying the instrument's full parameter state, the engine-parameter queue
// and the services a module asks of its owner, each observable by tests.
class VoiceModuleTestHost : public ulka::test::BareProcessor,
                            public VoiceModuleHost
{
public:
    VoiceModuleTestHost();
    ~VoiceModuleTestHost() override;

    // Sets a host parameter by plain value and notifies its listeners, as an
    // edit or automation would.
    void setHostValue (const juce::String& id, float plainValue);

    // Everything in the engine-parameter queue, oldest first; empties it.
    std::vector<SimpleParam*> takeQueued();

    // VoiceModuleHost
    EngineParameterQueue* getEngineParameterQueue() noexcept override { return &queue; }
    SimpleVoice* getVoiceAllocator() noexcept override { return allocator; }
    double getEngineSampleRate() const noexcept override { return engineSampleRate; }
    void setReferenceToneIncrement (float increment) noexcept override { referenceToneIncrement = increment; }
    bool isPatchNameToShow() const noexcept override { return patchNameToShow; }
    void writeToTavoUpdatesQueue (std::pair<int, bool> event) noexcept override { activity.push (event); }

    // juce::AudioProcessor: a silent instrument with no editor.
    const juce::String getName() const override { return "VoiceModuleTestHost"; }
    bool acceptsMidi() const override { return true; }

    EngineParameterQueue queue;
    juce::AudioProcessorValueTreeState parameters;

    SimpleVoice* allocator = nullptr;
    double engineSampleRate = 48000.0;
    float referenceToneIncrement = 0.0f;
    bool patchNameToShow = false;
    LockFreeQueue<std::pair<int, bool>, 8192> activity;
};

// The eight modules, numbered 1..8, built in order on one test host the way
// the processor builds them, and destroyed before the host.
struct EightVoiceModules
{
    EightVoiceModules();
    ~EightVoiceModules();

    ulkavoice& module (int moduleNumber) { return *modules[static_cast<std::size_t> (moduleNumber - 1)]; }

    VoiceModuleTestHost host;
    std::array<std::unique_ptr<ulkavoice>, 8> modules;
};
}
