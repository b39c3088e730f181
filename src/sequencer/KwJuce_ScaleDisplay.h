#pragma once

#include "controls/KwJuce_Display.h"

#include <array>
#include <functional>

// The SCALE selector of the sequencer: shows the name of the scale the
// sequencer quantises to, "OFF" or one of 48 scales. A click on the upper
// half steps back, on the lower half forward, stopping at both ends; a
// popup click offers all 49 names. Changes reach the bound parameter through
// the listeners (the binding); the display sends no messages of its own.
class KwJuce_ScaleDisplay : public KwJuce_Display
{
public:
    // "OFF", then the four modes (major, harmonic minor, melodic minor,
    // natural minor) on each of the twelve roots, five characters each.
    static constexpr std::array<const char*, 49> scale {
        "OFF",
        "C Maj", "C#Maj", "D Maj", "D#Maj", "E Maj", "F Maj", "F#Maj", "G Maj", "G#Maj", "A Maj", "A#Maj", "B Maj",
        "C Min", "C#Min", "D Min", "D#Min", "E Min", "F Min", "F#Min", "G Min", "G#Min", "A Min", "A#Min", "B Min",
        "C Mel", "C#Mel", "D Mel", "D#Mel", "E Mel", "F Mel", "F#Mel", "G Mel", "G#Mel", "A Mel", "A#Mel", "B Mel",
        "C Nat", "C#Nat", "D Nat", "D#Nat", "E Nat", "F Nat", "F#Nat", "G Nat", "G#Nat", "A Nat", "A#Nat", "B Nat",
    };

    KwJuce_ScaleDisplay();
    ~KwJuce_ScaleDisplay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The name for a value: the entry of its whole part, or an empty text
    // outside the table.
    static juce::String scaleName (float value);

    // What a closed menu does: item k > 0 selects entry k - 1, 0 nothing.
    void menuItemChosen (int itemId);

    // The callback the menu is shown with. It holds the display weakly, so
    // that a menu closing after the display is gone touches nothing.
    std::function<void (int)> makeMenuCallback();

    juce::PopupMenu menu;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ScaleDisplay)
};
