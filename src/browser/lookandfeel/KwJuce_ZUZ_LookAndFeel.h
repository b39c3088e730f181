#pragma once

#include "browser/lookandfeel/ZUZ_StyleSheet.h"

#include <memory>

// The browser's look-and-feel: owns its style sheet, turns the palette into
// the library's colour ids and draws the browser's widgets: scroll bars,
// text buttons, progress bars, text bars, the macro knobs, image buttons,
// the audition-note slider, the in-window alert box and the list rows.
// Family names that the sheet's fonts ask for resolve to the embedded faces.
class KwJuce_ZUZ_LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit KwJuce_ZUZ_LookAndFeel (std::unique_ptr<ZUZ_StyleSheet> sheet);
    ~KwJuce_ZUZ_LookAndFeel() override;

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // Oswald at 0.8 x the button height x the font-size multiplier.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;
    // A text bar gets a rounded field with its placeholder; any other editor
    // the library's own background.
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    // No text editor of the browser has an outline.
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont (juce::Label&) override;
    // The macro knob: a 270-degree track and value arc, body, cap and pointer.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // The library's image button, with the overlay tokens red, green and blue
    // drawn white, light grey and the accent.
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    virtual void drawMidiNoteSlider (juce::Graphics& g, juce::Slider* slider);
    virtual void drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message);
    virtual void initColours();

    // A row of a tag list or edit list. The dark strip at its right end parts
    // the column from the next; a list showing its scroll bar leaves it out,
    // the bar's track taking its place (see drawScrollbar).
    void drawListboxRow (int row, juce::Graphics& g, int width, int height, juce::String text, bool selected,
                         bool separator = true);
    // A row of the patch list; textWidth is the width left to the name.
    void drawPatchListboxRow (int row, juce::Graphics& g, int width, int height, int textWidth,
                              juce::String text, bool selected);

    ZUZ_StyleSheet& getStyleSheet() noexcept { return *styleSheet; }

    // The colour an image button's overlay token stands for.
    juce::Colour overlayFor (juce::Colour token);

    // How an in-window alert box is laid out: the box's share of the area
    // (before the font-size multiplier), the logo's size as shares of the
    // box height, the title font's scale, the message font's scale, the
    // message's smallest horizontal squeeze (0: the library's default) and the
    // smallest height its font may take (0: shrunk as far as the band needs).
    struct AlertStyle
    {
        float areaFraction;
        float logoWidth;
        float logoHeight;
        float titleScale;
        float messageScale;
        float messageMinimumHorizontalScale;
        float messageMinimumHeight;
    };

    // How an alert's message is drawn: its font and the area it is centred in.
    // Without a floor it is the band under the title, the font fitted by the
    // library. With one, the whole message is word-wrapped at the largest
    // height between the style's and the floor that fits the band, or, when
    // even the floor does not, the wider room between the logo and the
    // buttons; past that it keeps the floor and may run long rather than
    // shrink below it.
    struct AlertMessageLayout
    {
        juce::Font font;
        juce::Rectangle<int> area;
        bool wrapsWhole = false;
    };

    // font: the message font at the style's scale; withLogo: the box shows
    // the logo in its top left corner, which the wider room stays below.
    static AlertMessageLayout layOutAlertMessage (const juce::String& message, const juce::Font& font,
                                                  juce::Rectangle<int> box, const AlertStyle& style, bool withLogo);
    // The logo's place in a box.
    static juce::Rectangle<float> alertLogoArea (juce::Rectangle<int> box, const AlertStyle& style);
    // The height a word-wrapped, centred message needs at a given width.
    static float wrappedTextHeight (const juce::String& text, const juce::Font& font, float width);
    // The title's font: the style's scale, never taller than the title band,
    // so that it stays inside the box.
    static juce::Font alertTitleFont (const AlertStyle& style, juce::Rectangle<int> box);

    // The library's box: half the area, a wide logo, title and message at 1.35.
    static constexpr AlertStyle libraryAlertStyle { 0.5f, 0.625f, 0.25f, 1.35f, 1.35f, 1.0f, 0.0f };

    // The box of an in-window alert inside its area, centred.
    static juce::Rectangle<int> alertBox (juce::Rectangle<int> area, float areaFraction, float multiplier);

    float rowTextIndentProportion = 0.015f;
    float buttonFontProportion = 0.8f;

protected:
    void paintAlert (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                     const juce::String& message, const AlertStyle& style);

    // The logo drawn in the corner of the alert boxes; null when it cannot be decoded.
    virtual juce::Image getAlertLogo();

private:
    std::unique_ptr<ZUZ_StyleSheet> styleSheet;
};
