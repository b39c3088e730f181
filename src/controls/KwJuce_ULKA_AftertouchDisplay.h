#pragma once

#include "controls/KwJuce_Display.h"

#include <array>

// The rear-panel screen that chooses where a module's aftertouch goes. Shows
// the destination's short name; a click on the upper half steps to the
// previous destination, on the lower half to the next; a right-click (or
// Command-click) offers all five in a pop-up menu. A locked display ignores
// clicks and menu choices.
class KwJuce_ULKA_AftertouchDisplay : public KwJuce_Display
{
public:
    static constexpr std::array<const char*, 5> dest { "FILT", "AMPL", "MOD1", "MOD2", "LFOR" };

    KwJuce_ULKA_AftertouchDisplay();
    ~KwJuce_ULKA_AftertouchDisplay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The name for a value: the table entry of its whole part, or an empty
    // text for anything outside the table.
    static juce::String destinationName (float value);

    // What a closed menu does: item k > 0 selects destination k - 1,
    // 0 (dismissed) nothing.
    void menuItemChosen (int itemId);

    // Where the name is written: left of the chevrons, inside the frame.
    juce::Rectangle<float> nameArea() const;

    juce::PopupMenu menu;

private:
    static bool opensMenu (const juce::MouseEvent& e);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_AftertouchDisplay)
};
