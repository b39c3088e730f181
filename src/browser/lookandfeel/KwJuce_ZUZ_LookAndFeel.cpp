/*
 * Draws the browser's widgets from the colours and fonts of the style sheet it owns. initColours
 * copies the sheet's colours into JUCE colour ids at construction and again each time the sheet
 * reports a change. The drawing methods either override LookAndFeel_V4 hooks (scroll bars,
 * buttons, progress bars, text editors, knobs, image buttons) or serve the browser's own rows,
 * note slider and alerts. An alert is laid out in stages: alertBox sizes the box, alertLogoArea
 * places the logo, alertTitleFont fits the title, and layOutAlertMessage picks the message's font
 * and area, all of which paintAlert then draws.
 */
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

#include "browser/widgets/TextBar.h"
#include "controls/EmbeddedTypefaces.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// An arc of a knob, angles in radians clockwise from 12 o'clock, as a
// polyline in steps of 0.05 radian ending exactly at the end angle.
juce::Path knobArc (float cx, float cy, float rx, float ry, float from, float to)
{
    juce::Path arc;
    // Angles run clockwise from straight up: a = 0 gives (cx, cy − ry), and a = π/2 gives (cx +
    // rx, cy).
    const auto point = [&] (float a) { return juce::Point<float> (cx + rx * std::sin (a), cy - ry * std::cos (a)); };
    arc.startNewSubPath (point (from));

    // The loop stops short of to and the final lineTo lands exactly on it; when from is not below
    // to, the loop adds nothing and the path is one segment.
    for (auto a = from + 0.05f; a < to; a += 0.05f)
        arc.lineTo (point (a));

    arc.lineTo (point (to));
    return arc;
}

juce::Rectangle<float> insetOrEmpty (float x, float y, float w, float h)
{
    // A negative size becomes zero, so a widget smaller than its insets draws an empty shape
    // rather than an inverted one.
    return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
}
}

KwJuce_ZUZ_LookAndFeel::KwJuce_ZUZ_LookAndFeel (std::unique_ptr<ZUZ_StyleSheet> sheet)
    : styleSheet (std::move (sheet))
{
    jassert (styleSheet != nullptr);
    // The callback captures this; the sheet lives in styleSheet and is destroyed with this object.
    styleSheet->onColoursChanged = [this] { initColours(); };
    initColours();
}

KwJuce_ZUZ_LookAndFeel::~KwJuce_ZUZ_LookAndFeel() = default;

void KwJuce_ZUZ_LookAndFeel::initColours()
{
    auto& sheet = *styleSheet;
    const auto accent = sheet.getMainAccentColour();
    const auto dark = sheet.getDarkBackgroundColour();
    const auto background = sheet.getBackgroundColour();
    const auto text = sheet.getTextColour();
    // Fully transparent, for widgets that should draw no background or outline.
    const auto none = juce::Colour (0x00ffffff);

    setColour (juce::ListBox::textColourId, text);
    setColour (juce::ListBox::outlineColourId, accent);
    setColour (juce::ListBox::backgroundColourId, none);
    setColour (juce::Label::textColourId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::buttonColourId, dark);
    setColour (juce::ScrollBar::thumbColourId, accent);
    setColour (juce::ScrollBar::backgroundColourId, dark);
    setColour (juce::ResizableWindow::backgroundColourId, dark);
    setColour (juce::TextEditor::backgroundColourId, dark.brighter (0.4f));
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::PopupMenu::backgroundColourId, dark);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, dark.brighter (0.75f));
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedTextColourId, text);
    setColour (juce::PopupMenu::headerTextColourId, text);
    setColour (juce::Slider::textBoxOutlineColourId, none);
    setColour (juce::ProgressBar::backgroundColourId, background);
    setColour (juce::ProgressBar::foregroundColourId, accent);
    setColour (juce::CaretComponent::caretColourId, accent);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, dark.brighter (0.75f));
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, text);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, text);
}

