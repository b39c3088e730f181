#include "sequencer/KwJuce_ScaleDisplay.h"

#include "sequencer/SelectorScreen.h"

#include <algorithm>

KwJuce_ScaleDisplay::KwJuce_ScaleDisplay()
{
    // The binding replaces the range with the parameter's (0 to 48).
    SelectorScreen::setUp (*this, 4.0f, 0.35f, scale);
}

KwJuce_ScaleDisplay::~KwJuce_ScaleDisplay()
{
    menu.clear();
}

juce::String KwJuce_ScaleDisplay::scaleName (float v)
{
    if (! (v >= 0.0f && v < (float) scale.size()))
        return {};

    return scale[(size_t) v];
}

std::function<void (int)> KwJuce_ScaleDisplay::makeMenuCallback()
{
    return SelectorScreen::menuCallback (*this);
}

//==============================================================================
void KwJuce_ScaleDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (locked)
        return;

    if (learnMode)
    {
        // The binding makes the scale the learn target when the update runs.
        triggerAsyncUpdate();
        return;
    }

    if (SelectorScreen::isPopupClick (e))
    {
        menu.showMenuAsync (juce::PopupMenu::Options(), makeMenuCallback());
        return;
    }

    // The middle row belongs to the lower half.
    upperHalf = e.position.y < (float) (getHeight() / 2);
    handleAsyncUpdate();
}

void KwJuce_ScaleDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (locked || learnMode || SelectorScreen::isPopupClick (e))
        return;

    value = juce::jlimit (minimum, maximum, value + (upperHalf ? -1.0f : 1.0f));
    repaint();
    handleAsyncUpdate();
}

void KwJuce_ScaleDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    // Outside learn mode both clicks have already stepped; there is no
    // return to the default.
    if (learnMode)
    {
        const juce::Component::BailOutChecker checker (this);
        const auto snapshot = listeners;

        for (auto* listener : snapshot)
        {
            if (checker.shouldBailOut())
                return;

            if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
                listener->componentDoubleClicked (this);
        }

        if (checker.shouldBailOut())
            return;

        ccNumber = -1;
    }

    repaint();
}

void KwJuce_ScaleDisplay::menuItemChosen (int itemId)
{
    // A lock that came while the menu was open holds the shown scale to the
    // parameter's.
    if (itemId <= 0 || locked)
        return;

    value = juce::jlimit (minimum, maximum, (float) (itemId - 1));
    repaint();
    handleAsyncUpdate();
}

//==============================================================================
void KwJuce_ScaleDisplay::paint (juce::Graphics& g)
{
    // Left-aligned from 5 % of the width, so that the names line up.
    SelectorScreen::paint (*this, g, scaleName (value), 0.55f, juce::Justification::left);

    if (learnMode)
        paintMIDICC (g);
}
