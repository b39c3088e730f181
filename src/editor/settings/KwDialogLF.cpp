/*
 * Sets the dialog's colours once in the constructor, then overrides the font and drawing hooks.
 * Each font is built through EmbeddedTypefaces, and typeface lookups go to
 * EmbeddedTypefaces::resolve, which is given LookAndFeel_V4's own lookup as its fallback. Popup
 * rows are drawn entirely here, and their font cap is tied to the row height that popupItemHeight
 * sets for combo-box lists.
 */
#include "editor/settings/KwDialogLF.h"

#include "controls/EmbeddedTypefaces.h"
#include "editor/settings/StyleSheet.h"

namespace kestrow::gui
{
KwDialogLF::KwDialogLF()
    : accentColour (StyleSheet::Orange),
      backgroundColour (StyleSheet::DarkGrey)
{
    setColour (juce::ComboBox::backgroundColourId, backgroundColour);
    setColour (juce::ListBox::backgroundColourId, backgroundColour);
    setColour (juce::ComboBox::buttonColourId, backgroundColour);
    // Lists sit slightly lighter than the boxes, and the highlighted row much lighter.
    setColour (juce::PopupMenu::backgroundColourId, backgroundColour.brighter (0.03f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, backgroundColour.brighter (0.3f));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, backgroundColour.brighter (0.03f));
    setColour (juce::ScrollBar::thumbColourId, accentColour);
}

juce::Font KwDialogLF::getOswaldFont()
{
    return EmbeddedTypefaces::font ("Oswald", 24.0f);
}

juce::Font KwDialogLF::getTextButtonFont (juce::TextButton&, int)
{
    return getOswaldFont();
}

juce::Font KwDialogLF::getLabelFont (juce::Label& label)
{
    // Only the family is compared, so a label's own Oswald font keeps its height: one shrunk to 15
    // stays 15 instead of returning to 24.
    if (label.getFont().getTypefaceName() == getOswaldFont().getTypefaceName())
        return label.getFont();

    return getOswaldFont();
}

juce::Font KwDialogLF::getComboBoxFont (juce::ComboBox& box)
{
    // Text as tall as the box, e.g. 24 for a 24-pixel row.
    return getOswaldFont().withHeight ((float) box.getHeight());
}

juce::Font KwDialogLF::getPopupMenuFont()
{
    return EmbeddedTypefaces::font ("Sintony", juce::jmax (minimumPopupFontHeight, juce::Font().getHeight()));
}

juce::PopupMenu::Options KwDialogLF::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // With the minimum 17, rows are at least ceil(17 × 1.3) + 2 = 25. drawPopupMenuItem reduces
    // that to 23 and caps the font at 23 / 1.3 ≈ 17.7, so the font keeps its height; a taller
    // label gives taller rows.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label)
        .withStandardItemHeight (juce::jmax (label.getHeight(), popupItemHeight()));
}

juce::Typeface::Ptr KwDialogLF::getTypefaceForFont (const juce::Font& font)
{
    return EmbeddedTypefaces::resolve (font, [this] (const juce::Font& f) { return LookAndFeel_V4::getTypefaceForFont (f); });
}

void KwDialogLF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                       bool highlighted, bool down)
{
    const auto bounds = button.getLocalBounds().toFloat();
    constexpr float corner = 3.0f;

    // Pressed draws flat at brightness 0.1 and hover flat at 0.3. At rest it draws a vertical
    // gradient from 0.22 at the top to 40% darker at the bottom.
    if (down)
        g.setColour (colour.withBrightness (0.1f));
    else if (highlighted)
        g.setColour (colour.withBrightness (0.3f));
    else
        g.setGradientFill (juce::ColourGradient::vertical (colour.withBrightness (0.22f), bounds.getY(),
                                                           colour.darker (0.4f), bounds.getBottom()));

    g.fillRoundedRectangle (bounds, corner);
    // One-pixel outline in the colour the boxes use for theirs.
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (bounds, corner, 1.0f);
}

void KwDialogLF::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                    bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                    const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                    const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A separator is two one-pixel lines, dark over light, at the row's middle and inset 5 on
        // each side.
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        textColour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    // Inactive items draw text, icon and tick at 30% alpha.
    const auto alpha = isActive ? 1.0f : 0.3f;
    g.setColour (textColour.withMultipliedAlpha (alpha));

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The left square, as wide as the row is tall, is taken even without an icon or tick, so all
    // texts start at the same x.
    const auto iconArea = r.removeFromLeft (r.getHeight()).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, alpha);
    }
    else if (isTicked)
    {
        g.setColour (accentColour.withMultipliedAlpha (alpha));
        // The tick dot shrinks the square by 1/2.5 of its height on each side, e.g. 23 − 2 × 9.2 =
        // 4.6 across.
        g.fillEllipse (iconArea.reduced (iconArea.getHeight() / 2.5f));
        g.setColour (textColour.withMultipliedAlpha (alpha));
    }

    if (hasSubMenu)
    {
        // The arrow is 0.6 of the ascent tall and 0.6 of that wide, cut from the right of the text
        // area.
        const auto arrowHeight = 0.6f * font.getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto middle = (float) r.getCentreY();

        juce::Path arrow;
        arrow.addTriangle (x, middle - arrowHeight * 0.5f, x + arrowHeight * 0.6f, middle, x, middle + arrowHeight * 0.5f);
        g.fillPath (arrow);
    }

    // The text keeps 3 pixels from the right and is squeezed onto one line.
    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut shares the text's area, right aligned at three quarters of the text's
        // height.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}
}
