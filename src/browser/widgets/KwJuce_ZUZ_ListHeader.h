#pragma once

#include "browser/widgets/TextBar.h"

// The heading above a list column or field group, in the browser's Oswald
// font. With showSearchBar set (before the first layout) it carries a search
// field in its middle and draws its title at the left.
class KwJuce_ZUZ_ListHeader : public juce::Component
{
public:
    explicit KwJuce_ZUZ_ListHeader (juce::String title);
    ~KwJuce_ZUZ_ListHeader() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Keeps the title clear of a button laid over the header's right end:
    // pixels from the right edge that the title and its margin stay out of.
    // The title stays centred while it clears them, else moves left, else
    // shrinks to the room left.
    void setReservedRight (int pixels);
    // Where and in what font the title is drawn (a centred title without a
    // search bar).
    juce::Rectangle<float> getTitleBounds() const;
    juce::Font getTitleFont() const;
    // The room kept between the title and a reserved area.
    float getTitleMargin() const;

    bool showSearchBar = false;
    TextBar searchBar { true };
    const juce::String title;

private:
    int reservedRight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_ListHeader)
};
