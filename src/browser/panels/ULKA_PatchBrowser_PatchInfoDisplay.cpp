/*
 * Rearranges the base info panel into four equal columns inside a margin of a tenth of the width
 * on each side, and opens the notes popup downward from the notes. Selection and removal handling
 * stay with the base class; only the layout and the notes hover callbacks change.
 */
#include "browser/panels/ULKA_PatchBrowser_PatchInfoDisplay.h"

#include <cmath>

namespace
{
// A single-precision product rounded to the nearest integer, ties to even.
int nearest (float share, int size)
{
    return (int) std::nearbyint (share * (float) size);
}
}

// The base constructor sets its hover callbacks first; the ones set here replace them and toggle
// only the popup.
ULKA_PatchBrowser_PatchInfoDisplay::ULKA_PatchBrowser_PatchInfoDisplay (KwJuce_ZUZ_MDL_Manager* libraryToFollow)
    : KwJuce_ZUZ_PatchInfo (libraryToFollow)
{
    // The popup opens below the notes, where this layout has room, so the
    // tags beside it stay in view.
    notesValue.onMouseEnter = [this]
    {
        if (notesDoNotFit())
            notesPopup.setVisible (true);
    };
    notesValue.onMouseExit = [this]
    {
        if (notesDoNotFit())
            notesPopup.setVisible (false);
    };
}

ULKA_PatchBrowser_PatchInfoDisplay::~ULKA_PatchBrowser_PatchInfoDisplay() = default;

void ULKA_PatchBrowser_PatchInfoDisplay::paint (juce::Graphics& g)
{
    KwJuce_ZUZ_PatchInfo::paint (g);
}

void ULKA_PatchBrowser_PatchInfoDisplay::resized()
{
    // For a 400 by 90 panel the margin is 40 and the columns are 80 wide, at x 40, 120 and 200,
    // with the tags at 280; rows are 30 high and each value is 64 wide.
    const auto w = getWidth();
    const auto h = getHeight();
    const auto margin = nearest (0.1f, w);
    const auto areaWidth = juce::jmax (0, w - 2 * margin);
    const auto areaHeight = juce::jmax (0, h);
    const auto quarter = areaWidth / 4;
    const auto rowHeight = nearest (0.33333f, h);

    auto columnX = margin;
    auto widthLeft = areaWidth;

    for (auto [heading, value] : { std::pair<UnderlinedLabel*, InfoLabel*> { &nameHeading, &nameValue },
                                   { &authorHeading, &authorValue },
                                   { &notesHeading, &notesValue } })
    {
        const auto columnWidth = juce::jmin (quarter, widthLeft);
        const auto headingHeight = juce::jmin (areaHeight, rowHeight);
        heading->setBounds (columnX, 0, columnWidth, headingHeight);
        // Values stop a fifth short of the column, which keeps them apart.
        value->setBounds (columnX, headingHeight, juce::jmax (0, columnWidth - columnWidth / 5),
                          juce::jmin (areaHeight - headingHeight, rowHeight));
        columnX += columnWidth;
        widthLeft -= columnWidth;
    }

    setTagBounds (tagsHeading, tagLabels, { columnX, 0, juce::jmin (widthLeft, quarter), areaHeight });

    // In the 400 by 90 example the lift is 9, so the popup is 64 wide and runs from y 21 down to
    // 90, over the space under the notes.
    const auto lift = nearest (0.1f, h);
    notesPopup.setBounds (notesValue.getX(), notesValue.getY() - lift, notesValue.getWidth(),
                          juce::jmax (0, 2 * notesValue.getHeight() + lift));
}

void ULKA_PatchBrowser_PatchInfoDisplay::setTagBounds (UnderlinedLabel& heading, std::array<InfoLabel, maxTags>& tags,
                                                       juce::Rectangle<int> area)
{
    const auto h = getHeight();
    heading.setBounds (area.getX(), area.getY(), area.getWidth(), juce::jmin (area.getHeight(), h / 3));
    // The chip row starts under the heading, at the heading's x; for a height of 90, 0.333333 * 90
    // truncates to 29.
    placeTagRow (tags, heading.getX(), heading.getBottom(), (int) (0.333333 * h));
}
