#include "browser/alerts/KwJuce_ZUZ_Alert.h"

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

#include <cmath>


KwJuce_ZUZ_Alert::KwJuce_ZUZ_Alert (AlertList& alertList, juce::Component* alertParent, std::function<void (int)> resultCallback,
                                    juce::String alertTitle, juce::String alertMessage,
                                    juce::String button1, juce::String button2, juce::String button3,
                                    bool shouldHideParentOnClose, bool isProgressMode, bool isTextInputMode)
    : onResult (std::move (resultCallback)),
      title (std::move (alertTitle)),
      message (std::move (alertMessage)),
      hideParentOnClose (shouldHideParentOnClose),
      progressMode (isProgressMode),
      textInputMode (isTextInputMode),
      alerts (alertList),
      parent (alertParent)
{
    setOpaque (false);
    setVisible (false);

    initButton (firstButton, button1, "b1");
    initButton (secondButton, button2, "b2");
    initButton (thirdButton, button3, "b3");
}

KwJuce_ZUZ_Alert::~KwJuce_ZUZ_Alert()
{
    cancelPendingUpdate();
}

void KwJuce_ZUZ_Alert::initButton (juce::TextButton& button, juce::String text, juce::String name)
{
    if (text.isEmpty())
        return;

    addAndMakeVisible (button);
    button.setButtonText (text);
    button.setName (name);
    button.onClick = [this, &button] { buttonPressed (button); };
}

int KwJuce_ZUZ_Alert::resultForButtonName (const juce::String& name)
{
    if (name == "b1")
        return 0;

    if (name == "b2")
        return 1;

    if (name == "b3")
        return 2;

    return -1;
}

void KwJuce_ZUZ_Alert::buttonPressed (juce::Button& button)
{
    const auto result = resultForButtonName (button.getName());
    // A callback may tear down whatever owns the alerts; nothing of the alert
    // is touched once it has gone.
    juce::Component::SafePointer<KwJuce_ZUZ_Alert> self (this);

    if (textInputMode && onTextEntered)
        onTextEntered (textEditor != nullptr ? textEditor->getText() : juce::String());

    if (self == nullptr)
        return;

    // A further alert that this answer opens is made here, before this one
    // closes, so that the chain never leaves the editor without a modal alert.
    if (onResult)
        onResult (result);

    if (self != nullptr)
        dismiss();
}

void KwJuce_ZUZ_Alert::dismiss()
{
    exitModalState (1);

    if (parent != nullptr)
    {
        if (! hideParentOnClose)
        {
            parent->setVisible (true);
        }
        else
        {
            // An alert opened from this one's answer found the parent shown by
            // this one. Hiding the parent under it would leave an invisible
            // modal alert blocking the editor: the newest alert still open
            // hides the parent when it closes instead.
            KwJuce_ZUZ_Alert* stillOpen = nullptr;

            for (auto it = alerts.rbegin(); it != alerts.rend() && stillOpen == nullptr; ++it)
                if (it->get() != this && ! (*it)->closed)
                    stillOpen = it->get();

            if (stillOpen != nullptr)
                stillOpen->hideParentOnClose = true;
            else
                parent->setVisible (false);
        }
    }

    closed = true;

    if (onClose)
        onClose();
}

void KwJuce_ZUZ_Alert::handleAsyncUpdate()
{
    enterModalState (true, nullptr, false);
    setVisible (true);
    toFront (true);
}

void KwJuce_ZUZ_Alert::paint (juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        lf->drawKw_Alert (g, getLocalBounds(), title, message);
}

