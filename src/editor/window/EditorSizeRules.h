#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The editor window's size rules: a fixed aspect ratio, limits taken from the
// primary display's user area, a first size of 70 % of that area's height,
// and the last size, remembered as "width" and "height" in the processor's
// user settings. Message thread.
class EditorSizeRules
{
public:
    // The size the editor's layout is designed at and scaled from.
    static constexpr float baseWidth = 2551.0f;
    static constexpr float baseHeight = 1580.0f;
    // What the constrainer enforces; deliberately not baseWidth / baseHeight.
    static constexpr double aspectRatio = 1.614;
    static constexpr int minimumWidth = 891;
    static constexpr int minimumHeight = 552;

    struct Size
    {
        int width = 0, height = 0;
        bool operator== (const Size& other) const noexcept { return width == other.width && height == other.height; }
        bool operator!= (const Size& other) const noexcept { return ! operator== (other); }
    };

    struct Limits
    {
        Size minimum, maximum;
        // The host may resize unless 97 % of the user area is exactly the
        // minimum on both sides: a display too small for the minimum still
        // lets the user resize within what the window can take.
        bool hostMayResize = true;
    };

    // The primary display's user area (1920 x 1080 without a display), or
    // the area a test set.
    static juce::Rectangle<int> userArea();
    // Replaces the user area for every rule until called with nullopt.
    static void setUserAreaForTesting (std::optional<juce::Rectangle<int>> area);

    // Minimum 891 x 552; maximum 97 % of the user area, each side truncated
    // and raised to the minimum when smaller.
    static Limits limitsFor (juce::Rectangle<int> area);
    // 70 % of the user area's height, the base aspect ratio for the width;
    // raised to the minimum size when either side falls below it.
    static Size firstOpenSize (juce::Rectangle<int> area);
    // A stored size counts only when both sides reach the minimum; anything
    // smaller (a damaged or hand-edited file, a height of 0) is no size.
    static bool isUsableStoredSize (Size size) noexcept;

    // The size the window opens at: the stored size as it is when usable,
    // else the first-open size for the user area, stored in settings at once.
    static Size openingSize (juce::ValueTree& settings);
    static Size storedSize (const juce::ValueTree& settings);
    // Writes "width" and "height", notifying the tree's listeners, no undo.
    static void store (juce::ValueTree& settings, Size size);

    // The patch browser is laid out once at the base size and then drawn
    // scaled by the window's width over the base width.
    static float browserScaleFor (int windowWidth) noexcept;
    // The browser's bounds at its single layout: the full width, 69.1 % of
    // the height.
    static juce::Rectangle<int> browserLayoutBounds (int windowWidth, int windowHeight) noexcept;
};
