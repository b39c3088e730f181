/*
 * Draws the small instrument knob, recomputing its geometry from the width on every paint: a
 * shadowed black body, a dark pointer wedge outside the body tinted toward the ends of the range,
 * the top-lit fluted rim, an optional cap, the highlight glow, the velocity and aftertouch rings,
 * optional curved arrows and the learn overlay. A value set from outside is ignored while locked;
 * otherwise the new effective value also sets a linked view's velocity ring amount.
 */
#include "controls/KwJuce_ULKA_SmallKnob.h"

#include "controls/InstrumentKnobDrawing.h"

#include <array>

namespace
{
using D = InstrumentKnobDrawing;

const juce::Colour shadowColour (0x90000000);
const juce::Colour pointerGrey (0x80555555);
const juce::Colour capGrey (0x4c808080);
}

KwJuce_ULKA_SmallKnob::KwJuce_ULKA_SmallKnob()
{
    knobColour = getColourFromHex ("2F2D2E");
    shadowSize = 1;
    backgroundColour = getColourFromHex ("EAE2D6");
    D::setInstrumentDefaults (*this);

    // The pointer reaches past the body.
    setPaintingIsUnclipped (true);
}

void KwJuce_ULKA_SmallKnob::setValueNormalised (float normalised)
{
    // A locked knob neither changes nor updates its linked view.
    if (locked)
        return;

    KwJuce_Knob::setValueNormalised (normalised);

    // Also when the value did not change: the linked ring may have been
    // drawn from an older amount.
    if (linkedView != nullptr)
        linkedView->setVelocityRingAmount (getEffectiveValue());
}

void KwJuce_ULKA_SmallKnob::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Geometry follows the width on every paint.
    velocityRingInset = aftertouchRingInset = (int) (0.38f * w);
    // Whole pixels from the width; e.g. width 50 gives ring inset 19 and thickness 2.
    velocityRingThickness = aftertouchRingThickness = (int) (0.04f * w);
    knobMargin = 0;
    bodyInset = 0.14f * w;
    // The half angle is reset here on each paint, so any other value lasts only until the next
    // repaint.
    pointerHalfAngle = 14.0f;

    const juce::Point<float> centre (w / 2.0f, h / 2.0f);
    const auto p = position;
    const auto pointer = D::pointerDegrees (p);
    const auto bodyRadius = 0.24f * w;

    // Body.
    juce::Path body;
    body.addEllipse (centre.x - bodyRadius, centre.y - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);

    // The body shadow's radius is 5% of the height; shadowSize only switches it on.
    if (shadowSize > 0)
        juce::DropShadow (shadowColour, (int) (0.05f * h), { 0, 2 }).drawForPath (g, body);

    g.setColour (juce::Colours::black);
    g.fillPath (body);

    // Pointer: a dark wedge outside the body, tinted toward both ends.
    juce::Path wedge;
    // Base corners on the body's edge at the pointer angle plus and minus pointerHalfAngle, tip at
    // 0.38 of the width; e.g. width 50 gives base radius 12 and tip radius 19.
    wedge.startNewSubPath (D::pointAt (centre, bodyRadius, pointer + pointerHalfAngle));
    wedge.lineTo (D::pointAt (centre, 0.38f * w, pointer));
    wedge.lineTo (D::pointAt (centre, bodyRadius, pointer - pointerHalfAngle));
    wedge.closeSubPath();

    if (shadowSize > 0)
        juce::DropShadow (shadowColour, shadowSize, { 0, 2 }).drawForPath (g, wedge);

    g.setColour (pointerGrey);
    g.fillPath (wedge);
    // The tint's alpha is (1 - 2p) squared, clamped to 0..1: 0 at the middle position, 1 at either
    // end; e.g. p = 0.25 gives 0.25.
    const auto fromMiddle = 1.0f - 2.0f * p;
    g.setColour (pointerTintColour.withAlpha (juce::jlimit (0.0f, 1.0f, fromMiddle * fromMiddle)));
    g.fillPath (wedge);
    g.setColour (knobColour);
    // The outline in the knob colour is 2% of the width thick.
    g.strokePath (wedge, juce::PathStrokeType (0.02f * w));

    // Rim, lit from above.
    D::makeKnobTexture (texture, w, h, p);
    g.setGradientFill (juce::ColourGradient (juce::Colours::lightgrey.withBrightness (0.95f), centre.x, 0.0f,
                                             juce::Colours::lightgrey.withBrightness (0.25f), centre.x, 0.65f * h, false));
    g.strokePath (texture, juce::PathStrokeType (D::rimLineWidth (w)));

    // Cap: a rim disc, a faint grey ring and a dished top.
    if (capOn)
    {
        const auto disc = [&] (float radius) {
            return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
        };

        // capRadius holds the outer disc's radius while the cap is drawn and is left at the dished
        // top's 0.175 of the width before the glow and rings below.
        capRadius = 0.19f * w;
        g.setColour (knobColour);
        g.fillEllipse (disc (capRadius));
        g.setColour (capGrey);
        g.fillEllipse (disc (capRadius - 0.01f * w));
        g.setGradientFill (juce::ColourGradient (knobColour, centre.x, 0.2f * h, juce::Colours::black, centre.x, h, false));
        g.fillEllipse (disc (0.175f * w));
        capRadius = 0.175f * w;
    }

    // Unlike the large knob, the glow and rings come after the rim and cap and lie over them, and
    // the arrows go on top of the rings.
    D::paintHighlightGlow (g, *this);

    D::makeRings (*this, ring1, ring2);
    D::strokeRings (g, *this, ring1, ring2);

    if (arrows)
        paintArrows (g, centre, w);

    if (learnMode)
        paintMIDICC (g);
}

void KwJuce_ULKA_SmallKnob::paintArrows (juce::Graphics& g, juce::Point<float> centre, float w)
{
    // The arrows run 0.15 of the width outside the body, on a circle of radius 0.39 of the width.
    const auto radius = 0.24f * w + 0.15f * w;
    const auto line = 0.01f * w;
    g.setColour (juce::Colours::black);

    // Both arrows curve downward: one on each side.
    for (const auto [from, to, head] : { std::array<float, 3> { 40.0f, 120.0f, 130.0f },
                                         std::array<float, 3> { 320.0f, 240.0f, 230.0f } })
    {
        juce::Path arc;
        // Angles run clockwise from twelve o'clock, as addCentredArc takes them: the right arrow
        // goes from 40 to 120 degrees, the left from 320 back to 240, so each bends downward.
        arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (from), juce::degreesToRadians (to), true);
        g.strokePath (arc, juce::PathStrokeType (line));

        juce::Path arrow;
        const auto tip = D::pointAt (centre, radius, head);
        // The head runs from the arc's end to a point 10 degrees further on, so it points along
        // the arc's direction.
        arrow.addArrow ({ arc.getCurrentPosition(), tip }, line, 0.05f * w, 0.1f * w);
        g.fillPath (arrow);
    }
}
