#include "editor/lookandfeel/ULKA_ZUZ_LF.h"

ULKA_ZUZ_LF::ULKA_ZUZ_LF (std::unique_ptr<ZUZ_StyleSheet> sheet)
    : KwJuce_ZUZ_LookAndFeel (std::move (sheet))
{
    getStyleSheet().onChange = [this] { initColours(); };
    initColours();
}

juce::Font ULKA_ZUZ_LF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    const auto plain = (int) (0.8f * (float) buttonHeight);
    const auto scaled = (int) (0.8f * (float) buttonHeight * ZUZ_StyleSheet::fontSizeMultiplier * 1.5f);
    return ZUZ_StyleSheet::getOswaldFont().withHeight ((float) juce::jmax (0, juce::jmin (plain, scaled)));
}
