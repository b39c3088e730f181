/*
 * Paints a label as a chip: a brightened strip from the left edge, as wide as
 * returnBackgroundWidth, over the middle 70% of the height. The text on top comes from the
 * look-and-feel's label drawing or, in panel style, from a framed box. Mouse enter and exit are
 * forwarded only when hover is enabled.
 */
#include "browser/widgets/InfoLabel.h"

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

InfoLabel::InfoLabel() = default;
InfoLabel::~InfoLabel() = default;

void InfoLabel::mouseEnter (const juce::MouseEvent&)
{
    if (hoverEnabled && onMouseEnter)
        onMouseEnter();
}

void InfoLabel::mouseExit (const juce::MouseEvent&)
{
    if (hoverEnabled && onMouseExit)
        onMouseExit();
}

float InfoLabel::returnBackgroundWidth()
{
    if (getText().isEmpty())
        return 0.0f;

    // E.g. text 50 px wide at a multiplier of 1.2 gives (50 + 10) * 1.2 = 72 px.
    return (getFont().getStringWidthFloat (getText()) + 10.0f) * ZUZ_StyleSheet::fontSizeMultiplier;
}

void InfoLabel::paint (juce::Graphics& g)
{
    const auto h = (float) getHeight();

    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
    {
        g.setColour (lf->getStyleSheet().getBackgroundColour().brighter (0.1f));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.15f * h, returnBackgroundWidth(), 0.7f * h));
    }

    if (panelStyle)
        paintPanel (g);
    else
        getLookAndFeel().drawLabel (g, *this);
}

void InfoLabel::paintPanel (juce::Graphics& g)
{
    g.setColour (findColour (backgroundColourId));
    g.fillRect (getLocalBounds().expanded (1));

    if (! isBeingEdited())
    {
        const auto alpha = isEnabled() ? 1.0f : 0.5f;
        const auto labelFont = getFont();
        // The text keeps clear of the top edge, which the popup lays over the
        // heading's underline.
        const auto textHeight = (int) (0.85 * getHeight());
        // E.g. height 40: textHeight 34, so the top 6 px are trimmed, then the label's border
        // comes off.
        const auto area = getBorderSize().subtractedFrom (getLocalBounds().withTrimmedTop (getHeight() - textHeight));

        g.setColour (findColour (textColourId).withMultipliedAlpha (alpha));
        g.setFont (labelFont);
        // Lines allowed are the area's height over the font's height, at least 1: 34 px of area
        // with a 14 px font allows 2.
        g.drawFittedText (getText(), area, getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / labelFont.getHeight())),
                          getMinimumHorizontalScale());
        g.setColour (findColour (outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (isEnabled())
    {
        g.setColour (findColour (outlineColourId));
    }

    // The frame takes the colour last set: the faded outline when not editing, the full outline
    // while editing if enabled, else the background colour, which hides it.
    g.drawRect (getLocalBounds());
}
