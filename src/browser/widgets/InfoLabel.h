#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A value or tag of the patch info panel: its text over a highlight as wide
// as the text (a "chip"), or, in panel style, a framed box of text. Hover
// callbacks are called only when hoverEnabled is set, and then both must be
// set. Needs a browser look-and-feel above it for the highlight colour.
class InfoLabel : public juce::Label
{
public:
    InfoLabel();
    ~InfoLabel() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The highlight's width: 0 for an empty label, otherwise the text's width
    // in the label's font plus 10, scaled by the browser's font-size multiplier.
    float returnBackgroundWidth();

    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;
    bool hoverEnabled = false;
    bool panelStyle = false;

private:
    void paintPanel (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoLabel)
};
