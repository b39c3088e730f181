/*
 * Tests the sequencer page through the SequencerPageTest fixture, which supplies the page, its
 * processor environment, the message log and helpers that read and write parameters in plain
 * units. It checks the order of the learnable and lockable control lists, and that each binding
 * follows only its own parameter. It checks that re-attaching leaves one listener per control, and
 * that learn mode reaches just the learnable controls. It also covers step lamps that write the
 * held key, SequencerOn darkening the lit step, actions passed up to the log, switch positions and
 * the section lock. Parameter changes and action messages arrive through the message loop, hence
 * the pumpMessages calls.
 */
#include "sequencer/SequencerPageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace ulka::test;

namespace
{
// Membership is tested by address only.
bool contains (const std::vector<KwJuce_View*>& list, const juce::Component* c)
{
    return std::find (list.begin(), list.end(), c) != list.end();
}

// Every control of the page, however deep.
std::vector<KwJuce_View*> allViews (juce::Component& root)
{
    // Children are searched depth first. A view's own children are searched too, so views nested
    // inside other views are found.
    std::vector<KwJuce_View*> views;

    for (auto* child : root.getChildren())
    {
        if (auto* view = dynamic_cast<KwJuce_View*> (child))
            views.push_back (view);

        const auto deeper = allViews (*child);
        views.insert (views.end(), deeper.begin(), deeper.end());
    }

    return views;
}

// For example, step (3, "Gate") is "Sequencer3Gate" and step (5) is "Sequencer5".
juce::String step (int k, const char* suffix = "")
{
    return "Sequencer" + juce::String (k) + suffix;
}
}

TEST_F (SequencerPageTest, ListsHoldTheSequencerControlsInOrder)
{
    auto& p = *page;
    std::vector<KwJuce_View*> learnable { &p.outputSwitch, &p.noteInputSwitch, &p.kbdTransposeSwitch };

    for (auto& k : p.gateKnobs)
        learnable.push_back (&k);

    for (auto& k : p.veloKnobs)
        learnable.push_back (&k);

    for (auto* v : std::initializer_list<KwJuce_View*> { &p.scaleDisplay, &p.gateResetButton, &p.veloResetButton, &p.dawSyncButton,
                                                        &p.modeKnob, &p.rhythmKnob, &p.startTavoKnob, &p.octavesKnob,
                                                        &p.stepsKnob, &p.startKnob, &p.rateKnob, &p.swingKnob })
        learnable.push_back (v);

    // 31 = 3 switches + 8 gate knobs + 8 velocity knobs + 12 other controls.
    ASSERT_EQ (learnable.size(), 31u);
    ASSERT_GE (p.midiLearnViews.size(), 31u);
    // Only the first 31 entries of midiLearnViews are compared, in this order.
    EXPECT_TRUE (std::equal (learnable.begin(), learnable.end(), p.midiLearnViews.begin()));

    // The lockable list keeps the three switches first, then the eight note displays, then the
    // other 28 learnable controls: 3 + 8 + 28 = 39.
    std::vector<KwJuce_View*> lockable (learnable.begin(), learnable.begin() + 3);

    for (auto& d : p.stepNoteDisplays)
        lockable.push_back (&d);

    lockable.insert (lockable.end(), learnable.begin() + 3, learnable.end());
    ASSERT_EQ (lockable.size(), 39u);
    EXPECT_EQ (p.sequencerComponents, lockable);

    ASSERT_EQ (p.stepLEDs.size(), 8u);

    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ (p.stepLEDs[k], &p.stepLEDButtons[k]);

    // Everything sits visible in the sequencer section, which sits in the page.
    EXPECT_EQ (p.sequencerSection.getParentComponent(), &p);

    for (auto* v : allViews (p.sequencerSection))
    {
        EXPECT_EQ (v->getParentComponent(), &p.sequencerSection);
        EXPECT_TRUE (v->isVisible());
    }

    EXPECT_EQ (p.sequencerTitleLabel.getText(), "MIDI SEQUENCER");
    EXPECT_EQ (p.sequencerTitleLabel.findColour (juce::Label::textColourId), juce::Colour (0xff31322d));
    EXPECT_TRUE (p.sequencerSection.dashedOutline);
    EXPECT_EQ (p.noteInputSwitch.maximum, 2.0f);
    EXPECT_EQ (p.kbdTransposeSwitch.maximum, 2.0f);
    EXPECT_EQ (p.outputSwitch.maximum, 1.0f);
}

