#include "controls/KwJuce_ULKA_ZoomImageButton.h"

#include "controls/EmbeddedTypefaces.h"

KwJuce_ULKA_ZoomImageButton::KwJuce_ULKA_ZoomImageButton()
{
    value = 0.0f;
    backgroundColour = juce::Colours::grey;
    foregroundColour = getColourFromHex ("F8D576");
}

void KwJuce_ULKA_ZoomImageButton::setValue (float newValue)
{
    if (selected && value == 1.0f)
        return;

    value = newValue;
    repaint();
}

void KwJuce_ULKA_ZoomImageButton::mouseUp (const juce::MouseEvent&)
{
    if (! learnMode)
    {
        pressed = false;
        setValue (getEffectiveValue() == 0.0f ? 1.0f : 0.0f);
    }

    gesture.end();

    // The owner hears every click, in learn mode too.
    if (clickCallback)
    {
        const juce::Component::BailOutChecker checker (this);
        clickCallback();

        if (checker.shouldBailOut())
            return;
    }

    repaint();
}

KwJuce_ULKA_ZoomImageButton::Look KwJuce_ULKA_ZoomImageButton::getLook() const
{
    const auto lockedLook = Look { juce::Colours::white.withBrightness (0.9f), true };

    if (allSelected)
        return lockedIndicator ? lockedLook : Look { foregroundColour.withBrightness (1.0f), false };

    if (selected)
        return { foregroundColour, false };

    return lockedIndicator ? lockedLook : Look { backgroundColour.withBrightness (0.725f), false };
}

void KwJuce_ULKA_ZoomImageButton::paint (juce::Graphics& g)
{
    const auto look = getLook();
    // The caption face's own bold cut: a boldened copy of the regular face
    // would leave the typeface to whatever look-and-feel is installed.
    paintFace (g, look.fill, look.onFrame, kestrow::EmbeddedTypefaces::font ("Optima", 0.7f * (float) getHeight(), true));
}
