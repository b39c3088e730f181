#pragma once

#include "controls/KwJuce_View.h"

// The value a stepping button moves to on release: back to its minimum from
// its maximum, otherwise one up (for a 0..1 range, a toggle).
inline float releaseStepValue (const KwJuce_View& view)
{
    return view.getEffectiveValue() == view.maximum ? view.minimum : view.value + 1.0f;
}
