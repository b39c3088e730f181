#include "controls/KwJuce_ULKA_AftertouchDisplay.h"

#include "controls/StepperScreen.h"


KwJuce_ULKA_AftertouchDisplay::KwJuce_ULKA_AftertouchDisplay()
{
    value = 0.0f;
    defaultValue = 0.0f;
    minimum = 0.0f;
    maximum = (float) (dest.size() - 1);
    continuous = false;
    dragMode = false;
    fontHeightFactor = 0.42f;
    glowRadius = 3.0f;
    backgroundColour = getColourFromHex ("2F2D2E");
    outlineColour = juce::Colours::black;
    foregroundColour = juce::Colours::white;

    for (size_t i = 0; i < dest.size(); ++i)
        menu.addItem ((int) i + 1, dest[i]);
}

KwJuce_ULKA_AftertouchDisplay::~KwJuce_ULKA_AftertouchDisplay()
{
    menu.clear();
    menu.setLookAndFeel (nullptr);
}

juce::String KwJuce_ULKA_AftertouchDisplay::destinationName (float v)
{
    if (! (v >= 0.0f && v < (float) dest.size()))
        return {};

    return dest[(size_t) v];
}

bool KwJuce_ULKA_AftertouchDisplay::opensMenu (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCommandDown();
}

//==============================================================================
void KwJuce_ULKA_AftertouchDisplay::mouseDown (const juce::MouseEvent& e)
{
    const juce::Component::SafePointer<KwJuce_ULKA_AftertouchDisplay> self (this);

    if (opensMenu (e))
    {
        // The menu can outlive the display (a panel closed while it is open).
        menu.showMenuAsync (juce::PopupMenu::Options(), [self] (int result)
        {
            if (self != nullptr)
                self->menuItemChosen (result);
        });
    }

    // Records the half even for a menu click; mouseUp then ignores it.
    KwJuce_Display::mouseDown (e);

    if (self == nullptr)
        return;

    // The upper half steps down, the lower half up.
    upperHalf = ! upperHalf;
}

void KwJuce_ULKA_AftertouchDisplay::mouseUp (const juce::MouseEvent& e)
{
    if (opensMenu (e) || locked)
        return;

    KwJuce_Display::mouseUp (e);
}

void KwJuce_ULKA_AftertouchDisplay::menuItemChosen (int itemId)
{
    // A locked module keeps its destination on screen as in the parameter.
    if (itemId <= 0 || locked)
        return;

    value = (float) (itemId - 1);
    repaint();
    handleAsyncUpdate();
}

//==============================================================================
juce::Rectangle<float> KwJuce_ULKA_AftertouchDisplay::nameArea() const
{
    // Left of the chevrons (0.8 to 0.9 of the width), with room for the
    // glow on both sides and inside the frame.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    return { 0.06f * w, 0.125f * h, 0.7f * w, 0.75f * h };
}

void KwJuce_ULKA_AftertouchDisplay::paint (juce::Graphics& g)
{
    // The name's height follows the width; four letters at that height
    // would fill the whole width and run into the frame and the chevrons,
    // so it shrinks until the longest name fits beside them.
    const auto area = nameArea();
    auto nameFont = getMenloFont().withHeight (fontHeightFactor * (float) getWidth());
    float widest = 0.0f;

    for (const auto* name : dest)
        widest = juce::jmax (widest, nameFont.getStringWidthFloat (name));

    if (widest > area.getWidth())
        nameFont = nameFont.withHeight (nameFont.getHeight() * area.getWidth() / widest);

    displayFont = nameFont;
    shownText = destinationName (value);
    StepperScreen::paint (*this, g, 0.03f * (float) getHeight(), {}, area);
}
