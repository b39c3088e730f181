#include "processor/GroupSwitchParam.h"

#include "patchstore/ULKA_PatchManager.h"

#include <cmath>
#include <limits>

GroupSwitchParam::GroupSwitchParam (const char* engineName, const ULKA_PatchManager& manager)
    : SimpleParam (engineName, 0.0f, 0.0f, 1.0f, SimpleParamType::Bool, false, ""),
      patchManager (manager)
{
}

void GroupSwitchParam::parameterValueChanged (int parameterIndex, float newValue)
{
    // Only what the engine parameter takes as a new value counts.
    if (! disabled.load() && std::isfinite (newValue) && ! isCatchingUp())
    {
        // Read as the sound callback will read it, truncated; marked before
        // it is queued, so that the callback never sees it unmarked.
        restoredValue.store (patchManager.isRestoringHostState() ? std::trunc (toPlain (newValue))
                                                                 : std::numeric_limits<float>::quiet_NaN());
    }

    SimpleParam::parameterValueChanged (parameterIndex, newValue);
}
