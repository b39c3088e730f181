#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A heading of the patch info panel: the label's text with a line in the
// text colour along its bottom edge, under the left four fifths.
class UnderlinedLabel : public juce::Label
{
public:
    UnderlinedLabel();
    ~UnderlinedLabel() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UnderlinedLabel)
};
