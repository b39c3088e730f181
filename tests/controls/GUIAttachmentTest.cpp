/*
 * Tests how GUIAttachment links a KwJuce_View to a processor parameter, in both directions. Each
 * test gets a fresh ProcessorWithDisplay fixture, which owns the processor, the read-out, the
 * views, the attachments and a GestureRecorder. A control edit runs through userSets and reaches
 * the parameter at once. Host changes made off the message thread reach the control only after
 * messages are pumped. Learn-mode tests arm the MidiCCHandler and disarm it at the end.
 */
#include "controls/ControlsTestSupport.h"

#include "params/StateIdentifiers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ulka::test::ProcessorWithDisplay;
using ulka::test::pumpMessages;

namespace
{
// The cutoff and resonance values are compared directly with normalised 0..1 values, while tune is
// read in its plain range of 430 to 450.
const juce::String cutoff { "voice1vcfcutoff" };
const juce::String resonance { "voice1vcfresonance" };
const juce::String tune { "GlobalTune" };

// Unlike mouseAt, this event carries no modifiers and a click count of 2.
juce::MouseEvent doubleClickOn (KwJuce_View& view)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> where { 5.0f, 5.0f };
    return { source, where, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &view, &view, juce::Time::getCurrentTime(), where, juce::Time::getCurrentTime(), 2, false };
}

// What a control does at the end of an edit step.
void userSets (KwJuce_View& view, float plainValue)
{
    // Calling handleAsyncUpdate directly runs the end-of-step write synchronously, so the
    // parameter can be read back without pumping messages.
    view.setValue (plainValue);
    view.handleAsyncUpdate();
}
}

// gtest builds a new fixture for each TEST_F, so every test starts with its own processor and a
// mapping file that has just been deleted.
class GUIAttachmentTest : public ::testing::Test, protected ProcessorWithDisplay
{
};

TEST_F (GUIAttachmentTest, ConstructionCopiesRangeDefaultAndCurrentValue)
{
    // The value is set before binding, so the check at 445 proves that construction reads the
    // current value and not the default of 440.
    parameter (tune).setValueNotifyingHost (parameter (tune).convertTo0to1 (445.0f));
    auto& view = makeView();
    bind (view, tune);

    EXPECT_FLOAT_EQ (view.minimum, 430.0f);
    EXPECT_FLOAT_EQ (view.maximum, 450.0f);
    EXPECT_FLOAT_EQ (view.defaultValue, 440.0f);
    EXPECT_NEAR (view.value, 445.0f, 1.0e-3f);
    EXPECT_NE (view.parameterAttachment, nullptr);
    EXPECT_EQ (view.undoManager, &processor->getUndoManager());
    // The attachment registers itself as the only listener on the view.
    ASSERT_EQ (view.listeners.size(), 1u);
}

TEST_F (GUIAttachmentTest, HostAutomationFromAnotherThreadReachesTheControlOnTheMessageThread)
{
    auto& view = makeView();
    bind (view, cutoff);
    parameter (cutoff).setValueNotifyingHost (0.2f);
    // On the message thread, the update arrives synchronously, with no pumping needed.
    ASSERT_NEAR (view.value, 0.2f, 1.0e-6f);

    // Joining the thread first ensures the host call has finished, so an unchanged view shows that
    // the update was deferred rather than lost in a race.
    std::thread host ([this] { parameter (cutoff).setValueNotifyingHost (0.8f); });
    host.join();

    // Nothing touched the control off the message thread.
    EXPECT_NEAR (view.value, 0.2f, 1.0e-6f);

    pumpMessages();
    EXPECT_NEAR (view.value, 0.8f, 1.0e-6f);
    // The automation change also shows up on the read-out, with its name and its value text.
    EXPECT_TRUE (display->nameLabel.isVisible());
    EXPECT_EQ (display->valueLabel.getText(), parameter (cutoff).getCurrentValueAsText());
}

TEST_F (GUIAttachmentTest, ControlChangeSetsTheHostParameterAndShowsIt)
{
    auto& view = makeView();
    bind (view, tune);
    const auto index = parameter (tune).getParameterIndex();

    userSets (view, 447.0f);

    EXPECT_NEAR (parameter (tune).convertFrom0to1 (parameter (tune).getValue()), 447.0f, 1.0e-3f);
    // A single edit step gives exactly one change notification to the host.
    EXPECT_EQ (recorder.changesOf (index), 1);
    EXPECT_EQ (display->lastParameter, &parameter (tune));
    EXPECT_EQ (display->nameLabel.getText(), parameter (tune).getName (40) + ": ");

    // A step that leaves the 0..1 value as it is writes nothing, but still shows.
    display->nameLabel.setText ({}, juce::dontSendNotification);
    // The same value again: the count stays at 1, but the cleared name label is filled in again.
    view.handleAsyncUpdate();
    EXPECT_EQ (recorder.changesOf (index), 1);
    EXPECT_EQ (display->nameLabel.getText(), parameter (tune).getName (40) + ": ");
}

