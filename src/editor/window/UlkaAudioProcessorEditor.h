#pragma once

#include "editor/main/KwJuce_ULKA_GUI.h"
#include "editor/window/EditorSession.h"
#include "editor/window/EditorSizeRules.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class UlkaAudioProcessor;

// The window content the host shows for one instance: the main component
// filling it, the key commands, the window's size rules (fixed aspect ratio,
// limits from the primary display, the last size remembered in the user
// settings) and the patch browser's scale. It is also the drag container the
// browser's rows find as their parent. Built by UlkaAudioProcessor::createEditor
// and destroyed by the host; message thread only.
class UlkaAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::Timer,
                                 public juce::DragAndDropContainer
{
public:
    explicit UlkaAudioProcessorEditor (UlkaAudioProcessor& processor);
    ~UlkaAudioProcessorEditor() override;

    // Draws nothing: the main component covers the window.
    void paint (juce::Graphics& g) override;
    // The main component fills the window. The browser is laid out once, at
    // the first call (the base size), and only scaled afterwards.
    void resized() override;
    // Gives the main component keyboard focus once it shows, then stops.
    void timerCallback() override;

    UlkaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    // A second owner of the processor's user-settings tree.
    std::shared_ptr<juce::ValueTree> userSettings;
    KwJuce_ULKA_GUI mainComponent;
    juce::ApplicationCommandManager commandManager;
    float baseWidth = EditorSizeRules::baseWidth;
    float baseHeight = EditorSizeRules::baseHeight;
    // The size the window opened at.
    int width = 0, height = 0;
    bool firstResize = true;

private:
    EditorSession session { processor };
    // The component whose key listeners hold the command manager's key
    // mappings (the editor itself: it has no parent when they are added).
    juce::Component::SafePointer<juce::Component> keyMappingHolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UlkaAudioProcessorEditor)
};
