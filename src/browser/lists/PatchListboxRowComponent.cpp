/*
 * Lays one component over each painted patch row: an alpha marker and a heart button that writes
 * the row's favourite flag. The component is bound to a row of the owning list's listTree by
 * update, which also runs again when the list box reuses it for another row. In program-change
 * mode the component takes the mouse. It paints the name and the outline of picked rows, picks
 * rows by setting their multidrag flag, and starts drags that carry the picked rows to
 * program-change slots.
 */
#include "browser/lists/PatchListboxRowComponent.h"

#include "browser/widgets/FractionPlacement.h"

#include "BinaryData.h"
#include "browser/lists/KwJuce_ZUZ_PatchList.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "patchstore/BrowserIdentifiers.h"

namespace
{
juce::Image embedded (const void* data, int size)
{
    // ImageCache lets every row share one decoded copy of each icon.
    return juce::ImageCache::getFromMemory (data, size);
}
}

PatchListboxRowComponent::PatchListboxRowComponent (KwJuce_ZUZ_PatchList& owner, int row)
    : list (owner),
      heartImage (embedded (BinaryData::heart_icon_png, BinaryData::heart_icon_pngSize)),
      heartOutlineImage (embedded (BinaryData::heart_outline_icon_png, BinaryData::heart_outline_icon_pngSize)),
      alphaImage (embedded (BinaryData::alpha_icon_png, BinaryData::alpha_icon_pngSize))
{
    // Outside program-change mode the row lets clicks through to the list box, while the heart, a
    // child, stays clickable.
    setInterceptsMouseClicks (list.progChangeMode, true);

    addAndMakeVisible (alphaMarker);
    // Disabled and not taking clicks, the alpha marker only shows that the row has an alpha.
    alphaMarker.setEnabled (false);
    alphaMarker.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (favouriteButton);
    favouriteButton.setBufferedToImage (true);
    favouriteButton.setClickingTogglesState (true);
    tint (juce::Colours::white);
    favouriteButton.onClick = [this]
    {
        // The flag is written straight into the row with no undo manager.
        if (node.isValid())
            node.setProperty (BrowserIdentifiers::favID, favouriteButton.getToggleState(), nullptr);
    };

    update (row);
}

void PatchListboxRowComponent::tint (juce::Colour colour)
{
    alphaMarker.setImages (false, true, true, alphaImage, 1.0f, colour, alphaImage, 1.0f, colour, alphaImage, 1.0f, colour);
    // When off, the heart is a grey outline; the tint colours the outline on hover and the filled
    // heart when on.
    favouriteButton.setImages (false, true, true, heartOutlineImage, 1.0f, juce::Colours::grey,
                               heartOutlineImage, 1.0f, colour, heartImage, 1.0f, colour);
}

void PatchListboxRowComponent::update (int row)
{
    rowIndex = row;
    // A row past the end gives an invalid node, which hides the marker and leaves the heart off.
    node = list.listTree.getChild (row);
    setInterceptsMouseClicks (list.progChangeMode, true);
    alphaMarker.setVisible (node.hasProperty (BrowserIdentifiers::alphaID));

    // Black marks read on the white highlight, white ones on the dark rows.
    const auto selectedNow = list.getSelectedRow (0) == row;

    // The images are rebuilt only when the selection state changes.
    if (selectedNow != isSelectedRow)
        tint (selectedNow ? juce::Colours::black : juce::Colours::white);

    // Without a notification the new state does not trigger onClick and write back.
    favouriteButton.setToggleState ((bool) node[BrowserIdentifiers::favID], juce::dontSendNotification);
    isSelectedRow = selectedNow;
    repaint();
}

void PatchListboxRowComponent::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const FractionPlacement<float> place { w, h };

    // The marker at 75% and the heart at 85% match where paintListBoxItem ends the name text.
    place (alphaMarker, 0.75f, 0.08f, 0.10f, 0.80f);
    place (favouriteButton, 0.85f, 0.10f, 0.10f, 0.80f);
}

