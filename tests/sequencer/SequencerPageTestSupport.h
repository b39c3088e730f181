#pragma once

#include "controls/ControlsTestSupport.h"
#include "sequencer/KwJuce_ULKA_SequencerDelayView.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ulka::test
{
inline const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
inline const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
inline const juce::ModifierKeys commandClick (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);

// A plain click: press and release at one point.
inline void click (juce::Component& c, float x, float y, juce::ModifierKeys mods = leftButton)
{
    c.mouseDown (mouseAt (c, x, y, mods));
    c.mouseUp (mouseAt (c, x, y, mods));
}

inline void clickCentre (juce::Component& c, juce::ModifierKeys mods = leftButton)
{
    click (c, 0.5f * (float) c.getWidth(), 0.5f * (float) c.getHeight(), mods);
}

// Action messages as a listener of a broadcaster receives them.
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// The pop-up menu open now, driven by its own key handling.
inline juce::Component* openMenu()
{
    return juce::Component::getCurrentlyModalComponent();
}

// Presses keys in the open menu, then lets it close and report.
inline void pressMenuKeys (std::initializer_list<int> keys)
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);

    for (const auto key : keys)
        menu->keyPressed (juce::KeyPress (key));

    pumpMessages (100);
}

// A real processor and a sequencer page wired to it as the editor wires it:
// read-out and undo manager first, then the bindings, then the held key.
class SequencerPageTest : public ::testing::Test
{
protected:
    SequencerPageTest()
    {
        ignoreXErrors();
        page = std::make_unique<KwJuce_ULKA_SequencerDelayView> (*env.processor);
        page->setBounds (0, 0, 1000, 300);
        page->textDisplay = env.display.get();
        page->undoManager = &env.processor->getUndoManager();
        page->attachParameters (env.processor->getParameterState());
        page->heldKey = &env.processor->getHeldKey();
        page->addActionListener (&log);
    }

    ~SequencerPageTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();

        if (page != nullptr)
            page->removeActionListener (&log);

        env.processor->getMidiCCHandler().setLearnArmed (false);
        page.reset();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) const { return env.parameter (id); }

    float plain (const juce::String& id) const
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void setPlain (const juce::String& id, float v)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    // Everything a hand can do to a control: press, drag up, release,
    // double-click, at (x, y) and above.
    static void handle (const std::vector<KwJuce_View*>& views, float x, float y)
    {
        for (auto* v : views)
        {
            v->mouseDown (mouseAt (*v, x, y));
            v->mouseDrag (mouseAt (*v, x, y - 70.0f));
            v->mouseUp (mouseAt (*v, x, y - 70.0f));
            v->mouseDoubleClick (mouseAt (*v, x, y - 70.0f, leftButton, 2));
        }

        pumpMessages();
    }

    // Whether every binding's parameter is still at its default.
    bool allBoundParametersAtDefaults() const
    {
        bool atDefaults = true;

        for (const auto& binding : page->bindings)
        {
            const auto& p = binding.attachment->getParameter();

            if (p.getValue() != p.getDefaultValue())
            {
                ADD_FAILURE() << binding.parameterID << " moved";
                atDefaults = false;
            }
        }

        return atDefaults;
    }

    // What the keyboard strip's LOCK callbacks do to a list.
    static void lock (const std::vector<KwJuce_View*>& views, bool locked)
    {
        for (auto* v : views)
        {
            v->locked = locked;
            v->repaint();
        }
    }

    ProcessorWithDisplay env;
    std::unique_ptr<KwJuce_ULKA_SequencerDelayView> page;
    MessageLog log;
};
}
