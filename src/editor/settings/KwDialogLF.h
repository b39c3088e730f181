#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrow::gui
{
// The settings dialog's look: dark grey with the maker's orange, "Oswald"
// for labels, buttons and combo boxes and "Sintony" in the drop-down lists.
// Both families come from the embedded typefaces, whichever look-and-feel is
// the process-wide default (an unknown family draws nothing on Linux).
class KwDialogLF : public juce::LookAndFeel_V4
{
public:
    KwDialogLF();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    // "Sintony" at the framework's default height, never below
    // minimumPopupFontHeight.
    juce::Font getPopupMenuFont() override;
    // The drop-down list of a box: rows tall enough for the popup font.
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    // Oswald at 24; a label given an Oswald font of its own (a row label
    // shrunk to its room) keeps that one.
    juce::Font getLabelFont (juce::Label&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    juce::Font getOswaldFont();

    // At the default 14 the drop-down's words were hard to read.
    static constexpr float minimumPopupFontHeight = 17.0f;
    // drawPopupMenuItem keeps a font within 1 / 1.3 of the row less 2 pixels.
    static int popupItemHeight() { return (int) std::ceil (minimumPopupFontHeight * 1.3f) + 2; }

    juce::Colour accentColour;
    juce::Colour backgroundColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwDialogLF)
};
}
