/*
 * Drives the reverb PRESET selector. Plain clicks step through the five presets and a popup click
 * opens the menu. Every choice goes through choose, which shows the index, sends "lrp," with it
 * and runs the display's update.
 */
#include "sequencer/KwJuce_ReverbPresetDisplay.h"

#include "sequencer/SelectorScreen.h"

KwJuce_ReverbPresetDisplay::KwJuce_ReverbPresetDisplay()
{
    // The range runs from 0 to 4, one step for each preset.
    SelectorScreen::setUp (*this, (float) (preset.size() - 1), 0.45f, menuNames);
}

KwJuce_ReverbPresetDisplay::~KwJuce_ReverbPresetDisplay()
{
    menu.clear();
}

std::function<void (int)> KwJuce_ReverbPresetDisplay::makeMenuCallback()
{
    return SelectorScreen::menuCallback (*this);
}

//==============================================================================
void KwJuce_ReverbPresetDisplay::mouseDown (const juce::MouseEvent& e)
{
    if (locked)
        return;

    if (SelectorScreen::isPopupClick (e))
    {
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), makeMenuCallback());
        return;
    }

    handleAsyncUpdate();
}

void KwJuce_ReverbPresetDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (locked || SelectorScreen::isPopupClick (e))
        return;

    // Steps on release. From 4, 4 + 1 exceeds the maximum and wraps to the minimum, 0; from 2 it
    // goes to 3.
    choose (value + 1.0f > maximum ? (int) minimum : (int) value + 1);
}

void KwJuce_ReverbPresetDisplay::menuItemChosen (int itemId)
{
    // A lock that came while the menu was open loads nothing.
    if (itemId <= 0 || itemId > (int) preset.size() || locked)
        return;

    // Menu items count from 1, so item 3 chooses preset index 2.
    choose (itemId - 1);
}

void KwJuce_ReverbPresetDisplay::choose (int presetIndex)
{
    value = (float) presetIndex;
    repaint();
    sendActionMessage ("lrp," + juce::String (presetIndex));
    handleAsyncUpdate();
}

//==============================================================================
void KwJuce_ReverbPresetDisplay::paint (juce::Graphics& g)
{
    const auto shownIndex = (int) value;
    // The whole part of the value picks the label; outside 0 to 4 nothing is drawn.
    const auto name = shownIndex >= 0 && shownIndex < (int) preset.size() ? juce::String (preset[(size_t) shownIndex]) : juce::String();
    SelectorScreen::paint (*this, g, name, 0.5f, juce::Justification::centred);
}
