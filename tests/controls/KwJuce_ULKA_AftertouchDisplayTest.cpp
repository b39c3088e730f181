/*
 * Tests the aftertouch destination display, which names one of five destinations by a value from 0
 * to 4. A plain click steps the value: the upper half steps back and the lower half steps forward.
 * Right or command clicks open a pop-up menu instead, and the menu is driven here by key presses.
 * Listeners are counted to see when the value is reported. The drawing checks count bright pixels
 * in fixed rectangles of a 150 × 100 display.
 */
#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_ULKA_AftertouchDisplay.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

using ulka::test::mouseAt;
using ulka::test::ProcessorWithDisplay;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
// Parameter id the display is bound to in the test that reaches the parameter.
const juce::String destination { "voice1PRESSUREDEST" };
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
// right and commandLeft are the two modifier sets that open the menu; left is the plain click the
// helper uses by default.
const juce::ModifierKeys commandLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::commandModifier);

struct CountingListener : KwJuce_View::Listener
{
    // Counts componentValueChanged calls; a plain click gives two, one for the press and one for
    // the release.
    void componentValueChanged (KwJuce_View*) override { ++changes; }
    void componentDoubleClicked (KwJuce_View*) override {}
    int changes = 0;
};

// Press and release are at x 20 at the same y, so only which half of the height was clicked
// decides the step.
void click (KwJuce_View& view, float y, juce::ModifierKeys mods = left)
{
    view.mouseDown (mouseAt (view, 20, y, mods));
    view.mouseUp (mouseAt (view, 20, y, mods));
}

bool isBright (juce::Colour px)
{
    // A pixel is bright when every channel is above 200. Chevrons and the name are counted with
    // this test.
    return px.getRed() > 200 && px.getGreen() > 200 && px.getBlue() > 200;
}

// The open pop-up menu, driven by its own key handling.
juce::Component* openMenu()
{
    // The open menu is the modal component; null means no menu is shown.
    return juce::Component::getCurrentlyModalComponent();
}

