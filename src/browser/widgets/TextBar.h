#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The browser's text-entry field: the regular browser font, a half-white
// placeholder while empty (drawn by the browser look-and-feel), an optional
// clear button at the right end, no context menu, and Return or Escape
// giving the keyboard focus away instead of entering anything.
class TextBar : public juce::TextEditor,
                public juce::AsyncUpdater
{
public:
    explicit TextBar (bool withClearButton);
    ~TextBar() override;

    void resized() override;
    void addPopupMenuItems (juce::PopupMenu&, const juce::MouseEvent*) override {}
    void performPopupMenuAction (int) override {}

    // Takes the browser's font at the current font scale (its look-and-feel's
    // custom font, else the regular font), applies it to all the bar's text
    // and brings the placeholder up to date; owners trigger it after a font
    // change.
    void handleAsyncUpdate() override;

    bool showPlaceholder = true;
    // Owners put one blank in front of their text.
    juce::String placeholderText;
    juce::ImageButton clearButton;

private:
    void refreshText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextBar)
};
