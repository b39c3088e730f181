/*
 * Tests the delay and reverb part of the sequencer page: which controls go into the MIDI-learn and
 * effects lists, and which parameter IDs they are bound to. It checks how the two delay TIME knobs
 * swap between free and tempo-synced parameters when DelaySync changes, including from another
 * thread and while the effects are locked. It also covers how switches and the reverb filter knob
 * turn clicks and positions into values, and how learn mode shows assigned controllers. Tests
 * drive the page through the SequencerPageTest fixture, setting parameters in plain units with
 * setPlain and reading them with plain and parameter. pumpMessages delivers asynchronous updates.
 */
#include "sequencer/SequencerPageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace ulka::test;

namespace
{
// Each TIME knob has a free parameter and a synced one; DelaySync decides which of the pair the
// knob shows and writes.
const juce::String syncID { "DelaySync" };
const juce::String left { "DelayTimeLeft" };
const juce::String right { "DelayTimeRight" };
const juce::String leftSynced { "DelayTimeLeftSynced" };
const juce::String rightSynced { "DelayTimeRightSynced" };

// In the same order as the reverb controls are checked below, so reverbIDs[i] belongs to the i-th
// reverb control.
const char* reverbIDs[] { "MatrixReverbSplit", "MatrixReverbPreDelay", "MatrixReverbSize", "MatrixReverbDecay",
                          "MatrixReverbModFrequency", "MatrixReverbModDepth", "MatrixReverbDamping", "MatrixReverbMix" };

// Linear search, used only to check membership in midiLearnViews.
bool contains (const std::vector<KwJuce_View*>& list, const KwJuce_View* v)
{
    return std::find (list.begin(), list.end(), v) != list.end();
}
}

TEST_F (SequencerPageTest, EffectsControlsFillTheLists)
{
    auto& p = *page;
    const std::vector<KwJuce_View*> delay { &p.delaySyncSwitch, &p.delayCrossFeedSwitch, &p.delaySplitSwitch,
                                            &p.delayTimeLeftKnob, &p.delayTimeRightKnob, &p.delayLfoDepthKnob,
                                            &p.delayLfoRateKnob, &p.delayFeedbackKnob, &p.delayMixKnob, &p.delayHiPassKnob };
    const std::vector<KwJuce_View*> reverb { &p.reverbSplitSwitch, &p.reverbPreDelayKnob, &p.reverbSizeKnob,
                                             &p.reverbDecayKnob, &p.reverbModFreqKnob, &p.reverbModDepthKnob,
                                             &p.reverbFilterKnob, &p.reverbMixKnob };

    // 19 effects components are the 10 delay controls, the 8 reverb controls and the preset
    // display. Only the 18 bound controls are learnable.
    ASSERT_EQ (p.midiLearnViews.size(), 49u);
    ASSERT_EQ (p.sequencerComponents.size(), 39u);
    ASSERT_EQ (p.fxComponents.size(), 19u);

    std::vector<KwJuce_View*> effects (delay);
    effects.insert (effects.end(), reverb.begin(), reverb.end());
    // 31 + 18 = 49, so the effects controls are the last 18 entries of midiLearnViews, in
    // delay-then-reverb order.
    EXPECT_TRUE (std::equal (effects.begin(), effects.end(), p.midiLearnViews.begin() + 31));
    EXPECT_TRUE (std::equal (effects.begin(), effects.end(), p.fxComponents.begin()));
    // The preset display is the 19th and last effects component and is not in the learn list.
    EXPECT_EQ (p.fxComponents.back(), &p.reverbPresetDisplay);

    for (auto* v : delay)
        EXPECT_EQ (v->getParentComponent(), &p.delaySection);

    for (auto* v : reverb)
        EXPECT_EQ (v->getParentComponent(), &p.reverbSection);

    EXPECT_EQ (p.reverbPresetDisplay.getParentComponent(), &p.reverbSection);
    // A maximum of 2 gives the split switches three positions: 0, 1 and 2.
    EXPECT_EQ (p.delaySplitSwitch.maximum, 2.0f);
    EXPECT_EQ (p.reverbSplitSwitch.maximum, 2.0f);
    EXPECT_EQ (p.delayCrossFeedLabel.getText(), "CROSS\nFEED");
    EXPECT_EQ (p.delayTimeLabel.findColour (juce::Label::backgroundColourId), juce::Colour (0xffeae2d6));
    EXPECT_TRUE (p.reverbModLabel.findColour (juce::Label::backgroundColourId).isTransparent());

    // Every bound effects control carries its ID; the two TIME knobs carry
    // the active one of their pair.
    const std::pair<KwJuce_View*, const char*> ids[] {
        { &p.delaySyncSwitch, "DelaySync" }, { &p.delayCrossFeedSwitch, "DelayCrossover" },
        { &p.delaySplitSwitch, "DelaySplit" }, { &p.delayTimeLeftKnob, "DelayTimeLeft" },
        { &p.delayTimeRightKnob, "DelayTimeRight" }, { &p.delayLfoDepthKnob, "DelayLFODepth" },
        { &p.delayLfoRateKnob, "DelayLFORate" }, { &p.delayFeedbackKnob, "DelayFeedback" },
        { &p.delayMixKnob, "DelayMix" }, { &p.delayHiPassKnob, "DelayHighpass" },
    };

    for (const auto& [view, id] : ids)
        EXPECT_EQ (view->parameterID, id);

    for (size_t i = 0; i < reverb.size(); ++i)
        EXPECT_EQ (reverb[i]->parameterID, reverbIDs[i]);

    // The preset display has no parameter ID, which is why learn mode leaves it out below.
    EXPECT_TRUE (p.reverbPresetDisplay.parameterID.isEmpty());
}

