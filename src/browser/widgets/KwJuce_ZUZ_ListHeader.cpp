/*
 * Paints a list heading in one of three ways. With the search bar, the title sits at the left
 * after three spaces. With nothing reserved, it is centred. Otherwise getTitleBounds and
 * getTitleFont place and shrink it so it clears the reserved right end. resized lays out only the
 * search bar.
 */
#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"

#include "browser/lookandfeel/ZUZ_StyleSheet.h"

KwJuce_ZUZ_ListHeader::KwJuce_ZUZ_ListHeader (juce::String headerTitle)
    : title (std::move (headerTitle))
{
    setOpaque (true);
    // Without the search bar it keeps an empty size.
    addAndMakeVisible (searchBar);
    searchBar.placeholderText = " Search...";
}

KwJuce_ZUZ_ListHeader::~KwJuce_ZUZ_ListHeader() = default;

void KwJuce_ZUZ_ListHeader::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId).darker (0.25f));
    g.fillRect (-1, -1, getWidth() + 2, getHeight() + 2);

    g.setColour (findColour (juce::ListBox::textColourId));

    if (showSearchBar)
    {
        g.setFont (ZUZ_StyleSheet::getOswaldFont());
        g.drawText ("   " + title, getLocalBounds(), juce::Justification::left, true);
        return;
    }

    g.setFont (getTitleFont());

    if (reservedRight <= 0)
    {
        g.drawText (title, getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    const auto words = getTitleBounds();
    // The title keeps the header's full height but takes x and width from getTitleBounds, one
    // pixel wider than the measured text, with no ellipsis.
    g.drawText (title, getLocalBounds().toFloat().withX (words.getX()).withWidth (words.getWidth() + 1.0f),
                juce::Justification::centredLeft, false);
}

void KwJuce_ZUZ_ListHeader::setReservedRight (int pixels)
{
    // A negative count becomes 0, which brings back the plain centred title.
    reservedRight = juce::jmax (0, pixels);
    repaint();
}

float KwJuce_ZUZ_ListHeader::getTitleMargin() const
{
    // A quarter of the base font's height, e.g. 5 px for a 20 px font; there is no margin when
    // nothing is reserved.
    return reservedRight > 0 ? 0.25f * ZUZ_StyleSheet::getOswaldFont().getHeight() : 0.0f;
}

juce::Font KwJuce_ZUZ_ListHeader::getTitleFont() const
{
    auto font = ZUZ_StyleSheet::getOswaldFont();

    if (reservedRight <= 0)
        return font;

    const auto room = (float) (getWidth() - reservedRight) - getTitleMargin();
    const auto width = font.getStringWidthFloat (title);

    // E.g. width 300, reserved 60, margin 5: room 235. A 200 px title keeps its font; a 282 px one
    // is scaled by 235/282. With no room left the height floors at 1 px.
    if (width > room && width > 0.0f)
        font = font.withHeight (juce::jmax (1.0f, font.getHeight() * juce::jmax (0.0f, room) / width));

    return font;
}

juce::Rectangle<float> KwJuce_ZUZ_ListHeader::getTitleBounds() const
{
    const auto font = getTitleFont();
    const auto width = font.getStringWidthFloat (title);
    const auto bounds = getLocalBounds().toFloat();
    auto x = bounds.getCentreX() - 0.5f * width;

    // The centred x is pulled left only if the text would run into the margin, and never past 0.
    // E.g. width 300, text 200: centre x 50, limit 300 - 60 - 5 - 200 = 35, so x is 35.
    if (reservedRight > 0)
        x = juce::jmax (0.0f, juce::jmin (x, (float) (getWidth() - reservedRight) - getTitleMargin() - width));

    return { x, bounds.getCentreY() - 0.5f * font.getHeight(), width, font.getHeight() };
}

void KwJuce_ZUZ_ListHeader::resized()
{
    if (! showSearchBar)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The middle half of the width and 60% of the height from 20% down, e.g. 400 by 30 gives (100,
    // 6, 200, 18).
    searchBar.setBounds (juce::roundToInt (0.25f * w), juce::roundToInt (0.2f * h),
                         juce::roundToInt (0.5f * w), juce::roundToInt (0.6f * h));
}
