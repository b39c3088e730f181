/*
 * Builds and paints the instrument knob's parts: the fluted rim, the velocity and aftertouch ring
 * arcs, and the edit-mode glow. makeRings fills the two ring paths. strokeRings takes those paths
 * and reads the knob's amounts again to pick the colours. Ring angles come from pointerDegrees.
 */
#include "controls/InstrumentKnobDrawing.h"

#include <cmath>

namespace
{
float radians (float degrees) noexcept { return juce::degreesToRadians (degrees); }

juce::Point<float> centreOf (const juce::Component& c) noexcept
{
    return { (float) c.getWidth() / 2.0f, (float) c.getHeight() / 2.0f };
}

// The radius is half the knob's height less the inset. The arc runs from the knob's position to
// position plus amount, clamped to 0..1. For example, position 0.9 with amount 0.3 ends at 1.0, an
// arc from 468 to 495 degrees. A non-positive radius, or clamping to a zero-length arc, adds
// nothing and leaves the path empty.
void addRing (juce::Path& ring, const KwJuce_Knob& knob, float amount, int inset)
{
    const auto centre = centreOf (knob);
    const auto radius = centre.y - (float) inset;
    const auto end = juce::jlimit (0.0f, 1.0f, knob.position + amount);

    if (radius <= 0.0f || end == knob.position)
        return;

    ring.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                        radians (InstrumentKnobDrawing::pointerDegrees (knob.position)),
                        radians (InstrumentKnobDrawing::pointerDegrees (end)), true);
}

void strokeRing (juce::Graphics& g, const juce::Path& ring, juce::Colour colour, int thickness)
{
    // An empty path or a non-positive thickness draws nothing; butt caps end the stroke exactly at
    // the arc's angles.
    if (ring.isEmpty() || thickness <= 0)
        return;

    g.setColour (colour);
    g.strokePath (ring, juce::PathStrokeType ((float) thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
}

void InstrumentKnobDrawing::setInstrumentDefaults (KwJuce_Knob& knob)
{
    knob.mutedHighlight = false;
    knob.velocityRingOn = true;
    knob.aftertouchRingOn = true;
    knob.ringsOn = true;
    knob.capOn = true;
    knob.velocityRingColour = juce::Colour (0xffecf014);
    knob.aftertouchRingColour = juce::Colour (0xff00b2ff);
    knob.overlapColour = juce::Colour (0xd900ff4c);
    knob.pointerHalfAngle = 14.0f;
    knob.value = 0.5f;
}

juce::Point<float> InstrumentKnobDrawing::pointAt (juce::Point<float> centre, float radius, float degrees) noexcept
{
    const auto a = radians (degrees);
    // Sine for x and minus cosine for y turn clockwise-from-12 degrees into screen coordinates,
    // where y grows downward: 90 degrees gives the point one radius to the right of the centre.
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

void InstrumentKnobDrawing::makeKnobTexture (juce::Path& texture, float width, float height, float position)
{
    texture.clear();

    const juce::Point<float> centre (width / 2.0f, height / 2.0f);
    const auto notch = 0.13f * 0.43f * width;
    const auto notchCircle = 0.24f * width - notch / 3.0f;
    bool first = true;

    // Visited anticlockwise, so each straight joint runs from one notch's
    // end to the next notch's start.
    for (int degrees = 165; degrees >= -165; degrees -= 30)
    {
        const auto at = pointAt (centre, notchCircle, (float) degrees);
        texture.addCentredArc (at.x, at.y, 0.3f * notch, 0.5f * notch, radians ((float) degrees - 90.0f),
                               juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi, first);
        first = false;
    }

    texture.closeSubPath();
    // Rotates the finished rim about the centre by 45 + 270 position degrees: 45 at position 0 and
    // 315 at position 1, so the rim follows the knob through its 270-degree travel.
    texture.applyTransform (juce::AffineTransform::rotation (radians (45.0f + 270.0f * position), centre.x, centre.y));
}

void InstrumentKnobDrawing::makeRings (const KwJuce_Knob& knob, juce::Path& ring1, juce::Path& ring2)
{
    ring1.clear();
    ring2.clear();

    // With ringsOn false both paths stay cleared, so strokeRings draws nothing.
    if (! knob.ringsOn)
        return;

    if (knob.velocityRingOn)
        addRing (ring1, knob, knob.velocityRingAmount, knob.velocityRingInset);

    if (knob.aftertouchRingOn)
        addRing (ring2, knob, knob.aftertouchRingAmount, knob.aftertouchRingInset);
}

void InstrumentKnobDrawing::strokeRings (juce::Graphics& g, const KwJuce_Knob& knob, const juce::Path& ring1, const juce::Path& ring2)
{
    const auto a1 = knob.velocityRingAmount;
    const auto a2 = knob.aftertouchRingAmount;
    const auto t1 = knob.velocityRingThickness;
    const auto t2 = knob.aftertouchRingThickness;

    // The overlap colour marks a common part, so it needs both rings drawn:
    // a lone ring keeps its own colour even when the other's amount is set.
    const auto bothShown = ! ring1.isEmpty() && ! ring2.isEmpty();
    // A zero amount is never the same way. With a1 0.3 and a2 0.1, the longer ring1 is stroked in
    // its own colour, then ring2, which starts at the same point, is stroked over it in the
    // overlap colour. With equal amounts, ring1 is the one drawn in the overlap colour.
    const auto sameWay = (a1 > 0.0f && a2 > 0.0f) || (a1 < 0.0f && a2 < 0.0f);

    if (bothShown && sameWay)
    {
        if (std::abs (a2) < std::abs (a1))
        {
            strokeRing (g, ring1, knob.velocityRingColour, t1);
            strokeRing (g, ring2, knob.overlapColour, t2);
        }
        else
        {
            strokeRing (g, ring2, knob.aftertouchRingColour, t2);
            strokeRing (g, ring1, knob.overlapColour, t1);
        }

        return;
    }

    strokeRing (g, ring1, knob.velocityRingColour, t1);
    strokeRing (g, ring2, knob.aftertouchRingColour, t2);
}

void InstrumentKnobDrawing::paintHighlightGlow (juce::Graphics& g, const KwJuce_Knob& knob)
{
    if (knob.locked)
        return;

    juce::Colour colour;

    if (knob.mutedHighlight)
        colour = knob.mutedHighlightColour;
    else if (knob.groupHighlight)
        colour = knob.groupHighlightColour;
    else if (knob.offsetHighlight)
        colour = knob.offsetHighlightColour;
    else
        return;

    auto centre = centreOf (knob);
    KwJuce_Knob::makeGlowFromCenter (g, colour, centre, knob.getWidth(), knob.getHeight());
}
