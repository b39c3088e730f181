#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// One in-window alert: a transparent child laid over its whole parent, with
// a box (drawn by the browser look-and-feel) holding a title, a message and
// below them up to three buttons, a progress bar, or a single-line text field
// with buttons. It becomes visible and modal one message-loop turn after it
// is made, and is closed by one of its buttons or by its background task.
// Made, owned and destroyed by KwJuce_ZUZ_AlertManager; message thread only.
class KwJuce_ZUZ_Alert : public juce::Component,
                         public juce::AsyncUpdater
{
public:
    using AlertList = std::vector<std::unique_ptr<KwJuce_ZUZ_Alert>>;

    // A button with an empty text is left out. hideParentOnClose: the parent
    // was hidden when the alert was made, so closing it hides the parent again.
    KwJuce_ZUZ_Alert (AlertList& alertList, juce::Component* parent, std::function<void (int)> onResult,
                      juce::String title, juce::String message,
                      juce::String button1, juce::String button2, juce::String button3,
                      bool hideParentOnClose, bool progressMode, bool textInputMode);
    ~KwJuce_ZUZ_Alert() override;

    // Draws the box through the look-and-feel, which must be a
    // KwJuce_ZUZ_LookAndFeel; the alert is transparent outside the box.
    void paint (juce::Graphics& g) override;
    // Places the box and, inside it, the progress bar, the text field and the
    // buttons; the box grows with the browser's font-size multiplier.
    void resized() override;
    // Shows the alert and makes it modal.
    void handleAsyncUpdate() override;

    // Gives the button its text, its name and the close handler; a button with
    // an empty text stays hidden and unnamed.
    void initButton (juce::TextButton& button, juce::String text, juce::String name);

    // Ends the alert without a result, as its background task does: leaves the
    // modal state, restores the parent's visibility and lets the manager
    // destroy it. Nothing of the alert may be used after this call.
    void dismiss();

    // The narrowest a button of its present height can be and still draw its
    // caption whole on one line.
    static int widthForCaption (juce::TextButton& button);

    // 0, 1 or 2 for the buttons named "b1", "b2" and "b3", otherwise -1.
    static int resultForButtonName (const juce::String& name);

    std::function<void (int)> onResult;
    // Installed by the manager: erases closed alerts from its list.
    std::function<void()> onClose;
    // Text-input mode: receives the field's text before onResult, whichever
    // button was pressed.
    std::function<void (juce::String)> onTextEntered;

    bool closed = false;
    juce::Rectangle<int> alertBounds;
    juce::String title, message;
    juce::TextButton firstButton, secondButton, thirdButton;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<juce::TextEditor> textEditor;
    bool hideParentOnClose = false;
    bool progressMode = false;
    bool textInputMode = false;

private:
    void buttonPressed (juce::Button& button);
    // Widens every button of a row that is narrower than its caption needs;
    // then, or when two buttons come closer than a third of the gap, lays the
    // row out centred on centreX with the gap between buttons. A row whose
    // captions all fit keeps its places.
    void widenToFit (std::initializer_list<juce::TextButton*> row, int centreX, int gap);

    AlertList& alerts;
    juce::Component* parent = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_Alert)
};
