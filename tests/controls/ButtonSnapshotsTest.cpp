#include "controls/ButtonTestSupport.h"
#include "controls/KwJuce_DiagonalButton.h"
#include "controls/KwJuce_ImageButton.h"
#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_ULKA_GlobalFlipImageButton.h"
#include "controls/KwJuce_ULKA_ImageButton.h"
#include "controls/KwJuce_ULKA_LED.h"
#include "controls/KwJuce_ULKA_MidiDragButton.h"
#include "controls/KwJuce_ULKA_ZoomButton.h"
#include "controls/KwJuce_ULKA_ZoomImageButton.h"
#include "controls/LearnNumberChecks.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

#include <functional>

// Every button in its states, one row per size or kind and one column per
// state: each render is checked for what that state must show (the lit or
// unlit face, the caption whole inside the face, the learn number in the
// caption's place), and the sheets are written for a person to look at.

using ulka::test::ContactSheet;

namespace
{
enum class State { off, on, pressed, momentaryHeld, learn };

void applyState (KwJuce_Button& button, State state)
{
    button.value = state == State::on ? 1.0f : 0.0f;
    button.pressed = state == State::pressed || state == State::momentaryHeld;
    button.toggle = state != State::momentaryHeld;
    button.learnMode = state == State::learn;
    button.ccNumber = 74;
}

const State allStates[] { State::off, State::on, State::pressed, State::momentaryHeld, State::learn };

// A toggle lights while on, a momentary button while held.
bool showsLit (State state) { return state == State::on || state == State::momentaryHeld; }

bool isWarm (juce::Colour c) { return c.getRed() > c.getBlue() + 30; }
// The text buttons' captions are drawn in a blue no face uses, so that
// their ink is told apart from rims and shadows.
const juce::Colour captionBlue { 0xff1030c0 };
bool isBlueInk (juce::Colour c) { return c.getBlue() > c.getRed() + 60 && c.getBlue() > c.getGreen() + 40; }
// The picture buttons write their captions in black.
bool isBlackInk (juce::Colour c) { return c.getAlpha() == 255 && c.getBrightness() < 0.12f; }
// Under the learn veil nothing of the face comes near white.
bool isLearnWhite (juce::Colour c) { return c.getRed() > 190 && c.getGreen() > 190 && c.getBlue() > 190; }

// Mean colour of an area of a render.
juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++n)
        {
            const auto c = image.getPixelAt (x, y);
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
        }
    return n == 0 ? juce::Colour() : juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n));
}

// The caption is drawn whole inside the face, centred: its ink (looked for
// in the face without its rim) keeps a pixel from that area's edges.
void expectCaptionInside (const juce::Image& image, juce::Rectangle<int> face, int rim,
                          const std::function<bool (juce::Colour)>& isInk)
{
    const auto area = face.reduced (rim);
    const auto ink = ulka::test::boundsOfPixels (image, area, isInk);
    ASSERT_FALSE (ink.isEmpty()) << "no caption";
    EXPECT_TRUE (area.reduced (1).contains (ink)) << ink.toString() << " in " << area.toString();
    EXPECT_NEAR (ink.getCentreX(), face.getCentreX(), 3);
    EXPECT_GE (ink.getHeight(), face.getHeight() / 4);
}
}

