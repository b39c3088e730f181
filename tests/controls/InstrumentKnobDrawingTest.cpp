/*
 * Renders the small and the large knob and samples pixels at the ring radius, at angles derived
 * from knob positions, using the shared pixel helpers. The modulation rings are checked by colour
 * name: velocity alone shows yellow, aftertouch alone blue, and their overlap green. Further tests
 * cover the ring switches, repaints after the ring setters, how the rim's notches turn, the centre
 * glow and painting at zero size. Each case builds its own knob.
 */
#include "controls/InstrumentKnobPixels.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace ulka::test::knobs;
using ulka::test::renderComponent;

namespace
{
// Each kind at a size where its ring band is several pixels wide: the small
// knob's ring sits at half the height minus 0.38 w (on the cap), the large
// knob's at half the height minus 0.2 w (on the skirt).
struct Kind
{
    const char* name;
    int size;
    float ringRadius;
    std::function<std::unique_ptr<KwJuce_Knob>()> make;
};

// Small knob: 100 − 0.38 × 200 = 24. Large knob: 127 / 2 = 63.5, less 25, about 0.2 × 127.
const Kind kinds[] {
    { "small", 200, 100.0f - 76.0f, [] { return std::make_unique<KwJuce_ULKA_SmallKnob>(); } },
    { "large", 127, 63.5f - 25.0f, [] { return std::make_unique<KwJuce_ULKA_LargeKnob>(); } },
};

// The bounds are set before the value, so the knob has its final size when the position is
// applied.
std::unique_ptr<KwJuce_Knob> makeKnob (const Kind& kind, float position)
{
    auto knob = kind.make();
    knob->setBounds (0, 0, kind.size, kind.size);
    knob->setValueNormalised (position);
    return knob;
}

struct Probe
{
    // The probe's place along the knob's 0..1 travel, and the ring name expected there.
    float position;
    const char* expected;
};

struct RingCase
{
    const char* name;
    float position, velocity, aftertouch;
    std::vector<Probe> probes;
    bool anyGreen;
};
}

TEST (InstrumentKnobRings, ColoursFollowTheAmountsOnBothKinds)
{
    // Example for "-0.4 with -0.2" at p = 0.75. Velocity spans 0.35 to 0.75 and aftertouch 0.55 to
    // 0.75. So 0.65 is green, 0.45 yellow, and 0.85, above p, none.
    const RingCase cases[] {
        // Blue to p + 0.5, green over the first 0.3 that both share.
        { "0.3 with 0.5", 0.2f, 0.3f, 0.5f, { { 0.35f, "green" }, { 0.6f, "blue" }, { 0.8f, "none" }, { 0.1f, "none" } }, true },
        // Opposite ways share nothing.
        { "0.5 with -0.2", 0.4f, 0.5f, -0.2f, { { 0.65f, "yellow" }, { 0.3f, "blue" }, { 0.95f, "none" } }, false },
        // The shorter ring is the one that turns green, either way round.
        { "0.6 with 0.2", 0.1f, 0.6f, 0.2f, { { 0.2f, "green" }, { 0.5f, "yellow" } }, true },
        { "-0.4 with -0.2", 0.75f, -0.4f, -0.2f, { { 0.65f, "green" }, { 0.45f, "yellow" }, { 0.85f, "none" } }, true },
        { "-0.1 with -0.3", 0.75f, -0.1f, -0.3f, { { 0.7f, "green" }, { 0.55f, "blue" } }, true },
        // Pushed past the end: the ring stops at 1.
        { "0.9 with +0.5", 0.9f, 0.5f, 0.0f, { { 0.95f, "yellow" }, { 1.05f, "none" }, { 1.2f, "none" } }, false },
        { "0.1 with -0.5", 0.1f, 0.0f, -0.5f, { { 0.05f, "blue" }, { -0.05f, "none" } }, false },
        { "no amounts", 0.5f, 0.0f, 0.0f, { { 0.6f, "none" }, { 0.4f, "none" } }, false },
    };

    for (const auto& kind : kinds)
    {
        for (const auto& c : cases)
        {
            auto knob = makeKnob (kind, c.position);
            knob->velocityRingAmount = c.velocity;
            knob->aftertouchRingAmount = c.aftertouch;
            const auto image = renderComponent (*knob);

            for (const auto& probe : c.probes)
                EXPECT_STREQ (ringName (pixelAt (image, kind.ringRadius, degreesOf (probe.position))), probe.expected)
                    << kind.name << ", " << c.name << ", at " << probe.position;

            // Checks the whole image for green, not just the probes.
            EXPECT_EQ (countMatching (image, isGreen) > 0, c.anyGreen) << kind.name << ", " << c.name;

            // Nothing runs through the gap at the bottom, between the ends of the travel.
            const auto bottom = juce::Rectangle<int> (kind.size / 2 - 3, kind.size / 2 + (int) kind.ringRadius - 6, 6, 12);
            // A box 6 pixels wide, centred, spanning 6 pixels either side of the ring radius below
            // the centre. For the small knob that is x 97 to 102 and y 118 to 129.
            EXPECT_EQ (ulka::test::countPixels (image, bottom, [] (juce::Colour p) { return isYellow (p) || isBlue (p) || isGreen (p); }), 0)
                << kind.name << ", " << c.name;
        }
    }
}