void KwJuce_ZUZ_Alert::resized()
{
    auto bw = (int) (0.5f * (float) getWidth());
    auto bh = (int) (0.5f * (float) getHeight());
    auto bx = (getWidth() - bw) / 2;
    auto by = (getHeight() - bh) / 2;

    // The box keeps its centre while it follows the browser's font size.
    if (const auto m = ZUZ_StyleSheet::fontSizeMultiplier; m != 1.0f)
    {
        const auto sw = (int) (m * (float) bw);
        const auto sh = (int) (m * (float) bh);
        bx += (bw - sw) / 2;
        by += (bh - sh) / 2;
        bw = sw;
        bh = sh;
    }

    alertBounds = { bx, by, bw, bh };

    const auto place = [&] (juce::Component& child, float fx, float fy, float fw, float fh)
    {
        child.setBounds (bx + (int) (fx * (float) bw), by + (int) (fy * (float) bh),
                         (int) (fw * (float) bw), (int) (fh * (float) bh));
    };

    if (progressMode && progressBar != nullptr)
    {
        place (*progressBar, 0.2375f, 0.4375f, 0.525f, 0.125f);
        return;
    }

    if (textInputMode && textEditor != nullptr)
        place (*textEditor, 0.2375f, 0.5875f, 0.525f, 0.125f);

    const auto second = secondButton.isVisible();
    const auto third = thirdButton.isVisible();
    auto& lf = getLookAndFeel();
    const auto fittingWidth = [&lf] (juce::TextButton& button, int height)
    {
        return juce::jmax (0, lf.getTextButtonWidthToFitText (button, height));
    };

    if (! second && ! third)
    {
        place (firstButton, 0.4375f, 0.7875f, 0.125f, 0.125f);
        widenToFit ({ &firstButton }, bx + bw / 2, (int) (0.075f * (float) bw));
    }
    else if (second && ! third)
    {
        place (firstButton, 0.3375f, 0.7875f, 0.125f, 0.125f);
        place (secondButton, 0.5375f, 0.7875f, 0.125f, 0.125f);

        // A pair such as "Yes" and "No" is as wide as the first text needs,
        // or the second's when that is the longer ("Yes" and "Cancel").
        const auto width = juce::jmax (fittingWidth (firstButton, firstButton.getHeight()),
                                       fittingWidth (secondButton, secondButton.getHeight()));
        firstButton.setSize (width, firstButton.getHeight());
        secondButton.setSize (width, secondButton.getHeight());

        // Captions longer than the slots would crowd the pair: then it is
        // centred under the message instead.
        widenToFit ({ &firstButton, &secondButton }, bx + bw / 2, (int) (0.075f * (float) bw));
    }
    else if (second && third)
    {
        place (firstButton, 0.2375f, 0.7875f, 0.125f, 0.125f);
        place (secondButton, 0.4375f, 0.7875f, 0.125f, 0.125f);
        place (thirdButton, 0.6375f, 0.7875f, 0.125f, 0.125f);
        widenToFit ({ &firstButton, &secondButton, &thirdButton }, bx + bw / 2, (int) (0.075f * (float) bw));
    }
}

int KwJuce_ZUZ_Alert::widthForCaption (juce::TextButton& button)
{
    // The library draws a caption between indents at both ends and squeezes
    // or wraps it when it is wider than the room between them.
    const auto height = button.getHeight();
    const auto font = button.getLookAndFeel().getTextButtonFont (button, height);
    const auto indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + height / 4);
    return (int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + 2 * indent;
}

void KwJuce_ZUZ_Alert::widenToFit (std::initializer_list<juce::TextButton*> row, int centreX, int gap)
{
    bool widened = false, crowded = false;
    int total = 0;
    const juce::TextButton* previous = nullptr;

    for (auto* button : row)
    {
        const auto width = juce::jmax (button->getWidth(), widthForCaption (*button));
        widened = widened || width != button->getWidth();
        button->setSize (width, button->getHeight());
        crowded = crowded || (previous != nullptr && previous->getRight() + gap / 3 > button->getX());
        total += width;
        previous = button;
    }

    if (! widened && ! crowded)
        return;

    auto x = centreX - (total + gap * ((int) row.size() - 1)) / 2;

    for (auto* button : row)
    {
        button->setTopLeftPosition (x, button->getY());
        x += button->getWidth() + gap;
    }
}
