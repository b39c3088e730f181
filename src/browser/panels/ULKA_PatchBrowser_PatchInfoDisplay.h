#pragma once

#include "browser/panels/KwJuce_ZUZ_PatchInfo.h"

// Ulka's patch info panel: name, author, notes and tags side by side in four
// columns, the tags in one row under their heading, and a notes popup that
// opens over the space under the notes without hiding the tags.
class ULKA_PatchBrowser_PatchInfoDisplay : public KwJuce_ZUZ_PatchInfo
{
public:
    explicit ULKA_PatchBrowser_PatchInfoDisplay (KwJuce_ZUZ_MDL_Manager* library);
    ~ULKA_PatchBrowser_PatchInfoDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The heading across the top of area, the tags in one row beneath it.
    void setTagBounds (UnderlinedLabel& heading, std::array<InfoLabel, maxTags>& tags, juce::Rectangle<int> area);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_PatchBrowser_PatchInfoDisplay)
};
