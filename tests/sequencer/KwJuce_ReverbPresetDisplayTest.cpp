/*
 * Tests KwJuce_ReverbPresetDisplay, which shows a value from 0 to 4 as the digits 1 to 5 and steps
 * forward on a left click, wrapping after the last preset. It offers a popup menu of the five
 * named presets and reports each change to its action listeners as "lrp," followed by the
 * zero-based index. Messages arrive through the message loop, so each check of the log is preceded
 * by pumpMessages. shownText is read only after renderComponent, because the tests expect painting
 * to set it.
 */
#include "sequencer/KwJuce_ReverbPresetDisplay.h"
#include "sequencer/SequencerPageTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using namespace ulka::test;

namespace
{
// A threshold of 180 on every channel separates the white digit from the black frame and the dark
// 2F2D2E field.
bool isBright (juce::Colour px)
{
    return px.getRed() > 180 && px.getGreen() > 180 && px.getBlue() > 180;
}

// The smallest box around the bright pixels.
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // The box starts empty. The first bright pixel seeds it as a 1 x 1 rectangle and each later
    // one is merged in with getUnion.
    juce::Rectangle<int> box;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (isBright (image.getPixelAt (x, y)))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    // The box stays empty when no pixel is bright.
    return box;
}

class ReverbPresetDisplayTest : public ::testing::Test
{
protected:
    ReverbPresetDisplayTest()
    {
        ignoreXErrors();
        display.setBounds (0, 0, 32, 37);
        display.addActionListener (&log);
    }

    // Menus are dismissed and the queue pumped before the log is detached, so anything the
    // dismissal posts still finds a live listener.
    ~ReverbPresetDisplayTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        display.removeActionListener (&log);
    }

    juce::String shown()
    {
        renderComponent (display);
        return display.shownText;
    }

    KwJuce_ReverbPresetDisplay display;
    MessageLog log;
};
}

TEST_F (ReverbPresetDisplayTest, ClicksStepThroughTheFivePresetsAndWrap)
{
    // A fresh display has value 0, shown as "1".
    EXPECT_EQ (shown(), "1");

    // Five steps from 0 go 1, 2, 3, 4 and then wrap to 0, so each message carries the new index
    // and the display ends on "1" again. In the 37 px height, y 5 is the upper half and y 30 the
    // lower.
    for (int i = 0; i < 5; ++i)
        click (display, 16, i % 2 == 0 ? 5.0f : 30.0f); // either half steps forward

    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "lrp,1", "lrp,2", "lrp,3", "lrp,4", "lrp,0" }));
    EXPECT_EQ (shown(), "1");
}

TEST_F (ReverbPresetDisplayTest, MenuChoosesAPresetAndDismissingSendsNothing)
{
    juce::PopupMenu::MenuItemIterator items (display.menu);
    juce::StringArray names;

    while (items.next())
        names.add (items.getItem().text);

    // Each item reads as the shown digit followed by the preset name in brackets.
    EXPECT_EQ (names, juce::StringArray ({ "1 (Slapback)", "2 (Small)", "3 (Medium)", "4 (Large)", "5 (Huge)" }));

    // Escape closes the menu without a result, so no message is sent.
    click (display, 16, 20, rightButton);
    pressMenuKeys ({ juce::KeyPress::escapeKey });
    EXPECT_TRUE (log.messages.isEmpty());
    EXPECT_EQ (shown(), "1");

    // With nothing highlighted, up reaches the last item; two more give "3 (Medium)".
    click (display, 16, 20, rightButton);
    // The third up key lands on "3 (Medium)", and return chooses it. The display then shows "3"
    // and sends index 2, one less than the menu id.
    pressMenuKeys ({ juce::KeyPress::upKey, juce::KeyPress::upKey, juce::KeyPress::upKey, juce::KeyPress::returnKey });
    EXPECT_EQ (shown(), "3");
    EXPECT_EQ (log.messages, juce::StringArray ({ "lrp,2" }));

    // The preset already shown is sent again.
    display.menuItemChosen (3);
    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "lrp,2", "lrp,2" }));
}

