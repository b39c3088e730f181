/*
 * Holds the helpers that the folder page and the collection panel share: a row height that follows
 * the font-size multiplier, placement by fractions of the owner's size, the background fill, and
 * the launch of an open chooser that starts in the user files folder.
 */
#include "browser/collections/CollectionPageParts.h"

#include "browser/widgets/FractionPlacement.h"

#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "patchstore/Paths.h"

#include <algorithm>

int CollectionPageParts::rowHeight()
{
    // With a multiplier of 1.5, 35 × 1.5 = 52.5 is cut to 52 and doubled to 104; a tiny multiplier
    // such as 0.01 gives 0, which std::max raises to 1.
    return std::max (1, 2 * static_cast<int> (35.0f * ZUZ_StyleSheet::fontSizeMultiplier));
}

void CollectionPageParts::placeByFraction (juce::Component& child, const juce::Component& owner,
                                           float x, float y, float width, float height)
{
    const FractionPlacement<float> place { static_cast<float> (owner.getWidth()), static_cast<float> (owner.getHeight()) };
    place (child, x, y, width, height);
}

void CollectionPageParts::paintBackground (juce::Graphics& g, juce::Component& owner)
{
    g.setColour (owner.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    // Growing the area by one pixel on every side covers edge pixels that partial scaling could
    // leave unpainted.
    g.fillRect (owner.getLocalBounds().expanded (1));
}

void CollectionPageParts::launchOpenChooser (std::unique_ptr<juce::FileChooser>& chooser, const juce::String& title,
                                             const juce::String& pattern, int flags,
                                             std::function<void (const juce::File&)> whenClosed)
{
    // The caller owns the chooser, so it stays alive while the async dialog is open; assigning a
    // new one releases the previous one.
    chooser = std::make_unique<juce::FileChooser> (title, Paths::getUserFilesChooserFolder(), pattern, true);
   #if JUCE_LINUX
    flags |= juce::FileBrowserComponent::openMode;
   #endif

    chooser->launchAsync (flags | juce::FileBrowserComponent::warnAboutOverwriting,
                          [whenClosed] (const juce::FileChooser& fc) { whenClosed (fc.getResult()); });
}
