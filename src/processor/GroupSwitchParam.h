#pragma once

#include "engine/framework/SimpleParam.h"

#include <atomic>
#include <limits>

class ULKA_PatchManager;

// The engine side of a group Solo, Mute or Lock switch ("Upper Module Solo"
// and the like), whose sound callback passes the switch's value on to the
// four modules of its group. A host restore sets the switch and every module
// to what the project held, and a module may well differ from its group's
// switch there (one un-soloed after the group's Solo): the value the restore
// gives the switch is no edit, and must not be passed on over the modules'
// own. Every other change of the switch (automation, the editor, a MIDI
// controller, a patch load) is.
class GroupSwitchParam : public SimpleParam
{
public:
    // The manager tells whether a host restore sets parameters on the
    // calling thread; it outlives the parameter.
    GroupSwitchParam (const char* engineName, const ULKA_PatchManager& patchManager);

    // Notes, before the value is queued, whether it came from a host restore.
    void parameterValueChanged (int parameterIndex, float newValue) override;

    // True when plainValue is the value the latest host restore gave the
    // switch and nothing else has set it since. Any thread; no lock.
    bool isRestoredValue (float plainValue) const noexcept { return plainValue == restoredValue.load(); }

private:
    const ULKA_PatchManager& patchManager;
    // NaN (equal to nothing) once anything but a restore has set the switch.
    std::atomic<float> restoredValue { std::numeric_limits<float>::quiet_NaN() };
};
