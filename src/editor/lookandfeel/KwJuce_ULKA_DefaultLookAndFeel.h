#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's default look-and-feel: the instrument's palette on the
// library's buttons, labels and menus, the embedded Optima face as the
// default sans-serif typeface, and the library's modal alert windows drawn
// in the instrument's style.
//
// makeDefault() installs it process-wide. Several editors may be open at
// once: each installation is remembered, and a look-and-feel that goes away
// while it is the default hands the role back to the newest one still alive
// (or to the library's own), so no component is left pointing at a destroyed
// look-and-feel. One that is not the default leaves the default alone.
class KwJuce_ULKA_DefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KwJuce_ULKA_DefaultLookAndFeel();
    ~KwJuce_ULKA_DefaultLookAndFeel() override;

    void makeDefault();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // Where drawAlertBox puts the message text and the icon of an alert of
    // the given size. The icon stays whole inside the column left of the
    // text and above buttonsTop (the top of the alert's buttons).
    static juce::Rectangle<int> alertTextArea (juce::Rectangle<int> alertBounds, bool hasIcon, int buttonHeight);
    static juce::Rectangle<int> alertIconArea (juce::Rectangle<int> alertBounds, int textAreaHeight, bool crowded,
                                               int buttonsTop);

    // The width of the column left of an alert's text that holds its icon.
    static constexpr int alertIconSpace = 80;

    static constexpr juce::uint32 darkColour = 0xff31322d;
    static constexpr juce::uint32 lightColour = 0xffeae2d6;
};
