/*
 * Tests KwJuce_ImageBPMDisplay, both bound to the GlobalTempo parameter through
 * ProcessorWithDisplay and on its own. The fixture drives the parameter from the host side with
 * setTempo and reads it back in beats per minute with parameterTempo. Synthetic mouse events
 * change the tempo by drag distance from the press. The display broadcasts gesture and value texts
 * as action messages, which MessageLog records after pumpMessages delivers them. The label shows
 * only the whole part of the tempo, and both bound and unbound displays clamp to their ranges.
 */
#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_ImageBPMDisplay.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::mouseAt;
using ulka::test::ProcessorWithDisplay;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
// Parameter ID the fixture binds to and drives.
const juce::String tempo { "GlobalTempo" };

// Records each action message in arrival order; joined() puts "|" between them so a whole sequence
// can be compared as one string.
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::String joined() const { return messages.joinIntoString ("|"); }
    juce::StringArray messages;
};

struct CountingListener : KwJuce_View::Listener
{
    void componentValueChanged (KwJuce_View*) override { ++changes; }
    void componentDoubleClicked (KwJuce_View*) override {}
    int changes = 0;
};

// Each test gets a 200x100 display bound to the tempo parameter with the log attached, and
// detaches the log on destruction.
class TempoDisplayTest : public ::testing::Test
{
protected:
    TempoDisplayTest()
    {
        display.setBounds (0, 0, 200, 100);
        fixture.bind (display, tempo);
        display.addActionListener (&log);
    }

    ~TempoDisplayTest() override { display.removeActionListener (&log); }

    // Goes through the host-facing setter with a normalised value, so the display learns the tempo
    // the way automation would deliver it.
    void setTempo (float bpm)
    {
        auto& p = fixture.parameter (tempo);
        p.setValueNotifyingHost (p.convertTo0to1 (bpm));
    }

    // Converts the parameter's normalised value back to beats per minute for comparison with
    // display.value.
    float parameterTempo() const
    {
        auto& p = fixture.parameter (tempo);
        return p.convertFrom0to1 (p.getValue());
    }

    // Presses at y = 1000, drags to 1000 - up and releases there.
    void drag (float up)
    {
        // The press point lies far outside the 100-pixel-high bounds; only the distance between
        // the press and the drag matters.
        display.mouseDown (mouseAt (display, 50, 1000));
        display.mouseDrag (mouseAt (display, 50, 1000 - up));
        display.mouseUp (mouseAt (display, 50, 1000 - up));
    }

    // The display outlives the fixture, whose bindings unregister from it.
    KwJuce_ImageBPMDisplay display;
    // Keep this below display: members are destroyed in reverse order of declaration, so the
    // fixture goes first.
    ProcessorWithDisplay fixture;
    MessageLog log;
};
}

TEST_F (TempoDisplayTest, BindingGivesTheTempoRangeAndShowsWholeBeats)
{
    // Binding takes the parameter's 0..200 range and its default of 120.
    EXPECT_EQ (display.minimum, 0.0f);
    EXPECT_EQ (display.maximum, 200.0f);
    EXPECT_FLOAT_EQ (display.defaultValue, 120.0f);
    EXPECT_EQ (display.valueLabel.getText(), "120");

    // Automation: the whole part is shown, never a rounded-up tempo.
    struct Case { float bpm; const char* shown; };

    // 119.99 shows "119" and 0.4 shows "0", so the label truncates rather than rounds.
    for (const auto c : { Case { 119.99f, "119" }, Case { 87.5f, "87" }, Case { 0.4f, "0" }, Case { 200.0f, "200" } })
    {
        setTempo (c.bpm);
        EXPECT_EQ (display.valueLabel.getText(), c.shown) << c.bpm;
    }
}

TEST_F (TempoDisplayTest, DragCoversTheWholeRangeIn735Pixels)
{
    // One pixel is 0.2 x 200 / 147 beats per minute; the shown value is whole.
    struct Case { float start, up, expected; };

    // One pixel is about 0.272 bpm, so 735 pixels make 200 and 734 make 199.73, shown as 199. From
    // 120, 3 pixels give 120.82 (120), 4 give 121.09 (121) and -4 give 118.91 (118). 5000 pixels
    // either way clamp to 200 or 0.
    const Case cases[] {
        { 0, 735, 200 }, { 0, 734, 199 }, { 0, 5000, 200 },
        { 120, 3, 120 }, { 120, 4, 121 }, { 120, -4, 118 },
        { 200, -735, 0 }, { 120, -5000, 0 },
    };

    for (const auto& c : cases)
    {
        setTempo (c.start);
        drag (c.up);
        EXPECT_FLOAT_EQ (display.value, c.expected) << c.start << " + " << c.up << " px";
        EXPECT_FLOAT_EQ (parameterTempo(), c.expected) << c.start << " + " << c.up << " px";
        EXPECT_EQ (display.valueLabel.getText(), juce::String ((int) c.expected));
    }

    // Measured from the press each time, never accumulated.
    setTempo (120);
    // 100 pixels up, then back to 4 pixels above the press; the result is 121, as for a straight
    // 4-pixel drag.
    display.mouseDown (mouseAt (display, 50, 500));
    display.mouseDrag (mouseAt (display, 50, 400));
    display.mouseDrag (mouseAt (display, 50, 496));
    display.mouseUp (mouseAt (display, 50, 496));
    EXPECT_FLOAT_EQ (parameterTempo(), 121.0f);

    // A press without movement keeps the tempo, even where the value came
    // back from the parameter a hair below the whole number.
    for (const float bpm : { 118.0f, 117.0f, 59.0f, 199.0f })
    {
        // The value read back from the normalised parameter may sit just under the whole number,
        // which truncation would turn into one less; a still press must not do that.
        setTempo (bpm);
        drag (0);
        EXPECT_FLOAT_EQ (parameterTempo(), bpm);
        EXPECT_EQ (display.valueLabel.getText(), juce::String ((int) bpm));
    }
}

