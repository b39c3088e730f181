#include "editor/lookandfeel/KwJuce_ULKA_AlertLF.h"

#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"

KwJuce_ULKA_AlertLF::KwJuce_ULKA_AlertLF()
    : ULKA_ZUZ_LF (std::make_unique<ULKA_ZUZ_StyleSheet>())
{
}

void KwJuce_ULKA_AlertLF::drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message)
{
    // A minimum horizontal scale of 0 lets the library use its default squeeze.
    paintAlert (g, area, title, message, { areaFraction, 2.5f / 6.0f, 1.0f / 6.0f, 1.0f, 0.6f, 0.0f });
}
