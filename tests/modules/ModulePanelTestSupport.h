#pragma once

#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_TextDisplay.h"
#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_ULKA_LED.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_Switch.h"
#include "modules/KwJuce_ULKA_Panel.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace ulka::test
{
// A small module panel with one control of each kind the base handles:
// two single-parameter knobs (cutoff, and VCO 1 frequency, which gets a
// passive binding), a knob that edits the free or the synced LFO rate, a
// switch, a plain button bound without cross-module behaviour and a play LED.
class TestPanel : public KwJuce_ULKA_Panel
{
public:
    TestPanel (int module, UlkaAudioProcessor& owner)
        : KwJuce_ULKA_Panel (module, owner, owner.getParameterState())
    {
        for (auto* child : std::initializer_list<juce::Component*> { &cutoffKnob, &vco1Knob, &lfoRateKnob,
                                                                      &modSourceSwitch, &muteButton, &playLed })
            addAndMakeVisible (child);

        modSourceSwitch.positions = 3;
        muteButton.text = "MUTE";
        muteButton.showText = true;
        playLed.index = 7;

        createComponentLists();
        setComponentIDs();

        playLed.valueCallback = [this] (float v) { sendNoteOnToProcesor (static_cast<int> (v)); };
        playLed.addActionListener (this);
        muteButton.addActionListener (this);
        setSize (300, 90);
    }

    ~TestPanel() override
    {
        playLed.removeActionListener (this);
        muteButton.removeActionListener (this);
        destroyAttachments();
    }

    void setComponentIDs() override
    {
        cutoffKnob.parameterID = idPrefix + "vcfcutoff";
        vco1Knob.parameterID = idPrefix + "vco1frequency";
        lfoRateKnob.parameterID = idPrefix + "lforate";
        modSourceSwitch.parameterID = idPrefix + "vcfmodsource";
        muteButton.parameterID = idPrefix + "mute";
    }

    void createComponentLists() override
    {
        knobs = { &cutoffKnob, &vco1Knob, &lfoRateKnob };
        switches = { &modSourceSwitch };
        singleParameterKnobs = { &cutoffKnob, &vco1Knob };
    }

    void createOneToManyAttachments() override
    {
        addOneToManyAttachment (lfoRateKnob, "LFOSYNCRATE", false);
        addOneToManyAttachment (lfoRateKnob, "lforate", true);
        selectLfoRate (false);
    }

    // The LFO knob edits the synced rate (whole divisions) or the free rate.
    void selectLfoRate (bool synced)
    {
        auto& freeRate = *oneToManyAttachments.at ("lforate");
        auto& syncedRate = *oneToManyAttachments.at ("LFOSYNCRATE");
        (synced ? freeRate : syncedRate).setActive (false);
        lfoRateKnob.continuous = ! synced;
        (synced ? syncedRate : freeRate).setActive (true);
    }

    // Bindings without cross-module behaviour, as a panel's buttons have.
    void attachButtons()
    {
        plainAttachments.push_back (std::make_unique<GUIAttachment> (
            parameterState.getParameter (muteButton.parameterID), muteButton, undoManager, textDisplay, false));
    }

    void resized() override
    {
        cutoffKnob.setBounds (10, 10, 60, 60);
        vco1Knob.setBounds (80, 10, 60, 60);
        lfoRateKnob.setBounds (150, 10, 60, 60);
        modSourceSwitch.setBounds (220, 10, 20, 60);
        muteButton.setBounds (250, 10, 40, 30);
        playLed.setBounds (255, 50, 30, 30);
    }

    using KwJuce_ULKA_Panel::addOneToManyAttachment;

    KwJuce_ULKA_LargeKnob cutoffKnob, vco1Knob, lfoRateKnob;
    KwJuce_ULKA_Switch modSourceSwitch;
    KwJuce_ULKA_Button muteButton;
    KwJuce_ULKA_LED playLed;
};

// A real processor, prepared and past its first block (the engine takes its
// starting values, the module locks among them, there), with eight panels of
// one kind and the wiring steps the editor and the main view perform on them.
template <typename Panel>
class PanelBank : public ProcessorWithDisplay
{
public:
    PanelBank()
    {
        processor->setPlayConfigDetails (0, 2, 48000.0, 64);
        processor->prepareToPlay (48000.0, 64);
        renderBlock();
        // No read-out is held back as if a patch were loading.
        processor->patchNameShown();
    }

    // What the main view does: control i of module m relates to control i
    // of the other seven modules, in ascending module order.
    void relateAcrossModules() { relateAcrossModules (panels); }

    template <typename AnyPanel>
    static void relateAcrossModules (const std::vector<std::unique_ptr<AnyPanel>>& list)
    {
        const auto count = list.front()->getAllComponents().size();

        for (size_t i = 0; i < count; ++i)
        {
            for (size_t m = 0; m < list.size(); ++m)
            {
                std::array<KwJuce_View*, 7> others {};
                size_t slot = 0;

                for (size_t o = 0; o < list.size(); ++o)
                    if (o != m)
                        others[slot++] = list[o]->getAllComponents()[i];

                list[m]->getAllComponents()[i]->relatedViews = others;
            }
        }
    }

    // The editor's binding step, panel by panel: undo manager and read-out,
    // what the panel binds before its cross-module bindings, then those.
    template <typename BeforeBindings>
    void attachAll (BeforeBindings&& beforeBindings)
    {
        attachAll (panels, std::forward<BeforeBindings> (beforeBindings));
    }

    template <typename AnyPanel, typename BeforeBindings>
    void attachAll (const std::vector<std::unique_ptr<AnyPanel>>& list, BeforeBindings&& beforeBindings)
    {
        for (auto& p : list)
        {
            p->undoManager = &processor->getUndoManager();
            p->textDisplay = display.get();
            beforeBindings (*p);
            p->createAttachments (true);
        }
    }

    Panel& panel (int module) { return *panels[static_cast<size_t> (module - 1)]; }

    static juce::String id (int module, const juce::String& suffix) { return "voice" + juce::String (module) + suffix; }

    float host (int module, const juce::String& suffix) const { return host (id (module, suffix)); }

    float host (const juce::String& parameterID) const
    {
        auto& p = parameter (parameterID);
        return p.convertFrom0to1 (p.getValue());
    }

    // A host change of a plain value, with notification, on this thread.
    void setHost (const juce::String& parameterID, float plainValue)
    {
        auto& p = parameter (parameterID);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    // The edit mode as the main view passes it on: engine, then every panel.
    void setEditMode (int mode)
    {
        const auto editMode = static_cast<UlkaAudioProcessor::EditMode> (mode);
        processor->setTAVOEditMode (editMode);

        for (auto& p : panels)
            p->setEditMode (editMode);
    }

    // The module lock as the module component applies it: the engine hears
    // the per-instance tree (at the next block), the panel locks its controls.
    void lockModule (int module)
    {
        processor->getPerInstanceState().getChild (module - 1).setProperty ("lock", 1, nullptr);
        renderBlock();
        panel (module).toggleTAVOLock (true);
    }

    void renderBlock()
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // A user edit on a control: its new value, then its listeners.
    static void edit (KwJuce_View& control, float plainValue)
    {
        control.setValue (plainValue);
        control.handleAsyncUpdate();
    }

    // A vertical drag on a knob, away from its centre (clear of a fine-touch
    // centre), by dy pixels upward.
    static void drag (KwJuce_View& knob, float dy)
    {
        const auto x = 0.2f * (float) knob.getWidth();
        knob.mouseDown (mouseAt (knob, x, 60.0f));
        knob.mouseDrag (mouseAt (knob, x, 60.0f - dy));
        knob.mouseUp (mouseAt (knob, x, 60.0f - dy));
    }

    static void click (KwJuce_View& button)
    {
        button.mouseDown (mouseAt (button, 5.0f, 5.0f));
        button.mouseUp (mouseAt (button, 5.0f, 5.0f));
    }

    // Destroyed before the processor and read-out of the base.
    std::vector<std::unique_ptr<Panel>> panels;
};

// Eight test panels wired as the editor wires module panels: related across
// modules, then undo manager, read-out, bindings and a refresh.
class EightPanels : public PanelBank<TestPanel>
{
public:
    EightPanels()
    {
        for (int m = 1; m <= 8; ++m)
            panels.push_back (std::make_unique<TestPanel> (m, *processor));

        relateAcrossModules();
        attachAll ([] (TestPanel& p) { p.attachButtons(); });

        for (auto& p : panels)
            p->refreshComponents();
    }
};
}
