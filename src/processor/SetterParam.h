#pragma once

#include "engine/framework/SimpleParam.h"

#include <atomic>

class ULKA_PatchManager;

// The engine side of a parameter whose sound callback sets other parameters:
// a group Solo, Mute or Lock switch passes its value on to the four modules
// of its group, a rhythm sets the step velocities and swings, a reset button
// its steps, "SEQ Set" and "SEQ Hold" each other. The callback keeps its own
// state from every value it reads, and sets the others only when
// takePassOn() says so.
//
// A host restore sets such a parameter and every parameter it would set to
// what the project held, in whatever order: the value it gives is no edit,
// and is not passed on. Every other change (automation, the editor, a MIDI
// controller, a patch load) is, also one made after a restore but before the
// audio thread has run a block: whether a value came from a restore is noted
// on the thread that set it, since the callback sees only the newest value.
class SetterParam : public SimpleParam
{
public:
    enum class PassOn
    {
        // Every change but a restore's.
        everyChange,
        // Only a value other than the one last passed on or restored: a
        // patch load or a host that sends the value again changes nothing.
        newValues
    };

    // The manager tells whether a host restore sets parameters on the
    // calling thread; it outlives the parameter.
    SetterParam (const char* engineName, float defaultVal, float minimumValue, float maximumValue,
                 SimpleParamType paramType, PassOn passOnRule, const ULKA_PatchManager& patchManager);

    // For the sound callback, with the value it read: true when that value
    // is to be passed on, once for all the changes made since the last call.
    // Audio thread; no lock.
    bool takePassOn (float value) noexcept;

private:
    void changeTaken (float plainValue) noexcept override;

    const PassOn rule;
    const ULKA_PatchManager& patchManager;
    // A change waits that is no restore's.
    std::atomic<bool> passOnPending { false };
    // As the callback reads it (truncated for Int and Bool).
    std::atomic<float> lastPassedOn;
};
