/*
 * Turns the fixed three-row layout into a dialogue, sizes the dialogue to its rows and hands it to
 * a DialogWindow that owns it and takes the editor's slot. Each row stores the chosen index under
 * its key, so the timer row stores 0 for 2 seconds and 13 for 15.
 */
#include "editor/settings/SettingsDialogueLauncher.h"

#include "editor/settings/PluginSettingsDialogue.h"
#include "params/StateIdentifiers.h"

using kestrow::gui::PluginSettingsComponent;

std::vector<PluginSettingsComponent::Setting> SettingsDialogueLauncher::getSettingsLayout()
{
    namespace Nodes = Constants::StateNodes;

    juce::StringArray seconds;

    for (int s = 2; s <= 15; ++s)
        seconds.add (juce::String (s));

    return {
        { { "Off", "On" }, "Allow tail-off on host transport stop", Nodes::TailOffOnTransportStop },
        { { "100%", "110%", "120%", "130%", "140%", "150%" }, "Patch browser font scale", Nodes::ZUZFontSize },
        { seconds, "Parameter display timer (seconds)", Nodes::ParameterDisplayTimerLength },
    };
}

void SettingsDialogueLauncher::launchSettingsDialogue (std::unique_ptr<juce::DialogWindow>& slot,
                                                       std::shared_ptr<juce::ValueTree> userSettings,
                                                       juce::AudioProcessor& processor)
{
    const auto layout = getSettingsLayout();
    auto dialogue = std::make_unique<kestrow::gui::PluginSettingsDialogue> (std::move (userSettings), layout, processor);

    // Each row takes its height and half again; the list sits below the header.
    dialogue->setBounds (0, 0, 600, 700);
    const auto rowSpacing = PluginSettingsComponent::rowHeight + PluginSettingsComponent::rowHeight / 2;
    // Three rows give 3 × 36 + 24 = 132 and a dialogue 266 tall (134 is the list's top). The
    // dialogue's own layout then leaves the list 266 − 110 − 48 = 108, exactly three rows.
    const auto listHeight = (int) layout.size() * rowSpacing + 24;
    dialogue->settingsWindow.setSize (dialogue->settingsWindow.getWidth(), listHeight);
    dialogue->setSize (dialogue->getWidth(), 134 + listHeight);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS ("Settings");
    options.dialogBackgroundColour = dialogue->lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
    // The options, and then the window, take ownership of the dialogue.
    options.content.setOwned (dialogue.release());
    options.componentToCentreAround = nullptr;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // The new window is created before reset destroys the one already in the slot.
    slot.reset (options.create());
    slot->setVisible (true);
}
