#include "processor/SetterParam.h"

#include "patchstore/ULKA_PatchManager.h"

#include <cmath>

namespace
{
// A plain value as the sound callback reads it: Int and Bool truncated.
float asRead (SimpleParamType type, float plainValue) noexcept
{
    return type == SimpleParamType::Int || type == SimpleParamType::Bool ? std::trunc (plainValue) : plainValue;
}
}

SetterParam::SetterParam (const char* engineName, float defaultVal, float minimumValue, float maximumValue,
                          SimpleParamType paramType, PassOn passOnRule, const ULKA_PatchManager& manager)
    : SimpleParam (engineName, defaultVal, minimumValue, maximumValue, paramType, false, ""),
      rule (passOnRule),
      patchManager (manager),
      lastPassedOn (asRead (paramType, defaultVal))
{
}

void SetterParam::changeTaken (float plainValue) noexcept
{
    if (patchManager.isRestoringHostState())
    {
        // The project holds what this value would set: it stands as passed on.
        lastPassedOn.store (asRead (type, plainValue));
        passOnPending.store (false);
    }
    else
    {
        passOnPending.store (true);
    }
}

bool SetterParam::takePassOn (float value) noexcept
{
    if (! passOnPending.exchange (false))
        return false;

    if (rule == PassOn::newValues && value == lastPassedOn.load())
        return false;

    lastPassedOn.store (value);
    return true;
}
