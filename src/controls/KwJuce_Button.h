#pragma once

#include "controls/HeldGesture.h"
#include "controls/KwJuce_View.h"

#include <functional>

// A two-state push control: the press opens a host gesture, the release
// flips the value between 0 and 1, runs the value callback, tells the
// listeners (the binding writes the parameter) and closes the gesture.
// Subclasses bring their own look; this paint is the plain default.
class KwJuce_Button : public KwJuce_View
{
public:
    KwJuce_Button() = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

    std::function<void (float)> valueCallback;
    bool pressed = false;
    bool toggle = true;
    juce::Colour onColour = juce::Colours::black;
    juce::Colour litColour = juce::Colour (0x00000000);

protected:
    // Subclasses that replace the release end this, never a gesture of their own.
    HeldGesture gesture;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_Button)
};
