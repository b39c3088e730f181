/*
 * Computes window sizes from a display's user area and keeps the last size in the settings tree.
 * openingSize chains storedSize, isUsableStoredSize, firstOpenSize and store. A shared static
 * override lets tests replace the display area for every rule.
 */
#include "editor/window/EditorSizeRules.h"

#include "resources/PrimaryDisplay.h"

#include <algorithm>

namespace
{
const juce::Identifier widthProperty { "width" };
const juce::Identifier heightProperty { "height" };

// A function-local static, so every caller shares one override, built on first use.
std::optional<juce::Rectangle<int>>& userAreaOverride()
{
    static std::optional<juce::Rectangle<int>> area;
    return area;
}
}

juce::Rectangle<int> EditorSizeRules::userArea()
{
    if (const auto& area = userAreaOverride())
        return *area;

    return PrimaryDisplay::userArea();
}

void EditorSizeRules::setUserAreaForTesting (std::optional<juce::Rectangle<int>> area)
{
    userAreaOverride() = area;
}

EditorSizeRules::Limits EditorSizeRules::limitsFor (juce::Rectangle<int> area)
{
    // Truncated toward zero: a 1920 x 1080 area gives 1862 x 1047.
    const int largestWidth = static_cast<int> (0.97 * static_cast<double> (area.getWidth()));
    const int largestHeight = static_cast<int> (0.97 * static_cast<double> (area.getHeight()));

    // A 919 x 570 area truncates to exactly 891 x 552, so the host may not resize; a 918 x 570
    // area gives 890 on the width, which differs from the minimum, so the flag stays true.
    return { { minimumWidth, minimumHeight },
             { std::max (minimumWidth, largestWidth), std::max (minimumHeight, largestHeight) },
             largestWidth != minimumWidth || largestHeight != minimumHeight };
}

EditorSizeRules::Size EditorSizeRules::firstOpenSize (juce::Rectangle<int> area)
{
    // A 1080-high area gives 756 here, and the next line gives a width of 2551 / 1580 × 756 ≈
    // 1220.6, truncated to 1220.
    const int height = static_cast<int> (0.7 * static_cast<double> (area.getHeight()));
    const int width = static_cast<int> ((baseWidth / baseHeight) * static_cast<float> (height));

    // A small display would give a window below the minimum, which the
    // constrainer could never reach again once the user resizes it.
    if (width < minimumWidth || height < minimumHeight)
        return { minimumWidth, minimumHeight };

    return { width, height };
}

bool EditorSizeRules::isUsableStoredSize (Size size) noexcept
{
    return size.width >= minimumWidth && size.height >= minimumHeight;
}

// Missing properties read as 0, which isUsableStoredSize rejects.
EditorSizeRules::Size EditorSizeRules::storedSize (const juce::ValueTree& settings)
{
    return { static_cast<int> (settings.getProperty (widthProperty)),
             static_cast<int> (settings.getProperty (heightProperty)) };
}

EditorSizeRules::Size EditorSizeRules::openingSize (juce::ValueTree& settings)
{
    const auto stored = storedSize (settings);

    if (isUsableStoredSize (stored))
        return stored;

    const auto size = firstOpenSize (userArea());
    store (settings, size);
    return size;
}

void EditorSizeRules::store (juce::ValueTree& settings, Size size)
{
    settings.setProperty (widthProperty, size.width, nullptr);
    settings.setProperty (heightProperty, size.height, nullptr);
}

float EditorSizeRules::browserScaleFor (int windowWidth) noexcept
{
    // A 1275-wide window scales the browser by about 0.5.
    return static_cast<float> (windowWidth) / baseWidth;
}

juce::Rectangle<int> EditorSizeRules::browserLayoutBounds (int windowWidth, int windowHeight) noexcept
{
    // A 1580-high window gives 0.691 × 1580 = 1091.78, truncated to 1091.
    return { 0, 0, windowWidth, std::min (windowHeight, static_cast<int> (0.691 * static_cast<double> (windowHeight))) };
}
