#pragma once

#include "engine/framework/LockFreeQueue.h"

#include <array>

class SimpleParam;

// The queue through which engine parameters reach the audio thread: every
// parameter change pushes the parameter, and the audio block drains the queue
// at its start.
using EngineParameterQueue = LockFreeQueue<SimpleParam*, 8192>;

// Scratch space the audio block drains the queue into, so the drain never
// allocates. The processor keeps one as a member.
using EngineParameterDrainBuffer = std::array<SimpleParam*, EngineParameterQueue::capacity>;

// Applies every parameter queued at the moment of the call, in queue order:
// runs its sound callback (if any) with one ramp step of its value, then queues
// it again while its ramp has steps left. Parameters queued while this runs,
// the re-queued ones included, wait for the next call. Null entries are
// skipped. Audio thread only; no allocation, no lock. Returns how many entries
// were taken from the queue.
int drainEngineParameterQueue (EngineParameterQueue& queue, EngineParameterDrainBuffer& scratch);
