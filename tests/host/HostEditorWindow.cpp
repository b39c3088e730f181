#include "host/HostEditorWindow.h"

#include "host/ScreenGrab.h"
#include "support/XErrors.h"

namespace ulka::test
{
HostEditorWindow::HostEditorWindow (juce::AudioPluginInstance& instance)
{
    // A bare X server without a window manager answers some of the
    // windowing calls of both copies of JUCE with errors.
    ignoreXErrors();
    editor.reset (instance.createEditorIfNeeded());
    setOpaque (true);

    if (editor == nullptr)
        return;

    editor->setTopLeftPosition (0, 0);
    addAndMakeVisible (*editor);
    setBounds (editor->getLocalBounds());
    addToDesktop (0);
    setVisible (true);
}

HostEditorWindow::~HostEditorWindow()
{
    // The framework's embedding of the plug-in's window answers a resize of
    // that window with an asynchronous call that does not survive the
    // embedding's deletion: let pending calls run first, with the window
    // hidden so that no new resize comes in.
    setVisible (false);
    pump (100);

    // The plug-in's view is told it is removed while its parent window
    // still exists, as hosts do.
    editor = nullptr;
    removeFromDesktop();
}

juce::Rectangle<int> HostEditorWindow::editorSize() const
{
    return editor == nullptr ? juce::Rectangle<int>() : editor->getLocalBounds();
}

void HostEditorWindow::resizeEditor (int width, int height)
{
    if (editor != nullptr)
        editor->setSize (width, height);
}

juce::Image HostEditorWindow::grab() const
{
    return grabScreenArea (getScreenBounds());
}

void HostEditorWindow::pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void HostEditorWindow::childBoundsChanged (juce::Component* child)
{
    if (child == editor.get())
        setSize (editor->getWidth(), editor->getHeight());
}
}
