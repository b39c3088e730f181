#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The strip between the two rows of modules that shows the keyboard split:
// black, or gold while the split is on. It is a child of the editor's main
// component of its own, added after the panels it lies over and before
// anything shown over the editor later, so that the editor's alerts cover it
// like everything else. Clicks pass through it to the panels beneath.
class KeyboardSplitStrip : public juce::Component
{
public:
    KeyboardSplitStrip();

    void setStripColour (juce::Colour newColour);
    juce::Colour getStripColour() const noexcept { return colour; }

    void paint (juce::Graphics& g) override;

private:
    juce::Colour colour { juce::Colours::black };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardSplitStrip)
};
