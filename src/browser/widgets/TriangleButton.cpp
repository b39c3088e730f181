/*
 * Builds the button's triangle from area and passes it to ShapeButton; all three state colours are
 * white, so hover and press never recolour it.
 */
#include "browser/widgets/TriangleButton.h"

TriangleButton::TriangleButton()
    : juce::ShapeButton ("Triangle", juce::Colours::white, juce::Colours::white, juce::Colours::white)
{
    updateShape();
}

TriangleButton::~TriangleButton() = default;

void TriangleButton::updateShape()
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path triangle;

    // Pointing down puts the apex at the bottom middle of area and the base along its top edge.
    if (pointsDown)
        triangle.addTriangle (x, y, x + w / 2.0f, y + h, x + w, y);
    else
        triangle.addTriangle (x, y + h, x + w / 2.0f, y, x + w, y + h);

    setShape (triangle, true, true, false);
}