TEST (ButtonSnapshots, TextButtonsLightTheirFaceAndKeepCaptionOrNumberInside)
{
    ContactSheet sheet (150, 60, 5, 4);
    const struct { int w, h; const char* caption; } rows[] { { 120, 40, "COPY" }, { 70, 24, "ZOOM" }, { 140, 44, "DRAG MIDI" } };

    auto makeButton = [&] (int row)
    {
        std::unique_ptr<KwJuce_ULKA_Button> button;

        if (row == 1)
            button = std::make_unique<KwJuce_ULKA_ZoomButton>();
        else if (row == 2)
            button = std::make_unique<KwJuce_ULKA_MidiDragButton>();
        else
            button = std::make_unique<KwJuce_ULKA_Button>();

        button->setBounds (0, 0, rows[row].w, rows[row].h);
        button->shadowSize = juce::jmax (1, rows[row].h / 12);
        button->showText = true;
        button->text = rows[row].caption;
        button->textColour = captionBlue;
        button->font = KwJuce_View::getOptimaFont().withHeight (0.45f * (float) rows[row].h);
        return button;
    };

    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 5; ++column)
        {
            const auto state = allStates[column];
            SCOPED_TRACE (juce::String (rows[row].caption) + " state " + juce::String (column));
            auto button = makeButton (row);
            applyState (*button, state);
            const auto image = sheet.place (column, row, *button);
            const auto face = button->getFaceArea().toNearestInt();
            // The face's left end, clear of the caption in the middle.
            const auto faceEnd = juce::Rectangle<int> (face.getX() + 3, face.getCentreY() - 2, 4, 4);

            if (state == State::learn)
            {
                // The number takes the caption's place: the render is the
                // same with the caption switched off.
                auto bare = makeButton (row);
                applyState (*bare, state);
                bare->showText = false;
                EXPECT_TRUE (ulka::test::sameImages (image, ulka::test::renderComponent (*bare))) << "caption under the number";
                ulka::test::expectLearnNumberReads (image, face, isLearnWhite);
                continue;
            }

            EXPECT_EQ (isWarm (meanColour (image, faceEnd)), showsLit (state)) << meanColour (image, faceEnd).toDisplayString (false);
            expectCaptionInside (image, face, 0, isBlueInk);
        }
    }

    // A caption too long for its button is shortened inside the face.
    KwJuce_ULKA_Button tight;
    tight.setBounds (0, 0, 60, 24);
    tight.showText = true;
    tight.text = "SEQUENCER";
    tight.textColour = captionBlue;
    tight.font = KwJuce_View::getOptimaFont().withHeight (12.0f);
    expectCaptionInside (sheet.place (0, 3, tight), tight.getFaceArea().toNearestInt(), 0, isBlueInk);

    EXPECT_TRUE (sheet.write ("Buttons-text.png"));
}

TEST (ButtonSnapshots, DiagonalButtonsFillTheirCornerInTheStateColour)
{
    ContactSheet sheet (90, 70, 4, 2);

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            SCOPED_TRACE (juce::String (row) + " " + juce::String (column));
            KwJuce_DiagonalButton corner;
            corner.setBounds (0, 0, 60, 50);
            corner.bottomRight = row == 1;
            corner.shadowSize = column == 0 ? 0 : 3;
            corner.outlineThickness = row == 1 ? 1 : 2;
            corner.foregroundColour = juce::Colour (0xff9d9e93);
            corner.onColour = juce::Colour (0xfff8d576);
            applyState (corner, column == 2 ? State::on : column == 3 ? State::pressed : State::off);
            const auto image = sheet.place (column, row, corner);

            // Deep inside the filled corner, and deep in the empty one.
            const auto filled = row == 1 ? juce::Point<int> (48, 40) : juce::Point<int> (12, 10);
            const auto empty = row == 1 ? juce::Point<int> (12, 10) : juce::Point<int> (48, 40);
            EXPECT_EQ (image.getPixelAt (filled.x, filled.y), column == 2 ? corner.onColour : corner.foregroundColour);
            EXPECT_EQ (image.getPixelAt (empty.x, empty.y).getAlpha(), 0);
        }
    }

    EXPECT_TRUE (sheet.write ("Buttons-diagonal.png"));
}

