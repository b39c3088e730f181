#pragma once

#include "editor/settings/KwDialogLF.h"
#include "editor/settings/PluginSettingsWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kestrow::gui
{
// The content of the settings window: the maker's logo, a heading with the
// product, its plug-in format and version, a "Manual" button and the list
// of settings, on dark grey inside a thin orange frame.
class PluginSettingsDialogue : public juce::Component
{
public:
    PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings, const std::vector<PluginSettingsComponent::Setting>& layout,
                            juce::AudioProcessor& processor);
    ~PluginSettingsDialogue() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // "Ulka (<format>) - v<version>"; the format is "Undefined" outside a
    // plug-in client.
    static juce::String headingText (juce::AudioProcessor::WrapperType wrapperType);

    KwDialogLF lookAndFeel;
    std::unique_ptr<juce::Drawable> logo;
    juce::Label heading;
    juce::TextButton manualButton;
    PluginSettingsWindow settingsWindow;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsDialogue)
};
}
