/*
 * Draws the large instrument knob from the geometry resized() stores as fractions of the width and
 * height. Paint layers a shadowed, top-lit skirt, a dark body, the turning fluted rim, an optional
 * three-disc cap, the velocity and aftertouch rings, a light pointer wedge and the highlight glow,
 * then the learn overlay. The shared drawing helpers build the rim and the rings and turn the
 * position into the pointer's angle; paint relies on the geometry resized() last stored.
 */
#include "controls/KwJuce_ULKA_LargeKnob.h"

#include "controls/InstrumentKnobDrawing.h"

namespace
{
using D = InstrumentKnobDrawing;

juce::Rectangle<float> disc (juce::Point<float> centre, float radius)
{
    // A square of side 2r centred on the point, so that ellipses can be given by centre and
    // radius.
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
}
}

KwJuce_ULKA_LargeKnob::KwJuce_ULKA_LargeKnob()
{
    shadowSize = 2;
    backgroundColour = getColourFromHex ("2F2D2E");
    D::setInstrumentDefaults (*this);
}

void KwJuce_ULKA_LargeKnob::makeKnobTexure (juce::Path& path) const
{
    D::makeKnobTexture (path, (float) getWidth(), (float) getHeight(), position);
}

void KwJuce_ULKA_LargeKnob::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Insets and thicknesses are kept as whole pixels, so they grow in steps; e.g. width 100 gives
    // inset 20 and thickness 8.
    velocityRingInset = aftertouchRingInset = (int) (0.2f * w);
    velocityRingThickness = aftertouchRingThickness = (int) (0.08f * w);
    knobMargin = 0;
    bodyInset = 0.14f * w;

    auto& c = geometry;
    c.bounds = getLocalBounds().toFloat();
    c.centre = { w / 2.0f, h / 2.0f };
    c.skirtRadius = 0.4f * w;
    c.bodyRadius = 0.26f * w;
    c.pointerBaseRadius = 0.26f * w;
    c.capRadii = { 0.19f * w, 0.18f * w, 0.175f * w };
    capRadius = c.capRadii[0];
    c.skirtLight = { c.centre.x, 0.01f * h };
    c.skirtDark = { c.centre.x, 0.36f * h };
    c.rimLight = { c.centre.x, 0.0f };
    c.rimDark = { c.centre.x, 0.65f * h };
    c.capLight = { (float) (getWidth() / 2), 0.2f * h };
    c.capDark = { c.centre.x, h };
}

void KwJuce_ULKA_LargeKnob::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const auto& c = geometry;
    const auto w = (float) getWidth();
    const auto p = position;
    // The body and the skirt's dark end both use the background colour at 10% brightness.
    const auto dark = backgroundColour.withBrightness (0.1f);

    // Skirt, lit from the top edge.
    juce::Path skirt;
    skirt.addEllipse (disc (c.centre, c.skirtRadius));

    // The shadow goes down before the skirt fill, so only the part of it outside the skirt,
    // shifted 2 px down, stays visible.
    if (shadowSize > 0)
        juce::DropShadow (juce::Colour (0x90000000), shadowSize, { 0, 2 }).drawForPath (g, skirt);

    // Radial from just below the top edge: light grey there, dark 0.35 of the height further down.
    g.setGradientFill (juce::ColourGradient (juce::Colours::lightgrey, c.skirtLight, dark, c.skirtDark, true));
    g.fillPath (skirt);

    // Body.
    g.setColour (dark);
    g.fillEllipse (disc (c.centre, c.bodyRadius));

    // Rim.
    makeKnobTexure (texture);
    // Linear rather than radial: the rim runs from lighter at the top edge to darker at 0.65 of
    // the height.
    g.setGradientFill (juce::ColourGradient (juce::Colours::lightgrey.withBrightness (0.7f), c.rimLight,
                                             juce::Colours::lightgrey.withBrightness (0.3f), c.rimDark, false));
    g.strokePath (texture, juce::PathStrokeType (D::rimLineWidth (w)));

    // Cap.
    if (capOn)
    {
        g.setColour (capColour);
        g.fillEllipse (disc (c.centre, c.capRadii[0]));
        g.setColour (juce::Colour (0x4c808080));
        g.fillEllipse (disc (c.centre, c.capRadii[1]));
        g.setGradientFill (juce::ColourGradient (capColour, c.capLight, juce::Colours::black, c.capDark, false));
        g.fillEllipse (disc (c.centre, c.capRadii[2]));
    }

    // The rings are built and stroked after the cap, so they lie over it and under the pointer.
    D::makeRings (*this, ring1, ring2);
    D::strokeRings (g, *this, ring1, ring2);

    // Pointer wedge over the rings.
    const auto pointer = D::pointerDegrees (p);
    juce::Path wedge;
    // The wedge's base spans pointerHalfAngle either side of the pointer at the body radius and
    // its tip reaches the skirt's edge; e.g. width 100 puts the base at radius 26 and the tip at
    // 40.
    wedge.startNewSubPath (D::pointAt (c.centre, c.pointerBaseRadius, pointer));
    wedge.lineTo (D::pointAt (c.centre, c.pointerBaseRadius, pointer + pointerHalfAngle));
    wedge.lineTo (D::pointAt (c.centre, c.skirtRadius, pointer));
    wedge.lineTo (D::pointAt (c.centre, c.pointerBaseRadius, pointer - pointerHalfAngle));
    wedge.closeSubPath();
    g.setColour (juce::Colour (0xb2ffffff));
    g.fillPath (wedge);

    D::paintHighlightGlow (g, *this);

    if (learnMode)
        paintMIDICC (g);
}