TEST_F (ReverbPresetDisplayTest, PopupClicksDragsAndALockSendNothing)
{
    display.value = 2.0f;

    // Both the right button and a command-click open the popup instead of stepping.
    for (const auto mods : { rightButton, commandClick })
    {
        click (display, 16, 20, mods);
        EXPECT_EQ (display.value, 2.0f);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (100);
    }

    // Even a drag far above the control leaves the value alone.
    display.mouseDown (mouseAt (display, 16, 30));
    display.mouseDrag (mouseAt (display, 16, 0));
    display.mouseDrag (mouseAt (display, 16, -60));
    EXPECT_EQ (display.value, 2.0f);

    // The lock is set in the middle of a drag, and the release that follows must still send
    // nothing.
    display.locked = true;
    display.mouseUp (mouseAt (display, 16, -60));
    click (display, 16, 20);
    click (display, 16, 20, rightButton);
    // A locked display opens no menu and ignores a menu result given to it directly.
    EXPECT_EQ (openMenu(), nullptr);
    display.menuItemChosen (5);
    pumpMessages();
    EXPECT_EQ (display.value, 2.0f);
    EXPECT_TRUE (log.messages.isEmpty());

    // A double-click is the two clicks' steps and no more.
    display.locked = false;
    // The first click steps 2 to 3. The press with a click count of 2 steps 3 to 4, and the
    // double-click callback adds no third step.
    click (display, 16, 20);
    display.mouseDown (mouseAt (display, 16, 20, leftButton, 2));
    display.mouseUp (mouseAt (display, 16, 20, leftButton, 2));
    display.mouseDoubleClick (mouseAt (display, 16, 20, leftButton, 2));
    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "lrp,3", "lrp,4" }));
}

TEST_F (ReverbPresetDisplayTest, AMenuResultAfterTheDisplayIsGoneIsHarmless)
{
    MessageLog lateLog;
    std::function<void (int)> callback;

    {
        KwJuce_ReverbPresetDisplay doomed;
        doomed.addActionListener (&lateLog);
        // The callback outlives the display it came from, and calling it later must neither reach
        // the display nor send anything.
        callback = doomed.makeMenuCallback();
        doomed.removeActionListener (&lateLog);
    }

    callback (3);
    pumpMessages();
    EXPECT_TRUE (lateLog.messages.isEmpty());
}

TEST_F (ReverbPresetDisplayTest, PaintsTheNumberCentredOnTheDarkField)
{
    // Each size gets one column of the sheet, in 90 x 50 cells, with value 0 in the first row and
    // value 4 in the second.
    const juce::Rectangle<int> sizes[] { { 32, 37 }, { 41, 37 }, { 71, 34 } };
    juce::Image sheet (juce::Image::ARGB, 3 * 90, 2 * 50, true);
    juce::Graphics sheetGraphics (sheet);
    sheetGraphics.fillAll (juce::Colour (0xffeae2d6));
    int column = 0;

    for (const auto size : sizes)
    {
        display.setBounds (size);
        const auto w = size.getWidth();
        const auto h = size.getHeight();

        for (const int v : { 0, 4 })
        {
            display.value = (float) v;
            const auto image = renderComponent (display);
            EXPECT_EQ (display.shownText, juce::String (v + 1));
            // The pixel at x 0 and half height is the black frame. The pixel at (3, 3) is the
            // field colour, within a tolerance of 12.
            EXPECT_TRUE (near (image.getPixelAt (0, h / 2), juce::Colours::black)) << w;
            EXPECT_TRUE (near (image.getPixelAt (3, 3), juce::Colour (0xff2f2d2e), 12)) << w;

            // The digit sits in the middle of the field.
            const auto ink = inkBounds (image);
            EXPECT_GT (countPixels (image, image.getBounds(), isBright), 10) << w;
            // The digit's ink box is centred to within 10 % of the width and 15 % of the height.
            EXPECT_NEAR (ink.getCentreX(), w / 2, 0.1 * w) << w;
            EXPECT_NEAR (ink.getCentreY(), h / 2, 0.15 * h) << w;
            sheetGraphics.drawImageAt (image, 10 + 90 * column, 10 + 50 * (v / 4));
        }

        ++column;
    }

    // The sheet is scaled up threefold with low-quality resampling, which keeps the pixels sharp
    // for inspection.
    EXPECT_TRUE (writeSnapshot (sheet.rescaled (3 * sheet.getWidth(), 3 * sheet.getHeight(), juce::Graphics::lowResamplingQuality), "ReverbPresetDisplay-sizes.png"));
}
