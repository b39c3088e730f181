#pragma once

#include "engine/voice/VoiceModuleTestHost.h"

#include "engine/framework/EngineParameterQueue.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"

#include <array>
#include <memory>
#include <string>

namespace ulka::test
{
// Eight voice modules under a real voice allocator on the stand-in processor,
// built, linked, set to a rate and a tempo and drained the way the processor
// does it, so that the callbacks have run with the host values.
struct UlkaVoiceRig
{
    explicit UlkaVoiceRig (double rate = 48000.0)
    {
        host.engineSampleRate = rate;
        allocator = std::make_unique<SimpleVoice> (8, &host.parameters, &host.queue);
        host.allocator = allocator.get();

        for (int i = 1; i <= 8; ++i)
        {
            auto* m = new ulkavoice (&sharedWavetables(), i, host.parameters, &host);
            modules[static_cast<std::size_t> (i - 1)] = m;
            allocator->appendChild (m);
        }

        linkModules();
        allocator->setSampleRate (rate);
        allocator->setTempo (120.0, 0.0);
        drain();
        takeActivity();
    }

    ~UlkaVoiceRig()
    {
        // The allocator deletes the modules; the host must outlive them.
        allocator.reset();
    }

    // Each map entry follows the same entry of the other seven modules.
    void linkModules()
    {
        for (auto* m : modules)
            for (auto& [key, param] : m->parametersById())
                for (auto* other : modules)
                    if (other != m)
                        param->links.push_back (other->parametersById().at (other->parameterIdPrefix() + key.substring (6)));
    }

    // The block-start drain, repeated until every ramp has landed.
    void drain()
    {
        while (drainEngineParameterQueue (host.queue, *scratch) > 0)
        {
        }
    }

    // A host edit of a module's own parameter, then the drain.
    void set (int moduleNumber, const char* suffix, float plainValue)
    {
        setGlobal ("voice" + juce::String (moduleNumber) + suffix, plainValue);
    }

    void setGlobal (const juce::String& id, float plainValue)
    {
        host.setHostValue (id, plainValue);
        drain();
    }

    float hostValue (int moduleNumber, const char* suffix)
    {
        auto* p = host.parameters.getParameter ("voice" + juce::String (moduleNumber) + suffix);
        return p->convertFrom0to1 (p->getValue());
    }

    std::vector<std::pair<int, bool>> takeActivity()
    {
        std::vector<std::pair<int, bool>> events;
        std::pair<int, bool> e;

        while (host.activity.pop (e))
            events.push_back (e);

        return events;
    }

    ulkavoice& module (int number) { return *modules[static_cast<std::size_t> (number - 1)]; }

    VoiceModuleTestHost host;
    std::unique_ptr<EngineParameterDrainBuffer> scratch = std::make_unique<EngineParameterDrainBuffer>();
    std::unique_ptr<SimpleVoice> allocator;
    std::array<ulkavoice*, 8> modules {};
};
}
