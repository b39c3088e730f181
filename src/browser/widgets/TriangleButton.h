#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A white triangle that opens a drop-down. It points up when built; owners
// set pointsDown and call updateShape to turn it.
class TriangleButton : public juce::ShapeButton
{
public:
    TriangleButton();
    ~TriangleButton() override;

    // Sets the shape from area in the direction pointsDown asks for.
    void updateShape();

    bool pointsDown = false;
    juce::Rectangle<float> area { 10.0f, 25.0f, 45.0f, 20.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriangleButton)
};
