#pragma once

#include "controls/KwJuce_Display.h"

#include <array>
#include <functional>

// The PRESET selector of the reverb: shows the number of the reverb preset
// last chosen on it. A click steps to the next preset, wrapping from the
// fifth to the first; a popup click offers all five. Every choice sends
// "lrp," and the preset index 0 to 4; the editor loads that preset into the
// reverb parameters. Bound to no parameter, it does not follow them.
class KwJuce_ReverbPresetDisplay : public KwJuce_Display
{
public:
    static constexpr std::array<const char*, 5> preset { "1", "2", "3", "4", "5" };
    static constexpr std::array<const char*, 5> menuNames { "1 (Slapback)", "2 (Small)", "3 (Medium)",
                                                           "4 (Large)", "5 (Huge)" };

    KwJuce_ReverbPresetDisplay();
    ~KwJuce_ReverbPresetDisplay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // What a closed menu does: item k > 0 chooses preset k - 1 (also the one
    // already shown), 0 nothing.
    void menuItemChosen (int itemId);

    // The callback the menu is shown with; it holds the display weakly.
    std::function<void (int)> makeMenuCallback();

    juce::PopupMenu menu;

private:
    void choose (int presetIndex);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ReverbPresetDisplay)
};