TEST_F (SequencerPageTest, EveryBoundControlFollowsItsOwnParameterOnly)
{
    // The 39 sequencer controls, then eight delay and eight reverb controls.
    auto& p = *page;
    // 55 = 39 sequencer + 8 delay + 8 reverb bindings.
    ASSERT_EQ (p.bindings.size(), 55u);

    for (auto& binding : p.bindings)
    {
        auto& param = parameter (binding.parameterID);
        std::vector<float> before;

        for (auto& other : p.bindings)
            before.push_back (other.view->value);

        // A value away from the current one, on the parameter's grid.
        const auto target = param.getValue() < 0.5f ? 1.0f : 0.0f;
        param.setValueNotifyingHost (target);
        pumpMessages (5);

        // The plain value is read back after the change, because the parameter may snap the target
        // to its own grid.
        const auto expected = param.convertFrom0to1 (param.getValue());
        EXPECT_FLOAT_EQ (binding.view->getEffectiveValue(), expected) << binding.parameterID;

        // Every other control must keep its old value, which catches two controls bound to the
        // same parameter.
        for (size_t i = 0; i < p.bindings.size(); ++i)
        {
            if (p.bindings[i].view != binding.view)
            {
                EXPECT_EQ (p.bindings[i].view->value, before[i]) << binding.parameterID << " moved " << p.bindings[i].parameterID;
            }
        }
    }
}

TEST_F (SequencerPageTest, NoteDisplaysNameTheirNotes)
{
    // Note 127 shows an empty name, and note 0 shows "C-".
    const std::pair<float, const char*> cases[] { { 60, "C4" }, { 0, "C-" }, { 126, "F#9" }, { 127, "" }, { 64, "E4" } };

    for (const auto& [note, name] : cases)
    {
        setPlain (step (5), note);
        pumpMessages (5);
        page->stepNoteDisplays[4].setBounds (0, 0, 32, 37);
        renderComponent (page->stepNoteDisplays[4]);
        EXPECT_EQ (page->stepNoteDisplays[4].textForValue(), name) << note;
    }
}

TEST_F (SequencerPageTest, AttachingTwiceLeavesOneBindingPerControl)
{
    auto& p = *page;
    // The page is attached a second time to the same state.
    p.attachParameters (env.processor->getParameterState());

    for (auto& binding : p.bindings)
        EXPECT_EQ (binding.view->listeners.size(), 1u) << binding.parameterID;

    // One user edit writes its parameter once.
    auto& gate = p.gateKnobs[2];
    const auto index = parameter (step (3, "Gate")).getParameterIndex();
    gate.setValue (0.8f);
    // The async update is called directly so the write happens before the check, and exactly one
    // change must be recorded for that parameter.
    gate.handleAsyncUpdate();
    EXPECT_NEAR (plain (step (3, "Gate")), 0.8f, 0.006f);
    EXPECT_EQ (env.recorder.changesOf (index), 1);

    // Rebinding to another processor moves the SequencerOn listener there.
    ProcessorWithDisplay other;
    p.textDisplay = other.display.get();
    p.attachParameters (other.processor->getParameterState());
    EXPECT_EQ (p.sequencerOnListener.getParameter(), other.processor->getParameterState().getParameter ("SequencerOn"));

    // Lamp 2 is lit as the current step. A stop on the first processor would darken it if that
    // processor were still heard.
    p.currentStep = 2;
    p.stepLEDs[2]->setValue (1.0f);
    setPlain ("SequencerOn", 1.0f);
    setPlain ("SequencerOn", 0.0f);
    pumpMessages();
    EXPECT_EQ (p.stepLEDs[2]->value, 1.0f) << "the first processor's SequencerOn is no longer heard";

    other.parameter ("SequencerOn").setValueNotifyingHost (1.0f);
    other.parameter ("SequencerOn").setValueNotifyingHost (0.0f);
    pumpMessages();
    EXPECT_EQ (p.stepLEDs[2]->value, 0.0f);

    // The page goes before the processor it is bound to.
    page.reset();
}

TEST_F (SequencerPageTest, LearnModeReachesExactlyTheLearnableControls)
{
    auto& p = *page;
    // The page's own learnMode flag stays false; only the learnable controls change.
    p.setMIDILearn (true, env.processor->getParameterState());

    for (auto* v : allViews (p))
    {
        EXPECT_EQ (v->learnMode, contains (p.midiLearnViews, v)) << v->getName();

        // Only learnable controls carry the text that finds their mapping.
        if (! contains (p.midiLearnViews, v))
        {
            EXPECT_TRUE (v->parameterID.isEmpty());
        }
    }

    EXPECT_FALSE (p.learnMode);
    EXPECT_EQ (p.swingKnob.parameterID, "Sequencer2Swing");
    EXPECT_EQ (p.veloKnobs[7].parameterID, "Sequencer8Velo");

    // In learn mode a step lamp still writes the held key.
    const std::atomic<int> held { 65 };
    // The held key is read through this pointer when a lamp is pressed.
    p.heldKey = &held;
    clickCentre (*p.stepLEDs[0]);
    EXPECT_EQ (plain (step (1)), 65.0f);

    p.setMIDILearn (false, env.processor->getParameterState());

    for (auto* v : p.midiLearnViews)
        EXPECT_FALSE (v->learnMode);
}

