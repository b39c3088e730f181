#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"

#include "browser/lookandfeel/ZUZ_StyleSheet.h"

KwJuce_ZUZ_ListHeader::KwJuce_ZUZ_ListHeader (juce::String headerTitle)
    : title (std::move (headerTitle))
{
    setOpaque (true);
    // Without the search bar it keeps an empty size.
    addAndMakeVisible (searchBar);
    searchBar.placeholderText = " Search...";
}

KwJuce_ZUZ_ListHeader::~KwJuce_ZUZ_ListHeader() = default;

void KwJuce_ZUZ_ListHeader::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId).darker (0.25f));
    g.fillRect (-1, -1, getWidth() + 2, getHeight() + 2);

    g.setColour (findColour (juce::ListBox::textColourId));
    g.setFont (ZUZ_StyleSheet::getOswaldFont());

    if (showSearchBar)
        g.drawText ("   " + title, getLocalBounds(), juce::Justification::left, true);
    else
        g.drawText (title, getLocalBounds(), juce::Justification::centred, true);
}

void KwJuce_ZUZ_ListHeader::resized()
{
    if (! showSearchBar)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    searchBar.setBounds (juce::roundToInt (0.25f * w), juce::roundToInt (0.2f * h),
                         juce::roundToInt (0.5f * w), juce::roundToInt (0.6f * h));
}
