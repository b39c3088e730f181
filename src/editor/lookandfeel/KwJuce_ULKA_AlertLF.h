#pragma once

#include "editor/lookandfeel/ULKA_ZUZ_LF.h"

// The look-and-feel of the editor's own in-window alerts (the confirmation
// of clearing the MIDI CC mappings, for one): the instrument's browser look
// with a smaller alert box.
class KwJuce_ULKA_AlertLF : public ULKA_ZUZ_LF
{
public:
    KwJuce_ULKA_AlertLF();

    // Half the area (times the browser's font-size multiplier), title at
    // Oswald's own height, message at 0.6 x the sheet's custom font.
    void drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message) override;

    static constexpr float areaFraction = 0.5f;
    // The editor is not scaled as the browser is: at 0.6 x the custom font
    // a long message fitted into a small window's box would shrink to a few
    // pixels, so its font keeps this height and the message takes more room.
    static constexpr float minimumMessageHeight = 12.0f;
    static constexpr AlertStyle editorAlertStyle { areaFraction, 2.5f / 6.0f, 1.0f / 6.0f, 1.0f, 0.6f, 0.0f, minimumMessageHeight };
};
