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
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

// Sheets of every button in its states, for a person to look at: one row per
// size or kind, one column per state, on the dark panel colour. Every state
// must draw something.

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
}

TEST (ButtonSnapshots, TextZoomAndDragButtons)
{
    ContactSheet sheet (150, 60, 5, 4);
    const struct { int w, h; const char* caption; } rows[] { { 120, 40, "COPY" }, { 70, 24, "ZOOM" }, { 140, 44, "DRAG MIDI" } };

    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 5; ++column)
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
            button->textColour = juce::Colour (0xff212123);
            button->font = KwJuce_View::getOptimaFont().withHeight (0.45f * (float) rows[row].h);
            applyState (*button, allStates[column]);
            EXPECT_TRUE (sheet.place (column, row, *button));
        }
    }

    // A caption too long for its button ends in an ellipsis.
    KwJuce_ULKA_Button tight;
    tight.setBounds (0, 0, 60, 24);
    tight.showText = true;
    tight.text = "SEQUENCER";
    tight.textColour = juce::Colour (0xff212123);
    tight.font = KwJuce_View::getOptimaFont().withHeight (12.0f);
    EXPECT_TRUE (sheet.place (0, 3, tight));

    EXPECT_TRUE (sheet.write ("Buttons-text.png"));
}

TEST (ButtonSnapshots, DiagonalButtons)
{
    ContactSheet sheet (90, 70, 4, 2);

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            KwJuce_DiagonalButton corner;
            corner.setBounds (0, 0, 60, 50);
            corner.bottomRight = row == 1;
            corner.shadowSize = column == 0 ? 0 : 3;
            corner.outlineThickness = row == 1 ? 1 : 2;
            applyState (corner, column == 2 ? State::on : column == 3 ? State::pressed : State::off);
            EXPECT_TRUE (sheet.place (column, row, corner));
        }
    }

    EXPECT_TRUE (sheet.write ("Buttons-diagonal.png"));
}

TEST (ButtonSnapshots, SquareImageButtons)
{
    ContactSheet sheet (90, 90, 5, 4);

    for (int column = 0; column < 5; ++column)
    {
        KwJuce_ULKA_ImageButton square;
        square.setBounds (0, 0, 60, 60);
        square.shadowSize = 3;
        applyState (square, allStates[column]);
        EXPECT_TRUE (sheet.place (column, 0, square));

        KwJuce_ULKA_GlobalFlipImageButton flip;
        flip.setBounds (0, 0, 40, 40);
        flip.shadowSize = 2;
        flip.showText = true;
        flip.text = "F";
        applyState (flip, allStates[column]);
        EXPECT_TRUE (sheet.place (column, 1, flip));

        KwJuce_ImageButton plain;
        plain.setBounds (0, 0, 40, 40);
        plain.image = KwJuce_ULKA_ImageButton().image;
        applyState (plain, allStates[column]);
        EXPECT_TRUE (sheet.place (column, 2, plain));
    }

    // The zoom page's selectors in the five rows of their look table.
    const struct { bool all, selected, locked; } looks[] {
        { true, false, true }, { true, false, false }, { false, true, false }, { false, false, true }, { false, false, false }
    };

    for (int column = 0; column < 5; ++column)
    {
        KwJuce_ULKA_ZoomImageButton selector;
        selector.setBounds (0, 0, 40, 40);
        selector.shadowSize = 2;
        selector.showText = true;
        selector.text = juce::String (column + 1);
        selector.allSelected = looks[column].all;
        selector.selected = looks[column].selected;
        selector.lockedIndicator = looks[column].locked;
        EXPECT_TRUE (sheet.place (column, 3, selector));
    }

    EXPECT_TRUE (sheet.write ("Buttons-image.png"));
}

TEST (ButtonSnapshots, Leds)
{
    ContactSheet sheet (70, 70, 4, 2);
    const Images smallSet ({ 0, 0, 1280, 800 });

    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            KwJuce_ULKA_LED led;
            const auto size = column < 2 ? 40 : 20;
            led.setBounds (0, 0, size, size);

            if (row == 1)
                led.image = smallSet.led;

            led.setValue (column % 2 == 1 ? 1.0f : 0.0f);
            EXPECT_TRUE (sheet.place (column, row, led));
        }
    }

    EXPECT_TRUE (sheet.write ("Buttons-led.png"));
}
