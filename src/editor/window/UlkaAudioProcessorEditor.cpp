#include "editor/window/UlkaAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"

// The processor layer never includes the editor: the editor's own layer
// defines how the processor creates it.
juce::AudioProcessorEditor* UlkaAudioProcessor::createEditor()
{
    return new UlkaAudioProcessorEditor (*this);
}

UlkaAudioProcessorEditor::UlkaAudioProcessorEditor (UlkaAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      parameters (processorToEdit.getParameterState()),
      userSettings (processorToEdit.getUserSettings()),
      mainComponent (processorToEdit)
{
    session.markOpen();

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (EditorSizeRules::aspectRatio);

    // The first layout, at the base size: the browser keeps it for good.
    setSize (static_cast<int> (baseWidth), static_cast<int> (baseHeight));

    const auto limits = EditorSizeRules::limitsFor (EditorSizeRules::userArea());
    setResizeLimits (limits.minimum.width, limits.minimum.height, limits.maximum.width, limits.maximum.height);
    // The framework decides from the raised limits; a small display must
    // not take the user's resizing away.
    setResizable (limits.hostMayResize, true);

    // Applied as it stands; the limits and the ratio act at the next resize.
    const auto size = EditorSizeRules::openingSize (*userSettings);
    width = size.width;
    height = size.height;
    setSize (width, height);

    commandManager.registerAllCommandsForTarget (&mainComponent);
    keyMappingHolder = getTopLevelComponent();
    keyMappingHolder->addKeyListener (commandManager.getKeyMappings());

    startTimer (200);
    // The key commands reach the main component through the focus.
    mainComponent.setWantsKeyboardFocus (true);
    addAndMakeVisible (mainComponent);

    session.selectStartUpPatchIfNeeded();
    session.replayUserSettings();
}

UlkaAudioProcessorEditor::~UlkaAudioProcessorEditor()
{
    if (keyMappingHolder != nullptr)
        keyMappingHolder->removeKeyListener (commandManager.getKeyMappings());

    getTopLevelComponent()->removeKeyListener (commandManager.getKeyMappings());

    session.close ({ getWidth(), getHeight() });
}

void UlkaAudioProcessorEditor::paint (juce::Graphics&) {}

void UlkaAudioProcessorEditor::resized()
{
    mainComponent.setBounds (getLocalBounds());

    if (firstResize)
    {
        firstResize = false;
        mainComponent.patchBrowser.setBounds (EditorSizeRules::browserLayoutBounds (getWidth(), getHeight()));
        return;
    }

    mainComponent.patchBrowser.applyEditorScale (EditorSizeRules::browserScaleFor (getWidth()));
}

void UlkaAudioProcessorEditor::timerCallback()
{
    if (! mainComponent.isShowing())
        return;

    stopTimer();
    mainComponent.grabKeyboardFocus();
}
