/*
 * Switches the save button between its two captions and sets isQuickSave from the Command key as
 * the pointer moves over it.
 */
#include "browser/widgets/AltButton.h"

AltButton::AltButton() = default;
AltButton::~AltButton() = default;

void AltButton::setQuickSave (bool quick)
{
    isQuickSave = quick;
    const auto& caption = quick ? quickSaveCaption : saveCaption;

    if (getButtonText() != caption)
        setButtonText (caption);
}

void AltButton::mouseMove (const juce::MouseEvent& e)
{
    // Read only on movement, so pressing or releasing Command over a still pointer changes nothing
    // until the next move.
    setQuickSave (e.mods.isCommandDown());
    juce::TextButton::mouseMove (e);
}

void AltButton::mouseExit (const juce::MouseEvent& e)
{
    setQuickSave (false);
    juce::TextButton::mouseExit (e);
}
