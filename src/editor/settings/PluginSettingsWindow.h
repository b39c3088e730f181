#pragma once

#include "editor/settings/PluginSettingsComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrow::gui
{
// The frame of the settings list inside the dialogue; the list always
// covers all of it.
class PluginSettingsWindow : public juce::Component
{
public:
    PluginSettingsWindow (std::shared_ptr<juce::ValueTree> settings, const std::vector<PluginSettingsComponent::Setting>& layout);

    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    PluginSettingsComponent settingsComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsWindow)
};
}
