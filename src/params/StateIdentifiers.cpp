/*
 * Builds the user-settings tree used when no settings file exists: an untouched editor size, a
 * hidden browser, tail-off allowed, and defaults for the font size, display timer and MIDI
 * channel.
 */
#include "params/StateIdentifiers.h"

namespace Constants
{
juce::ValueTree createDefaultUserSettings()
{
    // The tree holds only properties and no children, so readers look each setting up by
    // identifier.
    juce::ValueTree user { StateNodes::UserStateNode };
    // 0 x 0 tells the editor that it has never been opened.
    user.setProperty ("width", 0, nullptr);
    user.setProperty ("height", 0, nullptr);
    user.setProperty (StateNodes::BrowserVisibility, false, nullptr);
    user.setProperty (StateNodes::TailOffOnTransportStop, true, nullptr);
    user.setProperty (StateNodes::ZUZFontSize, 0, nullptr);
    user.setProperty (StateNodes::ParameterDisplayTimerLength, 2, nullptr);
    user.setProperty (StateNodes::ActiveMIDIChannel, 0, nullptr);
    return user;
}
}
