#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KwJuce_ZUZ_PatchList;

// Laid over a patch-list row: the favourite heart, the alpha mark and, in
// program-change mode, the name, the pick outline and the drag source.
// Outside that mode clicks pass through to the list box.
class PatchListboxRowComponent : public juce::Component
{
public:
    PatchListboxRowComponent (KwJuce_ZUZ_PatchList& owner, int row);

    // Picks rows (program-change mode only).
    void mouseDown (const juce::MouseEvent& event) override;
    // Starts a drag of the picked patches (program-change mode only).
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Shows row; follows the list's mode, selection and the row's favourite.
    void update (int row);

    // What a drag shows: the name, and " + n more" for a picked group.
    juce::String getDragLabel() const;

    // The picture dragged for label: white text on transparent, shown at
    // 0.9 of the row's size.
    static juce::ScaledImage makeDragImage (const juce::String& label, int width, int height);

    int rowIndex = -1;
    juce::ValueTree node;
    KwJuce_ZUZ_PatchList& list;
    juce::String dragDescription { "ProgramChange" };
    juce::ImageButton favouriteButton;
    juce::Image heartImage, heartOutlineImage;
    juce::ImageButton alphaMarker;
    juce::Image alphaImage;
    bool isSelectedRow = false;

private:
    void tint (juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchListboxRowComponent)
};
