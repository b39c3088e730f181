#include "controls/AsyncAudioParameterListener.h"
#include "controls/InstrumentKnobPixels.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ulka::test::knobs;
using ulka::test::renderComponent;

namespace
{
constexpr int size = 200;

// The pointer runs from the body (0.24 w) to its tip (0.38 w); its middle.
juce::Colour pointerMiddle (const juce::Image& image, float position)
{
    return pixelAt (image, 0.31f * (float) size, degreesOf (position));
}
}

TEST (KwJuceULKASmallKnob, ThePointerTintShowsTowardBothEndsOfTheTravel)
{
    const auto render = [] (juce::Colour tint, float position) {
        KwJuce_ULKA_SmallKnob knob;
        knob.setBounds (0, 0, size, size);
        knob.pointerTintColour = tint;
        knob.setValueNormalised (position);
        return pointerMiddle (renderComponent (knob), position);
    };

    // In the middle of the travel the tint is clear: only the half-transparent
    // dark grey (over the pointer's shadow) shows.
    const auto grey = render (juce::Colours::red, 0.5f);
    EXPECT_EQ (grey.getRed(), grey.getGreen()) << grey.toDisplayString (true);
    EXPECT_GT (grey.getRed(), 30) << grey.toDisplayString (true);
    EXPECT_LT (grey.getAlpha(), 250) << grey.toDisplayString (true);

    // Elsewhere the tint lies over that grey at alpha (1 - 2p)^2, whatever the
    // tint's own alpha; the default tint is clear black, black at the ends.
    struct Case { juce::Colour tint; float position, alpha; };

    for (const auto c : { Case { juce::Colours::red, 0.0f, 1.0f }, Case { juce::Colours::red.withAlpha (0.0f), 1.0f, 1.0f },
                          Case { juce::Colours::red, 0.25f, 0.25f }, Case { juce::Colours::red, 0.9f, 0.64f },
                          Case { juce::Colour (0x00000000), 0.0f, 1.0f }, Case { juce::Colour (0x00000000), 0.75f, 0.25f } })
    {
        const auto expected = grey.overlaidWith (c.tint.withAlpha (c.alpha));
        const auto pixel = render (c.tint, c.position);
        EXPECT_TRUE (ulka::test::near (pixel, expected, 4))
            << c.position << ": " << pixel.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
    }
}

TEST (KwJuceULKASmallKnob, ArrowsCurveDownBothSidesOnlyWhenAsked)
{
    // Arcs at 0.39 w from 40 to 120 degrees and from 320 to 240 degrees.
    for (const auto arrows : { false, true })
    {
        KwJuce_ULKA_SmallKnob knob;
        knob.setBounds (0, 0, size, size);
        knob.setValueNormalised (0.5f);
        knob.arrows = arrows;
        const auto image = renderComponent (knob);

        for (const auto degrees : { 60.0f, 100.0f, 300.0f, 260.0f })
        {
            const auto pixel = pixelAt (image, 0.39f * (float) size, degrees);
            EXPECT_EQ (pixel.getAlpha() > 128, arrows) << degrees << " " << pixel.toDisplayString (true);
        }

        // The heads are below the arcs' ends.
        const auto below = [&] (float degrees) { return pixelAt (image, 0.39f * (float) size, degrees).getAlpha() > 128; };
        EXPECT_EQ (below (126.0f) && below (234.0f), arrows);
    }
}

//==============================================================================
namespace
{
// A rear-panel velocity-amount knob linked to the main knob it modulates.
struct Linked
{
    Linked()
    {
        main.setBounds (0, 0, 127, 127);
        main.setValueNormalised (0.2f);
        velocity.setBounds (0, 0, 60, 60);
        velocity.linkedView = &main;
    }

    KwJuce_ULKA_LargeKnob main;
    KwJuce_ULKA_SmallKnob velocity;
};
}