TEST_F (GUIAttachmentTest, LockedControlIgnoresBothDirections)
{
    auto& view = makeView();
    bind (view, cutoff);
    parameter (cutoff).setValueNotifyingHost (0.3f);
    // Locked after a known value of 0.3, so both directions can be checked against it.
    view.locked = true;

    parameter (cutoff).setValueNotifyingHost (0.9f);
    pumpMessages();
    EXPECT_NEAR (view.value, 0.3f, 1.0e-6f);

    // The value is assigned without setValue and then handed to the attachment, which ignores it,
    // so the parameter keeps the host's 0.9.
    view.value = 0.1f;
    view.handleAsyncUpdate();
    EXPECT_NEAR (parameter (cutoff).getValue(), 0.9f, 1.0e-6f);
}

TEST_F (GUIAttachmentTest, LearnTargetMovesToTheLastTouchedControlOnly)
{
    auto& a = makeView();
    auto& b = makeView();
    bind (a, cutoff);
    bind (b, resonance);
    auto& handler = processor->getMidiCCHandler();
    // The target moves only while learn is armed, as the next test confirms.
    handler.setLearnArmed (true);

    userSets (a, 0.4f);
    EXPECT_TRUE (a.learnSelected);
    EXPECT_EQ (handler.getLearnTargetParameter(), &parameter (cutoff));

    userSets (b, 0.6f);
    EXPECT_FALSE (a.learnSelected);
    EXPECT_TRUE (b.learnSelected);
    EXPECT_EQ (handler.getLearnTargetParameter(), &parameter (resonance));
    EXPECT_EQ (handler.getLearnTargetControl(), &b);

    // Touching the target again changes nothing.
    userSets (b, 0.7f);
    EXPECT_TRUE (b.learnSelected);
    EXPECT_FALSE (a.learnSelected);
    EXPECT_EQ (handler.getLearnTargetControl(), &b);

    // Learn is disarmed before the fixture's destructor clears the target control.
    handler.setLearnArmed (false);
}

TEST_F (GUIAttachmentTest, WithoutLearnArmedTheTargetStays)
{
    auto& a = makeView();
    bind (a, cutoff);
    userSets (a, 0.4f);
    EXPECT_FALSE (a.learnSelected);
    EXPECT_EQ (processor->getMidiCCHandler().getLearnTargetControl(), nullptr);
}

TEST_F (GUIAttachmentTest, LearnModeDoubleClickErasesTheMappingThroughTheHandler)
{
    auto& mapped = makeView();
    auto& unmapped = makeView();
    bind (mapped, cutoff);
    bind (unmapped, resonance);
    auto& handler = processor->getMidiCCHandler();
    // Tune is mapped to CC 22 but has no control. This shows that erasing one mapping leaves the
    // others in place.
    handler.emplaceMappingAndUpdateTreeState (cutoff, { 21, &parameter (cutoff) });
    handler.emplaceMappingAndUpdateTreeState (tune, { 22, &parameter (tune) });
    handler.setLearnArmed (true);
    // setMIDILearn reads each control's CC number from the parameter state: 21 for the mapped one.
    mapped.setMIDILearn (true, processor->getParameterState());
    unmapped.setMIDILearn (true, processor->getParameterState());
    ASSERT_EQ (mapped.ccNumber, 21);

    // A double-click on a control with no mapping erases nothing.
    unmapped.mouseDoubleClick (doubleClickOn (unmapped));
    EXPECT_EQ (handler.getAssignedController (tune), 22);
    EXPECT_EQ (unmapped.ccNumber, -1);

    mapped.mouseDoubleClick (doubleClickOn (mapped));
    EXPECT_EQ (handler.getAssignedController (cutoff), -1);
    EXPECT_EQ ((int) handler.getMappingNode (cutoff).getProperty (Constants::StateNodes::MidiCCNumber), -1);
    EXPECT_EQ (mapped.ccNumber, -1);
    EXPECT_EQ (handler.getAssignedController (tune), 22);

    // The audio thread no longer routes the controller to the parameter.
    int visits = 0;
    // No callback for controller 21 means that no route to any parameter remains.
    handler.forEachMappingOf (21, [&] (const auto&) { ++visits; });
    EXPECT_EQ (visits, 0);

    handler.setLearnArmed (false);
}