juce::Typeface::Ptr KwJuce_ZUZ_LookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // The embedded typefaces are tried first, with the V4 lookup passed in as their fallback.
    return kestrow::EmbeddedTypefaces::resolve (font, [this] (const juce::Font& f)
                                                { return LookAndFeel_V4::getTypefaceForFont (f); });
}

//==============================================================================
juce::Font KwJuce_ZUZ_LookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The font grows with both the button's height and the global multiplier.
    return ZUZ_StyleSheet::getOswaldFont().withHeight ((float) buttonHeight * buttonFontProportion * ZUZ_StyleSheet::fontSizeMultiplier);
}

juce::Font KwJuce_ZUZ_LookAndFeel::getPopupMenuFont() { return styleSheet->getCustomFont(); }
juce::Font KwJuce_ZUZ_LookAndFeel::getLabelFont (juce::Label&) { return styleSheet->getCustomFont(); }

//==============================================================================
void KwJuce_ZUZ_LookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int, int width, int,
                                            bool isScrollbarVertical, int thumbStart, int thumbSize, bool isMouseOver, bool)
{
    auto colour = bar.findColour (juce::ScrollBar::thumbColourId);

    if (isMouseOver)
        colour = colour.brighter (0.25f);

    // A list's bar lies against the next column: its thumb keeps to the
    // list's side of the track, next to the rows, so that the rest of the
    // track parts it from the neighbour.
    auto thumbWidth = (float) (juce::jmax (width, 2) - 2);

    // A vertical thumb takes 60% of the track width less 2, at least 1 pixel: width 12 gives 10,
    // then 6; its corner radius is half that, at most 8.
    if (isScrollbarVertical)
        thumbWidth = juce::jmax (1.0f, 0.6f * thumbWidth);

    g.setColour (colour);
    g.fillRoundedRectangle ((float) (x + 1), (float) (thumbStart + 1), thumbWidth,
                            (float) (juce::jmax (thumbSize, 2) - 2), juce::jmin (8.0f, 0.5f * thumbWidth));
}

void KwJuce_ZUZ_LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                   bool highlighted, bool down)
{
    const auto innerWidth = juce::jmax (button.getWidth() - 4, 0);
    const auto innerHeight = juce::jmax (button.getHeight() - 4, 0);

    // A button 4 pixels or less in either direction draws nothing.
    if (innerWidth == 0 || innerHeight == 0)
        return;

    const auto background = styleSheet->getBackgroundColour();

    // Pressed, hovered and idle differ only in brightness; idle runs a vertical gradient from the
    // top to the inner bottom.
    if (down)
        g.setColour (background.withBrightness (0.1f));
    else if (highlighted)
        g.setColour (background.withBrightness (0.3f));
    else
        g.setGradientFill ({ background.withBrightness (0.22f), 2.0f, 0.0f,
                             background.darker (0.4f), 2.0f, (float) innerHeight + 2.0f, false });

    g.fillRoundedRectangle (2.0f, 2.0f, (float) innerWidth, (float) innerHeight, 8.0f);

    g.setColour (styleSheet->getMainAccentColour());
    // The accent outline sits 2 pixels inside the fill, and insetOrEmpty keeps it from turning
    // inside out on a very small button.
    g.drawRoundedRectangle (insetOrEmpty (4.0f, 4.0f, (float) innerWidth - 4.0f, (float) innerHeight - 4.0f), 8.0f, 2.0f);
}