// With nothing highlighted, the up key highlights the last item ("LFOR").
void chooseLastMenuItem()
{
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    menu->keyPressed (juce::KeyPress (juce::KeyPress::upKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Pumping lets the menu close and its chosen item reach the display before the caller checks
    // the value.
    pumpMessages (100);
}

void dismissMenu()
{
    if (auto* menu = openMenu())
        menu->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    pumpMessages (100);
}

// Holds one 150 × 100 display with a counting listener, for the tests that open menus.
class AftertouchDisplayTest : public ::testing::Test
{
protected:
    AftertouchDisplayTest()
    {
        ulka::test::ignoreXErrors();
        display.setBounds (0, 0, 150, 100);
        display.addListener (&listener);
    }

    ~AftertouchDisplayTest() override
    {
        // Menus are dismissed and messages pumped before the listener is removed, so no menu from
        // one test is still open in the next.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        display.removeListener (&listener);
    }

    KwJuce_ULKA_AftertouchDisplay display;
    CountingListener listener;
};
}

TEST (KwJuceULKAAftertouchDisplay, ClicksStepThroughTheDestinations)
{
    // The upper half steps to the previous destination, the lower half to
    // the next; the middle row (50 of 100) belongs to the lower half.
    struct Case { float start, y, expected; const char* shown; };

    // Values 0 to 4 name FILT, AMPL, MOD1, MOD2 and LFOR. A step past either end stays put, so 0
    // clicked at the top stays 0 and 4 clicked at the bottom stays 4. y 49 counts as the upper
    // half and 50 as the lower.
    const Case cases[] {
        { 2, 10, 1, "AMPL" }, { 2, 90, 3, "MOD2" },
        { 2, 49, 1, "AMPL" }, { 2, 50, 3, "MOD2" },
        { 0, 10, 0, "FILT" }, { 0, 90, 1, "AMPL" },
        { 4, 90, 4, "LFOR" }, { 4, 10, 3, "MOD2" },
    };

    for (const auto& c : cases)
    {
        KwJuce_ULKA_AftertouchDisplay display;
        display.setBounds (0, 0, 150, 100);
        display.value = c.start;
        CountingListener listener;
        display.addListener (&listener);

        click (display, c.y);
        EXPECT_EQ (display.value, c.expected) << c.start << " at y " << c.y;
        EXPECT_EQ (listener.changes, 2); // press and release
        // The release clears pressed again.
        EXPECT_FALSE (display.pressed);

        // The shown name is compared only after a render.
        renderComponent (display);
        EXPECT_EQ (display.shownText, c.shown);
        display.removeListener (&listener);
    }
}

TEST (KwJuceULKAAftertouchDisplay, ShowsTheChevronsOfTheWaysLeftAndNoNameOutsideTheTable)
{
    // 150 x 100: the up chevron lies in x 120..135, y 10..20, the down one
    // in y 80..90; the name fills the middle rows left of them.
    const juce::Rectangle<int> upChevron { 117, 7, 21, 16 };
    // Each check rectangle pads its chevron area by 3 pixels: x 117..138 covers 120..135.
    const juce::Rectangle<int> downChevron { 117, 77, 21, 16 };
    const juce::Rectangle<int> nameArea { 15, 35, 120, 30 };

    struct Case { float value; const char* shown; bool up, down; };

    // Values outside 0..4 show no name but both chevrons, and 2.5 shows MOD1, the name of 2.
    const Case cases[] {
        { 0, "FILT", false, true }, { 1, "AMPL", true, true }, { 2, "MOD1", true, true },
        { 3, "MOD2", true, true }, { 4, "LFOR", true, false },
        { 5, "", true, true }, { -1, "", true, true }, { 2.5f, "MOD1", true, true },
    };

    // One 160-wide slot per whole destination: value v is drawn at x 5 + 160 v, so LFOR at 4
    // starts at x 645.
    juce::Image sheet (juce::Image::RGB, 5 * 160, 110, true);
    juce::Graphics sheetGraphics (sheet);

    for (const auto& c : cases)
    {
        KwJuce_ULKA_AftertouchDisplay display;
        display.setBounds (0, 0, 150, 100);
        display.value = c.value;
        const auto image = renderComponent (display);

        EXPECT_EQ (display.shownText, c.shown) << c.value;
        EXPECT_EQ (KwJuce_ULKA_AftertouchDisplay::destinationName (c.value), c.shown);
        // A chevron counts as drawn with more than 5 bright pixels in its rectangle, and the name
        // with more than 50 in nameArea.
        EXPECT_EQ (ulka::test::countPixels (image, upChevron, isBright) > 5, c.up) << c.value;
        EXPECT_EQ (ulka::test::countPixels (image, downChevron, isBright) > 5, c.down) << c.value;
        EXPECT_EQ (ulka::test::countPixels (image, nameArea, isBright) > 50, juce::String (c.shown).isNotEmpty()) << c.value;

        // The name keeps clear of the frame and of the chevrons' column
        // (x 120 to 135): between the chevrons' rows nothing else is bright.
        if (juce::String (c.shown).isNotEmpty())
        {
            // The box of bright pixels in the band y 25..75, between the chevrons' rows, must lie
            // within x 6..116 and y 27..73.
            const auto name = ulka::test::boundsOfPixels (image, { 2, 25, 146, 50 }, isBright);
            EXPECT_GE (name.getX(), 6) << c.value;
            EXPECT_LE (name.getRight(), 116) << c.value;
            EXPECT_GE (name.getY(), 27) << c.value;
            EXPECT_LE (name.getBottom(), 73) << c.value;
            EXPECT_GE (name.getHeight(), 20) << "large enough to read";
        }

        // The field runs from black at the top to dark grey at the bottom.
        EXPECT_LT (image.getPixelAt (60, 5).getBrightness(), 0.1f);
        // The bottom of the field must be within 0.06 of brightness 0.3.
        EXPECT_NEAR (image.getPixelAt (60, 95).getBrightness(), 0.3f, 0.06f);

        // Only whole values 0 to 4 go onto the sheet; the out-of-range cases and 2.5 are skipped.
        if (c.value >= 0 && c.value <= 4 && c.value == (float) (int) c.value)
            sheetGraphics.drawImageAt (image, 5 + 160 * (int) c.value, 5);
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "AftertouchDisplay-all.png"));
}

