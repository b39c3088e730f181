#pragma once

#include "controls/KwJuce_ULKA_ImageButton.h"
#include "resources/Images.h"

// A round indicator lamp that is also a momentary push button: lit while
// held (or while an owner keeps its value at 1), announcing press and
// release as "cg,<value>,<index>". It opens no gesture and tells no listener;
// owners act through the value callback.
class KwJuce_ULKA_LED : public KwJuce_ULKA_ImageButton
{
public:
    KwJuce_ULKA_LED();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    // Where the picture goes: inside the shadow margin at the sides, hanging
    // from the top edge with the whole margin below.
    juce::Rectangle<int> getPictureArea() const;

    Images images;

private:
    void sendStateMessage();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_LED)
};
