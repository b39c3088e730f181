#pragma once

#include "controls/KwJuce_Knob.h"

// Drawing shared by the instrument's small and large knobs. Angles are in
// degrees clockwise from 12 o'clock; a knob at position p points at
// 225 + 270 p (half past seven at 0, twelve at 0.5, half past four at 1).
struct InstrumentKnobDrawing
{
    // What both knobs start with: both rings on in yellow and blue with the
    // green overlap, the cap on, a 14-degree pointer, no muted look, and the
    // value 0.5 shown at position 0 until the first update.
    static void setInstrumentDefaults (KwJuce_Knob& knob);

    static float pointerDegrees (float position) noexcept { return 225.0f + 270.0f * position; }

    // The rim's line is 2 % of the width, but never thinner than one and a
    // half pixels: thinner, antialiasing washes the notches out on small knobs.
    static float rimLineWidth (float width) noexcept { return juce::jmax (1.5f, 0.02f * width); }

    static juce::Point<float> pointAt (juce::Point<float> centre, float radius, float degrees) noexcept;

    // The fluted rim: twelve half-ellipse notches on a circle, bulging toward
    // the centre and joined by straight lines, turned with the knob.
    static void makeKnobTexture (juce::Path& texture, float width, float height, float position);

    // The velocity ring (ring1) and the aftertouch ring (ring2): arcs from the
    // knob's position to its position plus the ring's amount, kept in 0..1.
    static void makeRings (const KwJuce_Knob& knob, juce::Path& ring1, juce::Path& ring2);

    // Strokes the rings so that, where both run the same way, the common part
    // of the shorter one shows in the overlap colour.
    static void strokeRings (juce::Graphics& g, const KwJuce_Knob& knob, const juce::Path& ring1, const juce::Path& ring2);

    // The edit-mode glow (muted before group before offset); none while locked.
    static void paintHighlightGlow (juce::Graphics& g, const KwJuce_Knob& knob);
};
