/*
 * Gives the editor dark-on-cream colours and an embedded sans-serif face, and keeps a stack of
 * live instances so that the global default look-and-feel falls back to the previous one when the
 * current default is destroyed. makeDefault pushes an instance and installs it; the destructor
 * removes it and reinstalls the newest survivor, or the library's own default if none is left. The
 * remaining overrides size and draw alert windows: fixed button widths, heights and fonts, a text
 * area offset by an icon column, and an icon kept inside the frame and above the buttons.
 */
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"

#include "controls/EmbeddedTypefaces.h"
#include "controls/KwJuce_View.h"

#include <algorithm>
#include <vector>

namespace
{
// Every installed editor look-and-feel still alive, oldest first (message thread).
std::vector<KwJuce_ULKA_DefaultLookAndFeel*>& installed()
{
    // Raw, non-owning pointers; each instance's destructor removes its own entry, so the list
    // never keeps a destroyed instance.
    static std::vector<KwJuce_ULKA_DefaultLookAndFeel*> list;
    return list;
}

juce::Font optima (float height, bool bold = false)
{
    return juce::Font (kestrow::EmbeddedTypefaces::optima (bold)).withHeight (height);
}
}

KwJuce_ULKA_DefaultLookAndFeel::KwJuce_ULKA_DefaultLookAndFeel()
{
    const auto dark = KwJuce_View::getColourFromHex ("31322D");
    const auto light = KwJuce_View::getColourFromHex ("EAE2D6");

    // The order follows LookAndFeel_V4::ColourScheme: light window background, dark widget and
    // menu backgrounds, light outline and default text, dark default fill and highlighted text,
    // light highlighted fill and menu text.
    setColourScheme ({ light, dark, dark, light, light, dark, dark, light, light });

    setColour (juce::AlertWindow::textColourId, juce::Colour (0xff000000));
    setColour (juce::TextButton::buttonColourId, dark);
    setColour (juce::TextButton::textColourOffId, light);
    setColour (juce::TextButton::textColourOnId, light);
    setColour (juce::Label::textColourId, dark);
    setColour (juce::PopupMenu::textColourId, light);

    // Fonts that ask for the default sans-serif name then reach getTypefaceForFont's first branch.
    setDefaultSansSerifTypeface (kestrow::EmbeddedTypefaces::optima());
}

KwJuce_ULKA_DefaultLookAndFeel::~KwJuce_ULKA_DefaultLookAndFeel()
{
    auto& list = installed();
    // Erase-remove does nothing for an instance that never called makeDefault.
    list.erase (std::remove (list.begin(), list.end(), this), list.end());

    // Only the current default is replaced; destroying any other instance leaves the global
    // default alone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
    {
        // back() is the most recently installed instance still alive, and nullptr brings back the
        // library's built-in default.
        juce::LookAndFeel::setDefaultLookAndFeel (list.empty() ? nullptr : list.back());
        // Fonts resolved through this look-and-feel must be looked up again.
        juce::Typeface::clearTypefaceCache();
    }
}

void KwJuce_ULKA_DefaultLookAndFeel::makeDefault()
{
    auto& list = installed();
    // Removing before pushing keeps each instance in the list once, so calling makeDefault again
    // just moves it to the top.
    list.erase (std::remove (list.begin(), list.end(), this), list.end());
    list.push_back (this);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    // Cached typefaces were resolved through the previous default and would otherwise keep being
    // used.
    juce::Typeface::clearTypefaceCache();
}

//==============================================================================
juce::Typeface::Ptr KwJuce_ULKA_DefaultLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Optima is the default sans-serif face, in both weights.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return kestrow::EmbeddedTypefaces::optima (font.isBold());

    // Any other face goes through EmbeddedTypefaces::resolve, which is passed the base class
    // lookup.
    return kestrow::EmbeddedTypefaces::resolve (font, [this] (const juce::Font& f)
                                                { return LookAndFeel_V4::getTypefaceForFont (f); });
}

juce::Font KwJuce_ULKA_DefaultLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // 0.6 of the button height, capped at 16: a 20-pixel button gets 12, and a 40-pixel one gets
    // 16 instead of 24.
    return optima (juce::jmin (0.6f * (float) buttonHeight, 16.0f));
}

juce::Array<int> KwJuce_ULKA_DefaultLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;

    // Every alert button gets the same 140 pixels, whatever its text.
    for (int i = 0; i < buttons.size(); ++i)
        widths.add (140);

    return widths;
}

int KwJuce_ULKA_DefaultLookAndFeel::getAlertWindowButtonHeight() { return 50; }
juce::Font KwJuce_ULKA_DefaultLookAndFeel::getAlertWindowTitleFont() { return optima (20.0f, true); }
juce::Font KwJuce_ULKA_DefaultLookAndFeel::getAlertWindowMessageFont() { return optima (16.0f); }
juce::Font KwJuce_ULKA_DefaultLookAndFeel::getAlertWindowFont() { return juce::Font (14.0f); }

