/*
 * Builds the browser look-and-feel on its own style sheet and draws editor alerts with the smaller
 * editorAlertStyle.
 */
#include "editor/lookandfeel/KwJuce_ULKA_AlertLF.h"

#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"

KwJuce_ULKA_AlertLF::KwJuce_ULKA_AlertLF()
    : ULKA_ZUZ_LF (std::make_unique<ULKA_ZUZ_StyleSheet>())
{
}

void KwJuce_ULKA_AlertLF::drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message)
{
    paintAlert (g, area, title, message, editorAlertStyle);
}
