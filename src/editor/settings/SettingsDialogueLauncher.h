#pragma once

#include "editor/settings/PluginSettingsComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// The instrument's settings window: its three rows and how it opens. The
// editor keeps the window in one slot, so there is at most one per editor.
class SettingsDialogueLauncher
{
public:
    // Tail-off on transport stop, the patch browser's font scale and the
    // read-out's display time, in that order.
    static std::vector<kestrow::gui::PluginSettingsComponent::Setting> getSettingsLayout();

    // Builds the dialogue on the user-settings tree, wraps it in a window
    // that owns it, puts the window in the slot (destroying one that was
    // there) and shows it. Not modal: returns at once. Escape or the close
    // button hides the window; it stays in the slot.
    static void launchSettingsDialogue (std::unique_ptr<juce::DialogWindow>& slot,
                                        std::shared_ptr<juce::ValueTree> userSettings,
                                        juce::AudioProcessor& processor);
};
