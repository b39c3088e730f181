#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_ULKA_WaveDisplay.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <vector>

using ulka::test::mouseAt;
using ulka::test::near;
using ulka::test::ProcessorWithDisplay;
using ulka::test::renderComponent;

namespace
{
const juce::String shapeParameter { "voice1LFOWV" };
const juce::Colour lightGreen { 0xff90ee90 };

struct CountingListener : KwJuce_View::Listener
{
    void componentValueChanged (KwJuce_View*) override { ++changes; }
    void componentDoubleClicked (KwJuce_View*) override {}
    int changes = 0;
};

void click (KwJuce_View& view, float y)
{
    view.mouseDown (mouseAt (view, 20, y));
    view.mouseUp (mouseAt (view, 20, y));
}

bool isBright (juce::Colour px)
{
    return px.getRed() > 200 && px.getGreen() > 200 && px.getBlue() > 200;
}

// On a 200 x 160 screen the icon box is x 40..160, y 32..112 (W 120, H 80),
// its mid line y 72; the up chevron lies in x 160..180, y 16..32, the down
// one in y 128..144.
const juce::Rectangle<int> upChevron { 158, 13, 25, 23 };
const juce::Rectangle<int> downChevron { 158, 125, 25, 23 };

struct ShapeCase
{
    int value;
    std::vector<juce::Point<int>> onLine, offLine;
    bool up, down;
};

const std::vector<ShapeCase>& shapeCases()
{
    static const std::vector<ShapeCase> cases {
        // triangle: peak (70, 32), crossing (100, 72), trough (130, 112)
        { 0, { { 70, 32 }, { 100, 72 }, { 130, 112 } }, { { 70, 100 }, { 130, 40 } }, false, true },
        // sine: top 0.4 W above the mid line at x0 + W/4, bottom below it at x0 + 3W/4
        { 1, { { 70, 24 }, { 100, 72 }, { 130, 120 } }, { { 70, 100 }, { 130, 40 } }, true, true },
        // rising ramp from (40, 104) to (160, 40)
        { 2, { { 70, 88 }, { 100, 72 }, { 130, 56 } }, { { 70, 40 }, { 130, 100 } }, true, true },
        // half step: top to the middle, then the mid line
        { 3, { { 70, 32 }, { 100, 52 }, { 130, 72 } }, { { 70, 100 }, { 130, 40 } }, true, true },
        // square step: top to the middle, then the bottom
        { 4, { { 70, 32 }, { 100, 72 }, { 130, 112 } }, { { 70, 100 }, { 130, 40 } }, true, true },
        // random steps: steps 1, 6 and 8 at 0.23, 0.9 and 1.0 of H
        { 5, { { 46, 50 }, { 106, 104 }, { 130, 112 } }, { { 46, 90 }, { 118, 60 } }, true, false },
    };
    return cases;
}
}

TEST (KwJuceULKAWaveDisplay, ClicksStepThroughTheSixShapes)
{
    // The upper half steps to the previous shape, the lower half to the next.
    struct Case { float start, y, expected; };

    const Case cases[] {
        { 1, 10, 0 }, { 1, 70, 2 }, { 1, 39, 0 }, { 1, 40, 2 },
        { 0, 10, 0 }, { 0, 70, 1 }, { 5, 70, 5 }, { 5, 10, 4 },
    };

    for (const auto& c : cases)
    {
        KwJuce_ULKA_WaveDisplay display;
        display.setBounds (0, 0, 100, 80);
        display.value = c.start;
        CountingListener listener;
        display.addListener (&listener);

        click (display, c.y);
        EXPECT_EQ (display.value, c.expected) << c.start << " at y " << c.y;
        EXPECT_EQ (listener.changes, 2);
        display.removeListener (&listener);
    }

    // Any run of clicks stays within 0..5.
    KwJuce_ULKA_WaveDisplay display;
    display.setBounds (0, 0, 100, 80);

    for (int i = 0; i < 9; ++i)
        click (display, 70);

    EXPECT_EQ (display.value, 5.0f);

    for (int i = 0; i < 9; ++i)
        click (display, 10);

    EXPECT_EQ (display.value, 0.0f);
}

TEST (KwJuceULKAWaveDisplay, DrawsEachShapeWithTheChevronsThatApply)
{
    for (const auto& c : shapeCases())
    {
        KwJuce_ULKA_WaveDisplay display;
        display.setBounds (0, 0, 200, 160);
        display.value = (float) c.value;
        const auto image = renderComponent (display);

        for (const auto p : c.onLine)
            EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), juce::Colours::white, 2)) << "shape " << c.value << " at " << p.toString();

        for (const auto p : c.offLine)
            EXPECT_LT (image.getPixelAt (p.x, p.y).getBrightness(), 0.5f) << "shape " << c.value << " at " << p.toString();

        EXPECT_EQ (ulka::test::countPixels (image, upChevron, isBright) > 5, c.up) << c.value;
        EXPECT_EQ (ulka::test::countPixels (image, downChevron, isBright) > 5, c.down) << c.value;
        EXPECT_TRUE (display.shownText.isEmpty());
    }

    // A value that names no shape draws no icon.
    for (const float value : { 6.0f, -1.0f, 2.5f })
    {
        KwJuce_ULKA_WaveDisplay display;
        display.setBounds (0, 0, 200, 160);
        display.value = value;
        const auto image = renderComponent (display);
        EXPECT_EQ (ulka::test::countPixels (image, { 36, 20, 118, 104 }, isBright), 0) << value;
    }
}