TEST_F (TempoDisplayTest, SendsItsGestureTextsAndValueTexts)
{
    CountingListener listener;
    display.addListener (&listener);

    drag (4);
    pumpMessages();
    // Begin gesture, the new value text and end gesture, each followed by the display's index,
    // which is -1 before it is set. The listener hears one change per message.
    EXPECT_EQ (log.joined(), "bg,-1|121,-1|eg,-1");
    EXPECT_EQ (listener.changes, 3);

    // A double-click at the default still announces itself and tells the
    // listeners twice.
    log.messages.clear();
    listener.changes = 0;
    setTempo (120);
    // The default is already 120, yet a reset message is still sent.
    display.mouseDoubleClick (mouseAt (display, 50, 50, {}, 2));
    pumpMessages();
    EXPECT_EQ (log.joined(), "cg,120,-1");
    EXPECT_EQ (listener.changes, 2);

    log.messages.clear();
    setTempo (60);
    // The index set here is the last field of the reset message, which also returns the tempo from
    // 60 to the default.
    display.index = 4;
    display.mouseDoubleClick (mouseAt (display, 50, 50, {}, 2));
    pumpMessages();
    EXPECT_EQ (log.joined(), "cg,120,4");
    EXPECT_FLOAT_EQ (parameterTempo(), 120.0f);
    EXPECT_EQ (display.valueLabel.getText(), "120");

    display.removeListener (&listener);
}

TEST_F (TempoDisplayTest, LockedDisplayChangesNothingButStillSendsPressAndRelease)
{
    setTempo (100);
    display.locked = true;

    // A 300-pixel drag and a double-click on a locked display; only the press and release messages
    // may appear.
    drag (300);
    display.mouseDoubleClick (mouseAt (display, 50, 50, {}, 2));
    pumpMessages();

    EXPECT_FLOAT_EQ (display.value, 100.0f);
    EXPECT_FLOAT_EQ (parameterTempo(), 100.0f);
    EXPECT_EQ (display.valueLabel.getText(), "100");
    EXPECT_EQ (log.joined(), "bg,-1|eg,-1");
}

TEST (KwJuceImageBPMDisplay, UnboundDefaultsAndRelease)
{
    // With no binding the display starts at 60 with the dark panel background.
    KwJuce_ImageBPMDisplay display;
    display.setBounds (0, 0, 100, 60);
    EXPECT_EQ (display.value, 60.0f);
    EXPECT_EQ (display.valueLabel.getText(), "60");
    EXPECT_EQ (display.backgroundColour, juce::Colour (0xff31322d));
    // A click on the digits reaches the display itself.
    display.setVisible (true);
    // The label must not take the hit, so mouse events over the digits reach the display's
    // handlers.
    EXPECT_EQ (display.getComponentAt (juce::Point<int> (50, 40)), &display);

    // Drags stop at 0..127; the release clamps a value set from outside.
    display.mouseDown (mouseAt (display, 10, 10));
    EXPECT_TRUE (display.pressed);
    // About 4990 pixels down clamps to the unbound minimum 0.
    display.mouseDrag (mouseAt (display, 10, 5000));
    EXPECT_EQ (display.value, 0.0f);
    display.mouseUp (mouseAt (display, 10, 5000));
    EXPECT_FALSE (display.pressed);

    // A value set from outside may exceed 127 and show "150"; only the following press and release
    // clamp it to 127.
    display.setValue (150.7f);
    EXPECT_EQ (display.valueLabel.getText(), "150");
    display.mouseDown (mouseAt (display, 10, 10));
    display.mouseUp (mouseAt (display, 10, 10));
    EXPECT_EQ (display.value, 127.0f);
}

TEST (KwJuceImageBPMDisplay, LaysOutTheLabelAndPaintsTheScreen)
{
    struct Case { int w, h; juce::Rectangle<int> label; };

    // x = 0.01 w, y = 0.65 h - (0.75 h) / 2, width 0.99 w, height 0.75 h.
    for (const auto c : { Case { 200, 100, { 2, 28, 198, 75 } }, Case { 102, 54, { 1, 15, 100, 40 } } })
    {
        KwJuce_ImageBPMDisplay display;
        display.setBounds (0, 0, c.w, c.h);
        display.setValue (128.0f);
        EXPECT_EQ (display.valueLabel.getBounds(), c.label);
        // The label's font is half the component's height: 50 at 100, 27 at 54.
        EXPECT_FLOAT_EQ (display.valueLabel.getFont().getHeight(), 0.5f * (float) c.h);
        EXPECT_TRUE (display.valueLabel.isVisible());

        const auto image = renderComponent (display);
        EXPECT_TRUE (ulka::test::writeSnapshot (image, "ImageBPMDisplay-" + juce::String (c.w) + "x" + juce::String (c.h) + ".png"));

        // The screen picture covers the field; the digits are white.
        const auto isWhite = [] (juce::Colour px) { return px.getRed() > 230 && px.getGreen() > 230 && px.getBlue() > 230; };
        // More than h/2 white digit pixels inside the label, none in the strip above it, and a
        // dark screen near the top.
        EXPECT_GT (ulka::test::countPixels (image, c.label, isWhite), c.h / 2);
        EXPECT_EQ (ulka::test::countPixels (image, { 0, 0, c.w, c.label.getY() }, isWhite), 0);
        EXPECT_LT (image.getPixelAt (c.w / 2, c.h / 8).getBrightness(), 0.4f);
    }
}
