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

    bool showSearchBar = false;
    TextBar searchBar { true };
    const juce::String title;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_ListHeader)
};