TEST (KwJuceULKAWaveDisplay, GroupEditingTurnsTheLinesLightGreen)
{
    for (const auto& c : shapeCases())
    {
        KwJuce_ULKA_WaveDisplay display;
        display.setBounds (0, 0, 200, 160);
        display.value = (float) c.value;
        display.groupHighlight = true;
        const auto image = renderComponent (display);

        for (const auto p : c.onLine)
            EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), lightGreen, 2)) << "shape " << c.value << " at " << p.toString();

        // The frame and the chevrons too; nothing is drawn pure white.
        EXPECT_TRUE (near (image.getPixelAt (1, 80), lightGreen, 2));
        EXPECT_TRUE (near (image.getPixelAt (100, 158), lightGreen, 2));
        const auto chevron = c.down ? juce::Point<int> (165, 136) : juce::Point<int> (165, 24);
        EXPECT_TRUE (near (image.getPixelAt (chevron.x, chevron.y), lightGreen, 2)) << c.value;
        EXPECT_EQ (ulka::test::countPixels (image, image.getBounds(), [] (juce::Colour px) { return near (px, juce::Colours::white, 2); }), 0);
    }
}

TEST (KwJuceULKAWaveDisplay, BoundShapeParameterFollowsClicksUnlessLocked)
{
    KwJuce_ULKA_WaveDisplay display; // outlives the fixture's bindings
    ProcessorWithDisplay fixture;
    display.setBounds (0, 0, 100, 80);
    fixture.bind (display, shapeParameter);
    auto& parameter = fixture.parameter (shapeParameter);
    const auto shape = [&] { return parameter.convertFrom0to1 (parameter.getValue()); };

    EXPECT_EQ (display.maximum, 5.0f);
    click (display, 70);
    click (display, 70);
    EXPECT_EQ (shape(), 2.0f);
    click (display, 10);
    EXPECT_EQ (shape(), 1.0f);
    EXPECT_EQ (display.value, 1.0f);

    display.locked = true;
    click (display, 70);
    EXPECT_EQ (display.value, 1.0f);
    EXPECT_EQ (shape(), 1.0f);
}

// Every shape at the rear panel's small size and on a large screen: the
// icon is drawn in the middle of the glass (white, or light green while
// group editing), and the sheets are written for a person to look at.
TEST (KwJuceULKAWaveDisplay, EveryShapeShowsItsIconAtSmallAndLargeSizes)
{
    constexpr int w = 120, h = 96;
    juce::Image sheet (juce::Image::RGB, 6 * (w + 8) + 8, 2 * (h + 8) + 8, true);
    juce::Graphics g (sheet);
    auto isGreen = [] (juce::Colour px) { return ulka::test::near (px, lightGreen, 40); };

    for (const bool group : { false, true })
    {
        for (int value = 0; value < KwJuce_ULKA_WaveDisplay::numberOfShapes; ++value)
        {
            SCOPED_TRACE (juce::String (value) + (group ? " group" : ""));
            KwJuce_ULKA_WaveDisplay display;
            display.setBounds (0, 0, w, h);
            display.value = (float) value;
            display.groupHighlight = group;
            const auto image = renderComponent (display);
            // The icon's strokes cross the middle third of the glass, left of the chevrons.
            const juce::Rectangle<int> middle { w / 6, h / 3, w / 2, h / 3 };
            EXPECT_GT (group ? ulka::test::countPixels (image, middle, isGreen) : ulka::test::countPixels (image, middle, isBright), 5);
            EXPECT_EQ (group ? ulka::test::countPixels (image, middle, isBright) : ulka::test::countPixels (image, middle, isGreen), 0)
                << "one colour for the lines";
            g.drawImageAt (image, 8 + value * (w + 8), 8 + (group ? h + 8 : 0));
        }
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "WaveDisplay-all.png"));

    // One large screen, to see the line joins.
    KwJuce_ULKA_WaveDisplay large;
    large.setBounds (0, 0, 400, 320);
    large.value = 5.0f;
    const auto image = renderComponent (large);
    EXPECT_GT (ulka::test::countPixels (image, { 66, 106, 200, 106 }, isBright), 100);
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "WaveDisplay-random-400x320.png"));
}
