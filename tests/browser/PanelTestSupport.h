/*
 * Helpers shared by the browser panel tests. They run the message loop so queued work lands, build
 * mouse events on a component, paint a component with its children into a transparent ARGB
 * picture, and make the browser's look-and-feel with its style sheet.
 */
#pragma once

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

#include <memory>

namespace ulka::test
{
inline void pumpBrowserMessages (int milliseconds = 40)
{
    // Dispatches queued messages, timers and async calls for that many milliseconds before
    // returning.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A mouse event on component at (x, y) in its own coordinates, pressed at
// (downX, downY).
inline juce::MouseEvent mouseOn (juce::Component& component, float x, float y, juce::ModifierKeys mods,
                                 int clicks = 1, juce::Point<float> down = { -1.0f, -1.0f })
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> where { x, y };
    // A negative x means no press point was given, so the press lies at the event's own position:
    // mouseOn (c, 10, 5, leftButton) is pressed at (10, 5).
    const auto pressedAt = down.x < 0.0f ? where : down;
    const auto now = juce::Time::getCurrentTime();
    return { source, where, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, pressedAt, now, clicks, false };
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys commandLeftButton { juce::ModifierKeys::leftButtonModifier
                                                    | juce::ModifierKeys::commandModifier };

// Paints a component and its children into a new picture.
inline juce::Image renderWhole (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline std::unique_ptr<KwJuce_ZUZ_LookAndFeel> makeBrowserLookAndFeel()
{
    return std::make_unique<KwJuce_ZUZ_LookAndFeel> (std::make_unique<ZUZ_StyleSheet>());
}
}
