#pragma once

#include "browser/alerts/KwJuce_ZUZ_Alert.h"

class KwJuce_ZUZ_LookAndFeel;

// Makes, shows and owns the in-window alerts laid over one parent component
// (the browser, or the editor for its own confirmations). The parent's layout
// gives every alert of openAlerts its whole local bounds. Message thread only.
class KwJuce_ZUZ_AlertManager
{
public:
    explicit KwJuce_ZUZ_AlertManager (juce::Component* parent);
    // Destroys the open alerts, newest first, without calling any callback.
    ~KwJuce_ZUZ_AlertManager();

    // Shows the parent and lays a new alert over it, which turns visible and
    // modal one message-loop turn later. The answer arrives through onResult:
    // the index of the pressed button. When the parent was hidden, closing the
    // alert hides it again.
    void createAndShowAlert (std::function<void (int)> onResult, juce::String title, juce::String message,
                             juce::String button1, juce::String button2, juce::String button3,
                             bool progressMode, bool textInputMode);

    // The same drawn with lookAndFeel (when not null); always a plain alert
    // with buttons, whatever the two flags say.
    void createAndShowAlert (std::function<void (int)> onResult, juce::String title, juce::String message,
                             KwJuce_ZUZ_LookAndFeel* lookAndFeel,
                             juce::String button1, juce::String button2, juce::String button3,
                             bool progressMode, bool textInputMode);

    juce::Component* getParent() const noexcept { return parent; }

    // Oldest first. A caller that finishes the alert it has just made (with a
    // progress bar or a text field) takes the last one.
    KwJuce_ZUZ_Alert::AlertList openAlerts;

private:
    void show (std::function<void (int)> onResult, const juce::String& title, const juce::String& message,
               KwJuce_ZUZ_LookAndFeel* lookAndFeel,
               const juce::String& button1, const juce::String& button2, const juce::String& button3,
               bool progressMode, bool textInputMode);

    juce::Component* const parent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_AlertManager)
};
