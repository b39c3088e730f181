/*
 * Checks SimpleParam's per-read smoothing ramp and its length by sample rate, the truncated reads
 * of Int and Bool, the rejection of non-finite host values, normalised and display values by unit,
 * option texts, setValue through an attached host parameter, and the group, single and offset link
 * modes across four linked parameters. Each parameter is built in place with the range -1000..1000
 * unless a test passes its own. Tests that attach host parameters go through ParameterStateFixture
 * and a QueueingNode, and each parameter is removed as a listener of its host parameter before it
 * is deleted.
 */
#include "engine/framework/EngineFrameworkFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using ulka::test::QueueingNode;

// SimpleParam is not copyable; build in place instead.
#define MAKE_PARAM(var, type, smoothed, initial, unit) SimpleParam var ("P", initial, -1000.0f, 1000.0f, type, smoothed, unit)

// Each getValue advances the ramp by one step of the distance over rampSteps, so read k gives
// k/steps while stepsRemaining counts down from steps - 1.
TEST (SimpleParamRamp, SmoothedRampStepsOncePerReadAndEndsExactlyOnTarget)
{
    struct Case
    {
        float rate;
        int steps;
    };

    // The cases expect rampSteps equal to the rate over 1000 with the fraction dropped, so 44100
    // Hz gives 44 steps, not 44.1.
    for (const auto c : { Case { 48000.0f, 48 }, Case { 44100.0f, 44 }, Case { 96000.0f, 96 } })
    {
        SCOPED_TRACE (c.rate);
        MAKE_PARAM (p, SimpleParamType::Float, true, 0.0f, "");
        p.setSampleRate (c.rate);
        ASSERT_EQ (p.rampSteps, c.steps);

        p.target = 1.0f;
        float previous = 0.0f;

        // The loop stops one read short of the end, so that the last read can be checked for exact
        // equality below rather than with a tolerance.
        for (int k = 1; k < c.steps; ++k)
        {
            const float v = p.getValue();
            ASSERT_NEAR (v, static_cast<float> (k) / static_cast<float> (c.steps), 1e-5f) << "step " << k;
            ASSERT_GT (v, previous);
            ASSERT_LT (v, 1.0f);
            ASSERT_EQ (p.stepsRemaining, c.steps - k);
            previous = v;
        }

        EXPECT_EQ (p.getValue(), 1.0f); // the last step lands on the target itself
        EXPECT_EQ (p.stepsRemaining, 0);
        EXPECT_EQ (p.getValue(), 1.0f); // and stays there without a new ramp
        EXPECT_EQ (p.stepsRemaining, 0);
    }
}

TEST (SimpleParamRamp, SmoothedIntRampDownReadsTheTargetAtTheEnd)
{
    // 441 -> 440 accumulates to just under 440; read truncated it must not
    // end a whole step low.
    MAKE_PARAM (p, SimpleParamType::Int, true, 441.0f, "");
    p.target = 440.0f;

    // While the ramp runs, the value lies between 440 and 441, so a truncated read gives 440 from
    // the first step; only an end just under 440 would read 439.
    for (int k = 0; k < 48; ++k)
        EXPECT_EQ (p.getValue(), 440.0f) << "step " << k;

    EXPECT_EQ (p.currentValue, 440.0f);
    EXPECT_EQ (p.stepsRemaining, 0);
}

// After 24 of 48 steps the value is 0.5. A new target starts a full 48-step ramp from there, so
// the first read is 0.5 - 0.5/48 and 47 steps remain.
TEST (SimpleParamRamp, NewTargetMidRampRestartsFromTheValueReached)
{
    MAKE_PARAM (p, SimpleParamType::Float, true, 0.0f, "");
    p.target = 1.0f;
    for (int k = 0; k < 24; ++k)
        p.getValue();
    const float reached = p.currentValue;
    ASSERT_NEAR (reached, 0.5f, 1e-5f);

    p.target = 0.0f;
    EXPECT_NEAR (p.getValue(), reached - reached / 48.0f, 1e-6f);
    EXPECT_EQ (p.stepsRemaining, 47);

    float v = 0.0f;
    for (int k = 0; k < 47; ++k)
        v = p.getValue();
    EXPECT_EQ (v, 0.0f);
}

