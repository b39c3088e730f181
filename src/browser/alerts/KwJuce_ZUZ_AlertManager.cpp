/*
 * Keeps every alert it makes in openAlerts and lays each one over the parent. Each alert is added
 * hidden, covers the parent, and becomes visible and modal when its async update runs. When an
 * alert is dismissed it marks itself closed and calls onClose, which erases it from the list and
 * so destroys it. The alert holds a reference to the same list, so a parent-hiding alert can pass
 * that duty to the newest alert still open.
 */
#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

#include <algorithm>

KwJuce_ZUZ_AlertManager::KwJuce_ZUZ_AlertManager (juce::Component* alertParent)
    : parent (alertParent)
{
    jassert (parent != nullptr);
}

KwJuce_ZUZ_AlertManager::~KwJuce_ZUZ_AlertManager()
{
    // Popping from the back destroys the newest alert first; each alert's destructor cancels its
    // pending update, so none turns modal afterwards.
    while (! openAlerts.empty())
        openAlerts.pop_back();
}

void KwJuce_ZUZ_AlertManager::createAndShowAlert (std::function<void (int)> onResult, juce::String title, juce::String message,
                                                  juce::String button1, juce::String button2, juce::String button3,
                                                  bool progressMode, bool textInputMode)
{
    show (std::move (onResult), title, message, nullptr, button1, button2, button3, progressMode, textInputMode);
}

void KwJuce_ZUZ_AlertManager::createAndShowAlert (std::function<void (int)> onResult, juce::String title, juce::String message,
                                                  KwJuce_ZUZ_LookAndFeel* lookAndFeel,
                                                  juce::String button1, juce::String button2, juce::String button3,
                                                  bool, bool)
{
    show (std::move (onResult), title, message, lookAndFeel, button1, button2, button3, false, false);
}

void KwJuce_ZUZ_AlertManager::show (std::function<void (int)> onResult, const juce::String& title, const juce::String& message,
                                    KwJuce_ZUZ_LookAndFeel* lookAndFeel,
                                    const juce::String& button1, const juce::String& button2, const juce::String& button3,
                                    bool progressMode, bool textInputMode)
{
    // The parent's own flag: a parent whose window is hidden still counts as shown.
    const bool parentWasHidden = ! parent->isVisible();

    // The alert gets openAlerts itself, not a copy, so its dismiss can search the alerts still
    // open.
    auto alert = std::make_unique<KwJuce_ZUZ_Alert> (openAlerts, parent, std::move (onResult), title, message,
                                                     button1, button2, button3, parentWasHidden, progressMode, textInputMode);

    if (lookAndFeel != nullptr)
        alert->setLookAndFeel (lookAndFeel);

    parent->setVisible (true);
    // Added hidden; handleAsyncUpdate shows it one message-loop turn later.
    parent->addChildComponent (*alert);
    // Covers the parent at once, also under a parent whose layout does not
    // place alerts; the parent's own layout follows below.
    alert->setBounds (parent->getLocalBounds());

    alert->onClose = [this]
    {
        // Erasing destroys the alert. This works because dismiss sets closed first and calls
        // onClose as its last step.
        const auto found = std::find_if (openAlerts.begin(), openAlerts.end(), [] (const auto& a) { return a->closed; });

        if (found != openAlerts.end())
            openAlerts.erase (found);
    };

    openAlerts.push_back (std::move (alert));
    // The alert is pushed before the update is triggered and before resized(), so the parent's
    // layout already finds it in openAlerts.
    openAlerts.back()->triggerAsyncUpdate();
    parent->resized();
}