TEST_F (GUIAttachmentTest, DoubleClickWithoutLearnArmedKeepsTheMapping)
{
    auto& view = makeView();
    bind (view, cutoff);
    auto& handler = processor->getMidiCCHandler();
    handler.emplaceMappingAndUpdateTreeState (cutoff, { 21, &parameter (cutoff) });
    // ccNumber is set by hand because learn is not armed here. Calling componentDoubleClicked
    // bypasses the mouse path entirely.
    view.ccNumber = 21;

    attachments.back()->componentDoubleClicked (&view);
    EXPECT_EQ (handler.getAssignedController (cutoff), 21);
}

TEST_F (GUIAttachmentTest, OfTwoAttachmentsOnOneControlOnlyTheActiveOneActs)
{
    auto& view = makeView();
    // Each bind overwrites view.parameterID, so after these two calls it names tune.
    auto& first = bind (view, cutoff);
    auto& second = bind (view, tune);
    second.setActive (false);
    first.setActive (true);
    const auto tuneBefore = parameter (tune).getValue();

    userSets (view, 0.25f);
    EXPECT_NEAR (parameter (cutoff).getValue(), 0.25f, 1.0e-6f);
    // Exact equality: the inactive attachment must not write at all.
    EXPECT_EQ (parameter (tune).getValue(), tuneBefore);

    // The inactive one does not move the control either.
    parameter (tune).setValueNotifyingHost (parameter (tune).convertTo0to1 (449.0f));
    EXPECT_NEAR (view.value, 0.25f, 1.0e-6f);

    // Activating the second attachment re-reads tune's range and its current value of 449 into the
    // control.
    first.setActive (false);
    second.setActive (true);
    EXPECT_EQ (view.parameterID, tune);
    EXPECT_FLOAT_EQ (view.minimum, 430.0f);
    EXPECT_FLOAT_EQ (view.maximum, 450.0f);
    EXPECT_NEAR (view.value, 449.0f, 1.0e-3f);

    userSets (view, 436.0f);
    EXPECT_NEAR (parameter (tune).convertFrom0to1 (parameter (tune).getValue()), 436.0f, 1.0e-3f);
    EXPECT_NEAR (parameter (cutoff).getValue(), 0.25f, 1.0e-6f);
}

TEST_F (GUIAttachmentTest, DestroyedAttachmentLeavesTheControlAlone)
{
    auto& view = makeView();
    bind (view, cutoff);
    // Only the attachments are destroyed; the view stays alive in the fixture's views.
    attachments.clear();

    EXPECT_TRUE (view.listeners.empty());
    EXPECT_EQ (view.parameterAttachment, nullptr);

    parameter (cutoff).setValueNotifyingHost (0.77f);
    pumpMessages();
    // The check only requires that the control does not follow; its old value is not asserted.
    EXPECT_NE (view.value, 0.77f);
}

// Automation from a host thread while the message thread binds, edits,
// reads out and switches attachments: clean under the sanitizers, and the
// control ends on the host's last value.
TEST_F (GUIAttachmentTest, AutomationFromASecondThreadWhileTheEditorWorks)
{
    auto& view = makeView();
    auto& other = makeView();
    auto& first = bind (view, cutoff);
    // The view switches between cutoff and resonance, and other stays on resonance, so both
    // controls share one parameter. With learn armed, each userSets also moves the learn target.
    auto& second = bind (view, resonance);
    bind (other, resonance);
    processor->getMidiCCHandler().setLearnArmed (true);

    std::atomic<bool> stop { false };
    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            // The host writes in a loop until stopped. Resonance runs half a cycle ahead of
            // cutoff: at i=0, cutoff is 0 and resonance 0.5.
            parameter (cutoff).setValueNotifyingHost ((float) (i % 100) / 100.0f);
            parameter (resonance).setValueNotifyingHost ((float) ((i + 50) % 100) / 100.0f);
        }
    });

    for (int round = 0; round < 40; ++round)
    {
        // Even rounds activate the cutoff attachment, odd rounds the resonance one.
        first.setActive (round % 2 == 0);
        second.setActive (round % 2 != 0);
        userSets (other, (float) round / 40.0f);
        // Every tenth round simulates a patch load. The display's timer is driven by hand on the
        // message thread.
        if (round % 10 == 0)
            announcePatchLoad();
        else
            processor->patchNameShown();
        display->timerCallback();
        pumpMessages (2);
    }

    stop.store (true);
    host.join();
    processor->getMidiCCHandler().setLearnArmed (false);

    // After the join, this is the last write. Pumping drains any host updates still queued, and
    // the plain value read back is what both controls must show.
    parameter (resonance).setValueNotifyingHost (0.125f);
    second.setActive (true);
    first.setActive (false);
    pumpMessages();
    const auto last = parameter (resonance).convertFrom0to1 (parameter (resonance).getValue());
    EXPECT_NEAR (view.value, last, 1.0e-6f);
    EXPECT_NEAR (other.value, last, 1.0e-6f);
}
