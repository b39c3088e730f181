/*
 * Returns the primary display's user area, or a 1920 x 1080 area at the origin when there is no
 * display or its area is empty.
 */
#include "resources/PrimaryDisplay.h"

juce::Rectangle<int> PrimaryDisplay::userArea()
{
    return userAreaOf (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
}

juce::Rectangle<int> PrimaryDisplay::userAreaOf (const juce::Displays::Display* primary)
{
    if (primary == nullptr || primary->userArea.isEmpty())
        return { 0, 0, fallbackWidth, fallbackHeight };

    return primary->userArea;
}
