#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "controls/LearnNumberChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
struct Look
{
    float position, velocity, aftertouch;
};

// Positions and ring amounts that show every ring rule: none, one ring, both
// the same way (green common part), opposite ways, clamped at the end.
const Look looks[] {
    { 0.0f, 0.0f, 0.0f },   { 0.25f, 0.3f, 0.0f }, { 0.5f, 0.3f, 0.5f },
    { 0.5f, 0.5f, -0.2f },  { 0.75f, -0.4f, -0.2f }, { 0.9f, 0.5f, 0.0f }, { 1.0f, 0.0f, -0.6f },
};

template <typename Knob>
void paintRow (juce::Graphics& g, int size, int y, bool arrows)
{
    for (size_t i = 0; i < std::size (looks); ++i)
    {
        Knob knob;
        knob.setBounds (0, 0, size, size);
        knob.setValueNormalised (looks[i].position);
        knob.velocityRingAmount = looks[i].velocity;
        knob.aftertouchRingAmount = looks[i].aftertouch;

        if constexpr (std::is_same_v<Knob, KwJuce_ULKA_SmallKnob>)
            knob.arrows = arrows && i == 0;

        const auto image = ulka::test::renderComponent (knob);
        g.drawImageAt (image, (int) i * (size + 8) + 8, y);
    }
}

// Learn mode (target with a number, other without) and the edit-mode glows
// (group, offset, muted, and group on a locked knob, which shows none).
template <typename Knob>
void paintStatesRow (juce::Graphics& g, int size, int x, int y)
{
    for (int i = 0; i < 6; ++i)
    {
        Knob knob;
        knob.setBounds (0, 0, size, size);
        knob.setValueNormalised (0.6f);
        knob.learnMode = i < 2;
        knob.learnSelected = i == 0;
        knob.ccNumber = i == 0 ? 74 : -1;
        knob.groupHighlight = i == 2 || i == 5;
        knob.offsetHighlight = i == 3;
        knob.mutedHighlight = i == 4;
        knob.locked = i == 5;
        g.drawImageAt (ulka::test::renderComponent (knob), x + i * (size + 8), y);
    }
}

juce::Image sheet (int size, juce::Colour panel)
{
    const int columns = (int) std::size (looks);
    juce::Image image (juce::Image::ARGB, columns * (size + 8) + 8, 4 * (size + 8) + 8, true);
    juce::Graphics g (image);
    g.fillAll (panel);
    paintRow<KwJuce_ULKA_LargeKnob> (g, size, 8, false);
    paintRow<KwJuce_ULKA_SmallKnob> (g, size, size + 16, true);
    paintStatesRow<KwJuce_ULKA_LargeKnob> (g, size, 8, 2 * size + 24);
    paintStatesRow<KwJuce_ULKA_SmallKnob> (g, size, 8, 3 * size + 32);
    return image;
}
}

// Sheets of both kinds at both sizes on both panels, for a person to judge
// (the ring, rim and glow rules are checked in their own tests). On every
// sheet the learn cells must show their number whole on the knob's disc:
// "74" in the target's orange, "--" in white.
TEST (InstrumentKnobSnapshots, BothKindsAtBothSizesWithReadableLearnNumbers)
{
    auto orange = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 100 && c.getGreen() < 200 && c.getBlue() < 80; };
    auto white = [] (juce::Colour c) { return c.getRed() > 235 && c.getGreen() > 235 && c.getBlue() > 235; };

    for (const auto size : { 127, 60 })
    {
        for (const auto& [name, panel] : { std::pair<const char*, juce::Colour> { "dark", KwJuce_View::getColourFromHex ("31322D") },
                                           std::pair<const char*, juce::Colour> { "light", KwJuce_View::getColourFromHex ("EAE2D6") } })
        {
            SCOPED_TRACE (juce::String (size) + " " + name);
            const auto image = sheet (size, panel);

            for (const auto row : { 2, 3 })
            {
                const auto y = 8 + row * (size + 8);
                // The disc's middle half, where the number belongs.
                const auto target = juce::Rectangle<int> (8, y, size, size).reduced (size / 4);
                const auto other = target.translated (size + 8, 0);
                ulka::test::expectLearnNumberReads (image.getClippedImage (target), { 0, 0, target.getWidth(), target.getHeight() },
                                                    orange, size / 10);
                const auto dashes = ulka::test::boundsOfPixels (image, other, white);
                ASSERT_FALSE (dashes.isEmpty());
                EXPECT_TRUE (other.reduced (1).contains (dashes));
                EXPECT_GT (dashes.getWidth(), 2 * dashes.getHeight());
            }

            EXPECT_TRUE (ulka::test::writeSnapshot (image, "InstrumentKnobs-" + juce::String (size) + "-" + name + ".png"));
        }
    }
}
