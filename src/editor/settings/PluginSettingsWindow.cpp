#include "editor/settings/PluginSettingsWindow.h"

namespace kestrow::gui
{
PluginSettingsWindow::PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings,
                                            const std::vector<PluginSettingsComponent::Setting>& layout)
    : settingsComponent (std::move (settings), layout)
{
    addAndMakeVisible (settingsComponent);
}

void PluginSettingsWindow::resized()
{
    settingsComponent.setBounds (getLocalBounds());
}

void PluginSettingsWindow::childBoundsChanged (juce::Component*)
{
    // Only when it moved, so that putting it back does not call here again.
    if (settingsComponent.getBounds() != getLocalBounds())
        settingsComponent.setBounds (getLocalBounds());
}
}
