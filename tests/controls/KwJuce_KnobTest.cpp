/*
 * Tests KwJuce_Knob and KwJuce_Button by feeding them synthetic mouse events. Free tests set
 * range, mode and modifiers on a bare knob and check the value after a press, drag and release.
 * KnobOnProcessorTest binds the controls to parameters of a ProcessorWithDisplay and checks,
 * through its recorder, that each press that begins a host gesture ends exactly one at release,
 * whatever changes while the button is down. Learn mode, locking, fine mode near the centre,
 * stepping on right or Ctrl drags and the painted look at two sizes are covered too.
 */
#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_Button.h"
#include "controls/KwJuce_Knob.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::mouseAt;
using ulka::test::ProcessorWithDisplay;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
// Parameter ID of the knob that KnobOnProcessorTest binds.
const juce::String cutoff { "voice1vcfcutoff" };
// Plain left-button and shift-left modifier sets passed to mouseAt.
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

// Presses at (50, 100), drags to (50, 100 - up) and releases there.
float dragKnob (KwJuce_Knob& knob, float up, juce::ModifierKeys mods = left)
{
    // Returns the value after the release, so a test sees the value the whole gesture leaves
    // behind.
    knob.mouseDown (mouseAt (knob, 50.0f, 100.0f, mods));
    knob.mouseDrag (mouseAt (knob, 50.0f, 100.0f - up, mods));
    knob.mouseUp (mouseAt (knob, 50.0f, 100.0f - up, mods));
    return knob.value;
}

// One row of the drag table: range, start value, pixels moved up (negative is down), the mode and
// modifier flags, and the expected result.
struct RangeCase
{
    float minimum, maximum, start, up;
    bool continuous, shift;
    float expected;
};
}

// Movement is scaled by the maximum, not the range width: on -24..24, 147 pixels from -24 reach
// only 0. Shift cuts the 0..1 drag to 0.2. On a stepped knob 147 x 2.7 / 24 pixels is 2.7 units,
// cut to 2 (or -2 downward).
TEST (KwJuceKnob, DragTable)
{
    // 147 pixels move the value by the range's maximum.
    const RangeCase cases[] {
        { 0.0f, 1.0f, 0.0f, 147.0f, true, false, 1.0f },
        { 0.0f, 1.0f, 0.0f, 300.0f, true, false, 1.0f },
        { 0.0f, 1.0f, 0.0f, 147.0f, true, true, 0.2f },
        { 0.0f, 1.0f, 0.5f, -400.0f, true, false, 0.0f },
        { -24.0f, 24.0f, 0.0f, 147.0f, true, false, 24.0f },
        { -24.0f, 24.0f, -24.0f, 147.0f, true, false, 0.0f },
        { -24.0f, 24.0f, 0.0f, 147.0f * 2.7f / 24.0f, false, false, 2.0f },
        { -24.0f, 24.0f, 0.0f, -147.0f * 2.7f / 24.0f, false, false, -2.0f },
    };

    for (const auto& c : cases)
    {
        KwJuce_Knob knob;
        knob.setBounds (0, 0, 100, 100);
        knob.minimum = c.minimum;
        knob.maximum = c.maximum;
        knob.continuous = c.continuous;
        knob.value = c.start;

        EXPECT_NEAR (dragKnob (knob, c.up, c.shift ? shiftLeft : left), c.expected, 1.0e-5f)
            << c.minimum << ".." << c.maximum << " from " << c.start << " up " << c.up;
        // Fine mode must not stay on after the release.
        EXPECT_FALSE (knob.fineMode);
    }
}

TEST (KwJuceKnob, CentreClickStartsAFineDragOnlyNearTheCentre)
{
    KwJuce_Knob knob;
    knob.setBounds (0, 0, 100, 100);
    knob.centreClickIsFine = true;

    struct Case { float x, y; bool fine; };

    // On a 100x100 knob the centre is (50, 50); presses 18 pixels away start fine mode and 19
    // pixels away do not.
    for (const auto c : { Case { 50, 50, true }, Case { 68, 50, true }, Case { 50, 32, true },
                          Case { 69, 50, false }, Case { 10, 10, false } })
    {
        knob.mouseDown (mouseAt (knob, c.x, c.y));
        EXPECT_EQ (knob.fineMode, c.fine) << c.x << "," << c.y;
        knob.mouseUp (mouseAt (knob, c.x, c.y));
    }

    // With the option off, even a press at the exact centre stays coarse.
    knob.centreClickIsFine = false;
    knob.mouseDown (mouseAt (knob, 50, 50));
    EXPECT_FALSE (knob.fineMode);
}

