// The editor-wide buttons and listeners of KwJuce_ULKA_GUI: the settings
// cog, the CC learn switch and its CLEAR, and the displays that follow
// "KeyboardSplit" and "GlobalZoomState". UNDO and REDO are one line each in
// the constructor.

#include "editor/main/KwJuce_ULKA_GUI.h"

#include <functional>

namespace
{
constexpr juce::uint32 splitOnColour = 0xffe0be40;

// Every control inside a panel, its hidden ones included.
void forEachControlIn (juce::Component& panel, const std::function<void (KwJuce_View&)>& visit)
{
    for (auto* child : panel.getChildren())
    {
        if (auto* view = dynamic_cast<KwJuce_View*> (child))
            visit (*view);

        forEachControlIn (*child, visit);
    }
}

void forgetControllerNumber (KwJuce_View& control)
{
    if (control.ccNumber == -1)
        return;

    control.ccNumber = -1;
    control.repaint();
}
}

void KwJuce_ULKA_GUI::installButtonCallbacks()
{
    keyPatchView.settingsButton.onClick = [this] { launchSettingsDialogue(); };
    keyPatchView.learnButton.valueCallback = [this] (float v) { midiLearnSwitched (v); };
    keyPatchView.clearButton.valueCallback = [this] (float) { confirmClearMappings(); };
}

void KwJuce_ULKA_GUI::setMidiLearnModeAcrossAllComponents (bool learn)
{
    const auto setLearn = [this, learn] (const std::vector<KwJuce_View*>& controls)
    {
        for (auto* c : controls)
            c->setMIDILearn (learn, *parameters);
    };

    for (int m = 1; m <= 8; ++m)
    {
        auto& tavo = module (m);
        setLearn (tavo.frontPanel.knobs);
        setLearn (tavo.frontPanel.switches);
        setLearn (tavo.rearPanel.knobs);
        setLearn (tavo.rearPanel.switches);
    }

    setLearn (upperVolumePanel.midiLearnViews);
    setLearn (lowerVolumePanel.midiLearnViews);
    setLearn (globalView.learnableControls);
    setLearn (keyPatchView.learnableViews);
    setLearn (keyPatchView.sequencerPage.midiLearnViews);
}

void KwJuce_ULKA_GUI::midiLearnSwitched (float value)
{
    // NaN counts as on, like any value but 0.
    const auto learn = ! (value == 0.0f);

    keyPatchView.clearButton.setVisible (learn);
    keyPatchView.clearCaption.setVisible (learn);

    // Arming starts the handler's 1 ms learn step; disarming stops it and
    // drops every controller it collected.
    processor.getMidiCCHandler().setLearnArmed (learn);
    setMidiLearnModeAcrossAllComponents (processor.getMidiCCHandler().isLearnArmed());
}

void KwJuce_ULKA_GUI::confirmClearMappings()
{
    juce::Component::SafePointer<KwJuce_ULKA_GUI> self (this);

    alertManager.createAndShowAlert (
        [self] (int result)
        {
            if (self != nullptr && result == 0)
                self->clearAllMappings();
        },
        "Clear MIDI CC Mappings",
        "Pressing Yes will reset every current CC assignment for every parameter and you won't be able to recover "
        "them. Are you sure you want to do this? If you want to remove specific CC assignments, we suggest you press "
        "Cancel and then double click on the control to reset individual assignments.",
        &alertLookAndFeel, "Yes", "Cancel", {}, false, false);
}

void KwJuce_ULKA_GUI::showSaveError (const juce::String& message)
{
    alertManager.createAndShowAlert ({}, "ERROR", message, &alertLookAndFeel, "OK", {}, {}, false, false);
}

void KwJuce_ULKA_GUI::clearAllMappings()
{
    // One new, empty table reaches the audio thread; no controller message
    // is routed by an old assignment after this.
    processor.getMidiCCHandler().clearAllMappings();

    // The controls follow their nodes, but those of panels built without a
    // node (or off screen) are put right here too.
    for (int m = 1; m <= 8; ++m)
    {
        forEachControlIn (module (m).frontPanel, forgetControllerNumber);
        forEachControlIn (module (m).rearPanel, forgetControllerNumber);
    }

    upperVolumePanel.resetMidiCCNumbers();
    lowerVolumePanel.resetMidiCCNumbers();

    for (const auto* list : { &globalView.learnableControls, &keyPatchView.learnableViews,
                              &keyPatchView.sequencerPage.midiLearnViews })
        for (auto* c : *list)
            forgetControllerNumber (*c);
}

void KwJuce_ULKA_GUI::showKeyboardSplit()
{
    const auto split = ! (splitListener.getValue() == 0.0f);

    splitStrip.setStripColour (split ? juce::Colour (splitOnColour) : juce::Colours::black);
    keyPatchView.keyboard.splitSlider.setVisible (split);
}

void KwJuce_ULKA_GUI::showZoomState()
{
    const auto zoomed = (int) zoomListener.getValue();
    const auto buttonValue = zoomed != 0 ? 1.0f : 0.0f;

    for (int m = 1; m <= 8; ++m)
    {
        module (m).frontPanel.frontZoomButton.setValue (buttonValue);
        module (m).rearPanel.rearZoomButton.setValue (buttonValue);
    }

    mainView.zoomedModule = zoomed;

    if (zoomed != 0)
    {
        mainView.zoomView.setTavo (zoomed);
        mainView.setCurrentTabIndex (1, true);
    }
    else
    {
        mainView.setCurrentTabIndex (0, true);
        reflipModules();
    }

    // The split strip spans only the volume column while zoomed.
    placeSplitStrip();
}
