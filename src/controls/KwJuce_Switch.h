#pragma once

#include "controls/KwJuce_Slider.h"

// The base of the drawn lever switch; a slider under another name.
class KwJuce_Switch : public KwJuce_Slider
{
public:
    KwJuce_Switch() = default;
};