TEST_F (SequencerPageTest, StepLampWritesTheHeldKeyWhileStoppedAndUnlocked)
{
    auto& p = *page;
    std::atomic<int> key { -1 };
    p.heldKey = &key;
    p.stepNoteDisplays[2].setBounds (0, 0, 32, 37);
    const auto noteIndex = parameter (step (3)).getParameterIndex();

    // No key: nothing.
    key.store (-1);
    clickCentre (*p.stepLEDs[2]);
    EXPECT_EQ (plain (step (3)), 60.0f);

    // A null pointer means no key either.
    p.heldKey = nullptr;
    clickCentre (*p.stepLEDs[2]);
    EXPECT_EQ (plain (step (3)), 60.0f);
    p.heldKey = &key;

    // Key 64 held: the press writes it and the display follows; the release
    // writes it once more.
    key.store (64);
    // The press alone writes the key and records one change.
    p.stepLEDs[2]->mouseDown (mouseAt (*p.stepLEDs[2], 5, 5));
    EXPECT_EQ (plain (step (3)), 64.0f);
    EXPECT_EQ (p.stepNoteDisplays[2].value, 64.0f);
    renderComponent (p.stepNoteDisplays[2]);
    EXPECT_EQ (p.stepNoteDisplays[2].shownText, "E4");
    EXPECT_EQ (env.recorder.changesOf (noteIndex), 1);

    // The parameter is moved to 50 between press and release, so the release has to write 64
    // again.
    parameter (step (3)).setValueNotifyingHost (parameter (step (3)).convertTo0to1 (50.0f));
    p.stepLEDs[2]->mouseUp (mouseAt (*p.stepLEDs[2], 5, 5));
    EXPECT_EQ (plain (step (3)), 64.0f);

    // Other steps stay.
    EXPECT_EQ (plain (step (2)), 60.0f);
    EXPECT_EQ (plain (step (4)), 60.0f);

    // Running sequencer, or a locked section: nothing.
    key.store (70);
    // While the sequencer runs, a lamp press writes nothing.
    setPlain ("SequencerOn", 1.0f);
    clickCentre (*p.stepLEDs[2]);
    EXPECT_EQ (plain (step (3)), 64.0f);

    setPlain ("SequencerOn", 0.0f);
    lock (p.sequencerComponents, true);
    clickCentre (*p.stepLEDs[2]);
    EXPECT_EQ (plain (step (3)), 64.0f);

    lock (p.sequencerComponents, false);
    clickCentre (*p.stepLEDs[2]);
    // Once unlocked and stopped, the held 70 is written.
    EXPECT_EQ (plain (step (3)), 70.0f);
}

TEST_F (SequencerPageTest, StoppingTheSequencerDarkensTheLitStepOnly)
{
    auto& p = *page;

    // As the editor's timer leaves them: step 6 lit.
    setPlain ("SequencerOn", 1.0f);
    pumpMessages();
    // currentStep is zero-based, so 5 is step 6.
    p.currentStep = 5;

    for (auto* led : p.stepLEDs)
        led->setValue (0.0f);

    p.stepLEDs[5]->setValue (1.0f);
    p.stepLEDs[1]->setValue (1.0f); // a lamp held by a hand

    // Stopping darkens only the lamp at currentStep, and lamp 1 stays lit.
    setPlain ("SequencerOn", 0.0f);
    pumpMessages();
    EXPECT_EQ (p.stepLEDs[5]->value, 0.0f);
    EXPECT_EQ (p.stepLEDs[1]->value, 1.0f);

    p.stepLEDs[5]->setValue (1.0f);
    // Starting the sequencer leaves the lit lamp as it is.
    setPlain ("SequencerOn", 1.0f);
    pumpMessages();
    EXPECT_EQ (p.stepLEDs[5]->value, 1.0f);

    // A change from another thread arrives through the message loop; a step
    // outside the lamps is ignored.
    p.currentStep = 8;
    // The change is made on another thread and only takes effect through the message loop, so
    // pumpMessages must follow. Neither lit lamp may change.
    std::thread ([this] { setPlain ("SequencerOn", 0.0f); }).join();
    pumpMessages();

    for (auto* led : { p.stepLEDs[5], p.stepLEDs[1] })
        EXPECT_EQ (led->value, 1.0f);
}

