#include "browser/widgets/UnderlinedLabel.h"

UnderlinedLabel::UnderlinedLabel() = default;
UnderlinedLabel::~UnderlinedLabel() = default;

void UnderlinedLabel::paint (juce::Graphics& g)
{
    getLookAndFeel().drawLabel (g, *this);

    // Centred on the bottom edge: the lower half falls outside and is clipped.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (findColour (textColourId));
    g.drawLine (0.0f, h, 0.8f * w, h, 0.2f * h);
}
