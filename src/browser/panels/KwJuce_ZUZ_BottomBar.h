#pragma once

#include "browser/widgets/AltButton.h"
#include "browser/widgets/MidiNoteSlider.h"

#include <initializer_list>

// The strip of buttons along the foot of the patch browser. It does no work
// itself: the browser shell installs its own handlers on the public controls
// and calls one of the three mode operations whenever it switches panels.
// "Prog Change" exists only when the plug-in client's wrapper type is
// undefined (the program-change slot list is not offered in the plug-in
// formats).
class KwJuce_ZUZ_BottomBar : public juce::Component
{
public:
    KwJuce_ZUZ_BottomBar();
    ~KwJuce_ZUZ_BottomBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Library panel: browsing controls and the audition note.
    virtual void showLoadMenuBar();
    // Save panel: stepping, "Save" and "Clear Boxes".
    virtual void showSaveMenuBar();
    // Folder and collection panel: only "Close".
    virtual void showAddColMenuBar();

    juce::TextButton prevButton { "Prev" };
    juce::TextButton nextButton { "Next" };
    juce::TextButton initPatchButton { "Init Patch" };
    juce::TextButton closeButton { "Close" };
    juce::TextButton randomButton { "Random" };
    juce::TextButton auditionButton { "Audition" };
    MidiNoteSlider midiNoteSlider;
    juce::TextButton progChangeButton;
    AltButton saveButton;
    juce::TextButton clearBoxesButton { "Clear Boxes" };

protected:
    // Where a control goes: fx and fw are shares of the bar's width; every
    // control takes the middle half of the bar's height.
    struct Slot
    {
        juce::Component& control;
        double fx;
        double fw;
    };

    void place (std::initializer_list<Slot> slots);
    // Everything from "Close" rightwards, where every bar puts it: "Random"
    // shares its slot with "Clear Boxes", "Prog Change" with "Save" (no mode
    // shows both of a pair).
    void placeSharedControls();

    // Whether this bar carries "Prog Change" (decided once, at construction).
    bool hasProgChangeButton() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_BottomBar)
};
