#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace ulka::test
{
// What a host does with a plug-in's editor: a bare top-level window at the
// screen's top-left corner, exactly the editor's size, showing the editor
// the plug-in made. The plug-in draws into its own native window inside it.
// Message thread; the editor is deleted before the window.
class HostEditorWindow : public juce::Component
{
public:
    explicit HostEditorWindow (juce::AudioPluginInstance& instance);
    ~HostEditorWindow() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
    juce::Rectangle<int> editorSize() const;

    // As when the user drags the host window's frame: the host asks the
    // plug-in to take the size (it may constrain it), then follows the plug-in.
    void resizeEditor (int width, int height);

    // The window's pixels, read from the X server.
    juce::Image grab() const;

    // Lets both the host's and the plug-in's message handling run.
    static void pump (int milliseconds);

    void childBoundsChanged (juce::Component* child) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
}