TEST (InstrumentKnobRings, SwitchesHideRingsAndALoneRingNeverTurnsGreen)
{
    struct Case
    {
        const char* name;
        bool rings, velocity, aftertouch;
        const char* near; // at p + 0.1, inside both rings
        const char* far;  // at p + 0.4, inside the aftertouch ring only
    };

    const Case cases[] {
        { "both on", true, true, true, "green", "blue" },
        { "velocity off", true, false, true, "blue", "blue" },
        { "aftertouch off", true, true, false, "yellow", "none" },
        { "master off", false, true, true, "none", "none" },
    };

    for (const auto& kind : kinds)
    {
        for (const auto& c : cases)
        {
            // Velocity reaches 0.4 and aftertouch 0.7, so probe 0.3 lies in both rings and probe
            // 0.6 in aftertouch only.
            auto knob = makeKnob (kind, 0.2f);
            knob->velocityRingAmount = 0.2f;
            knob->aftertouchRingAmount = 0.5f;
            // ringsOn is the master switch and hides both rings whatever the others say.
            knob->ringsOn = c.rings;
            knob->velocityRingOn = c.velocity;
            knob->aftertouchRingOn = c.aftertouch;
            const auto image = renderComponent (*knob);

            EXPECT_STREQ (ringName (pixelAt (image, kind.ringRadius, degreesOf (0.3f))), c.near) << kind.name << ", " << c.name;
            EXPECT_STREQ (ringName (pixelAt (image, kind.ringRadius, degreesOf (0.6f))), c.far) << kind.name << ", " << c.name;
        }
    }
}

TEST (InstrumentKnobRings, ARingAmountSetLaterRepaintsTheBufferedKnob)
{
    for (const auto& kind : kinds)
    {
        // The rings are changed through the setters after creation, and each later render must
        // reflect the change.
        auto knob = makeKnob (kind, 0.3f);
        Panel panel (*knob);
        const auto probe = degreesOf (0.5f);
        // At p = 0.3, an aftertouch of 0.4 reaches 0.7 and covers 0.5 (blue). Adding a velocity of
        // 0.4 makes that spot shared (green).
        EXPECT_STREQ (ringName (pixelAt (panel.render(), kind.ringRadius, probe)), "none") << kind.name;

        knob->setAftertouchRingAmount (0.4f);
        EXPECT_STREQ (ringName (pixelAt (panel.render(), kind.ringRadius, probe)), "blue") << kind.name;

        knob->setVelocityRingAmount (0.4f);
        EXPECT_STREQ (ringName (pixelAt (panel.render(), kind.ringRadius, probe)), "green") << kind.name;
    }
}

