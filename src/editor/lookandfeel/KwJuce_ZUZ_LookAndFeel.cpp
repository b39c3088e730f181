/*
 * A look-and-feel that owns a ZUZ_StyleSheet and takes its colours, fonts and alert accent from
 * it. initColours copies four of the sheet's colours into the library's colour IDs, and those IDs
 * hold them only after it has been called. Painting code such as paintAlert then reads them back
 * through findColour. drawKw_Alert hands a fixed AlertStyle to paintAlert, which centres a box
 * with alertBox and then draws the fill, logo, border, title and message in that order.
 */
#include "editor/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

#include "controls/EmbeddedTypefaces.h"

#include <BinaryData.h>

#include <cmath>

KwJuce_ZUZ_LookAndFeel::KwJuce_ZUZ_LookAndFeel (std::unique_ptr<ZUZ_StyleSheet> sheet)
    : styleSheet (std::move (sheet))
{
    // Every colour and font lookup below dereferences the sheet, so it must not be null.
    jassert (styleSheet != nullptr);
}

KwJuce_ZUZ_LookAndFeel::~KwJuce_ZUZ_LookAndFeel() = default;

// The sheet is read once per call, so a later change to its colours reaches the controls only when
// this runs again.
void KwJuce_ZUZ_LookAndFeel::initColours()
{
    auto& sheet = *styleSheet;
    const auto accent = sheet.getMainAccentColour();
    const auto dark = sheet.getDarkBackgroundColour();
    const auto background = sheet.getBackgroundColour();
    const auto text = sheet.getTextColour();

    setColour (juce::ListBox::backgroundColourId, background);
    setColour (juce::ListBox::outlineColourId, accent);
    setColour (juce::ListBox::textColourId, text);
    setColour (juce::TextButton::buttonColourId, background);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, dark);
    setColour (juce::ComboBox::outlineColourId, accent);
    setColour (juce::ScrollBar::thumbColourId, accent);
    setColour (juce::ScrollBar::trackColourId, dark);
    setColour (juce::TextEditor::backgroundColourId, dark);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, accent);
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.4f));
    setColour (juce::PopupMenu::backgroundColourId, background);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent);
    setColour (juce::PopupMenu::highlightedTextColourId, dark);
    setColour (juce::Label::textColourId, text);
    setColour (juce::Slider::thumbColourId, accent);
    setColour (juce::Slider::trackColourId, background);
    setColour (juce::Slider::backgroundColourId, dark);
    setColour (juce::ResizableWindow::backgroundColourId, dark);
    setColour (juce::DocumentWindow::backgroundColourId, dark);
    setColour (juce::AlertWindow::backgroundColourId, dark);
    setColour (juce::AlertWindow::textColourId, text);
    setColour (juce::AlertWindow::outlineColourId, accent);
}

juce::Font KwJuce_ZUZ_LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The height is buttonFontFactor × button height × the sheet's font-size multiplier.
    return ZUZ_StyleSheet::getOswaldFont().withHeight (buttonFontFactor * (float) buttonHeight * ZUZ_StyleSheet::fontSizeMultiplier);
}

juce::Typeface::Ptr KwJuce_ZUZ_LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The fallback lambda names LookAndFeel_V4 explicitly, because an unqualified call would
    // re-enter this override.
    return kestrow::EmbeddedTypefaces::resolve (font, [this] (const juce::Font& f)
                                                { return LookAndFeel_V4::getTypefaceForFont (f); });
}

juce::Image KwJuce_ZUZ_LookAndFeel::getAlertLogo()
{
    // ImageCache keeps decoded images keyed by their data, so repeated paints reuse one image.
    // Data that fails to decode gives an invalid image, and paintAlert then draws no logo.
    return juce::ImageCache::getFromMemory (BinaryData::Kwlogowhiteorangedot_png, BinaryData::Kwlogowhiteorangedot_pngSize);
}

// Scales both sides by areaFraction × multiplier and centres the result in area. Example: an area
// of 1000×600 at (0,0) with fraction 0.7 and multiplier 1 gives 700×420 at (150, 90). A product
// above 1 makes the box larger than area, overhanging it equally on both sides.
juce::Rectangle<int> KwJuce_ZUZ_LookAndFeel::alertBox (juce::Rectangle<int> area, float areaFraction, float multiplier)
{
    const auto width = (int) (areaFraction * (float) area.getWidth() * multiplier);
    const auto height = (int) (areaFraction * (float) area.getHeight() * multiplier);
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height };
}

void KwJuce_ZUZ_LookAndFeel::drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message)
{
    paintAlert (g, area, title, message, { 0.7f, 1.35f, 1.0f, 1.0f });
}

void KwJuce_ZUZ_LookAndFeel::paintAlert (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                         const juce::String& message, const AlertStyle& style)
{
    const auto box = alertBox (area, style.areaFraction, ZUZ_StyleSheet::fontSizeMultiplier);
    const auto bw = (float) box.getWidth();
    const auto bh = (float) box.getHeight();

    g.setColour (findColour (juce::ResizableWindow::backgroundColourId));
    g.fillRect (box);

    // Right edge of the logo, or the box's left edge when there is none.
    auto logoRight = (float) box.getX();

    // The logo is one sixth of the box high and 2.5 times that wide, inset 15 px from the top-left
    // corner. A 700×420 box gives s = 70, a 175×70 logo, and a right edge 190 px in.
    if (const auto logo = getAlertLogo(); logo.isValid())
    {
        const auto s = bh / 6.0f;
        const juce::Rectangle<float> logoArea { (float) box.getX() + 15.0f, (float) box.getY() + 15.0f, 2.5f * s, s };
        g.drawImage (logo, logoArea);
        logoRight = logoArea.getRight();
    }

    g.setColour (styleSheet->getMainAccentColour());
    g.drawRect (box, 2);

    // Converts fractions of the box to a pixel rectangle, truncating each coordinate.
    auto pixels = [&] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> ((int) ((float) box.getX() + x * bw), (int) ((float) box.getY() + y * bh),
                                     (int) (w * bw), (int) (h * bh));
    };

    g.setColour (juce::Colours::white);
    const auto titleFont = ZUZ_StyleSheet::getOswaldFont();
    g.setFont (titleFont.withHeight (titleFont.getHeight() * style.titleScale));
    // The title's band is the middle half of the box; the logo sits on the
    // same line and reaches past the band's left edge unless the box is more
    // than about 1.7 times as wide as it is high. Then the band starts past
    // the logo and runs to the logo's margin from the right edge instead.
    auto titleArea = pixels (0.25f, 0.05f, 0.5f, 0.15f);
    constexpr int logoGap = 12, edgeMargin = 15;

    // In the 700×420 example the band starts 175 px in, but the logo ends at 190, so clearOfLogo
    // is 202 and the title runs from 202 to 685. jmax stops the right edge from passing the left
    // on a narrow box.
    if (const auto clearOfLogo = (int) std::ceil (logoRight) + logoGap; clearOfLogo > titleArea.getX())
        titleArea = titleArea.withLeft (clearOfLogo).withRight (juce::jmax (clearOfLogo, box.getRight() - edgeMargin));

    g.drawFittedText (title, titleArea, juce::Justification::centred, 1);

    const auto messageFont = styleSheet->getCustomFont();
    g.setFont (messageFont.withHeight (messageFont.getHeight() * style.messageScale));
    g.drawFittedText (message, pixels (0.2f, 0.3f, 0.6f, 0.35f), juce::Justification::centred, 6,
                      style.messageMinimumHorizontalScale);
}
