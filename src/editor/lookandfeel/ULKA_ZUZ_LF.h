#pragma once

#include "editor/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

// The instrument's browser look-and-feel. It re-reads its colours whenever
// its style sheet announces a change.
class ULKA_ZUZ_LF : public KwJuce_ZUZ_LookAndFeel
{
public:
    explicit ULKA_ZUZ_LF (std::unique_ptr<ZUZ_StyleSheet> sheet);

    // Oswald at 0.8 x the button height; a font-size multiplier below 2/3
    // shrinks it, a larger one never makes it taller.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};
