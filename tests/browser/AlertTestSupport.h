#pragma once

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <functional>

namespace ulka::test
{
// Runs the message loop until the condition holds or the time is up; true
// when it holds. The default limit guards against a hang only: the waits end
// within a few hundred milliseconds on a quiet machine.
inline bool pumpUntil (const std::function<bool()>& condition, int timeLimitMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeLimitMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

inline void pumpFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// The width a text button leaves its caption as the library draws it: the
// button less the indents drawButtonText takes at both ends. A caption wider
// than this is squeezed or wrapped onto a second line.
inline float captionRoom (juce::TextButton& button)
{
    auto& lf = button.getLookAndFeel();
    const auto font = lf.getTextButtonFont (button, button.getHeight());
    const auto cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const auto indent = juce::jmin (juce::roundToInt (font.getHeight() * 0.6f), 2 + cornerSize / 2);
    return (float) (button.getWidth() - 2 * indent);
}

inline float captionWidth (juce::TextButton& button)
{
    return button.getLookAndFeel().getTextButtonFont (button, button.getHeight()).getStringWidthFloat (button.getButtonText());
}

// Every shown button of an alert holds its caption on one line, inside the
// box, and no two buttons overlap.
inline void expectButtonsReadWhole (KwJuce_ZUZ_Alert& alert)
{
    juce::Array<juce::TextButton*> shown;

    for (auto* b : { &alert.firstButton, &alert.secondButton, &alert.thirdButton })
        if (b->isVisible())
            shown.add (b);

    for (auto* b : shown)
    {
        EXPECT_LE (captionWidth (*b), captionRoom (*b)) << b->getButtonText() << " in " << b->getBounds().toString();
        EXPECT_TRUE (alert.alertBounds.contains (b->getBounds())) << b->getButtonText() << " in " << alert.alertBounds.toString();
    }

    for (int i = 1; i < shown.size(); ++i)
        EXPECT_LT (shown[i - 1]->getRight(), shown[i]->getX()) << shown[i - 1]->getButtonText() << " / " << shown[i]->getButtonText();
}

// The component alerts are laid over: like the browser, it gives every alert
// of its manager its whole area.
struct AlertParent : juce::Component
{
    void resized() override
    {
        if (manager != nullptr)
            for (auto& alert : manager->openAlerts)
                alert->setBounds (getLocalBounds());
    }

    KwJuce_ZUZ_AlertManager* manager = nullptr;
};

// An alert parent over the given area with its own manager; without a
// look-and-feel the alerts find theirs through the overloads that take one.
struct ManagedAlertParent
{
    ManagedAlertParent (juce::LookAndFeel* lookAndFeel, juce::Rectangle<int> area)
    {
        if (lookAndFeel != nullptr)
            parent.setLookAndFeel (lookAndFeel);

        parent.setBounds (area);
        parent.manager = &manager;
    }

    AlertParent parent;
    KwJuce_ZUZ_AlertManager manager { &parent };
};

// A window on the desktop holding a 1000 x 600 alert parent in its top left
// corner and, outside the parent, a button that a modal alert must block.
struct AlertStage
{
    explicit AlertStage (juce::LookAndFeel& lookAndFeel)
    {
        ignoreXErrors();
        window.setLookAndFeel (&lookAndFeel);
        window.setBounds (40, 40, 1100, 700);
        parent.setBounds (0, 0, 1000, 600);
        window.addAndMakeVisible (parent);
        outside.setBounds (1010, 620, 80, 60);
        outside.onClick = [this] { ++outsideClicks; };
        window.addAndMakeVisible (outside);
        parent.manager = &manager;
        window.addToDesktop (0);
        window.setVisible (true);
        // Keyboard focus goes only to components of a focused window: let the
        // new window take the X focus before a test asks for it.
        window.grabKeyboardFocus();
        pumpUntil ([this] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 1000);
        pumpFor (50);
    }

    ~AlertStage()
    {
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }

    KwJuce_ZUZ_Alert& newest() { return *manager.openAlerts.back(); }

    static bool isShown (KwJuce_ZUZ_Alert& alert) { return alert.isVisible() && alert.isCurrentlyModal (false); }

    // Waits for the newest alert to turn visible and modal.
    bool waitUntilShown() { return pumpUntil ([this] { return ! manager.openAlerts.empty() && isShown (newest()); }); }

    // A real click through the window's peer at the centre of target.
    void click (juce::Component& target)
    {
        clickAt (window.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat());
    }

    void clickAt (juce::Point<float> where)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto time = juce::Time::currentTimeMillis();
        const auto send = [&] (juce::ModifierKeys mods, juce::int64 t)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t);
        };
        send ({}, time);
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), time + 1);
        send ({}, time + 2);
        pumpFor (20);
    }

    juce::Component window;
    AlertParent parent;
    juce::TextButton outside { "Outside" };
    int outsideClicks = 0;
    KwJuce_ZUZ_AlertManager manager { &parent };
};
}
