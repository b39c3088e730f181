/*
 * Tests the slider and the switch lever by sending mouse events at set points and checking the
 * value that results. The slider is also checked for its action messages and for its learn-mode
 * clicks. The processor tests use the ProcessorWithDisplay fixture: views own the controls, bind
 * ties a control to a parameter, and recorder counts host gestures by parameter index. The drawing
 * tests render the control, write snapshots and count pixels that match a colour test.
 */
#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_Slider.h"
#include "controls/KwJuce_ULKA_Switch.h"
#include "controls/LearnNumberChecks.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::mouseAt;
using ulka::test::ProcessorWithDisplay;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
// Collects each action message in order of arrival, so a test can compare the whole sequence as
// one joined string.
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// Sets range, orientation and bounds at the origin before any mouse event. Positions given to
// mouseAt are then in slider pixels. Returns the same slider so a caller can use it inline.
KwJuce_Slider& makeSlider (KwJuce_Slider& slider, float minimum, float maximum, bool vertical, int w, int h)
{
    slider.minimum = minimum;
    slider.maximum = maximum;
    slider.vertical = vertical;
    slider.setBounds (0, 0, w, h);
    return slider;
}
}

TEST (KwJuceSlider, ValueFollowsTheMouseAlongTheSlider)
{
    struct Case { float minimum, maximum; bool vertical, continuous; float x, y, expected; };

    // Expected values are linear in the mouse position. x 240 on a 480-wide slider is half way, so
    // 36 + 0.5 × 48 = 60, and x -20 and 600 clamp to 36 and 84. On the 100-high vertical slider, y
    // 25 is a quarter down from the top, giving 10 + 0.75 × 10 = 17.5; the non-continuous case
    // turns that into 18.
    const Case cases[] {
        { 36, 84, false, true, 240, 10, 60 },
        { 36, 84, false, true, -20, 10, 36 },
        { 36, 84, false, true, 600, 10, 84 },
        { 10, 20, true, true, 5, 25, 17.5f },
        { 10, 20, true, false, 5, 25, 18 },
        { 0, 0.5f, false, true, 400, 10, 0 },   // span below 1 is cut to 0
    };

    for (const auto& c : cases)
    {
        KwJuce_Slider slider;
        // Horizontal sliders are 480 × 20 and vertical ones 20 × 100, the sizes the expected
        // values above are worked from.
        makeSlider (slider, c.minimum, c.maximum, c.vertical, c.vertical ? 20 : 480, c.vertical ? 100 : 20);
        slider.continuous = c.continuous;
        // Press and release are at the same point, so the value read afterwards is the same
        // whichever of the two events moves it.
        slider.mouseDown (mouseAt (slider, c.x, c.y));
        slider.mouseUp (mouseAt (slider, c.x, c.y));
        EXPECT_FLOAT_EQ (slider.value, c.expected) << c.minimum << ".." << c.maximum << " at " << c.x << "," << c.y;
    }
}

TEST (KwJuceSlider, ReportsTheDragAsActionMessagesInOrder)
{
    KwJuce_Slider slider;
    makeSlider (slider, 36, 84, false, 480, 20);
    slider.index = 3;
    slider.value = 40.0f;
    MessageLog log;
    slider.addActionListener (&log);

    slider.mouseDown (mouseAt (slider, 0, 10));
    slider.mouseDrag (mouseAt (slider, 100, 10));
    slider.mouseUp (mouseAt (slider, 240, 10));
    // Action messages reach their listeners through the message loop, so pumping here delivers
    // them before the log is read.
    pumpMessages();

    // The string reads: begin tag, then 40 (the value set before the press, not the 36 that x 0
    // maps to), 46 for x 100 (36 + 100 / 480 × 48), 60 for x 240, then the end tag. Each entry
    // carries index 3 after the comma.
    EXPECT_EQ (log.messages.joinIntoString ("|"), "bg,3|40,3|46,3|60,3|eg,3");

    // Locked or in learn mode: nothing is sent and nothing moves.
    for (auto* flag : { &slider.locked, &slider.learnMode })
    {
        log.messages.clear();
        *flag = true;
        slider.mouseDown (mouseAt (slider, 400, 10));
        slider.mouseDrag (mouseAt (slider, 400, 10));
        slider.mouseUp (mouseAt (slider, 400, 10));
        pumpMessages();
        EXPECT_TRUE (log.messages.isEmpty());
        // 60 is where the unlocked drag above left the value; had x 400 gone through, it would
        // give 36 + 400 / 480 × 48 = 76.
        EXPECT_FLOAT_EQ (slider.value, 60.0f);
        *flag = false;
    }

    // The listener is removed before the log, declared after the slider, goes out of scope.
    slider.removeActionListener (&log);
}

class SliderOnProcessorTest : public ::testing::Test, protected ProcessorWithDisplay
{
};