// Without smoothing, rampSteps stays 0 and the read jumps straight to the target. Int and Bool
// reads truncate toward zero, so -1.7 reads -1 and a Bool at 0.9 reads 0. Text passes the value
// through unchanged.
TEST (SimpleParamRamp, UnsmoothedParametersJumpAndIntAndBoolTruncateTowardZero)
{
    struct Case
    {
        SimpleParamType type;
        float target;
        float expected;
    };

    const Case cases[] {
        { SimpleParamType::Float, 2.7f, 2.7f },
        { SimpleParamType::Int, 2.7f, 2.0f },
        { SimpleParamType::Int, -0.5f, 0.0f },
        { SimpleParamType::Int, -1.7f, -1.0f },
        { SimpleParamType::Bool, 0.9f, 0.0f },
        { SimpleParamType::Bool, 1.0f, 1.0f },
        { SimpleParamType::Text, 2.7f, 2.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << static_cast<int> (c.type) << " " << c.target);
        MAKE_PARAM (p, c.type, false, 0.0f, "");
        EXPECT_EQ (p.rampSteps, 0);
        p.target = c.target;
        EXPECT_EQ (p.getValue(), c.expected);
        EXPECT_EQ (p.currentValue, c.target); // only the read is truncated
        EXPECT_EQ (p.stepsRemaining, 0);
    }
}

// setSampleRate stores the rate, recomputes rampSteps and calls changeHook once. An unsmoothed
// parameter keeps 0 steps at any rate.
TEST (SimpleParamRamp, SampleRateChangeSetsRampLengthAndRunsTheHook)
{
    MAKE_PARAM (p, SimpleParamType::Float, true, 0.0f, "");
    int hooks = 0;
    p.changeHook = [&] { ++hooks; };

    p.setSampleRate (44100.0f);
    EXPECT_EQ (p.rampSteps, 44);
    EXPECT_EQ (p.rampSampleRate, 44100.0f);
    EXPECT_EQ (hooks, 1);

    MAKE_PARAM (flat, SimpleParamType::Float, false, 0.0f, "");
    flat.setSampleRate (192000.0f);
    EXPECT_EQ (flat.rampSteps, 0);

    p.setSampleRate (std::numeric_limits<float>::quiet_NaN()); // a bad rate gives no ramp, not garbage
    EXPECT_EQ (p.rampSteps, 0);
}

// parameterValueChanged is the host's listener callback. A finite value sets the target and calls
// the hook. NaN and both infinities leave the target and the hook count untouched.
TEST (SimpleParamValues, NonFiniteHostValuesAreIgnored)
{
    MAKE_PARAM (p, SimpleParamType::Float, false, 5.0f, "");
    int hooks = 0;
    p.changeHook = [&hooks] { ++hooks; };

    p.parameterValueChanged (0, 0.75f);
    const float accepted = p.target.load();
    ASSERT_EQ (hooks, 1);
    ASSERT_TRUE (std::isfinite (accepted));

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() })
    {
        p.parameterValueChanged (0, bad);
        EXPECT_EQ (p.target.load(), accepted);
        EXPECT_EQ (hooks, 1);
    }
}

// For the time units "ae" and "s" the normalised value is the cube root of the value's place in
// its range: 0.275 of 2.2 is 0.125, whose cube root is 0.5. For other units it is linear: (0.25 +
// 1) / 2 = 0.625.
TEST (SimpleParamValues, NormalisedValueIsCubeRootForTimeUnits)
{
    SimpleParam attack ("Attack", 0.275f, 0.0f, 2.2f, SimpleParamType::Float, false, "ae");
    EXPECT_NEAR (attack.getValueNormalised(), 0.5f, 1e-6f);

    SimpleParam seconds ("Time", 0.125f, 0.0f, 1.0f, SimpleParamType::Float, false, "s");
    EXPECT_NEAR (seconds.getValueNormalised(), 0.5f, 1e-6f);

    SimpleParam level ("Level", 0.25f, -1.0f, 1.0f, SimpleParamType::Float, false, "%");
    EXPECT_NEAR (level.getValueNormalised(), 0.625f, 1e-6f);
}

