/*
 * Tests KwJuce_ScaleDisplay against the processor's "SequencerScale" parameter, through a
 * ProcessorWithDisplay environment. It covers the 49 scale names, the 0 to 48 range taken from the
 * binding, and clicks that step up or down by half and stop at the ends. It also covers the popup
 * menu and its late results, the lock, and the MIDI learn actions. The fixture reads and writes
 * the parameter in plain units with convertFrom0to1 and convertTo0to1, so display.value can be
 * compared directly with scale(). Host-side changes reach the display only after pumpMessages.
 */
#include "sequencer/KwJuce_ScaleDisplay.h"
#include "sequencer/SequencerPageTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using namespace ulka::test;

namespace
{
// The ID is shared by the binding, the learn mapping and the handler queries.
const juce::String scaleID { "SequencerScale" };

// A threshold of 180 on every channel separates the white text from the black frame and the dark
// field.
bool isBright (juce::Colour px)
{
    return px.getRed() > 180 && px.getGreen() > 180 && px.getBlue() > 180;
}

// A scale display 41 x 37 (its size on a 1000 x 300 page) bound to the
// processor's scale parameter.
class ScaleDisplayTest : public ::testing::Test
{
protected:
    ScaleDisplayTest()
    {
        ignoreXErrors();
        display.setBounds (0, 0, 41, 37);
        env.bind (display, scaleID);
    }

    // Learning is disarmed here because the learn test arms it on this fixture's processor.
    ~ScaleDisplayTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages();
        env.processor->getMidiCCHandler().setLearnArmed (false);
    }

    float scale() const
    {
        auto& p = env.parameter (scaleID);
        // The parameter is read in plain units, so a value of 23 reads as 23.0 and not as its
        // normalised position.
        return p.convertFrom0to1 (p.getValue());
    }

    void setScale (float v)
    {
        auto& p = env.parameter (scaleID);
        // The host is notified, and the display follows only once the message loop has run.
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    // The display outlives the fixture's bindings of it.
    KwJuce_ScaleDisplay display;
    ProcessorWithDisplay env;
};
}

// Value 1 + 12 * mode + root names a scale. For example 23 = 1 + 12 * 1 + 10 gives "A#Min" and 37
// = 1 + 12 * 3 + 0 gives "C Nat".
TEST (KwJuceScaleDisplay, NamesEveryRootInEveryModeAfterOff)
{
    // Built here from the rule: "OFF", then for each mode the twelve roots,
    // naturals padded with a blank to two characters.
    const char* roots[] { "C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B " };
    const char* modes[] { "Maj", "Min", "Mel", "Nat" };

    // 49 = one "OFF" entry plus 4 modes times 12 roots.
    ASSERT_EQ (KwJuce_ScaleDisplay::scale.size(), 49u);
    EXPECT_EQ (KwJuce_ScaleDisplay::scaleName (0), "OFF");

    for (int m = 0; m < 4; ++m)
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ (KwJuce_ScaleDisplay::scaleName ((float) (1 + 12 * m + r)), juce::String (roots[r]) + modes[m]);

    // The menu lists the same names under ids 1 to 49.
    KwJuce_ScaleDisplay display;
    juce::PopupMenu::MenuItemIterator items (display.menu);
    int id = 0;

    while (items.next())
    {
        ++id;
        EXPECT_EQ (items.getItem().itemID, id);
        // Item ids are the value plus one, so "OFF" takes id 1. This leaves 0, which a JUCE popup
        // menu returns on dismissal.
        EXPECT_EQ (items.getItem().text, KwJuce_ScaleDisplay::scaleName ((float) (id - 1)));
        EXPECT_TRUE (items.getItem().isEnabled);
        EXPECT_FALSE (items.getItem().isTicked);
    }

    EXPECT_EQ (id, 49);
}

TEST_F (ScaleDisplayTest, BindingTakesTheParameterRangeAndHostChangesShow)
{
    EXPECT_EQ (display.minimum, 0.0f);
    EXPECT_EQ (display.maximum, 48.0f);

    // The cases come in no particular order, so each one overwrites the last, and values 0 and 48
    // check both ends of the range.
    const std::pair<float, const char*> cases[] { { 37, "C Nat" }, { 23, "A#Min" }, { 1, "C Maj" }, { 48, "B Nat" }, { 0, "OFF" } };

    for (const auto& [v, name] : cases)
    {
        setScale (v);
        pumpMessages();
        EXPECT_EQ (display.value, v);
        renderComponent (display);
        EXPECT_EQ (display.shownText, name);
    }
}

