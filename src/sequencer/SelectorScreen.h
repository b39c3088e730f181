#pragma once

#include "controls/KwJuce_Display.h"

#include <array>
#include <functional>

// The look of the sequencer page's two selector read-outs (scale and reverb
// preset): a dark field with a black frame and one glowing white name. The
// name's height follows the display's width.
namespace SelectorScreen
{
void applyLook (KwJuce_Display& display, float fontHeightFactor);

// The settings both selectors start from: at 0 of 0 to maximum, stepping by
// clicks (no drag editing), a faint glow, white text on the dark field in a
// black frame, and a menu of the given names under ids 1, 2, ...
template <typename Selector, size_t n>
void setUp (Selector& display, float maximum, float fontHeightFactor, const std::array<const char*, n>& menuNames)
{
    display.value = 0.0f;
    display.minimum = 0.0f;
    display.maximum = maximum;
    display.defaultValue = 0.0f;
    applyLook (display, fontHeightFactor);

    for (size_t i = 0; i < n; ++i)
        display.menu.addItem ((int) i + 1, menuNames[i]);
}

// Paints the field, the frame and the name into a box as wide as the display
// and 0.75 of its height, centred on (textCentreX * width, height / 2).
void paint (KwJuce_Display& display, juce::Graphics& g, const juce::String& name,
            float textCentreX, juce::Justification justification);

// A right-button or Command click, which opens a selector's menu.
bool isPopupClick (const juce::MouseEvent& e);

// The callback a selector's menu is shown with: it hands the result to the
// selector's menuItemChosen, and does nothing once the selector is gone (the
// menu may close after its page).
template <typename Selector>
std::function<void (int)> menuCallback (Selector& selector)
{
    return [safe = juce::Component::SafePointer<Selector> (&selector)] (int result)
    {
        if (safe != nullptr)
            safe->menuItemChosen (result);
    };
}
}