TEST (KwJuceULKASmallKnob, MirrorsItsEffectiveValueIntoTheLinkedRing)
{
    struct Case
    {
        float minimum, maximum;
        bool skewed;
        float normalised, shown, mirrored;
    };

    for (const auto c : { Case { 0.0f, 1.0f, false, 0.4f, 0.4f, 0.4f },
                          Case { -1.0f, 1.0f, false, 0.25f, -0.5f, -0.5f },
                          // In skew mode the ring gets the parameter's value, not the screen's.
                          Case { 0.0f, 1.0f, true, 0.125f, 0.5f, 0.125f } })
    {
        Linked l;
        l.velocity.minimum = c.minimum;
        l.velocity.maximum = c.maximum;
        l.velocity.skewed = c.skewed;
        l.velocity.setValueNormalised (c.normalised);
        EXPECT_NEAR (l.velocity.value, c.shown, 1.0e-6f);
        EXPECT_NEAR (l.main.velocityRingAmount, c.mirrored, 1.0e-6f);
        EXPECT_FLOAT_EQ (l.main.aftertouchRingAmount, 0.0f);
    }
}

TEST (KwJuceULKASmallKnob, TheLinkedRingFollowsEvenWhenTheValueIsUnchanged)
{
    Linked l;
    Panel panel (l.main);
    l.velocity.setValueNormalised (0.3f);
    const auto probe = degreesOf (0.2f + 0.15f);
    EXPECT_STREQ (ringName (pixelAt (panel.render(), 63.5f - 25.0f, probe)), "yellow");

    // The ring was drawn from another amount meanwhile; the same value again
    // still puts the knob's own amount back and redraws it.
    l.main.setVelocityRingAmount (0.0f);
    EXPECT_STREQ (ringName (pixelAt (panel.render(), 63.5f - 25.0f, probe)), "none");
    l.velocity.setValueNormalised (0.3f);
    EXPECT_FLOAT_EQ (l.main.velocityRingAmount, 0.3f);
    EXPECT_STREQ (ringName (pixelAt (panel.render(), 63.5f - 25.0f, probe)), "yellow");
}

TEST (KwJuceULKASmallKnob, ALockedKnobIgnoresNormalisedValuesMirrorIncluded)
{
    Linked l;
    l.velocity.setValueNormalised (0.3f);
    l.velocity.locked = true;
    l.main.setVelocityRingAmount (0.7f);

    for (const auto n : { 0.9f, 0.3f })
    {
        l.velocity.setValueNormalised (n);
        EXPECT_FLOAT_EQ (l.velocity.value, 0.3f);
        EXPECT_FLOAT_EQ (l.velocity.position, 0.3f);
        EXPECT_FLOAT_EQ (l.main.velocityRingAmount, 0.7f) << n;
    }

    l.velocity.locked = false;
    l.velocity.setValueNormalised (0.9f);
    EXPECT_FLOAT_EQ (l.main.velocityRingAmount, 0.9f);
}

//==============================================================================
// Aftertouch depths change on host and audio threads; the ring is written
// only on the message thread, after the change has been brought there.
TEST (KwJuceULKASmallKnob, AnAmountChangedOnAnotherThreadReachesTheRingOnTheMessageThread)
{
    ulka::test::BareProcessor processor;
    auto* depth = new juce::AudioParameterFloat ("voice1PRESSUREAMOUNT", "Aftertouch VCF Cutoff",
                                                 juce::NormalisableRange<float> (-1.0f, 1.0f), 0.0f);
    processor.addParameter (depth);

    KwJuce_ULKA_LargeKnob knob;
    knob.setBounds (0, 0, 127, 127);
    knob.setValueNormalised (0.3f);
    Panel panel (knob);
    const auto before = panel.render();

    Kestrow::AsyncAudioParameterListener follower;
    int writes = 0;
    follower.setCallback ([&] {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        ++writes;
        knob.setAftertouchRingAmount (follower.getValue());
    });
    follower.attachToParameter (depth);

    std::thread automation ([depth] {
        for (int i = 1; i <= 50; ++i)
            depth->setValueNotifyingHost (depth->convertTo0to1 (0.01f * (float) i));
    });
    automation.join();

    EXPECT_FLOAT_EQ (knob.aftertouchRingAmount, 0.0f) << "touched before the message thread ran";
    EXPECT_STREQ (ringName (pixelAt (before, 63.5f - 25.0f, degreesOf (0.6f))), "none");

    ulka::test::pumpMessages (50);

    EXPECT_GE (writes, 1);
    EXPECT_LE (writes, 3);
    EXPECT_NEAR (knob.aftertouchRingAmount, 0.5f, 1.0e-5f);
    const auto after = panel.render();
    EXPECT_STREQ (ringName (pixelAt (after, 63.5f - 25.0f, degreesOf (0.6f))), "blue");
    EXPECT_STREQ (ringName (pixelAt (after, 63.5f - 25.0f, degreesOf (0.9f))), "none");
}
