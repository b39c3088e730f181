#pragma once

#include "controls/KwJuce_Display.h"

// The rear-panel screen that picks a module's LFO shape: draws the shape as
// a glowing line icon (triangle, sine, rising ramp, half step, square step,
// random steps); a click on the upper half steps to the previous shape, on
// the lower half to the next. In group editing the lines turn light green.
class KwJuce_ULKA_WaveDisplay : public KwJuce_Display
{
public:
    static constexpr int numberOfShapes = 6;

    KwJuce_ULKA_WaveDisplay();
    ~KwJuce_ULKA_WaveDisplay() override = default;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Appends the icon of a shape (0 to 5) to path inside the icon box of a
    // w x h screen; any other shape appends nothing.
    static void addShapeIcon (juce::Path& path, int shape, float w, float h);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_WaveDisplay)
};
