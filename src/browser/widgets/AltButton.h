#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bottom bar's save button: while the pointer moves over it with Command
// held it reads "Quick Save" and isQuickSave is set, so that a click saves the
// loaded patch in place; otherwise, and whenever the pointer leaves it, it
// reads "Save".
class AltButton : public juce::TextButton
{
public:
    AltButton();
    ~AltButton() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

    bool isQuickSave = false;

    static inline const juce::String saveCaption { "Save" };
    static inline const juce::String quickSaveCaption { "Quick Save" };

private:
    void setQuickSave (bool quick);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AltButton)
};
