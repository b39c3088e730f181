/*
 * Tests KwJuce_Display by calling its mouse handlers directly with synthetic events from mouseAt,
 * then checking value, pressed, the text it produces, listener counts and rendered pixels. Each
 * test builds a fresh display, and setUp gives it 60x30 bounds and a range. Drag mode is measured
 * from the press point at one step per ten pixels and cut to whole numbers. Click mode steps by
 * one, up or down depending on where the press lands. Double-click resets to the default only in
 * drag mode on an enabled, unlocked display.
 */
#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_Display.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::mouseAt;
using ulka::test::renderComponent;

namespace
{
// Counts value-change notifications so a test can tell whether a gesture reported anything;
// double-clicks are ignored.
struct CountingListener : KwJuce_View::Listener
{
    void componentValueChanged (KwJuce_View*) override { ++changes; }
    void componentDoubleClicked (KwJuce_View*) override {}
    int changes = 0;
};

// Assigns the fields directly, so the value can start anywhere inside or outside the range.
void setUp (KwJuce_Display& display, float minimum, float maximum, float value)
{
    display.setBounds (0, 0, 60, 30);
    display.minimum = minimum;
    display.maximum = maximum;
    display.value = value;
}
}

TEST (KwJuceDisplay, DragModeAddsOnePerTenPixelsFromTheMouseDownPoint)
{
    KwJuce_Display display;
    setUp (display, 0, 48, 2);
    CountingListener listener;
    display.addListener (&listener);

    // The drag is 25 pixels above the press, which is 2.5 steps: 2 + 2.5 = 4.5.
    display.mouseDown (mouseAt (display, 30, 100));
    display.mouseDrag (mouseAt (display, 30, 75));
    EXPECT_EQ (display.value, 4.0f); // 4.5 cut to its whole part

    // Back and forth within one drag: measured from the press, not accumulated.
    display.mouseDrag (mouseAt (display, 30, 90));
    // At y 90 the offset is only 10 pixels (value 3); coming back to 75 gives 4 again.
    display.mouseDrag (mouseAt (display, 30, 75));
    EXPECT_EQ (display.value, 4.0f);

    // Now 100 pixels below the press: 2 - 10 = -8, clamped to the minimum 0.
    display.mouseDrag (mouseAt (display, 30, 200));
    EXPECT_EQ (display.value, 0.0f);
    display.mouseUp (mouseAt (display, 30, 200));
    EXPECT_EQ (display.value, 0.0f);
    // Four drags and one release; asking for at least five means every one of them is expected to
    // notify, even when the value is unchanged.
    EXPECT_GE (listener.changes, 5);

    display.removeListener (&listener);
}

TEST (KwJuceDisplay, ClickModeStepsByOneAndClampsAtTheEnds)
{
    struct Case { float start, y; bool continuous; float expected; };

    // On a 30-pixel-high display, y 5 steps up and y 25 steps down. 5 is the maximum and 0 the
    // minimum, so they stay put. A continuous display does not step on a click.
    const Case cases[] {
        { 3, 5, false, 4 }, { 3, 25, false, 2 },
        { 5, 5, false, 5 }, { 0, 25, false, 0 },
        { 3, 5, true, 3 },
    };

    for (const auto& c : cases)
    {
        KwJuce_Display display;
        setUp (display, 0, 5, c.start);
        display.dragMode = false;
        display.continuous = c.continuous;

        display.mouseDown (mouseAt (display, 30, c.y));
        EXPECT_TRUE (display.pressed);
        display.mouseUp (mouseAt (display, 30, c.y));
        EXPECT_FALSE (display.pressed);
        EXPECT_EQ (display.value, c.expected) << c.start << " at y " << c.y;
    }
}

