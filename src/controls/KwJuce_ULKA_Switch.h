#pragma once

#include "controls/HeldGesture.h"
#include "controls/KwJuce_Switch.h"

// The instrument's lever switch with two or three positions. A click on a
// two-position switch flips it; with more positions the lever goes to the
// position nearest the click (on a vertical switch the top is the maximum).
// The press opens a host gesture, the release closes it. Paint derives the
// number of positions from the range and latches a wide switch horizontal.
class KwJuce_ULKA_Switch : public KwJuce_Switch
{
public:
    KwJuce_ULKA_Switch();

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    juce::Colour slotColour = juce::Colours::black;
    int positions = 0;

private:
    void paintLearnOverlay (juce::Graphics& g);

    HeldGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_Switch)
};
