#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Lies over the whole patch browser and draws the two dividers: under the
// header (logo and patch info) at a fifth of its height and over the bottom
// bar at nine tenths. Lets every click through to the panels beneath.
class BrowserBorder : public juce::Component
{
public:
    BrowserBorder();
    ~BrowserBorder() override;

    void paint (juce::Graphics& g) override;

    static constexpr float headerLine = 0.2f;
    static constexpr float footerLine = 0.9f;
    static constexpr float thickness = 2.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserBorder)
};