//==============================================================================
TEST (InstrumentKnobRim, TheNotchesTurnWithTheKnob)
{
    // Notches are 0.0559 w wide and sit on a circle of 0.24 w less a third of
    // that; each dips 0.3 of its width toward the centre. At position 0 the
    // rim is turned by 45 degrees, which puts a notch at 12 o'clock; a
    // further 15 degrees (position 1/18) puts the straight joints there.
    for (const auto& kind : kinds)
    {
        // w is 200 for both kinds, whatever kind.size is. notch = 11.18 and dip = 48 − 3.73 − 3.35
        // ≈ 40.92 pixels from the centre.
        const auto w = 200.0f;
        const auto notch = 0.13f * 0.43f * w;
        const auto dip = 0.24f * w - notch / 3.0f - 0.3f * notch;

        // The gap between the two thresholds means no pixel can count as both lit and dark.
        const auto lit = [] (juce::Colour c) { return c.getBrightness() > 0.35f; };
        const auto dark = [] (juce::Colour c) { return c.getBrightness() < 0.2f; };

        struct Case { float position, degrees; bool notchThere; };

        // Notches repeat every 30 degrees: 0 and −30 have one, 15 is a joint. Position 1/18 turns
        // the rim 15 degrees, and 1/9 turns it 30, which brings a notch back to 0.
        for (const auto c : { Case { 0.0f, 0.0f, true }, Case { 0.0f, -30.0f, true }, Case { 0.0f, 15.0f, false },
                              Case { 1.0f / 18.0f, 0.0f, false }, Case { 1.0f / 18.0f, 15.0f, true },
                              Case { 1.0f / 18.0f, -45.0f, true }, Case { 1.0f / 9.0f, 0.0f, true } })
        {
            auto knob = kind.make();
            knob->setBounds (0, 0, (int) w, (int) w);
            knob->setValueNormalised (c.position);
            // The rings are switched off so that the probe judges only the rim's shading.
            knob->ringsOn = false;
            const auto pixel = pixelAt (renderComponent (*knob), dip, c.degrees);
            EXPECT_TRUE (c.notchThere ? lit (pixel) : dark (pixel))
                << kind.name << " at position " << c.position << ", " << c.degrees << " degrees: " << pixel.toDisplayString (true);
        }
    }
}

//==============================================================================
TEST (InstrumentKnobGlow, HighlightsGlowFromTheCentreUnlessLocked)
{
    struct Case
    {
        bool muted, group, offset, locked;
        juce::Colour expected; // transparent: no glow
    };

    // Order of precedence: muted beats group, and group beats offset. Locked suppresses the glow
    // even with all three flags set.
    const Case cases[] {
        { true, true, true, false, juce::Colours::red },
        { false, true, true, false, juce::Colours::lightgreen },
        { false, false, true, false, juce::Colours::orange },
        { false, false, false, false, {} },
        { true, true, true, true, {} },
    };

    for (const auto& kind : kinds)
    {
        for (const auto& c : cases)
        {
            auto knob = makeKnob (kind, 0.5f);
            knob->mutedHighlight = c.muted;
            knob->groupHighlight = c.group;
            knob->offsetHighlight = c.offset;
            knob->locked = c.locked;
            // The colour is read at the centre pixel and matched to the expected colour within a
            // tolerance of 12.
            const auto centre = renderComponent (*knob).getPixelAt (kind.size / 2, kind.size / 2);

            // A default Colour is transparent, which here means no glow is expected and the centre
            // must stay dark.
            if (c.expected.isTransparent())
                EXPECT_LT (centre.getBrightness(), 0.2f) << kind.name << " " << centre.toDisplayString (true);
            else
                EXPECT_TRUE (ulka::test::near (centre, c.expected, 12)) << kind.name << " " << centre.toDisplayString (true);
        }
    }
}

TEST (InstrumentKnobPaint, NothingIsDrawnWithoutWidthOrHeight)
{
    for (const auto& kind : kinds)
    {
        for (const auto& [w, h] : { std::pair { 0, 60 }, std::pair { 60, 0 } })
        {
            auto knob = kind.make();
            knob->setBounds (0, 0, w, h);
            // A ring amount is set so that there would be something to draw. The canvas stays 60 ×
            // 60 while the knob's own bounds are empty.
            knob->aftertouchRingAmount = 0.5f;
            juce::Image image (juce::Image::ARGB, 60, 60, true);
            juce::Graphics g (image);
            knob->paint (g);
            EXPECT_EQ (ulka::test::countPixels (image, image.getBounds(), [] (juce::Colour p) { return ! p.isTransparent(); }), 0)
                << kind.name << " " << w << "x" << h;
        }
    }
}
