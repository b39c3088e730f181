/*
 * Draws button faces and the audition-note slider through one shared painter, sizes button text
 * itself, and passes its own AlertStyle to the base class's paintAlert. Colours are applied at
 * construction and again each time the style sheet reports a change.
 */
#include "editor/lookandfeel/ULKA_ZUZ_LF.h"

ULKA_ZUZ_LF::ULKA_ZUZ_LF (std::unique_ptr<ZUZ_StyleSheet> sheet)
    : KwJuce_ZUZ_LookAndFeel (std::move (sheet))
{
    // Assigning the hook replaces any handler the sheet held before; the direct call below applies
    // the colours once without waiting for a change.
    getStyleSheet().onColoursChanged = [this] { initColours(); };
    initColours();
}

void ULKA_ZUZ_LF::paintFace (juce::Graphics& g, juce::Rectangle<float> inner, bool highlighted, bool down, bool squareUnderlay)
{
    auto& sheet = getStyleSheet();
    const auto background = sheet.getBackgroundColour();

    // A press wins over a hover. The idle gradient runs from (2, 2) to (2, bottom), so it is
    // vertical.
    if (down)
        g.setColour (sheet.getTextColour().withBrightness (0.1f));
    else if (highlighted)
        g.setColour (sheet.getTextColour().withBrightness (0.3f));
    else
        g.setGradientFill ({ background.withBrightness (0.22f), 2.0f, 2.0f, background, 2.0f, inner.getBottom(), false });

    // A square fill under the rounded one fills the corners with the same colour, so the face
    // looks square-cornered.
    if (squareUnderlay)
        g.fillRect (inner);

    g.fillRoundedRectangle (inner, 3.0f);

    g.setColour (sheet.getMainAccentColour());
    g.drawRoundedRectangle (inner, 3.0f, 1.0f);
}

void ULKA_ZUZ_LF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto inner = juce::Rectangle<float> (2.0f, 2.0f, (float) juce::jmax (0, button.getWidth() - 4),
                                               (float) juce::jmax (0, button.getHeight() - 4));

    // Too small for a face: an outline alone would read as a stray line.
    if (! inner.isEmpty())
        paintFace (g, inner, highlighted, down, false);
}

juce::Font ULKA_ZUZ_LF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Example: a 30 px button with multiplier 1 gives plain 24 and scaled 36, so the height is 24.
    // With multiplier 0.5, scaled drops to 18 and wins.
    const auto plain = (int) (0.8f * (float) buttonHeight);
    const auto scaled = (int) (0.8f * (float) buttonHeight * ZUZ_StyleSheet::fontSizeMultiplier * 1.5f);
    return ZUZ_StyleSheet::getOswaldFont().withHeight ((float) juce::jmax (0, juce::jmin (plain, scaled)));
}

void ULKA_ZUZ_LF::drawMidiNoteSlider (juce::Graphics& g, juce::Slider* slider)
{
    if (slider == nullptr)
        return;

    const auto w = (float) slider->getWidth();
    const auto h = (float) slider->getHeight();
    const auto inner = juce::Rectangle<float> (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));

    if (! inner.isEmpty())
        paintFace (g, inner, false, false, true);

    // The value text is drawn even when the slider is too small for a face.
    g.setColour (juce::Colours::white);
    g.setFont (getStyleSheet().getCustomFont());
    g.drawText (slider->getTextFromValue (slider->getValue()), juce::Rectangle<float> (0.25f * w, 0.0f, 0.5f * w, h),
                juce::Justification::centred, true);
}

void ULKA_ZUZ_LF::drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message)
{
    paintAlert (g, area, title, message, alertStyle);
}