TEST (KwJuceDisplay, NoteNamesAndEmptyTextOutsideTheTable)
{
    struct Case { int note; const char* name; };

    // Notes 0..11 show "-" in place of an octave digit, 12 starts octave 0 and 60 is C4. 127 and
    // above, and negatives, give empty text.
    for (const auto c : { Case { 0, "C-" }, Case { 11, "B-" }, Case { 12, "C0" }, Case { 60, "C4" },
                          Case { 70, "Bb4" }, Case { 126, "F#9" }, Case { 127, "" }, Case { 128, "" }, Case { -1, "" } })
    {
        EXPECT_EQ (KwJuce_Display::noteName (c.note), c.name) << c.note;
    }

    KwJuce_Display display;
    setUp (display, 0, 127, 60);
    display.noteNames = true;
    // With noteNames off, the value is shown as a whole number, or with its fraction once
    // continuous is set.
    EXPECT_EQ (display.textForValue(), "C4");
    display.value = 127.0f;
    EXPECT_EQ (display.textForValue(), "");
    display.noteNames = false;
    EXPECT_EQ (display.textForValue(), "127");
    display.continuous = true;
    display.value = 2.5f;
    EXPECT_EQ (display.textForValue(), "2.5");
}

TEST (KwJuceDisplay, DoubleClickResetsUnlessLockedOrInClickMode)
{
    struct Case { bool locked, dragMode, enabled; float expected; int changes; };

    // Only the first case resets (2 to the default 0) and reports twice. Locked, click mode or
    // disabled each leave 2 and send nothing.
    for (const auto c : { Case { false, true, true, 0, 2 }, Case { true, true, true, 2, 0 },
                          Case { false, false, true, 2, 0 }, Case { false, true, false, 2, 0 } })
    {
        KwJuce_Display display;
        setUp (display, 0, 10, 2);
        display.defaultValue = 0.0f;
        display.locked = c.locked;
        display.dragMode = c.dragMode;
        display.enabled = c.enabled;
        CountingListener listener;
        display.addListener (&listener);

        display.mouseDoubleClick (mouseAt (display, 30, 15, {}, 2));
        EXPECT_EQ (display.value, c.expected);
        EXPECT_EQ (listener.changes, c.changes);
        display.removeListener (&listener);
    }
}

TEST (KwJuceDisplay, LockedDisplayIgnoresDragsAndReleases)
{
    KwJuce_Display display;
    setUp (display, 0, 10, 2);
    // Both the drag-mode press and drag and the click-mode release must leave the value at 2.
    display.locked = true;
    display.mouseDown (mouseAt (display, 30, 100));
    display.mouseDrag (mouseAt (display, 30, 50));
    display.mouseUp (mouseAt (display, 30, 50));
    EXPECT_EQ (display.value, 2.0f);

    display.dragMode = false;
    display.mouseDown (mouseAt (display, 30, 2));
    display.mouseUp (mouseAt (display, 30, 2));
    EXPECT_EQ (display.value, 2.0f);
}

TEST (KwJuceDisplay, PaintsGlowingTextAtTwoSizes)
{
    struct Case { int w, h; bool notes; float value; };

    for (const auto c : { Case { 60, 30, false, 12 }, Case { 160, 64, true, 60 } })
    {
        KwJuce_Display display;
        display.setBounds (0, 0, c.w, c.h);
        display.noteNames = c.notes;
        display.value = c.value;
        const auto image = renderComponent (display);
        EXPECT_TRUE (ulka::test::writeSnapshot (image, "Display-" + juce::String (c.w) + "x" + juce::String (c.h) + ".png"));
        // shownText is filled in by painting, so it is checked after renderComponent.
        EXPECT_EQ (display.shownText, c.notes ? "C4" : "12");

        // Dark field at the corners, orange-red text in the middle.
        EXPECT_TRUE (ulka::test::near (image.getPixelAt (c.w - 4, 4), KwJuce_View::getColourFromHex ("31322D"), 8));
        // The middle half of the display must hold more than five orange-red pixels of the glowing
        // text.
        EXPECT_GT (ulka::test::countPixels (image, { c.w / 4, c.h / 4, c.w / 2, c.h / 2 }, [] (juce::Colour px)
                   { return px.getRed() > 200 && px.getGreen() < 120 && px.getBlue() < 60; }), 5);
    }
}