TEST_F (SliderOnProcessorTest, LearnClickMarksTheSliderAndWritesNothing)
{
    // The slider goes into the fixture's views so the fixture owns it; the cast back gives
    // makeSlider the concrete type.
    views.push_back (std::make_unique<KwJuce_Slider>());
    auto& slider = makeSlider (static_cast<KwJuce_Slider&> (*views.back()), 0, 1, false, 200, 20);
    bind (slider, "voice1vcfcutoff");
    slider.learnMode = true;
    const auto before = parameter ("voice1vcfcutoff").getValue();

    // Both clicks leave learnSelected true, so a repeated learn click does not clear the
    // selection.
    for (int click = 0; click < 2; ++click)
    {
        slider.mouseDown (mouseAt (slider, 150, 10));
        slider.mouseUp (mouseAt (slider, 150, 10));
        EXPECT_TRUE (slider.learnSelected);
    }

    // Neither learn click writes the parameter or opens a host gesture.
    EXPECT_EQ (parameter ("voice1vcfcutoff").getValue(), before);
    EXPECT_TRUE (recorder.gestures.empty());
}

//==============================================================================
TEST (KwJuceULKASwitch, ReleaseMovesTheLeverToTheNearestPosition)
{
    struct Case { float minimum, maximum, y, expected; };

    // The lever is 100 high with three positions. y 10 is nearest the top and gives the maximum, y
    // 50 the middle, y 90 the minimum, and y -30 and 140 clamp to the ends. With -1..1 the middle
    // is 0.
    const Case cases[] {
        { 0, 2, 10, 2 }, { 0, 2, 50, 1 }, { 0, 2, 90, 0 },
        { -1, 1, 10, 1 }, { -1, 1, 50, 0 }, { -1, 1, 90, -1 },
        { 0, 2, -30, 2 }, { 0, 2, 140, 0 },
    };

    for (const auto& c : cases)
    {
        KwJuce_ULKA_Switch lever;
        lever.setBounds (0, 0, 30, 100);
        lever.minimum = c.minimum;
        lever.maximum = c.maximum;
        lever.value = c.minimum;
        // positions is checked only after a render, and the clicks come after that check.
        renderComponent (lever);
        ASSERT_EQ (lever.positions, 3);

        lever.mouseDown (mouseAt (lever, 15, c.y));
        lever.mouseUp (mouseAt (lever, 15, c.y));
        EXPECT_FLOAT_EQ (lever.value, c.expected) << c.minimum << ".." << c.maximum << " at y " << c.y;
    }
}

TEST (KwJuceULKASwitch, TwoPositionSwitchFlips)
{
    struct Case { float before, after; };

    // A 60-high lever renders with two positions. A click flips 0 to 1 and 1 to 0, and 0.5,
    // between them, goes to 0.
    for (const auto c : { Case { 0, 1 }, Case { 1, 0 }, Case { 0.5f, 0 } })
    {
        KwJuce_ULKA_Switch lever;
        lever.setBounds (0, 0, 30, 60);
        renderComponent (lever);
        ASSERT_EQ (lever.positions, 2);
        lever.value = c.before;
        lever.mouseDown (mouseAt (lever, 15, 5));
        lever.mouseUp (mouseAt (lever, 15, 5));
        EXPECT_EQ (lever.value, c.after) << c.before;
    }
}

TEST (KwJuceULKASwitch, WideSwitchStaysHorizontalAfterAResize)
{
    KwJuce_ULKA_Switch lever;
    lever.setBounds (0, 0, 100, 40);
    lever.maximum = 2.0f;
    renderComponent (lever);
    EXPECT_FALSE (lever.vertical);

    // The orientation chosen at the first 100 × 40 layout is kept when the lever becomes 40 × 100.
    lever.setSize (40, 100);
    renderComponent (lever);
    EXPECT_FALSE (lever.vertical);

    // Clicks are read along x: near the right end is the maximum.
    lever.mouseDown (mouseAt (lever, 36, 95));
    lever.mouseUp (mouseAt (lever, 36, 95));
    // x 36 of 40 is near the right end, so the lever lands on the maximum 2 although y 95 is near
    // the bottom.
    EXPECT_FLOAT_EQ (lever.value, 2.0f);
}

