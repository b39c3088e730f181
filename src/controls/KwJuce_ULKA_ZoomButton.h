#pragma once

#include "controls/KwJuce_ULKA_Button.h"

// A module's ZOOM button: its release steps the value and announces the new
// zoom state as "zoom,<value>"; the editor, not a listener, acts on it.
class KwJuce_ULKA_ZoomButton : public KwJuce_ULKA_Button
{
public:
    KwJuce_ULKA_ZoomButton() = default;

    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_ZoomButton)
};