// The display text is the name, a colon and the value formatted by unit. For example, "%" shows
// 0.5 as 50%, "ae" and "ms" show the same 0.25 as 750ms and 250ms, and an Int with "st" truncates
// 3.9 to 3. String and NoInput show nothing.
TEST (SimpleParamValues, DisplayTextFollowsTheUnit)
{
    struct Case
    {
        SimpleParamType type;
        const char* unit;
        float value;
        const char* expected;
    };

    const Case cases[] {
        { SimpleParamType::Float, "", 0.5f, "P:0.5000" },
        { SimpleParamType::Float, "Hz", 2.5f, "P:2.5000Hz" },
        { SimpleParamType::Float, "%", 0.5f, "P:50%" },
        { SimpleParamType::Float, "cf", 1.0f, "P:22000Hz" },
        { SimpleParamType::Float, "wx", 0.5f, "P:Off" },
        { SimpleParamType::Float, "wx", 0.25f, "P:50% Saw" },
        { SimpleParamType::Float, "wx", 1.0f, "P:100% Square" },
        { SimpleParamType::Float, "3x", 0.0f, "P:100% VCO3 Wave" },
        { SimpleParamType::Float, "3x", 0.75f, "P:50% Noise" },
        { SimpleParamType::Float, "mx", 0.25f, "P:50% Freq" },
        { SimpleParamType::Float, "mx", 0.75f, "P:50% Pulse" },
        { SimpleParamType::Float, "fm", 0.25f, "P:-50%" },
        { SimpleParamType::Float, "fm", 0.5f, "P:Off" },
        { SimpleParamType::Float, "fm", 0.75f, "P:+50%" },
        { SimpleParamType::Float, "pn", 0.25f, "P:75/25" },
        { SimpleParamType::Float, "ae", 0.25f, "P:750ms" },
        { SimpleParamType::Float, "ms", 0.25f, "P:250ms" },
        { SimpleParamType::Int, "st", 3.9f, "P:3st" },
        { SimpleParamType::Bool, "", 1.0f, "P:1" },
        { SimpleParamType::String, "%", 0.5f, "" },
        { SimpleParamType::NoInput, "", 0.5f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        SimpleParam p ("P", c.value, -1000.0f, 1000.0f, c.type, false, c.unit);
        EXPECT_EQ (p.getDisplayValue(), c.expected);
    }
}

// With showOptionTexts set, the truncated target picks the text, so 1.6 shows the second text. An
// index without a text, negative ones included, shows the number instead.
TEST (SimpleParamValues, OptionTextsShowForChoicesAndOutOfRangeFallsBackToTheNumber)
{
    SimpleParam mode ("Mode", 0.0f, 0.0f, 5.0f, SimpleParamType::Int, false, "");
    mode.addOptionMenuText ("Poly");
    mode.addOptionMenuText ("Mono");
    mode.addOptionMenuText ("Legato");
    mode.showOptionTexts = true;

    mode.target = 2.0f;
    EXPECT_EQ (mode.getDisplayValue(), "Mode:Legato");
    mode.target = 1.6f;
    EXPECT_EQ (mode.getDisplayValue(), "Mode:Mono");
    mode.target = 3.0f;
    EXPECT_EQ (mode.getDisplayValue(), "Mode:3");
    mode.target = -1.0f;
    EXPECT_EQ (mode.getDisplayValue(), "Mode:-1");
    mode.target = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (mode.getDisplayValue(), "Mode:Poly"); // NaN counts as 0, not as undefined behaviour
}

// The parameter is registered with the node and then attached, so setValue reaches the host
// parameter.
TEST (SimpleParamValues, SetValueClampsConvertsAndNotifiesTheHost)
{
    ulka::test::ParameterStateFixture fx;
    QueueingNode node (fx.queue.get());
    auto* gain = new SimpleParam ("Gain", 0.0f, 0.0f, 1.0f, SimpleParamType::Float, false, "");
    node.initialiseParameter (gain, {}, "gain", false);
    node.attachJuceParameters (fx.state);

    // Counts the host parameter's notifications, to show that one setValue notifies the host
    // exactly once.
    int hostNotifications = 0;
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void parameterValueChanged (int, float) override { ++n; }
        void parameterGestureChanged (int, bool) override {}
    } counter (hostNotifications);
    fx.host ("gain").addListener (&counter);

    gain->setValue (5.0f); // above the host range 0..2
    EXPECT_EQ (fx.host ("gain").getValue(), 1.0f);
    EXPECT_EQ (gain->target.load(), 2.0f);
    EXPECT_EQ (hostNotifications, 1);
    EXPECT_EQ (ulka::test::takeQueued (*fx.queue), (std::vector<SimpleParam*> { gain }));

    // A disabled parameter's setValue neither reaches the host parameter nor notifies anyone.
    gain->disabled = true;
    gain->setValue (0.5f);
    EXPECT_EQ (fx.host ("gain").getValue(), 1.0f);
    EXPECT_EQ (hostNotifications, 1);

    // A host change while disabled is lost, also after enabling again.
    fx.host ("gain").setValueNotifyingHost (0.25f);
    EXPECT_EQ (gain->target.load(), 2.0f);
    gain->disabled = false;
    EXPECT_EQ (gain->target.load(), 2.0f);
    // Neither the disabled setValue nor the lost host change queued the parameter.
    EXPECT_TRUE (ulka::test::takeQueued (*fx.queue).empty());

    // Without host parameter the value goes straight, unclamped, into the target.
    SimpleParam internal ("Scale", 0.0f, -1.0f, 1.0f, SimpleParamType::Float, false, "");
    internal.setValue (5.0f);
    EXPECT_EQ (internal.target.load(), 5.0f);

    // gain itself listens to its host parameter, so both listeners are removed before it is
    // deleted.
    fx.host ("gain").removeListener (&counter);
    fx.host ("gain").removeListener (gain);
    delete gain;
}

