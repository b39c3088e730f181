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
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    juce::Font getOswaldFont();

    juce::Colour accentColour;
    juce::Colour backgroundColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwDialogLF)
};
}
