#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ulka::test
{
// The boxes below view, at any depth, that show (have an area) but reach
// outside the view, as "name (x, y, w, h)" in the view's coordinates; with
// byCentre, only those whose centre lies outside (for captions whose boxes
// are wider than their words, centred on a control at the view's edge).
// JUCE clamps a negative width or height to 0, so a layout's faults show as
// boxes pushed or grown past the view's edges rather than as negative sizes.
inline juce::StringArray boxesOutside (juce::Component& view, bool byCentre = false)
{
    juce::StringArray outside;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            const auto box = view.getLocalArea (&parent, child->getBounds());
            const auto inside = byCentre ? view.getLocalBounds().contains (box.getCentre()) : view.getLocalBounds().contains (box);
            if (! box.isEmpty() && ! inside)
                outside.add (child->getName() + " (" + box.toString() + ")");
            visit (*child);
        }
    };
    visit (view);
    return outside;
}
} // namespace ulka::test