namespace
{
// Four modules' cutoff parameters, module 1's linked to the other three.
struct LinkedModules : ulka::test::ParameterStateFixture
{
    // Collects every parameter written, in order, into the fixture's queue.
    QueueingNode node { queue.get() };
    // Owned by the fixture and deleted in its destructor.
    std::array<SimpleParam*, 4> params {};
    // Counts host notifications from modules 2 to 4 only; a user edit goes through module 1, which
    // has no counter.
    int silentNotifications = 0;

    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void parameterValueChanged (int, float) override { ++n; }
        void parameterGestureChanged (int, bool) override {}
    } counter { silentNotifications };

    LinkedModules()
    {
        for (std::size_t m = 0; m < 4; ++m)
        {
            params[m] = new SimpleParam ("Cutoff", 0.5f, 0.0f, 1.0f, SimpleParamType::Float, false, "cf");
            node.initialiseParameter (params[m], {}, "voice" + juce::String (m + 1) + "cutoff", false);
        }
        node.attachJuceParameters (state);

        // Every module links to the other three, so the test would show a link being followed
        // again from a module written by a link.
        for (std::size_t m = 0; m < 4; ++m)
            for (std::size_t other = 0; other < 4; ++other)
                if (other != m)
                    params[m]->links.push_back (params[other]);

        for (std::size_t m = 1; m < 4; ++m)
            hostOf (m).addListener (&counter);
    }

    // Listeners come off each host parameter before its SimpleParam is deleted.
    ~LinkedModules()
    {
        for (std::size_t m = 0; m < 4; ++m)
        {
            hostOf (m).removeListener (&counter);
            hostOf (m).removeListener (params[m]);
            delete params[m];
        }
    }

    juce::RangedAudioParameter& hostOf (std::size_t m) { return *params[m]->hostParameter; }

    // setLinkMode is called on each module, because a link mode is held per parameter.
    void setAllModes (int mode)
    {
        for (auto* p : params)
            p->setLinkMode (mode);
    }

    // A user edit of module 1.
    void edit (float normalised) { hostOf (0).setValueNotifyingHost (normalised); }
};
}

// In group mode an edit of module 1 writes the same normalised value, and the same link reference,
// to each linked module that is not disabled.
TEST (SimpleParamLinks, GroupModeGivesEveryUnlockedModuleTheValueSilently)
{
    LinkedModules fx;
    fx.setAllModes (SimpleParam::groupLinkMode);
    fx.params[2]->disabled = true; // module 3 locked

    fx.edit (0.3f);

    for (std::size_t m : { 0u, 1u, 3u })
    {
        SCOPED_TRACE (m);
        EXPECT_FLOAT_EQ (fx.hostOf (m).getValue(), 0.3f);
        EXPECT_FLOAT_EQ (fx.params[m]->target.load(), 0.3f);
        EXPECT_FLOAT_EQ (fx.params[m]->linkReference.load(), 0.3f);
    }
    EXPECT_FLOAT_EQ (fx.hostOf (2).getValue(), 0.5f);
    EXPECT_FLOAT_EQ (fx.params[2]->target.load(), 0.5f);

    // Linked modules were written without notification, so their own links
    // did not run either (module 3 would otherwise have been reached).
    EXPECT_EQ (fx.silentNotifications, 0);

    // Every written module is queued once, in link order, after module 1.
    EXPECT_EQ (ulka::test::takeQueued (*fx.queue), (std::vector<SimpleParam*> { fx.params[0], fx.params[1], fx.params[3] }));
}

// Only module 1's target moves, and only module 1 is queued.
TEST (SimpleParamLinks, SingleModeTouchesNoOtherModule)
{
    LinkedModules fx; // single mode is the default
    fx.edit (0.8f);

    EXPECT_FLOAT_EQ (fx.params[0]->target.load(), 0.8f);
    for (std::size_t m = 1; m < 4; ++m)
        EXPECT_FLOAT_EQ (fx.hostOf (m).getValue(), 0.5f);
    EXPECT_EQ (ulka::test::takeQueued (*fx.queue), (std::vector<SimpleParam*> { fx.params[0] }));
}