void KwJuce_ZUZ_LookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                              double progress, const juce::String& text)
{
    const auto w = (float) bar.getWidth();
    const auto h = (float) bar.getHeight();
    // Integer division rounds the radius down to half the height, making the ends round: a height
    // of 21 gives 10.
    const auto r = (float) (bar.getHeight() / 2);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, r);

    g.setColour (foreground);
    g.drawRoundedRectangle (insetOrEmpty (2.0f, 2.0f, w - 4.0f, h - 4.0f), r, 2.0f);

    {
        const juce::Graphics::ScopedSaveState save (g);
        juce::Path clip;
        clip.addRoundedRectangle (0.0f, 0.0f, w, h, r);
        g.reduceClipRegion (clip);

        // Not clamped: the clip keeps an overfull bar inside its frame.
        if (const auto filled = w * (float) progress; filled > 0.0f)
            g.fillRoundedRectangle (0.0f, 0.0f, filled, h, r);
    }

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        // The text size follows the height passed in, not the bar's own height.
        g.setFont (styleSheet->getCustomFont().withHeight (0.6f * (float) height));
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void KwJuce_ZUZ_LookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Only TextBar editors get the rounded background and placeholder; any other editor keeps the
    // V4 drawing.
    auto* bar = dynamic_cast<TextBar*> (&editor);

    if (bar == nullptr)
    {
        LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
        return;
    }

    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);

    if (bar->showPlaceholder)
    {
        // The placeholder is inset 5 pixels on each side, so it gets the size less 10, or nothing
        // when the editor is 10 pixels or smaller.
        const auto inset = [] (int size) { return size > 10 ? size - 10 : 0; };
        g.setFont (editor.getFont());
        g.setColour (juce::Colour (0x80ffffff));
        g.drawText (bar->placeholderText, 5, 5, inset (editor.getWidth()), inset (editor.getHeight()),
                    juce::Justification::topLeft, true);
    }
}

void KwJuce_ZUZ_LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                               float, float, juce::Slider& slider)
{
    const auto background = styleSheet->getBackgroundColour();
    const auto accent = styleSheet->getMainAccentColour();
    const auto cx = (float) x + 0.5f * (float) width;
    const auto cy = (float) y + 0.5f * (float) height;
    // The radii leave a 12-pixel margin: a 100 × 100 knob gets 38, and the arcs are skipped at 24
    // pixels or less.
    const auto rx = (float) (width / 2 - 12);
    const auto ry = (float) (height / 2 - 12);
    // The sweep covers 270 degrees, from −0.75π to +0.75π; a sliderPos of 0.5 points straight up.
    const auto start = -0.75f * juce::MathConstants<float>::pi;
    const auto end = 0.75f * juce::MathConstants<float>::pi;
    const auto angle = start + sliderPos * (end - start);
    const juce::PathStrokeType arcStroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    if (rx > 0.0f && ry > 0.0f)
    {
        g.setColour (background.withBrightness (0.28f));
        g.strokePath (knobArc (cx, cy, rx, ry, start, end), arcStroke);

        g.setColour (accent);
        g.strokePath (knobArc (cx, cy, rx, ry, start, angle), arcStroke);
    }

    const auto w = (float) slider.getWidth();
    const auto h = (float) slider.getHeight();

    // The body and cap are insets of 20 and 35 pixels from the slider's own bounds, not from the
    // x, y, width and height area the arcs use.
    const auto body = insetOrEmpty (20.0f, 20.0f, w - 40.0f, h - 40.0f);
    g.setColour (background.withBrightness (0.18f));
    g.fillEllipse (body);
    g.setColour (juce::Colours::black);
    g.drawEllipse (body, 2.0f);

    const auto cap = insetOrEmpty (35.0f, 35.0f, w - 70.0f, h - 70.0f);
    g.setGradientFill ({ background.withBrightness (0.28f), 35.0f, 35.0f,
                         background.withBrightness (0.22f), 35.0f, h - 35.0f, false });
    g.fillEllipse (cap);
    g.setColour (juce::Colours::black);
    g.drawEllipse (cap, 2.0f);

    // The pointer dot lies on the value arc's angle, 27.5 pixels inside half the width: a width of
    // 100 puts it 22.5 from the centre.
    const auto radius = 0.5f * (float) width - 27.5f;
    const juce::Point<float> pointer { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    g.setColour (accent);
    g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (pointer));
}

juce::Colour KwJuce_ZUZ_LookAndFeel::overlayFor (juce::Colour token)
{
    // Pure red, green and blue become white, a darker white and the accent; any other colour
    // passes through unchanged.
    if (token == juce::Colours::red)
        return juce::Colours::white;

    if (token == juce::Colours::green)
        return juce::Colours::white.darker (0.25f);

    if (token == juce::Colours::blue)
        return styleSheet->getMainAccentColour();

    return token;
}