TEST_F (ScaleDisplayTest, ClicksStepWithinTheEnds)
{
    // Height 37: rows 0..17 are the upper half, 18 (height / 2) and below
    // the lower one.
    struct Case { float start, y, expected; };
    // Each case starts from a set value. The ends clamp, 0 going back stays 0 and 48 going forward
    // stays 48, and the half boundary sits between y 17.9 and y 18.
    const Case cases[] {
        { 0, 5, 0 }, { 0, 30, 1 },     // "OFF": back stays, forward gives "C Maj"
        { 48, 30, 48 }, { 48, 5, 47 }, // "B Nat": forward stays
        { 10, 18, 11 }, { 10, 17.9f, 9 },
    };

    for (const auto& c : cases)
    {
        setScale (c.start);
        pumpMessages();
        click (display, 20, c.y);
        EXPECT_EQ (display.value, c.expected) << c.start << " at y " << c.y;
        // A click must change both the display and the bound parameter.
        EXPECT_EQ (scale(), c.expected) << c.start << " at y " << c.y;
    }
}

TEST_F (ScaleDisplayTest, PopupClicksOpenTheMenuAndNeverStep)
{
    setScale (10);

    // Every pair of modifier and half is tried, and none of them may step.
    for (const auto mods : { rightButton, commandClick })
    {
        for (const float y : { 5.0f, 30.0f })
        {
            click (display, 20, y, mods);
            EXPECT_NE (openMenu(), nullptr);
            EXPECT_EQ (display.value, 10.0f);

            pressMenuKeys ({ juce::KeyPress::escapeKey });
            EXPECT_EQ (openMenu(), nullptr);
            EXPECT_EQ (display.value, 10.0f);
            EXPECT_EQ (scale(), 10.0f);
        }
    }

    // With nothing highlighted, the up key highlights the last item.
    click (display, 20, 5, rightButton);
    // Id 49 means the scale is 48, "B Nat".
    pressMenuKeys ({ juce::KeyPress::upKey, juce::KeyPress::returnKey });
    EXPECT_EQ (scale(), 48.0f);
    renderComponent (display);
    EXPECT_EQ (display.shownText, "B Nat");
}

TEST_F (ScaleDisplayTest, MenuResultsSetTheScaleAndALateResultIsHarmless)
{
    // Id 24 gives value 23 and id 3 gives value 2. Id 0, the dismissal result, changes nothing.
    display.menuItemChosen (24);
    EXPECT_EQ (scale(), 23.0f);
    display.menuItemChosen (3);
    EXPECT_EQ (scale(), 2.0f);
    display.menuItemChosen (0);
    EXPECT_EQ (scale(), 2.0f);
    EXPECT_EQ (display.value, 2.0f);

    auto doomed = std::make_unique<KwJuce_ScaleDisplay>();
    env.bind (*doomed, scaleID);
    auto callback = doomed->makeMenuCallback();
    // The last attachment belongs to the doomed display, so removing it first means the parameter
    // no longer refers to that display when it is destroyed.
    env.attachments.pop_back();
    doomed.reset();
    // The late result with id 5 must leave the scale at 2.
    callback (5);
    EXPECT_EQ (scale(), 2.0f);
}

TEST_F (ScaleDisplayTest, LockedDisplayIgnoresClicksAndMenu)
{
    setScale (5);
    pumpMessages();
    display.locked = true;

    click (display, 20, 30);
    click (display, 20, 5);
    click (display, 20, 5, rightButton);
    EXPECT_EQ (openMenu(), nullptr);
    // Even a direct menu result is ignored while the display is locked.
    display.menuItemChosen (20);
    EXPECT_EQ (display.value, 5.0f);
    EXPECT_EQ (scale(), 5.0f);
}

TEST_F (ScaleDisplayTest, DoubleClickOutsideLearnIsTwoSteps)
{
    setScale (5);
    pumpMessages();

    // The first click steps 5 to 6, and the press with a click count of 2 steps to 7. The
    // double-click callback adds nothing outside learn mode.
    click (display, 20, 30);
    display.mouseDown (mouseAt (display, 20, 30, leftButton, 2));
    display.mouseUp (mouseAt (display, 20, 30, leftButton, 2));
    display.mouseDoubleClick (mouseAt (display, 20, 30, leftButton, 2));
    EXPECT_EQ (scale(), 7.0f);
    EXPECT_EQ (display.value, 7.0f);
}

