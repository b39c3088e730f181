#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrow::gui
{
// A button that is only a vector picture: one drawing while held down,
// another otherwise, fitted into the bounds and centred. Black in the
// picture is shown in the strip's light grey. No highlight on hover.
class SVG_Button : public juce::Button
{
public:
    // The picture comes from the embedded SVG data, or from svgFilePath when
    // that names an existing file.
    SVG_Button (const void* svgData, size_t svgDataSize, juce::String svgFilePath = {});
    ~SVG_Button() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static const juce::Colour glyphColour;

    juce::String svgFile;
    std::unique_ptr<juce::Drawable> downDrawable;
    std::unique_ptr<juce::Drawable> normalDrawable;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SVG_Button)
};
}