// In offset mode an edit moves each unlocked linked module by the change of module 1's reference.
// The linkOffset records change that a module could not follow at a range end, and that change is
// worked off before the module moves again. After the +0.2 edit, module 2 sits at 1 with offset
// -0.2. A -0.1 edit leaves it at 1 with offset -0.1, and a -0.2 edit clears the offset and moves
// it to 0.9.
TEST (SimpleParamLinks, OffsetModeKeepsTheOverflowAtTheRangeEnds)
{
    LinkedModules fx;
    // Start: module 1 at 0.5, module 2 at 0.9, module 3 at 0.5, module 4 locked.
    fx.hostOf (1).setValueNotifyingHost (0.9f);
    fx.params[3]->disabled = true;
    fx.setAllModes (SimpleParam::offsetLinkMode);
    EXPECT_FLOAT_EQ (fx.params[1]->linkReference.load(), 0.9f);
    EXPECT_EQ (fx.params[1]->linkOffset.load(), 0.0f);
    // The setup write to module 2 notified its counter, so the count restarts before the edits it
    // is meant to measure.
    fx.silentNotifications = 0;

    struct Step
    {
        float module1;
        float module2, offset2, reference2;
        float module3;
    };

    const Step steps[] {
        { 0.7f, 1.0f, -0.2f, 1.1f, 0.7f }, // +0.2: module 2 stops at 1 and keeps 0.2 over
        { 0.6f, 1.0f, -0.1f, 1.1f, 0.6f }, // -0.1: first takes back the overflow
        { 0.4f, 0.9f, 0.0f, 0.9f, 0.4f },  // -0.2: overflow used up, it moves again
        { 0.0f, 0.5f, 0.0f, 0.5f, 0.0f },  // -0.4: module 3 reaches 0 exactly, no overflow
        { 0.0f, 0.5f, 0.0f, 0.5f, 0.0f },  // no change
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.module1);
        fx.edit (s.module1);
        EXPECT_NEAR (fx.hostOf (1).getValue(), s.module2, 1e-6f);
        EXPECT_NEAR (fx.params[1]->target.load(), s.module2, 1e-6f);
        EXPECT_NEAR (fx.params[1]->linkOffset.load(), s.offset2, 1e-6f);
        EXPECT_NEAR (fx.params[1]->linkReference.load(), s.reference2, 1e-6f);
        EXPECT_NEAR (fx.hostOf (2).getValue(), s.module3, 1e-6f);
        EXPECT_NEAR (fx.params[2]->linkOffset.load(), 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ (fx.hostOf (3).getValue(), 0.5f); // locked
        // Module 1's own reference follows each edit.
        EXPECT_FLOAT_EQ (fx.params[0]->linkReference.load(), s.module1);
    }

    EXPECT_EQ (fx.silentNotifications, 0);

    // Below the floor the overflow is kept the other way round.
    fx.edit (0.0f);
    fx.params[0]->linkReference = 0.3f; // as if module 1 had been at 0.3
    fx.edit (0.0f);                     // d = -0.3
    EXPECT_NEAR (fx.hostOf (1).getValue(), 0.2f, 1e-6f);
    EXPECT_EQ (fx.hostOf (2).getValue(), 0.0f);
    EXPECT_NEAR (fx.params[2]->linkOffset.load(), 0.3f, 1e-6f);
}

// Entering offset mode clears every offset and takes each module's present host value as its
// reference, even when the mode is already offset.
TEST (SimpleParamLinks, EnteringOffsetModeRestartsFromThePresentValues)
{
    LinkedModules fx;
    fx.hostOf (1).setValueNotifyingHost (0.95f); // module 2 set on its own
    fx.setAllModes (SimpleParam::offsetLinkMode);
    fx.edit (0.8f); // +0.3 pushes module 2 over the top
    ASSERT_LT (fx.params[1]->linkOffset.load(), 0.0f);

    fx.setAllModes (SimpleParam::offsetLinkMode);
    for (std::size_t m = 0; m < 4; ++m)
    {
        EXPECT_EQ (fx.params[m]->linkOffset.load(), 0.0f);
        EXPECT_FLOAT_EQ (fx.params[m]->linkReference.load(), fx.hostOf (m).getValue());
    }
    EXPECT_EQ (fx.params[0]->linkMode.load(), SimpleParam::offsetLinkMode);

    fx.setAllModes (SimpleParam::singleLinkMode);
    // The offset is set by hand so that the next line can show which mode changes keep it.
    fx.params[1]->linkOffset = 0.25f;
    fx.params[1]->setLinkMode (SimpleParam::groupLinkMode); // only offset mode resets
    EXPECT_EQ (fx.params[1]->linkOffset.load(), 0.25f);
}