void KwJuce_ZUZ_LookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY,
                                              int imageW, int imageH, const juce::Colour& overlayColour,
                                              float imageOpacity, juce::ImageButton& button)
{
    LookAndFeel_V4::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayFor (overlayColour),
                                     imageOpacity, button);
}

//==============================================================================
void KwJuce_ZUZ_LookAndFeel::drawListboxRow (int row, juce::Graphics& g, int width, int height, juce::String text, bool selected,
                                             bool separator)
{
    // The same alternating shades and selected brightening as the program-change rows.
    auto colour = row % 2 == 0 ? styleSheet->getBackgroundColour() : styleSheet->getDarkBackgroundColour();

    if (selected)
        colour = colour.brighter (0.75f);

    // The fill reaches one pixel past each edge so that no seam shows between rows.
    const auto w = juce::jmax (0, width + 2);
    const auto h = juce::jmax (0, height + 2);

    g.setColour (colour);
    g.fillRect (-1, -1, w, h);

    // The separator is the rightmost 2.5% of the row, painted in the scroll bar's background
    // colour.
    if (separator)
    {
        g.setColour (findColour (juce::ScrollBar::backgroundColourId));
        g.fillRect ((int) (0.975 * w), -1, (int) (0.025 * w), h);
    }

    g.setColour (findColour (juce::ListBox::textColourId));
    g.setFont (styleSheet->getCustomFont());
    g.drawText (text, (int) (rowTextIndentProportion * (float) width), 0, (int) ((1.0f - rowTextIndentProportion) * (float) width),
                height, juce::Justification::left, true);
}

void KwJuce_ZUZ_LookAndFeel::drawPatchListboxRow (int row, juce::Graphics& g, int width, int height, int textWidth,
                                                  juce::String text, bool selected)
{
    const auto even = row % 2 == 0;
    const auto base = even ? styleSheet->getBackgroundColour() : styleSheet->getDarkBackgroundColour();
    // The pill's top-left corner is mixed toward white, 30% on even rows and 10% on odd ones, with
    // a diagonal gradient down to the plain shade.
    const auto light = juce::Colours::white.interpolatedWith (base, even ? 0.7f : 0.9f);
    const auto w = (float) juce::jmax (0, width + 2);
    const auto h = (float) juce::jmax (0, height + 2);
    const juce::Rectangle<float> pill { -1.0f, 0.05f * h, 0.975f * w, 0.9f * h };

    g.setGradientFill ({ light, 0.0f, 0.0f, base, (float) width, (float) height, false });
    g.fillRoundedRectangle (pill, 8.0f);

    // A selected row is covered in solid white, and its text is drawn black.
    if (selected)
    {
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (pill, 8.0f);
    }

    g.setColour (findColour (juce::ScrollBar::backgroundColourId));
    g.fillRect ((int) (0.975f * w), -1, (int) (0.025f * w), (int) h);

    g.setColour (selected ? juce::Colours::black : findColour (juce::ListBox::textColourId));
    g.setFont (styleSheet->getCustomFont());
    // The indent and width come from textWidth rather than width, so the text can be narrower than
    // the row.
    g.drawText (text, (int) (rowTextIndentProportion * (float) textWidth), 0,
                (int) ((1.0f - rowTextIndentProportion) * (float) textWidth), height, juce::Justification::left, true);
}