TEST_F (SequencerPageTest, RequestsPassUpOncePerClick)
{
    auto& p = *page;

    clickCentre (p.loadButton);
    pumpMessages();
    // Each click sends one message, ending in a comma with nothing after it.
    EXPECT_EQ (log.messages, juce::StringArray ({ "loadSeqPreset," }));
    clickCentre (p.loadButton);
    clickCentre (p.saveButton);
    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "loadSeqPreset,", "loadSeqPreset,", "saveSeqPreset," }));

    // LOAD and SAVE never stay lit.
    EXPECT_FALSE (p.loadButton.toggle);
    EXPECT_FALSE (p.saveButton.toggle);
    EXPECT_FALSE (p.midiDragButton.toggle);
    EXPECT_TRUE (p.lockButton.toggle);

    // The drag button's message goes up once per drag, as it was sent.
    log.messages.clear();
    // Two drag events in one gesture still send a single message.
    p.midiDragButton.mouseDown (mouseAt (p.midiDragButton, 5, 5));
    p.midiDragButton.mouseDrag (mouseAt (p.midiDragButton, 15, 5));
    p.midiDragButton.mouseDrag (mouseAt (p.midiDragButton, 25, 5));
    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "midiDrag" }));

    log.messages.clear();
    // A message from a child is passed up to the page's listeners unchanged.
    p.actionListenerCallback ("lrp,2");
    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "lrp,2" }));
}

TEST_F (SequencerPageTest, SwitchesCoverTheirPositions)
{
    auto& p = *page;

    // A switch counts its positions and takes its direction when it paints.
    for (auto* s : { &p.outputSwitch, &p.noteInputSwitch, &p.kbdTransposeSwitch })
    {
        // Rendering at 42 x 24 lets each switch take its direction before the clicks.
        s->setBounds (0, 0, 42, 24);
        renderComponent (*s);
    }

    // The width splits into thirds. x 8.4 gives position 0, x 21 gives 1 and x 33.6 gives 2 on
    // both three-position switches.
    for (const auto& [fraction, expected] : { std::pair { 0.2f, 0.0f }, { 0.5f, 1.0f }, { 0.8f, 2.0f } })
    {
        click (p.noteInputSwitch, fraction * 42.0f, 12);
        click (p.kbdTransposeSwitch, fraction * 42.0f, 12);
        EXPECT_EQ (plain ("SequencerSet"), expected) << fraction;
        EXPECT_EQ (plain ("SequencerHold"), expected) << fraction;
    }

    // A click at the far left moves the two-position output switch to 1, and the same click moves
    // it back to 0.
    click (p.outputSwitch, 2, 12);
    EXPECT_EQ (plain ("SequencerOutput"), 1.0f);
    click (p.outputSwitch, 2, 12);
    EXPECT_EQ (plain ("SequencerOutput"), 0.0f);
}

TEST_F (SequencerPageTest, LockedSectionIgnoresTheMouseAndUnlockingRefreshes)
{
    auto& p = *page;

    // Every view is sized 40 x 40 so the point (20, 30) lies inside each one.
    for (auto* v : allViews (p))
        v->setSize (40, 40);

    std::vector<float> before;

    for (auto* v : p.sequencerComponents)
        before.push_back (v->value);

    lock (p.sequencerComponents, true);

    handle (p.sequencerComponents, 20, 30);

    for (size_t i = 0; i < p.sequencerComponents.size(); ++i)
        EXPECT_EQ (p.sequencerComponents[i]->value, before[i]) << i;

    // No bound parameter may have moved from its default.
    EXPECT_TRUE (allBoundParametersAtDefaults());

    // The others still answer.
    clickCentre (p.lockButton);
    clickCentre (p.zoomButton);
    EXPECT_EQ (p.lockButton.value, 1.0f);
    EXPECT_EQ (p.zoomButton.value, 1.0f);
    clickCentre (p.loadButton);
    clickCentre (p.saveButton);
    p.midiDragButton.mouseDown (mouseAt (p.midiDragButton, 5, 5));
    p.midiDragButton.mouseDrag (mouseAt (p.midiDragButton, 25, 5));
    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "loadSeqPreset,", "saveSeqPreset,", "midiDrag" }));
    // The step lamps are not in sequencerComponents, so they still light while the section is
    // locked.
    p.stepLEDs[4]->mouseDown (mouseAt (*p.stepLEDs[4], 5, 5));
    EXPECT_EQ (p.stepLEDs[4]->value, 1.0f);
    p.stepLEDs[4]->mouseUp (mouseAt (*p.stepLEDs[4], 5, 5));

    // A locked note does not follow its parameter; unlocking and the
    // refresh show it.
    setPlain (step (4), 72.0f);
    pumpMessages();
    EXPECT_EQ (p.stepNoteDisplays[3].value, 60.0f);

    lock (p.sequencerComponents, false);
    // Unlocking alone does not pull in the new value. The refresh is what shows 72.
    p.refreshComponents();
    EXPECT_EQ (p.stepNoteDisplays[3].value, 72.0f);
}