void PatchListboxRowComponent::paint (juce::Graphics& g)
{
    // Outside program-change mode the list's look and feel paints the text.
    if (! list.progChangeMode)
        return;

    const auto selected = list.isRowSelected (rowIndex);
    g.setColour (selected ? juce::Colours::black : findColour (juce::ListBox::textColourId));

    auto indent = 0.015f;

    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
    {
        indent = lf->rowTextIndentProportion;
        g.setFont (lf->getStyleSheet().getCustomFont());
    }

    const auto width = (float) getWidth();
    // With an indent of 0.015 on a 400-wide row, the text starts at 6.
    g.drawText (node.getType().toString(), (int) (indent * width), 0, (int) ((1.0f - indent) * width), getHeight(),
                juce::Justification::left, true);

    if ((bool) node[BrowserIdentifiers::multidragID])
    {
        g.setColour (juce::Colours::white);
        // The outline is inset by 3 on each side, and jmax keeps its size from going below zero.
        g.drawRoundedRectangle (3.0f, 3.0f, (float) juce::jmax (0, getWidth() - 6), (float) juce::jmax (0, getHeight() - 6),
                                8.0f, 2.0f);
    }
}

//==============================================================================
void PatchListboxRowComponent::mouseDown (const juce::MouseEvent& event)
{
    if (! list.progChangeMode || ! node.isValid())
        return;

    const auto numRows = list.listTree.getNumChildren();
    const auto pick = [this] (int row, bool picked)
    {
        auto child = list.listTree.getChild (row);

        if (child.isValid())
            child.setProperty (BrowserIdentifiers::multidragID, picked, nullptr);
    };
    const auto pickRange = [&pick, numRows] (int from, int to)
    {
        // The range is clamped to real rows: an anchor of 5 and a click on 2 pick rows 2 to 5.
        for (int r = juce::jmax (0, juce::jmin (from, to)); r <= juce::jmin (numRows - 1, juce::jmax (from, to)); ++r)
            pick (r, true);
    };

    if (event.mods.isCommandDown())
    {
        // Command-click toggles this row alone.
        pick (rowIndex, ! (bool) node[BrowserIdentifiers::multidragID]);
    }
    else if (event.mods.isShiftDown())
    {
        if (list.getNumPicked() > 0)
        {
            // A range from a row that was not clicked yet starts at this row.
            pickRange (list.dragAnchorRow >= 0 ? list.dragAnchorRow : rowIndex, rowIndex);
        }
        else
        {
            // Shift-click with nothing picked picks every row from the top to this one.
            list.setAllMultiDragFalse();
            pickRange (0, rowIndex);
        }
    }
    else if (! (bool) node[BrowserIdentifiers::multidragID])
    {
        list.setAllMultiDragFalse();
        pick (rowIndex, true);
    }

    // This row becomes the start of the next shift range.
    list.dragAnchorRow = rowIndex;
    list.triggerAsyncUpdate();
}

juce::ScaledImage PatchListboxRowComponent::makeDragImage (const juce::String& label, int width, int height)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (0.8f * (float) image.getHeight());
        g.drawText (label, image.getBounds(), juce::Justification::left, true);
    }

    // For a 200 by 30 row the text is 24 high and the image is 180 by 27, shown at scale 2.
    const auto scaled = image.rescaled (juce::jmax (1, (int) (0.9 * width)), juce::jmax (1, (int) (0.9 * height)),
                                        juce::Graphics::highResamplingQuality);
    return juce::ScaledImage (scaled, 2.0);
}

juce::String PatchListboxRowComponent::getDragLabel() const
{
    const auto picked = list.getNumPicked();
    auto label = node.getType().toString();

    // With 3 rows picked the label reads "Name + 2 more".
    if (picked >= 2)
        label << " + " << (picked - 1) << " more";

    return label;
}

void PatchListboxRowComponent::mouseDrag (const juce::MouseEvent&)
{
    if (! list.progChangeMode || ! node.isValid())
        return;

    const auto picked = list.getNumPicked();

    // A picked group is dragged from one of its own rows only.
    if (picked > 0 && ! (bool) node[BrowserIdentifiers::multidragID])
        return;

    dragDescription = picked >= 2 ? "ProgramChangeMulti" : "ProgramChange";
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    // A drag does not start while another is still running.
    if (container != nullptr && ! container->isDragAndDropActive())
        container->startDragging (dragDescription, this, makeDragImage (getDragLabel(), getWidth(), getHeight()), false);
}
