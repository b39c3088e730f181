#pragma once

#include "controls/KwJuce_ULKA_ImageButton.h"

#include <functional>

// One of the eight module selectors of the zoom page. Its look shows whether
// its module is the one shown, whether all modules are edited together and
// whether its module is locked; a click runs the owner's callback. The
// selector of the shown module cannot be switched off.
class KwJuce_ULKA_ZoomImageButton : public KwJuce_ULKA_ImageButton
{
public:
    KwJuce_ULKA_ZoomImageButton();

    void setValue (float newValue) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    struct Look
    {
        juce::Colour fill;
        bool onFrame;
    };

    // The fill and picture frame the three flags call for; the value plays no part.
    Look getLook() const;

    std::function<void()> clickCallback;
    bool lockedIndicator = false;
    bool allSelected = false;
    bool selected = false;
    int moduleNumber = -1;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_ZoomImageButton)
};