//==============================================================================
juce::Rectangle<int> KwJuce_ULKA_DefaultLookAndFeel::alertTextArea (juce::Rectangle<int> alertBounds, bool hasIcon, int buttonHeight)
{
    const auto iconSpace = hasIcon ? alertIconSpace : 0;
    // The text starts 30 pixels down and leaves the button height plus 24 pixels below it; with an
    // icon, it starts after the icon column.
    return { 2 + iconSpace, 30, alertBounds.getWidth() - 4, alertBounds.getHeight() - buttonHeight - 24 };
}

juce::Rectangle<int> KwJuce_ULKA_DefaultLookAndFeel::alertIconArea (juce::Rectangle<int> alertBounds, int textAreaHeight,
                                                                   bool crowded, int buttonsTop)
{
    // The height inside the 2-pixel frame; clamped at zero so a tiny window gives no negative
    // size.
    const auto innerHeight = juce::jmax (0, alertBounds.getHeight() - 4);
    auto size = juce::jmin (130, innerHeight);

    // With extra components or more than two buttons, the icon is kept near the text's height
    // (text height plus 50).
    if (crowded)
        size = juce::jmin (size, textAreaHeight + 50);

    // The library's icon of up to 130 pixels, hung off the left edge and
    // below the middle, was cut by the frame and hidden behind the buttons:
    // keep it whole in the icon column (a margin on each side) and above
    // the buttons, moving it up as far as the inner top when it must.
    constexpr int margin = 6;
    const auto top = 2 + margin;
    // The icon's lowest edge is the top of the buttons, held within the inner area, less the
    // margin.
    const auto bottom = juce::jlimit (top, 2 + innerHeight, buttonsTop) - margin;
    // The icon must also fit the column with a margin on each side; if bottom is above top, the
    // size drops to zero.
    size = juce::jmax (0, juce::jmin (size, alertIconSpace - 2 * margin, bottom - top));

    const auto preferredY = (int) (0.45f * (float) innerHeight + 2.0f);
    // Example: innerHeight 196 and buttonsTop 140 give bottom 134 and preferredY 90; a 60-pixel
    // icon sits at max(8, min(90, 74)) = 74.
    const auto y = juce::jmax (top, juce::jmin (preferredY, bottom - size));
    // Centred horizontally in the icon column.
    return { 2 + (alertIconSpace - size) / 2, y, size, size };
}

void KwJuce_ULKA_DefaultLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                                   const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const juce::Colour dark (darkColour);
    const juce::Colour light (lightColour);
    const auto bounds = alert.getLocalBounds();

    g.setColour (dark);
    g.drawRoundedRectangle (bounds.toFloat(), 4.0f, 2.0f);

    // The fill is clipped to 2 pixels inside the edge so that it leaves the 2-pixel outline
    // visible.
    const auto inner = juce::Rectangle<int> (2, 2, juce::jmax (0, bounds.getWidth() - 4), juce::jmax (0, bounds.getHeight() - 4));
    g.reduceClipRegion (inner);
    g.setColour (light);
    g.fillRoundedRectangle (inner.toFloat(), 4.0f);

    const bool hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;

    if (hasIcon)
    {
        const auto crowded = alert.containsAnyExtraComponents() || alert.getNumButtons() > 2;
        auto buttonsTop = bounds.getHeight();
        // buttonsTop becomes the top of the highest visible button, or the alert's full height if
        // there is none.
        for (auto* child : alert.getChildren())
            if (dynamic_cast<juce::Button*> (child) != nullptr && child->isVisible())
                buttonsTop = juce::jmin (buttonsTop, child->getY());

        const auto iconRect = alertIconArea (bounds, textArea.getHeight(), crowded, buttonsTop).toFloat();

        juce::Path icon;
        char character;
        juce::uint32 colour;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle (iconRect.getCentreX(), iconRect.getY(),
                              iconRect.getRight(), iconRect.getBottom(),
                              iconRect.getX(), iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = 0x66ff2a00;
        }
        else
        {
            // Any icon type other than warning or info, such as the question icon, shows '?'.
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect);
            colour = 0x6600b0b9;
        }

        juce::GlyphArrangement glyphs;
        // The font height is clamped to 0.1–10000 so that a zero-sized icon still makes a valid
        // font.
        glyphs.addFittedText (optima (juce::jlimit (0.1f, 10000.0f, 0.9f * iconRect.getHeight()), true),
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              iconRect.getX(), iconRect.getY(), iconRect.getWidth(), iconRect.getHeight(),
                              juce::Justification::centred, false);
        glyphs.createPath (icon);

        // With even-odd filling, the glyph cuts a hole through the triangle or circle, and the
        // background shows through the letter.
        icon.setUsingNonZeroWinding (false);
        g.setColour (juce::Colour (colour));
        g.fillPath (icon);
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text goes in the area alertTextArea computes from the fixed 50-pixel button height.
    textLayout.draw (g, alertTextArea (bounds, hasIcon, getAlertWindowButtonHeight()).toFloat());
}
