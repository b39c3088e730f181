#pragma once

#include "controls/KwJuce_View.h"

// A linear control: a click or drag sets the value from where the mouse is
// along it (bottom to top, or left to right). Opens no host gesture; it
// reports the drag as action messages "bg,", value and "eg," (each followed
// by "," and its index) besides telling its listeners.
class KwJuce_Slider : public KwJuce_View
{
public:
    KwJuce_Slider() = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override {}
    void paintMIDICC (juce::Graphics& g) override;

    // The value a mouse position stands for: the span (cut to a whole
    // number) mapped over the width or height, clamped, and rounded half up
    // for a whole-number control.
    float valueAt (juce::Point<float> where) const;

    bool vertical = true;

protected:
    void sendValueMessage();
    juce::String indexText() const { return juce::String (index); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_Slider)
};