TEST_F (SequencerPageTest, TimeKnobsFollowSyncAndKeepBothPairs)
{
    auto& p = *page;
    setPlain (left, 0.5f);
    setPlain (right, 0.75f);
    setPlain (leftSynced, 3.0f);
    setPlain (rightSynced, 7.0f);
    // Pumping delivers the queued updates so the knobs show the free times before sync is switched
    // on.
    pumpMessages();

    EXPECT_TRUE (p.delayTimeLeftKnob.continuous);
    EXPECT_NEAR (p.delayTimeLeftKnob.value, 0.5f, 1.0e-4f);
    EXPECT_NEAR (p.delayTimeRightKnob.value, 0.75f, 1.0e-4f);

    setPlain (syncID, 1.0f);
    // Turned on here, the swap is visible straight after setPlain without pumping. The knob
    // becomes stepped and shows the synced values 3 and 7.
    EXPECT_FALSE (p.delayTimeLeftKnob.continuous);
    EXPECT_EQ (p.delayTimeLeftKnob.value, 3.0f);
    EXPECT_EQ (p.delayTimeRightKnob.value, 7.0f);
    EXPECT_EQ (p.delayTimeLeftKnob.maximum, parameter (leftSynced).getNormalisableRange().end);
    EXPECT_EQ (p.delayTimeLeftKnob.parameterID, leftSynced);

    // Only the active binding writes: a synced turn leaves the free time.
    p.delayTimeLeftKnob.setValue (4.0f);
    // handleAsyncUpdate pushes the knob's pending write to its parameter now, instead of waiting
    // for the message loop.
    p.delayTimeLeftKnob.handleAsyncUpdate();
    EXPECT_EQ (plain (leftSynced), 4.0f);
    EXPECT_NEAR (plain (left), 0.5f, 1.0e-4f);
    EXPECT_EQ (env.display->lastParameter, &parameter (leftSynced));

    setPlain (syncID, 0.0f);
    EXPECT_TRUE (p.delayTimeLeftKnob.continuous);
    // Turning sync off brings back the free values 0.5 and 0.75, while the synced values 4 and 7
    // set earlier are kept.
    EXPECT_NEAR (p.delayTimeLeftKnob.value, 0.5f, 1.0e-4f);
    EXPECT_NEAR (p.delayTimeRightKnob.value, 0.75f, 1.0e-4f);
    EXPECT_EQ (p.delayTimeRightKnob.parameterID, right);
    EXPECT_EQ (plain (leftSynced), 4.0f);
    EXPECT_EQ (plain (rightSynced), 7.0f);

    // Each knob keeps all four bindings as listeners; attaching again adds none.
    EXPECT_EQ (p.delayTimeAttachments.size(), 4u);
    p.attachParameters (env.processor->getParameterState());
    EXPECT_EQ (p.delayTimeAttachments.size(), 4u);
    // Each knob has two listeners, one for each parameter of its free and synced pair.
    EXPECT_EQ (p.delayTimeLeftKnob.listeners.size(), 2u);
    EXPECT_EQ (p.delayTimeRightKnob.listeners.size(), 2u);
}

