#include "browser/widgets/TextBar.h"

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"

#include <BinaryData.h>

TextBar::TextBar (bool withClearButton)
    : juce::TextEditor ({}, 0)
{
    setFont (ZUZ_StyleSheet::getRegularFont());
    // Long text wraps rather than running sideways; Return never starts a line.
    setMultiLine (true, true);
    setIndents (10, 4);

    onTextChange = [this] { refreshText(); };
    onEscapeKey = [this] { giveAwayKeyboardFocus(); };
    onReturnKey = [this] { giveAwayKeyboardFocus(); };

    if (withClearButton)
    {
        addAndMakeVisible (clearButton);
        const auto cross = juce::ImageCache::getFromMemory (BinaryData::exit_icon_png, BinaryData::exit_icon_pngSize);
        // The colours are tokens the browser look-and-feel turns into white,
        // light grey and its accent.
        clearButton.setImages (false, true, true,
                               cross, 1.0f, juce::Colours::red,
                               cross, 1.0f, juce::Colours::green,
                               cross, 1.0f, juce::Colours::blue);
        clearButton.onClick = [this] { setText ({}, true); };
    }
}

TextBar::~TextBar()
{
    cancelPendingUpdate();
}

void TextBar::refreshText()
{
    applyFontToAllText (getFont(), true);
    showPlaceholder = getText().isEmpty();
    repaint();
}

void TextBar::handleAsyncUpdate()
{
    // The font is taken again at the scale now in force: the bar's own font
    // was fixed when it was built or given its look-and-feel, and new text,
    // the text already there and the placeholder are all drawn with it.
    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        setFont (lf->getStyleSheet().getCustomFont());
    else
        setFont (ZUZ_StyleSheet::getRegularFont());

    refreshText();
}

void TextBar::resized()
{
    juce::TextEditor::resized();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    clearButton.setBounds (juce::roundToInt (0.85f * w), juce::roundToInt (0.2f * h),
                           juce::roundToInt (0.1f * w), juce::roundToInt (0.6f * h));
}