TEST (KwJuceKnob, RightOrCtrlDragStepsOnlyWhenEnabled)
{
    for (const auto enabled : { false, true })
    {
        KwJuce_Knob knob;
        knob.setBounds (0, 0, 100, 100);
        knob.maximum = 10.0f;
        knob.stepOnRightOrCtrlDrag = enabled;
        // 0.37 x 147 pixels on a 0..10 knob move 3.7; with stepping on, the result drops to the
        // whole 3.
        const auto v = dragKnob (knob, 147.0f * 0.37f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        EXPECT_NEAR (v, enabled ? 3.0f : 3.7f, 1.0e-4f);
    }
}

TEST (KwJuceKnob, LockedKnobIgnoresEverything)
{
    KwJuce_Knob knob;
    knob.setBounds (0, 0, 100, 100);
    knob.locked = true;
    // Even a shift drag of 100 pixels leaves the default 0 and does not turn fine mode on.
    EXPECT_EQ (dragKnob (knob, 100.0f, shiftLeft), 0.0f);
    EXPECT_FALSE (knob.fineMode);
}

//==============================================================================
class KnobOnProcessorTest : public ::testing::Test, protected ProcessorWithDisplay
{
protected:
    // The knob is owned by views, which the fixture keeps alive alongside its bindings; only a raw
    // pointer is kept here. index identifies the cutoff parameter in the recorder's counts.
    KnobOnProcessorTest()
    {
        views.push_back (std::make_unique<KwJuce_Knob>());
        knob = static_cast<KwJuce_Knob*> (views.back().get());
        knob->setBounds (0, 0, 100, 100);
        bind (*knob, cutoff);
        index = parameter (cutoff).getParameterIndex();
    }

    KwJuce_Knob* knob = nullptr;
    int index = 0;
};

TEST_F (KnobOnProcessorTest, ADragIsOneHostGesture)
{
    // Fourteen 3-pixel drag steps from y 100 up to 60 must still make one begin and one end.
    knob->mouseDown (mouseAt (*knob, 50, 100));
    for (int y = 99; y >= 60; y -= 3)
        knob->mouseDrag (mouseAt (*knob, 50, (float) y));
    knob->mouseUp (mouseAt (*knob, 50, 60));

    EXPECT_EQ (recorder.count (index, true), 1);
    EXPECT_EQ (recorder.count (index, false), 1);
    // 40 pixels is 40/147 of the 0..1 normalised range.
    EXPECT_NEAR (parameter (cutoff).getValue(), 0.7f + 40.0f / 147.0f, 1.0e-5f); // from the default 0.7
    EXPECT_GT (recorder.changesOf (index), 5);
}

TEST_F (KnobOnProcessorTest, TheReleaseEndsExactlyTheGestureThePressBegan)
{
    struct Case
    {
        const char* name;
        bool lockedAtPress, learnAtPress;
        std::function<void (KwJuce_View&)> midPress;
        int gestures;
    };

    // Flags flipped while the button is down must not change the gesture count: a press that began
    // one ends it, and a press refused at mouseDown ends none.
    const Case cases[] {
        { "locked mid-drag", false, false, [] (KwJuce_View& v) { v.locked = true; }, 1 },
        { "learn mode mid-drag", false, false, [] (KwJuce_View& v) { v.learnMode = true; }, 1 },
        { "unlocked mid-press", true, false, [] (KwJuce_View& v) { v.locked = false; }, 0 },
        { "learn mode left mid-press", false, true, [] (KwJuce_View& v) { v.learnMode = false; }, 0 },
    };

    for (const auto& c : cases)
    {
        knob->locked = c.lockedAtPress;
        knob->learnMode = c.learnAtPress;
        // The recorder accumulates across cases, so each case compares against counts taken before
        // its press.
        const auto begins = recorder.count (index, true);
        const auto ends = recorder.count (index, false);

        knob->mouseDown (mouseAt (*knob, 50, 100));
        knob->mouseDrag (mouseAt (*knob, 50, 90));
        c.midPress (*knob);
        knob->mouseDrag (mouseAt (*knob, 50, 80));
        knob->mouseUp (mouseAt (*knob, 50, 80));

        EXPECT_EQ (recorder.count (index, true) - begins, c.gestures) << c.name;
        EXPECT_EQ (recorder.count (index, false) - ends, c.gestures) << c.name;

        // Clears both flags so the next case starts from only its own press-time state.
        knob->locked = false;
        knob->learnMode = false;
    }
}

TEST_F (KnobOnProcessorTest, LearnModeClickSelectsTheKnobWithoutMovingIt)
{
    parameter (cutoff).setValueNotifyingHost (0.3f);
    // Learn needs both the handler armed and the knob put into learn mode.
    processor->getMidiCCHandler().setLearnArmed (true);
    knob->setMIDILearn (true, processor->getParameterState());
    const auto changes = recorder.changesOf (index);

    // A 60-pixel drag in learn mode selects the knob as the learn target, with no value change and
    // no gesture.
    dragKnob (*knob, 60.0f);

    EXPECT_TRUE (knob->learnSelected);
    EXPECT_EQ (processor->getMidiCCHandler().getLearnTargetParameter(), &parameter (cutoff));
    EXPECT_NEAR (knob->value, 0.3f, 1.0e-6f);
    EXPECT_EQ (recorder.changesOf (index), changes);
    EXPECT_EQ (recorder.count (index, true), 0);

    const auto image = renderComponent (*knob);
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "Knob-learn.png"));
    // The overlay's number is drawn in the learn-target orange.
    EXPECT_GT (ulka::test::countPixels (image, image.getBounds(), [] (juce::Colour c)
               { return c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 190 && c.getBlue() < 60; }), 10);
    // Disarms learn so the handler state does not outlast this test.
    processor->getMidiCCHandler().setLearnArmed (false);
}

