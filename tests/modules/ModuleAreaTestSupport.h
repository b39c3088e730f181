#pragma once

#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "modules/KwJuce_ULKA_MainView.h"
#include "modules/ModulePanelTestSupport.h"
#include "params/ParameterSuffix.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ulka::test
{
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// A real processor past its first block with the editor's module area: the
// main view at the size the editor gives it, wired as the editor wires it
// (pages of every module in turn, both panels' bindings and lock listener,
// LEVEL-knob stand-ins for the group volume panels, a refresh, a stored edit
// mode other than single), and the editor's listener of "GlobalZoomState".
// A hook runs on the processor before the main view is built. The modules
// belong to the main view: the bank's own list of panels stays empty.
class ModuleArea : public PanelBank<KwJuce_ULKA_TAVO>,
                   private juce::AudioProcessorParameter::Listener
{
public:
    explicit ModuleArea (const std::function<void (UlkaAudioProcessor&)>& beforeBuilding = {})
    {
        lookAndFeel.makeDefault();

        if (beforeBuilding)
            beforeBuilding (*processor);

        mainView = std::make_unique<KwJuce_ULKA_MainView> (*processor, processor->getParameterState());
        mainView->setBounds (0, 0, 1304, 614);
        mainView->addActionListener (&upward);
        bringPanelsHome();

        for (int n = 1; n <= 8; ++n)
        {
            auto& m = module (n);

            for (KwJuce_ULKA_Panel* p : { (KwJuce_ULKA_Panel*) &m.frontPanel, (KwJuce_ULKA_Panel*) &m.rearPanel })
            {
                p->undoManager = &processor->getUndoManager();
                p->textDisplay = display.get();
            }

            m.frontPanel.attachGlobalParameters();
            m.frontPanel.createAttachments (true);
            m.rearPanel.createAttachments (true);
            m.initTAVOLockListener();
        }

        for (int n = 1; n <= 8; ++n)
        {
            auto& m = module (n);
            auto& level = *levelKnobs.emplace_back (std::make_unique<KwJuce_ULKA_LargeKnob>());
            level.setBounds (0, 0, 80, 80);
            m.linkVelocityKnob (m.rearPanel.velocityAmpKnob, level, 10);
            m.rearPanel.pressureTargetKnobs[1] = &level;
            m.frontPanel.setAmpKnob (&level);
        }

        for (int n = 1; n <= 8; ++n)
        {
            module (n).frontPanel.refreshComponents();
            module (n).rearPanel.refreshComponents();
        }

        const auto storedMode = (int) host (ParameterSuffix::Global::EditMode);

        if (storedMode != UlkaAudioProcessor::singleEditMode)
        {
            const auto mode = static_cast<UlkaAudioProcessor::EditMode> (storedMode);
            processor->setTAVOEditMode (mode);
            mainView->tavoView.editMode = storedMode;

            for (int n = 1; n <= 8; ++n)
            {
                module (n).frontPanel.setEditMode (mode);
                module (n).rearPanel.setEditMode (mode);
            }
        }

        zoomParameter().addListener (this);
    }

    ~ModuleArea()
    {
        zoomParameter().removeListener (this);
        mainView->removeActionListener (&upward);
        mainView.reset();
        levelKnobs.clear();
    }

    KwJuce_ULKA_TAVO& module (int n) { return mainView->tavoView.module (n); }
    KwJuce_ULKA_TAVOView& overview() { return mainView->tavoView; }
    KwJuce_ULKA_ZoomView& zoomView() { return mainView->zoomView; }

    juce::RangedAudioParameter& zoomParameter() const { return parameter (ParameterSuffix::Global::GlobalZoomState); }

    juce::ValueTree lockNode (int n) const
    {
        return processor->getPerInstanceState().getChildWithProperty ("id", juce::String (n));
    }

    // The module lock as a module's LOCK button leaves it: the tree (which
    // the module hears), then the engine at the next block.
    void lockInTree (int n)
    {
        lockNode (n).setProperty ("lock", 1.0, nullptr);
        renderBlock();
    }

    // A change of "EditMode", once the message loop has run.
    void changeEditMode (int mode)
    {
        setHost (ParameterSuffix::Global::EditMode, (float) mode);
        pumpMessages();
    }

    // What the editor does to give every module its panels back.
    void bringPanelsHome()
    {
        for (int n = 1; n <= 8; ++n)
        {
            auto& m = module (n);
            m.setCurrentTabIndex (0, true);
            m.setCurrentTabIndex (1, true);
            m.setCurrentTabIndex (juce::roundToInt (m.flipButton.value), true);
        }
    }

    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    MessageLog upward;
    std::vector<std::unique_ptr<KwJuce_ULKA_LargeKnob>> levelKnobs;
    std::unique_ptr<KwJuce_ULKA_MainView> mainView;

private:
    // The editor's listener of "GlobalZoomState".
    void parameterValueChanged (int, float) override
    {
        const auto n = juce::roundToInt (host (ParameterSuffix::Global::GlobalZoomState));
        mainView->zoomedModule = n;

        if (n >= 1 && n <= 8)
        {
            mainView->zoomView.setTavo (n);
            mainView->setCurrentTabIndex (1, true);
        }
        else
        {
            mainView->setCurrentTabIndex (0, true);
            bringPanelsHome();
        }
    }

    void parameterGestureChanged (int, bool) override {}
};
}