TEST_F (SliderOnProcessorTest, SwitchPressIsOneGestureAndLearnClickOnlySelects)
{
    views.push_back (std::make_unique<KwJuce_ULKA_Switch>());
    auto& lever = static_cast<KwJuce_ULKA_Switch&> (*views.back());
    lever.setBounds (0, 0, 30, 100);
    const juce::String octave { "GlobalOctaveShift" };
    bind (lever, octave);
    renderComponent (lever);
    const auto index = parameter (octave).getParameterIndex();

    // y 10 on the 100-high lever is the top position, the maximum.
    lever.mouseDown (mouseAt (lever, 15, 10));
    lever.locked = true;  // locked while pressed: the gesture still closes
    lever.mouseUp (mouseAt (lever, 15, 10));
    lever.locked = false;
    // recorder counts begin (true) and end (false) gestures for the octave index. One of each
    // shows that locking the lever mid-press did not leave the gesture open.
    EXPECT_EQ (recorder.count (index, true), 1);
    EXPECT_EQ (recorder.count (index, false), 1);

    lever.mouseDown (mouseAt (lever, 15, 10));
    lever.mouseUp (mouseAt (lever, 15, 10));
    // The parameter is compared in its plain range, converted from the host's 0..1 value.
    EXPECT_FLOAT_EQ (parameter (octave).convertFrom0to1 (parameter (octave).getValue()), lever.maximum);

    // Another control was touched last; learn is armed.
    display->lastParameter = nullptr;
    processor->getMidiCCHandler().setLearnArmed (true);
    lever.setMIDILearn (true, processor->getParameterState());
    // y 90 is the bottom position, yet the value stays at the maximum and both counts stay at 2.
    // The learn click only selects the lever and makes its parameter the learn target.
    lever.mouseDown (mouseAt (lever, 15, 90));
    lever.mouseUp (mouseAt (lever, 15, 90));
    EXPECT_FLOAT_EQ (lever.value, lever.maximum);
    EXPECT_TRUE (lever.learnSelected);
    EXPECT_EQ (processor->getMidiCCHandler().getLearnTargetParameter(), &parameter (octave));
    EXPECT_EQ (recorder.count (index, true), 2);
    EXPECT_EQ (recorder.count (index, false), 2);
    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (lever), "Switch-learn.png"));
    // Learn is disarmed again before the fixture is torn down.
    processor->getMidiCCHandler().setLearnArmed (false);
}

TEST (KwJuceULKASwitch, PaintsAtTwoSizes)
{
    struct Case { int w, h; float maximum, value; };

    // Each case writes a snapshot named after its size and expects more than four pixels within 24
    // of grey.
    for (const auto c : { Case { 24, 60, 2, 2 }, Case { 48, 120, 1, 0 }, Case { 100, 40, 2, 1 } })
    {
        KwJuce_ULKA_Switch lever;
        lever.setBounds (0, 0, c.w, c.h);
        lever.maximum = c.maximum;
        lever.setValue (c.value);
        const auto image = renderComponent (lever);
        EXPECT_TRUE (ulka::test::writeSnapshot (image, "Switch-" + juce::String (c.w) + "x" + juce::String (c.h) + ".png"));

        // The lever's grip lines are drawn in grey.
        EXPECT_GT (ulka::test::countPixels (image, image.getBounds(), [] (juce::Colour px)
                   { return ulka::test::near (px, juce::Colours::grey, 24); }), 4);
    }
}

// The learn number reads whole on sliders of every shape: where the
// overlay's own box is too small (a thin slider), it is fitted into the
// slider instead of being cut to a band or shortened to "7...".
TEST (KwJuceSlider, LearnNumberReadsWholeOnThinAndWideSliders)
{
    // The least ink height that reads on each (the digits are old-style
    // figures, about half the font's height).
    struct Case { int w, h; bool vertical; int ccNumber; int minimumInk; };
    // The 14-wide vertical slider is tried with the two-digit 74 and the three-digit 127, both
    // with a 3-pixel floor.
    const Case cases[] {
        { 240, 24, false, 74, 8 }, { 150, 12, false, 74, 4 }, { 300, 60, false, 74, 12 },
        { 30, 120, true, 74, 8 }, { 14, 150, true, 74, 3 }, { 14, 150, true, 127, 3 }, { 60, 200, true, 74, 12 },
    };
    // Accepts pixels with red above 200, green above 100 and blue below 80; the learn number's ink
    // is checked with it.
    auto orange = [] (juce::Colour px) { return px.getRed() > 200 && px.getGreen() > 100 && px.getBlue() < 80; };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.w) + "x" + juce::String (c.h);
        SCOPED_TRACE (name + " " + juce::String (c.ccNumber));
        KwJuce_Slider slider;
        makeSlider (slider, 0, 1, c.vertical, c.w, c.h);
        slider.backgroundColour = KwJuce_View::getColourFromHex ("212123");
        slider.ccNumber = c.ccNumber;
        slider.learnSelected = true;
        // The slider is rendered first and the learn overlay is painted over it with paintMIDICC.
        // The inner block ends that Graphics before the checks, so drawing is finished when the
        // pixels are read.
        auto image = renderComponent (slider);
        {
            juce::Graphics g (image);
            slider.paintMIDICC (g);
        }
        ulka::test::expectLearnNumberReads (image, image.getBounds(), orange, c.minimumInk);

        // Only the 74 cases write snapshots, since the two 14 × 150 cases would share one file
        // name.
        if (c.ccNumber == 74)
        {
            EXPECT_TRUE (ulka::test::writeSnapshot (image, "Slider-learn-" + name + ".png"));
        }
    }
}