//==============================================================================
TEST_F (KnobOnProcessorTest, ButtonReleaseFlipsTheValueInsideOneGesture)
{
    // The button joins views, so it is owned like the fixture's knob.
    views.push_back (std::make_unique<KwJuce_Button>());
    auto& button = static_cast<KwJuce_Button&> (*views.back());
    button.setBounds (0, 0, 40, 40);
    const juce::String bypass { "DelayBypass" };
    bind (button, bypass);
    const auto bypassIndex = parameter (bypass).getParameterIndex();
    std::vector<float> callbackValues;
    button.valueCallback = [&] (float v) { callbackValues.push_back (v); };

    struct Case { float before, after; };

    // 0.5 and 0 both become 1 and 1 becomes 0; the new value reaches the field, the callback and
    // the parameter.
    for (const auto c : { Case { 0.5f, 1.0f }, Case { 1.0f, 0.0f }, Case { 0.0f, 1.0f } })
    {
        button.value = c.before;
        button.mouseDown (mouseAt (button, 20, 20));
        EXPECT_TRUE (button.pressed);
        button.mouseUp (mouseAt (button, 20, 20));
        EXPECT_FALSE (button.pressed);
        EXPECT_EQ (button.value, c.after) << c.before;
        EXPECT_EQ (callbackValues.back(), c.after);
        EXPECT_EQ (parameter (bypass).getValue(), parameter (bypass).convertTo0to1 (c.after));
    }

    // Each of the three presses made exactly one gesture.
    EXPECT_EQ (recorder.count (bypassIndex, true), 3);
    EXPECT_EQ (recorder.count (bypassIndex, false), 3);

    // Locked or in learn mode: no press, no change, no gesture.
    for (auto* flag : { &button.locked, &button.learnMode })
    {
        *flag = true;
        const auto before = button.value;
        // A locked button or one in learn mode must not even enter the pressed state.
        button.mouseDown (mouseAt (button, 20, 20));
        EXPECT_FALSE (button.pressed);
        button.mouseUp (mouseAt (button, 20, 20));
        EXPECT_EQ (button.value, before);
        *flag = false;
    }

    EXPECT_EQ (recorder.count (bypassIndex, true), 3);
    EXPECT_EQ (recorder.count (bypassIndex, false), 3);

    // Locked while pressed: the release still closes the gesture.
    button.mouseDown (mouseAt (button, 20, 20));
    button.locked = true;
    button.mouseUp (mouseAt (button, 20, 20));
    EXPECT_EQ (recorder.count (bypassIndex, true), 4);
    EXPECT_EQ (recorder.count (bypassIndex, false), 4);
}

TEST (KwJuceKnob, PaintsAtTwoSizes)
{
    for (const auto size : { 48, 120 })
    {
        KwJuce_Knob knob;
        knob.setBounds (0, 0, size, size);
        // At 48 pixels the shadow is 3 and the outline 2; at 120 they are 7 and 5.
        knob.shadowSize = size / 16;
        knob.outlineThickness = juce::jmax (1, size / 24);
        knob.backgroundColour = KwJuce_View::getColourFromHex ("2F2D2E");
        knob.outlineColour = KwJuce_View::getColourFromHex ("EAE2D6");
        knob.value = 0.5f;
        const auto image = renderComponent (knob);
        EXPECT_TRUE (ulka::test::writeSnapshot (image, "Knob-" + juce::String (size) + ".png"));

        // Value 0.5 points straight up: the pointer crosses the top half of the centre column.
        const auto top = juce::Rectangle<int> (size / 2 - 1, size / 6, 3, size / 4);
        // A 3-pixel-wide strip down the centre column from size/6 must contain a bright pointer
        // pixel.
        EXPECT_GT (ulka::test::countPixels (image, top, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 0);
        // Just below three quarters of the height, the knob's background colour shows through.
        EXPECT_TRUE (ulka::test::near (image.getPixelAt (size / 2, size * 3 / 4 + 2), knob.backgroundColour, 8));

        KwJuce_Button button;
        button.setBounds (0, 0, size, size / 2);
        button.outlineThickness = juce::jmax (1, size / 24);
        button.foregroundColour = KwJuce_View::getColourFromHex ("2F2D2E");
        button.onColour = juce::Colours::orange;
        button.showText = true;
        button.text = "ON";
        button.font = KwJuce_View::getOptimaFont().withHeight ((float) size / 5.0f);
        button.value = 1.0f;
        const auto lit = renderComponent (button);
        EXPECT_TRUE (ulka::test::writeSnapshot (lit, "Button-" + juce::String (size) + ".png"));
        // With value 1 the lit button fills with onColour near its top left.
        EXPECT_TRUE (ulka::test::near (lit.getPixelAt (size / 8, size / 4), juce::Colours::orange));
    }
}