void KwJuce_ZUZ_LookAndFeel::drawMidiNoteSlider (juce::Graphics& g, juce::Slider* slider)
{
    // A null slider draws nothing.
    if (slider == nullptr)
        return;

    const auto w = (float) slider->getWidth();
    const auto h = (float) slider->getHeight();
    const auto background = styleSheet->getBackgroundColour();

    g.setGradientFill ({ background.withBrightness (0.22f), 2.0f, 0.0f, background.darker (0.4f), 2.0f, h - 2.0f, false });
    g.fillRect (insetOrEmpty (2.0f, 2.0f, w - 4.0f, h - 4.0f));

    g.setColour (styleSheet->getMainAccentColour());
    g.drawRoundedRectangle (insetOrEmpty (4.0f, 4.0f, w - 8.0f, h - 8.0f), 8.0f, 2.0f);

    g.setColour (juce::Colours::white);
    g.setFont (ZUZ_StyleSheet::getOswaldFont());
    // The value text is centred in the middle half of the width.
    g.drawText (slider->getTextFromValue (slider->getValue()), juce::Rectangle<float> (0.25f * w, 0.0f, 0.5f * w, h),
                juce::Justification::centred, true);
}

//==============================================================================
juce::Image KwJuce_ZUZ_LookAndFeel::getAlertLogo()
{
    // Loaded from embedded binary data through the image cache.
    return juce::ImageCache::getFromMemory (BinaryData::Kwlogowhiteorangedot_png, BinaryData::Kwlogowhiteorangedot_pngSize);
}

juce::Rectangle<int> KwJuce_ZUZ_LookAndFeel::alertBox (juce::Rectangle<int> area, float areaFraction, float multiplier)
{
    // The area is scaled by the fraction and the multiplier, then centred: a 1000 × 600 area at
    // 0.5 and 1.0 gives a 500 × 300 box offset by (250, 150).
    const auto width = (int) (areaFraction * (float) area.getWidth() * multiplier);
    const auto height = (int) (areaFraction * (float) area.getHeight() * multiplier);
    return { area.getX() + (area.getWidth() - width) / 2, area.getY() + (area.getHeight() - height) / 2, width, height };
}

void KwJuce_ZUZ_LookAndFeel::drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message)
{
    paintAlert (g, area, title, message, libraryAlertStyle);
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
    const auto logo = getAlertLogo();

    if (logo.isValid())
    {
        const auto logoArea = alertLogoArea (box, style);
        g.drawImage (logo, logoArea);
        logoRight = logoArea.getRight();
    }

    g.setColour (styleSheet->getMainAccentColour());
    g.drawRect (box, 2);

    // Turns fractions of the box into pixels: on a 500 × 300 box, (0.25, 0.05, 0.5, 0.15) is 125
    // across, 15 down, 250 × 45.
    auto pixels = [&] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> ((int) ((float) box.getX() + x * bw), (int) ((float) box.getY() + y * bh),
                                     (int) (w * bw), (int) (h * bh));
    };

    g.setColour (juce::Colours::white);
    g.setFont (alertTitleFont (style, box));
    // The title's band is the middle half of the box; the logo sits on the
    // same line and may reach past the band's left edge. Then the band starts
    // past the logo and runs to the logo's margin from the right edge instead.
    auto titleArea = pixels (0.25f, 0.05f, 0.5f, 0.15f);
    constexpr int logoGap = 12, edgeMargin = 15;

    // Example with the box at x 0 and 500 wide: the band starts at 125, so a logo ending at 130
    // moves the band to span 142 to 485.
    if (const auto clearOfLogo = (int) std::ceil (logoRight) + logoGap; clearOfLogo > titleArea.getX())
        titleArea = titleArea.withLeft (clearOfLogo).withRight (juce::jmax (clearOfLogo, box.getRight() - edgeMargin));

    g.drawFittedText (title, titleArea, juce::Justification::centred, 1);

    const auto messageFont = styleSheet->getCustomFont();
    const auto layout = layOutAlertMessage (message, messageFont.withHeight (messageFont.getHeight() * style.messageScale),
                                            box, style, logo.isValid());

    // Without wrapsWhole, the message is fitted into its band by drawFittedText, on up to six
    // lines and squeezed no narrower than the style allows.
    if (! layout.wrapsWhole)
    {
        g.setFont (layout.font);
        g.drawFittedText (message, layout.area, juce::Justification::centred, 6, style.messageMinimumHorizontalScale);
        return;
    }

    // Otherwise the chosen font fits when wrapped by word, so the text is laid out at the area's
    // width and centred vertically on the area.
    juce::AttributedString text;
    text.setJustification (juce::Justification::horizontallyCentred);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (message, layout.font, juce::Colours::white);

    juce::TextLayout lines;
    lines.createLayout (text, (float) layout.area.getWidth());
    const auto messageArea = layout.area.toFloat();
    lines.draw (g, messageArea.withSizeKeepingCentre (messageArea.getWidth(), lines.getHeight()));
}