TEST_F (SequencerPageTest, SyncOnWhenThePageOpensGivesDivisionsInWholeSteps)
{
    // Sync is on and the left division is 2 before the page exists, so the page must read the sync
    // state when it is bound.
    setPlain (syncID, 1.0f);
    setPlain (leftSynced, 2.0f);

    KwJuce_ULKA_SequencerDelayView opened (*env.processor);

    // A syncID change before the page is bound touches nothing.
    setPlain (syncID, 0.0f);
    setPlain (syncID, 1.0f);

    opened.setBounds (0, 0, 1000, 300);
    opened.textDisplay = env.display.get();
    // Binding happens only after the sync toggling, so the knob's stepped state must come from
    // attachParameters.
    opened.attachParameters (env.processor->getParameterState());

    auto& knob = opened.delayTimeLeftKnob;
    EXPECT_FALSE (knob.continuous);
    EXPECT_EQ (knob.value, 2.0f);

    // A drag moves in whole steps and reports the division.
    knob.mouseDown (mouseAt (knob, 40, 40));
    // Dragging from y 40 up to y 10 is a 30-pixel upward move, which must raise the division by at
    // least one whole step.
    knob.mouseDrag (mouseAt (knob, 40, 10));
    knob.mouseUp (mouseAt (knob, 40, 10));
    EXPECT_EQ (knob.value, std::round (knob.value));
    EXPECT_GT (knob.value, 2.0f);
    EXPECT_EQ (plain (leftSynced), knob.value);
    EXPECT_EQ (env.display->lastParameter, &parameter (leftSynced));
    // The drag wrote only the synced parameter; the free left time reads 0.2 afterwards.
    EXPECT_NEAR (plain (left), 0.2f, 1.0e-4f);
}

TEST_F (SequencerPageTest, SyncChangesFromAnotherThreadApplyOnTheMessageThreadLastOneWins)
{
    auto& p = *page;

    // A change made on another thread is not applied until messages are pumped: the knob is still
    // continuous right after join.
    std::thread ([this] { setPlain (syncID, 1.0f); }).join();
    EXPECT_TRUE (p.delayTimeLeftKnob.continuous);
    pumpMessages();
    EXPECT_FALSE (p.delayTimeLeftKnob.continuous);
    EXPECT_EQ (p.delayTimeLeftKnob.parameterID, leftSynced);

    std::thread ([this] {
        setPlain (syncID, 0.0f);
        setPlain (syncID, 1.0f);
        // Three changes are queued from the worker; after pumping only the last one, sync off,
        // decides the knob's state and which attachment is active.
        setPlain (syncID, 0.0f);
    }).join();
    pumpMessages();
    EXPECT_TRUE (p.delayTimeLeftKnob.continuous);
    EXPECT_EQ (p.delayTimeLeftKnob.parameterID, left);
    EXPECT_TRUE (p.delayTimeAttachments.at (left)->isActive());
    EXPECT_FALSE (p.delayTimeAttachments.at (leftSynced)->isActive());
}

TEST_F (SequencerPageTest, LockedEffectsStillSwapTheTimeKnobsAndShowWholeDivisions)
{
    auto& p = *page;
    setPlain (leftSynced, 6.0f);
    setPlain (rightSynced, 1.0f);
    setPlain (left, 0.9f);
    pumpMessages();
    // Locking happens after the values are shown, so the snapshot below records the normalised
    // value of every binding while locked.
    lock (p.fxComponents, true);

    std::vector<float> values;

    for (auto& binding : p.bindings)
        values.push_back (binding.attachment->getParameter().getValue());

    const auto freeLeft = parameter (left).getValue();

    // Even locked, the TIME knobs swap to the synced values 6 and 1 and take the synced range.
    setPlain (syncID, 1.0f);
    EXPECT_EQ (p.delayTimeLeftKnob.value, 6.0f);
    EXPECT_EQ (p.delayTimeRightKnob.value, 1.0f);
    EXPECT_EQ (p.delayTimeLeftKnob.maximum, parameter (leftSynced).getNormalisableRange().end);

    // No parameter moved but DelaySync itself.
    EXPECT_EQ (parameter (left).getValue(), freeLeft);
    EXPECT_EQ (plain (leftSynced), 6.0f);
    EXPECT_EQ (plain (rightSynced), 1.0f);

    for (size_t i = 0; i < p.bindings.size(); ++i)
    {
        // DelaySync is skipped because this test sets it itself; every other binding must keep its
        // normalised value.
        if (p.bindings[i].parameterID != syncID)
        {
            EXPECT_EQ (p.bindings[i].attachment->getParameter().getValue(), values[i]) << p.bindings[i].parameterID;
        }
    }

    setPlain (syncID, 0.0f);
    // Sync off shows the free left time 0.9 again while still locked.
    EXPECT_NEAR (p.delayTimeLeftKnob.value, 0.9f, 1.0e-4f);
}

