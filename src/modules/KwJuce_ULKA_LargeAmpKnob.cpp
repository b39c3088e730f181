/*
 * Paints the level knob afresh from its current size each time: a lit body disc with a darker
 * face, the fluted rim, an optional cap, the velocity and aftertouch rings, a white pointer wedge,
 * then one glow, either the red silent glow or the edit-mode glow, and last the MIDI CC mark in
 * learn mode. Later layers cover earlier ones, so the order of the steps below is the stacking
 * order.
 */
#include "modules/KwJuce_ULKA_LargeAmpKnob.h"

#include "controls/InstrumentKnobDrawing.h"

namespace
{
using D = InstrumentKnobDrawing;

juce::Rectangle<float> disc (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
}
}

void KwJuce_ULKA_LargeAmpKnob::paint (juce::Graphics& g)
{
    // A zero-sized knob draws nothing, which keeps the radii and gradients below from collapsing.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Point<float> centre (0.5f * w, 0.5f * h);
    const auto p = position;
    const auto dark = backgroundColour.withBrightness (0.1f);
    const auto bodyRadius = 0.4f * w;
    // For w = 100: bodyRadius 40 and faceRadius 26, leaving a 14-wide band that the rim and the
    // pointer tip use.
    const auto faceRadius = bodyRadius - 0.14f * w;

    // Body, lit from the top edge.
    juce::Path body;
    body.addEllipse (disc (centre, bodyRadius));

    // Drawn before the body fill so that the shadow lies under it: blur 5% of the height, offset 2
    // pixels down.
    if (shadowSize > 0)
        juce::DropShadow (juce::Colour (0x90000000), (int) (0.05f * h), { 0, 2 }).drawForPath (g, body);

    // A radial gradient from light grey near the top edge to dark at 0.36 of the height.
    g.setGradientFill (juce::ColourGradient (juce::Colours::lightgrey, { centre.x, 0.01f * h }, dark,
                                             { centre.x, 0.36f * h }, true));
    g.fillPath (body);

    g.setColour (dark);
    g.fillEllipse (disc (centre, faceRadius));

    // The fluted rim, turned with the knob; darker at the bottom than the
    // other large knobs', so the level reads as a deeper control.
    makeKnobTexure (texture);
    g.setGradientFill (juce::ColourGradient (juce::Colours::lightgrey.withBrightness (0.7f), { centre.x, 0.0f },
                                             juce::Colours::lightgrey.withBrightness (0.15f), { centre.x, 0.65f * h },
                                             false));
    g.strokePath (texture, juce::PathStrokeType (D::rimLineWidth (w), juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));

    if (capOn)
    {
        // Three shrinking discs (0.19, 0.18, 0.175 of the width) leave thin rings of cap colour
        // and translucent grey around a shaded centre.
        g.setColour (capColour);
        g.fillEllipse (disc (centre, 0.19f * w));
        g.setColour (juce::Colour (0x4c808080));
        g.fillEllipse (disc (centre, 0.18f * w));
        g.setGradientFill (juce::ColourGradient (capColour, { centre.x, 0.2f * h }, juce::Colours::black,
                                                 { centre.x, h }, false));
        g.fillEllipse (disc (centre, 0.175f * w));
    }

    D::makeRings (*this, ring1, ring2);
    D::strokeRings (g, *this, ring1, ring2);

    const auto pointer = D::pointerDegrees (p);
    // The base point and two side points at plus and minus pointerHalfAngle lie on the face
    // circle, and the tip on the body circle, so the pointer crosses the rim.
    juce::Path wedge;
    wedge.startNewSubPath (D::pointAt (centre, faceRadius, pointer));
    wedge.lineTo (D::pointAt (centre, faceRadius, pointer - pointerHalfAngle));
    wedge.lineTo (D::pointAt (centre, bodyRadius, pointer));
    wedge.lineTo (D::pointAt (centre, faceRadius, pointer + pointerHalfAngle));
    wedge.closeSubPath();
    g.setColour (juce::Colour (0xb2ffffff));
    g.fillPath (wedge);

    // A silent module glows red before any edit-mode glow.
    if (! locked && (value == 0.0f || mutedHighlight))
    {
        auto glowCentre = centre;
        makeGlowFromCenter (g, mutedHighlightColour, glowCentre, getWidth(), getHeight());
    }
    else
    {
        D::paintHighlightGlow (g, *this);
    }

    // Drawn last, so the MIDI CC mark sits above every glow.
    if (learnMode)
        paintMIDICC (g);
}
