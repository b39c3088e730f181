#pragma once

#include "engine/framework/EngineParameterQueue.h"

#include <utility>

class SimpleVoice;

// What a voice module needs from the processor that owns it. The processor
// implements this; tests stand in for it with a small fixture, so the engine
// can be built and checked without a whole plug-in instance.
//
// Threads: getEngineParameterQueue is used by the modules' change hooks on
// whichever thread changes a parameter; everything else is called from
// parameter callbacks and rendering on the audio thread and must neither
// lock nor allocate.
class VoiceModuleHost
{
public:
    virtual ~VoiceModuleHost() = default;

    // The single-consumer queue that the audio thread drains at block start.
    // Every bound engine parameter of a module pushes itself here on change.
    virtual EngineParameterQueue* getEngineParameterQueue() noexcept = 0;

    // The allocator whose children are the eight modules; the "Solo"
    // callback walks its children and keeps its solo count.
    virtual SimpleVoice* getVoiceAllocator() noexcept = 0;

    // The rate set by prepareToPlay (the "Global Tune" callback reads it).
    virtual double getEngineSampleRate() const noexcept = 0;

    // Table positions per sample of the 440 Hz reference-tone oscillator.
    virtual void setReferenceToneIncrement (float increment) noexcept = 0;

    // True from the start of a patch load until the patch name has been
    // shown; the "Mute" callback sends no activity event meanwhile.
    virtual bool isPatchNameToShow() const noexcept = 0;

    // Module activity for the editor: (module index 0..7, on). Dropped when
    // the editor is closed or its queue is full.
    virtual void writeToTavoUpdatesQueue (std::pair<int, bool> event) noexcept = 0;
};