TEST_F (AftertouchDisplayTest, MenuClicksNeverStep)
{
    // From 2, a plain click in either half would step; with the menu modifiers neither does.
    display.value = 2.0f;

    for (const auto mods : { right, commandLeft })
    {
        for (const float y : { 10.0f, 90.0f })
        {
            listener.changes = 0;
            click (display, y, mods);
            EXPECT_NE (openMenu(), nullptr);
            EXPECT_EQ (display.value, 2.0f);
            // The press still records its half and tells the listeners.
            EXPECT_TRUE (display.pressed);
            // One change, from the press; the release adds none while the menu is open.
            EXPECT_EQ (listener.changes, 1);

            // Dismissed: nothing changes.
            dismissMenu();
            // Escape closes the menu without choosing an item.
            EXPECT_EQ (openMenu(), nullptr);
            EXPECT_EQ (display.value, 2.0f);
            EXPECT_EQ (listener.changes, 1);
        }
    }
}

TEST_F (AftertouchDisplayTest, LockedDisplayIgnoresClicksAndMenuChoices)
{
    display.value = 1.0f;
    display.locked = true;

    // Unlocked, y 90 would step 1 to 2.
    click (display, 90);
    EXPECT_EQ (display.value, 1.0f);

    display.mouseDown (mouseAt (display, 20, 50, right));
    chooseLastMenuItem();
    EXPECT_EQ (display.value, 1.0f);

    // Unlocked, the same choice goes through.
    display.locked = false;
    display.mouseDown (mouseAt (display, 20, 50, right));
    chooseLastMenuItem();
    // The same menu choice, made while unlocked, sets 4, which is LFOR.
    EXPECT_EQ (display.value, 4.0f);
}

TEST (KwJuceULKAAftertouchDisplay, MenuChoiceReachesTheBoundParameter)
{
    ulka::test::ignoreXErrors();
    KwJuce_ULKA_AftertouchDisplay display; // outlives the fixture's bindings
    ProcessorWithDisplay fixture;
    display.setBounds (0, 0, 150, 100);
    fixture.bind (display, destination);
    auto& parameter = fixture.parameter (destination);

    // The fifth item, "LFOR", sets 4.
    display.mouseDown (mouseAt (display, 20, 50, right));
    // The right-button release comes before the menu choice and does not step the value.
    display.mouseUp (mouseAt (display, 20, 50, right));
    chooseLastMenuItem();
    EXPECT_EQ (display.value, 4.0f);
    // The menu choice reaches the bound parameter in its plain range.
    EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), 4.0f);
    renderComponent (display);
    EXPECT_EQ (display.shownText, "LFOR");

    // A click on the upper half steps back to "MOD2" in the parameter too.
    click (display, 10);
    // LFOR at 4 steps back to 3.
    EXPECT_EQ (parameter.convertFrom0to1 (parameter.getValue()), 3.0f);

    // From the host: the display follows.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (1.0f));
    // A value set through the host is shown by the display after the next render.
    renderComponent (display);
    EXPECT_EQ (display.shownText, "AMPL");
}

TEST (KwJuceULKAAftertouchDisplay, ClosingTheDisplayWhileItsMenuIsOpenIsSafe)
{
    ulka::test::ignoreXErrors();
    CountingListener listener;

    for (const bool choose : { true, false })
    {
        // The display is on the heap so it can be destroyed while its menu is still modal.
        auto display = std::make_unique<KwJuce_ULKA_AftertouchDisplay>();
        display->setBounds (0, 0, 150, 100);
        display->addListener (&listener);
        display->mouseDown (mouseAt (*display, 20, 50, right));
        ASSERT_NE (openMenu(), nullptr);

        display.reset();
        // The count is reset after the display is gone, so 0 below shows that neither choosing an
        // item nor dismissing the menu reaches the listener.
        listener.changes = 0;

        if (choose)
            chooseLastMenuItem();
        else
            dismissMenu();

        EXPECT_EQ (openMenu(), nullptr);
        EXPECT_EQ (listener.changes, 0);
    }
}
