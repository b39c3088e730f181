/*
 * Builds the button's pressed and normal drawings from embedded SVG data, or from a file when the
 * given path names an existing one, recolours their black, and paints the drawing for the pressed
 * or normal state centred in the bounds.
 */
#include "editor/strip/SVG_Button.h"

namespace kestrow::gui
{
const juce::Colour SVG_Button::glyphColour { 0xffb5b5b1 };

SVG_Button::SVG_Button (const void* svgData, size_t svgDataSize, juce::String svgFilePath)
    : juce::Button ("button"),
      svgFile (std::move (svgFilePath))
{
    if (svgData != nullptr && svgDataSize > 0)
    {
        downDrawable = juce::Drawable::createFromImageData (svgData, svgDataSize);
        normalDrawable = juce::Drawable::createFromImageData (svgData, svgDataSize);
    }

    // Parsed after the embedded data, the file replaces both drawings when it exists.
    if (svgFile.isNotEmpty() && juce::File (svgFile).existsAsFile())
    {
        downDrawable = juce::Drawable::createFromImageFile (juce::File (svgFile));
        normalDrawable = juce::Drawable::createFromImageFile (juce::File (svgFile));
    }

    // Only drawings that parsed are recoloured; a failed parse leaves a null pointer.
    for (auto* drawable : { downDrawable.get(), normalDrawable.get() })
        if (drawable != nullptr)
            drawable->replaceColour (juce::Colours::black, glyphColour);
}

SVG_Button::~SVG_Button() = default;

void SVG_Button::paintButton (juce::Graphics& g, bool, bool shouldDrawButtonAsDown)
{
    // With no data and no file, or a picture that did not parse, the button paints nothing.
    if (downDrawable == nullptr || normalDrawable == nullptr)
        return;

    auto& drawable = shouldDrawButtonAsDown ? *downDrawable : *normalDrawable;
    drawable.drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}
}