TEST (ButtonSnapshots, SquareImageButtonsShowFrameFillCaptionAndNumber)
{
    ContactSheet sheet (90, 90, 5, 4);
    juce::Image plainOff;

    for (int column = 0; column < 5; ++column)
    {
        const auto state = allStates[column];
        SCOPED_TRACE (column);

        KwJuce_ULKA_ImageButton square;
        square.setBounds (0, 0, 60, 60);
        square.shadowSize = 3;
        applyState (square, state);
        const auto squareImage = sheet.place (column, 0, square);
        const auto inner = square.getInnerArea();

        auto makeFlip = [state] (bool caption)
        {
            auto flip = std::make_unique<KwJuce_ULKA_GlobalFlipImageButton>();
            flip->setBounds (0, 0, 40, 40);
            flip->shadowSize = 2;
            flip->showText = caption;
            flip->text = "F";
            applyState (*flip, state);
            return flip;
        };
        auto flip = makeFlip (true);
        const auto flipImage = sheet.place (column, 1, *flip);

        KwJuce_ImageButton plain;
        plain.setBounds (0, 0, 40, 40);
        plain.image = KwJuce_ULKA_ImageButton().image;
        applyState (plain, state);
        const auto plainImage = sheet.place (column, 2, plain);

        if (state == State::learn)
        {
            ulka::test::expectLearnNumberReads (squareImage, inner, isLearnWhite);
            // 40 pixels wide: the number's font is 10 pixels high, its old-style digits about 4.
            ulka::test::expectLearnNumberReads (flipImage, flip->getInnerArea(), isLearnWhite, 4);
            EXPECT_TRUE (ulka::test::sameImages (flipImage, ulka::test::renderComponent (*makeFlip (false))))
                << "caption under the number";
            ulka::test::expectLearnNumberReads (plainImage, plain.getLocalBounds(), isLearnWhite, 4);
            continue;
        }

        // The square lights warm when its value is on (or held); the flip
        // button shows its caption whole inside the picture's bevel.
        const auto middle = inner.withSizeKeepingCentre (10, 10);
        EXPECT_EQ (isWarm (meanColour (squareImage, middle)), showsLit (state)) << meanColour (squareImage, middle).toDisplayString (false);
        expectCaptionInside (flipImage, flip->getInnerArea(), 6, isBlackInk);
        // The plain picture button shows its on frame for the on value only.
        if (state == State::off)
            plainOff = plainImage;
        EXPECT_EQ (ulka::test::sameImages (plainImage, plainOff), state != State::on);
    }

    // The zoom page's selectors in the five rows of their look table: each
    // shows its number whole.
    const struct { bool all, selected, locked; } looks[] {
        { true, false, true }, { true, false, false }, { false, true, false }, { false, false, true }, { false, false, false }
    };

    for (int column = 0; column < 5; ++column)
    {
        SCOPED_TRACE (column);
        KwJuce_ULKA_ZoomImageButton selector;
        selector.setBounds (0, 0, 40, 40);
        selector.shadowSize = 2;
        selector.showText = true;
        selector.text = juce::String (column + 1);
        selector.allSelected = looks[column].all;
        selector.selected = looks[column].selected;
        selector.lockedIndicator = looks[column].locked;
        expectCaptionInside (sheet.place (column, 3, selector), selector.getInnerArea(), 6, isBlackInk);
    }

    EXPECT_TRUE (sheet.write ("Buttons-image.png"));
}

TEST (ButtonSnapshots, LedsLightTheirLampOnlyWhenOn)
{
    ContactSheet sheet (70, 70, 4, 2);
    const Images smallSet ({ 0, 0, 1280, 800 });

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            SCOPED_TRACE (juce::String (row) + " " + juce::String (column));
            KwJuce_ULKA_LED led;
            const auto size = column < 2 ? 40 : 20;
            led.setBounds (0, 0, size, size);

            if (row == 1)
                led.image = smallSet.led;

            const auto lit = column % 2 == 1;
            led.setValue (lit ? 1.0f : 0.0f);
            const auto image = sheet.place (column, row, led);
            const auto lamp = meanColour (image, led.getLocalBounds().withSizeKeepingCentre (size / 8, size / 8));
            // A red lamp either way; lit it is bright, unlit a dark ruby.
            EXPECT_GT (lamp.getRed(), lamp.getGreen() + 30);
            EXPECT_EQ (lamp.getBrightness() > 0.7f, lit) << lamp.toDisplayString (false);
        }
    }

    EXPECT_TRUE (sheet.write ("Buttons-led.png"));
}