juce::Rectangle<float> KwJuce_ZUZ_LookAndFeel::alertLogoArea (juce::Rectangle<int> box, const AlertStyle& style)
{
    const auto bh = (float) box.getHeight();
    return { (float) box.getX() + 15.0f, (float) box.getY() + 15.0f, style.logoWidth * bh, style.logoHeight * bh };
}

juce::Font KwJuce_ZUZ_LookAndFeel::alertTitleFont (const AlertStyle& style, juce::Rectangle<int> box)
{
    const auto font = ZUZ_StyleSheet::getOswaldFont();
    // The height is the style's scale of the font height, capped at 15% of the box height
    // truncated to whole pixels and kept at 1 or more: a 300-high box caps it at 45.
    const auto band = (float) (int) (0.15f * (float) box.getHeight());
    return font.withHeight (juce::jmax (1.0f, juce::jmin (font.getHeight() * style.titleScale, band)));
}

float KwJuce_ZUZ_LookAndFeel::wrappedTextHeight (const juce::String& text, const juce::Font& font, float width)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font);

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout.getHeight();
}

KwJuce_ZUZ_LookAndFeel::AlertMessageLayout KwJuce_ZUZ_LookAndFeel::layOutAlertMessage (const juce::String& message,
                                                                                     const juce::Font& font,
                                                                                     juce::Rectangle<int> box,
                                                                                     const AlertStyle& style, bool withLogo)
{
    // With no logo, logoBottom is the box's top, so the room starts at the band's top.
    const auto logoBottom = withLogo ? (int) std::ceil (alertLogoArea (box, style).getBottom()) : box.getY();
    const auto bw = (float) box.getWidth();
    const auto bh = (float) box.getHeight();
    const auto pixels = [&] (float x, float y, float w, float h)
    {
        return juce::Rectangle<int> ((int) ((float) box.getX() + x * bw), (int) ((float) box.getY() + y * bh),
                                     (int) (w * bw), (int) (h * bh));
    };

    const auto band = pixels (0.2f, 0.3f, 0.6f, 0.35f);

    // A style with no minimum height skips the fitting: the fixed band and the unchanged font go
    // to drawFittedText.
    if (style.messageMinimumHeight <= 0.0f)
        return { font, band, false };

    // The wider room: the box's width inside a small margin, from below the
    // logo (or the band's top, whichever is lower) to just above the buttons.
    const auto roomTop = juce::jmax (band.getY(), logoBottom + 2);
    // The room ends at 77% of the box height: 231 on a 300-high box.
    const auto roomBottom = box.getY() + (int) (0.77f * bh);
    const auto room = pixels (0.05f, 0.0f, 0.9f, 0.0f).withTop (roomTop).withBottom (juce::jmax (roomTop, roomBottom));

    const auto floor = style.messageMinimumHeight;
    // The search starts at the font's own height, or at the floor if that is larger.
    const auto largest = juce::jmax (floor, font.getHeight());

    for (const auto& area : { band, room })
    {
        // Each area is tried from the largest size down in half-pixel steps to the floor, the band
        // first and then the wider room: a font 18 high with floor 14 tries 18, 17.5 and so on
        // down to 14 in each.
        for (auto height = largest;; height = juce::jmax (floor, height - 0.5f))
        {
            if (wrappedTextHeight (message, font.withHeight (height), (float) area.getWidth()) <= (float) area.getHeight())
                return { font.withHeight (height), area, true };

            if (height <= floor)
                break;
        }
    }

    // When nothing fits even at the floor, the room is used at floor size, and the drawn text
    // reaches past it, centred on it.
    return { font.withHeight (floor), room, true };
}