TEST_F (ScaleDisplayTest, InLearnModeClicksChooseTheTargetAndDoubleClickRemovesTheMapping)
{
    auto& handler = env.processor->getMidiCCHandler();
    // The CC 30 mapping exists before learn mode starts, and setMIDILearn reads it into ccNumber.
    handler.emplaceMappingAndUpdateTreeState (scaleID, { 30, &env.parameter (scaleID) });
    handler.setLearnArmed (true);
    display.setMIDILearn (true, env.processor->getParameterState());
    ASSERT_EQ (display.ccNumber, 30);
    setScale (4);
    pumpMessages();

    // In learn mode a click picks this display and its parameter as the learn target and leaves
    // the value at 4.
    click (display, 20, 30);
    pumpMessages();
    EXPECT_EQ (handler.getLearnTargetParameter(), &env.parameter (scaleID));
    EXPECT_EQ (handler.getLearnTargetControl(), &display);
    EXPECT_TRUE (display.learnSelected);
    EXPECT_EQ (scale(), 4.0f);

    // A double-click removes the mapping, so the handler reports -1 and the display clears its
    // ccNumber to -1.
    display.mouseDoubleClick (mouseAt (display, 20, 30, leftButton, 2));
    pumpMessages();
    EXPECT_EQ (handler.getAssignedController (scaleID), -1);
    EXPECT_EQ (display.ccNumber, -1);
    EXPECT_EQ (scale(), 4.0f);

    // The overlay shows "--" over the dimmed name.
    const auto image = renderComponent (display);
    // The overlay darkens the field below a brightness of 0.12.
    EXPECT_LT (image.getPixelAt (3, 3).getBrightness(), 0.12f);
}

TEST_F (ScaleDisplayTest, PaintsTheNameLeftAlignedOnTheDarkField)
{
    // Each display at the three sizes it has on the page: 41 x 37 and
    // 32 x 37 on a 1000 x 300 page, 71 x 34 on the editor's 1714 x 278.
    const juce::Rectangle<int> sizes[] { { 41, 37 }, { 32, 37 }, { 71, 34 } };
    // 0 paints "OFF" and 23 paints "A#Min".
    const float values[] { 0, 23 };
    // Each size takes one column of four rows: the two values, then learn mode, then learn mode
    // with the display selected.
    juce::Image sheet (juce::Image::ARGB, 3 * 90, 4 * 50, true);
    juce::Graphics sheetGraphics (sheet);
    sheetGraphics.fillAll (juce::Colour (0xffeae2d6));
    int column = 0;

    for (const auto size : sizes)
    {
        int row = 0;
        display.setBounds (size);

        for (const auto v : values)
        {
            setScale (v);
            pumpMessages();
            const auto image = renderComponent (display);
            const auto w = size.getWidth();
            const auto h = size.getHeight();

            // Frame black, field 2F2D2E, white name starting near 5 % of the width.
            EXPECT_TRUE (near (image.getPixelAt (0, h / 2), juce::Colours::black)) << w;
            EXPECT_TRUE (near (image.getPixelAt (w / 2, 3), juce::Colour (0xff2f2d2e), 12)) << w;
            const auto firstInk = leftmostColumn (image, { 0, 2, w, h - 4 }, isBright);
            // The bounds follow from 0.05 * width. At width 41 that is 2, so the first ink column
            // must lie in 1 to 5, and at width 71 it is 3, giving 2 to 6.
            EXPECT_GE (firstInk, (int) (0.05f * (float) w) - 1) << w;
            EXPECT_LE (firstInk, (int) (0.05f * (float) w) + 3) << w;
            EXPECT_GT (countPixels (image, { 0, h / 4, w, h / 2 }, isBright), 10) << w;
            // The top three rows hold only the frame and field, never text.
            EXPECT_EQ (countPixels (image, { 0, 0, w, 3 }, isBright), 0) << w;
            sheetGraphics.drawImageAt (image, 10 + 90 * column, 10 + 50 * row++);
        }

        display.setMIDILearn (true, env.processor->getParameterState());
        sheetGraphics.drawImageAt (renderComponent (display), 10 + 90 * column, 10 + 50 * row++);
        display.learnSelected = true;
        sheetGraphics.drawImageAt (renderComponent (display), 10 + 90 * column, 10 + 50 * row);
        // Learn state is cleared so the next size starts from plain painting.
        display.learnSelected = false;
        display.setMIDILearn (false, env.processor->getParameterState());
        ++column;
    }

    EXPECT_TRUE (writeSnapshot (sheet.rescaled (3 * sheet.getWidth(), 3 * sheet.getHeight(), juce::Graphics::lowResamplingQuality), "ScaleDisplay-sizes.png"));
}
