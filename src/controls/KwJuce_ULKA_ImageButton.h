#pragma once

#include "controls/KwJuce_ImageButton.h"

// The instrument's square backlit button: the shared two-frame button
// picture, partly transparent, drawn over a fill of the lit or the body
// colour, with a drop shadow and an optional caption.
class KwJuce_ULKA_ImageButton : public KwJuce_ImageButton
{
public:
    KwJuce_ULKA_ImageButton();

    void paint (juce::Graphics& g) override;

    // Double-clicks neither reset the value nor remove a MIDI mapping.
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    // The area inside the shadow margin, where fill and picture go.
    juce::Rectangle<int> getInnerArea() const;

    // The fills of the lit and the unlit button.
    juce::Colour getLitFill() const;
    juce::Colour getUnlitFill() const;

protected:
    // The shadow, the fill and the chosen frame of the picture, then the
    // caption in the given font and the learn overlay.
    void paintFace (juce::Graphics& g, juce::Colour fill, bool onFrame, const juce::Font& captionFont);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_ImageButton)
};