TEST_F (SequencerPageTest, EffectsSwitchesTakeTheirPositions)
{
    auto& p = *page;
    p.resized();

    for (auto* s : { &p.delaySplitSwitch, &p.reverbSplitSwitch, &p.delaySyncSwitch, &p.delayCrossFeedSwitch })
        renderComponent (*s);

    const auto w = (float) p.delaySplitSwitch.getWidth();
    const auto h = 0.5f * (float) p.delaySplitSwitch.getHeight();

    // Clicks at 0.2, 0.5 and 0.8 of the width fall in the left, middle and right thirds and give
    // 0, 1 and 2. The final 0.2 checks that the switch goes back to 0 by position rather than
    // cycling.
    for (const auto& [fraction, expected] : { std::pair { 0.2f, 0.0f }, { 0.5f, 1.0f }, { 0.8f, 2.0f }, { 0.2f, 0.0f } })
    {
        click (p.delaySplitSwitch, fraction * w, h);
        click (p.reverbSplitSwitch, fraction * w, h);
        EXPECT_EQ (plain ("DelaySplit"), expected) << fraction;
        EXPECT_EQ (plain ("MatrixReverbSplit"), expected) << fraction;
    }

    // The cross-feed switch toggles on every click wherever it lands: x = 1 and x = 20 both flip
    // it.
    for (const auto x : { 1.0f, 20.0f, 1.0f })
    {
        const auto before = plain ("DelayCrossover");
        click (p.delayCrossFeedSwitch, x, h);
        EXPECT_EQ (plain ("DelayCrossover"), 1.0f - before) << x;
    }

    click (p.delaySyncSwitch, 1.0f, h);
    EXPECT_EQ (plain (syncID), 1.0f);
    EXPECT_FALSE (p.delayTimeLeftKnob.continuous);
}

TEST_F (SequencerPageTest, ReverbFilterKnobSpansDampingAndPresetLoadsMoveTheSection)
{
    auto& p = *page;
    const auto& damping = parameter ("MatrixReverbDamping").getNormalisableRange();

    // The knob maps its normalised position linearly onto the damping range: 0.5 gives the
    // midpoint of start and end, and 0 and 1 give the ends.
    for (const auto& [position, expected] : { std::pair { 0.5f, 0.5f * (damping.start + damping.end) },
                                              { 0.0f, damping.start }, { 1.0f, damping.end } })
    {
        p.reverbFilterKnob.setValueNormalised (position);
        p.reverbFilterKnob.handleAsyncUpdate();
        EXPECT_NEAR (plain ("MatrixReverbDamping"), expected, 1.0e-4f) << position;
    }

    // Menu item 4 gives value 3, so item IDs run one above the stored preset index.
    p.reverbPresetDisplay.menuItemChosen (4);
    ASSERT_EQ (p.reverbPresetDisplay.value, 3.0f);

    // What the editor does with "lrp,": each of the eight parameters set and
    // announced.
    std::vector<float> targets;

    for (const auto* id : reverbIDs)
    {
        auto& param = parameter (id);
        // Each target is far from the current value (0.9 if below half, else 0.1), so every
        // parameter visibly moves.
        const auto target = param.getValue() < 0.5f ? 0.9f : 0.1f;
        param.setValueNotifyingHost (target);
        targets.push_back (param.convertFrom0to1 (param.getValue()));
    }

    pumpMessages();
    const std::vector<KwJuce_View*> controls { &p.reverbSplitSwitch, &p.reverbPreDelayKnob, &p.reverbSizeKnob,
                                               &p.reverbDecayKnob, &p.reverbModFreqKnob, &p.reverbModDepthKnob,
                                               &p.reverbFilterKnob, &p.reverbMixKnob };

    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_NEAR (controls[i]->value, targets[i], 1.0e-4f) << reverbIDs[i];

    // Changing the reverb parameters does not reset the preset display's selection.
    EXPECT_EQ (p.reverbPresetDisplay.value, 3.0f);
}

TEST_F (SequencerPageTest, LockedEffectsIgnoreMouseAndHostUntilTheUnlockRefresh)
{
    auto& p = *page;
    p.resized();

    for (auto* v : p.fxComponents)
        renderComponent (*v);

    // As the effects LOCK callback locks them.
    lock (p.fxComponents, true);
    std::vector<float> shown;

    for (auto* v : p.fxComponents)
        shown.push_back (v->value);

    // handle drives input at the locked components, which must leave their shown values, the
    // parameters and the log untouched.
    handle (p.fxComponents, 2, 10);

    for (size_t i = 0; i < p.fxComponents.size(); ++i)
        EXPECT_EQ (p.fxComponents[i]->value, shown[i]) << i;

    EXPECT_TRUE (allBoundParametersAtDefaults());
    EXPECT_TRUE (log.messages.isEmpty());

    // Host changes pass the locked controls by.
    setPlain ("DelayMix", 0.9f);
    setPlain ("MatrixReverbSize", parameter ("MatrixReverbSize").convertFrom0to1 (0.8f));
    setPlain (left, 0.7f);
    pumpMessages();
    // shown[8] is the delay mix knob, the ninth effects component.
    EXPECT_EQ (p.delayMixKnob.value, shown[8]);

    lock (p.fxComponents, false);
    // Unlocking alone does not catch up; refreshComponents reads the current values, including the
    // free left time 0.7 set while locked.
    p.refreshComponents();
    EXPECT_NEAR (p.delayMixKnob.value, plain ("DelayMix"), 1.0e-4f);
    EXPECT_NEAR (p.reverbSizeKnob.value, plain ("MatrixReverbSize"), 1.0e-4f);
    EXPECT_NEAR (p.delayTimeLeftKnob.value, 0.7f, 1.0e-4f);
}

TEST_F (SequencerPageTest, LearnModeShowsTheEffectsControllers)
{
    auto& p = *page;
    auto& handler = env.processor->getMidiCCHandler();
    handler.emplaceMappingAndUpdateTreeState ("DelayLFODepth", { 40, &parameter ("DelayLFODepth") });
    handler.emplaceMappingAndUpdateTreeState ("DelayLFORate", { 41, &parameter ("DelayLFORate") });
    handler.emplaceMappingAndUpdateTreeState ("MatrixReverbMix", { 42, &parameter ("MatrixReverbMix") });
    // The CC is mapped to the free left time, which the left TIME knob shows because sync is off.
    handler.emplaceMappingAndUpdateTreeState (left, { 43, &parameter (left) });
    handler.setLearnArmed (true);
    p.setMIDILearn (true, env.processor->getParameterState());

    const std::pair<KwJuce_View*, int> shown[] {
        { &p.delayLfoDepthKnob, 40 }, { &p.delayLfoRateKnob, 41 }, { &p.reverbMixKnob, 42 },
        { &p.delayTimeLeftKnob, 43 }, { &p.delayTimeRightKnob, -1 }, { &p.delayMixKnob, -1 }, { &p.reverbSplitSwitch, -1 },
    };

    for (const auto& [view, cc] : shown)
    {
        EXPECT_TRUE (view->learnMode);
        // Mapped controls show their CC number; unmapped ones, including the right TIME knob, show
        // -1.
        EXPECT_EQ (view->ccNumber, cc) << view->parameterID;
    }

    EXPECT_FALSE (p.reverbPresetDisplay.learnMode);

    // A learn double-click on LFO RATE removes its mapping.
    p.delayLfoRateKnob.setSize (82, 82);
    // A click count of 2 at the centre of an 82-pixel knob is a double-click. It removes only this
    // knob's mapping, so LFO depth keeps CC 40.
    p.delayLfoRateKnob.mouseDoubleClick (mouseAt (p.delayLfoRateKnob, 40, 40, leftButton, 2));
    EXPECT_EQ (handler.getAssignedController ("DelayLFORate"), -1);
    EXPECT_EQ (p.delayLfoRateKnob.ccNumber, -1);
    EXPECT_EQ (handler.getAssignedController ("DelayLFODepth"), 40);

    // The preset display keeps stepping.
    click (p.reverbPresetDisplay, 5, 5);
    // Even in learn mode, a click steps the preset display to 1.
    EXPECT_EQ (p.reverbPresetDisplay.value, 1.0f);

    for (auto* v : p.fxComponents)
    {
        // Every effects control except the preset display must be learnable.
        if (v != &p.reverbPresetDisplay)
        {
            EXPECT_TRUE (contains (p.midiLearnViews, v));
        }
    }
}
