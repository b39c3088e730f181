/*
 * Builds the browser's foot strip of buttons and the audition-note slider, and lays them out as
 * shares of the bar's size. The constructor decides once whether "Prog Change" joins the bar, and
 * hasProgChangeButton reads that choice back from its parent. resized places the left-hand
 * stepping group, then the shared controls on the right. The three show operations only toggle
 * visibility on controls that are already placed. "Close" is hidden by none of them.
 */
#include "browser/panels/KwJuce_ZUZ_BottomBar.h"

#include <juce_audio_processors/juce_audio_processors.h>

KwJuce_ZUZ_BottomBar::KwJuce_ZUZ_BottomBar()
{
    saveButton.setButtonText (AltButton::saveCaption);

    for (auto* control : std::initializer_list<juce::Component*> { &prevButton, &nextButton, &initPatchButton,
                                                                    &randomButton, &auditionButton, &midiNoteSlider })
        addAndMakeVisible (control);

    // When this test fails, "Prog Change" is never added and stays without a parent, and
    // hasProgChangeButton then reports false.
    if (juce::PluginHostType::jucePlugInClientCurrentWrapperType == juce::AudioProcessor::wrapperType_Undefined)
    {
        progChangeButton.setButtonText ("Prog Change");
        addAndMakeVisible (progChangeButton);
    }

    // Added after the optional "Prog Change", so "Save", which shares its slot, comes later in
    // z-order and sits above it.
    for (auto* control : std::initializer_list<juce::Component*> { &closeButton, &saveButton, &clearBoxesButton })
        addAndMakeVisible (control);
}

KwJuce_ZUZ_BottomBar::~KwJuce_ZUZ_BottomBar() = default;

bool KwJuce_ZUZ_BottomBar::hasProgChangeButton() const
{
    // True only if the constructor added the button; no other code here reparents it.
    return progChangeButton.getParentComponent() == this;
}

void KwJuce_ZUZ_BottomBar::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::ResizableWindow::backgroundColourId).darker (0.25f));
    // The fill reaches one pixel past the bounds on every side.
    g.fillRect (getLocalBounds().expanded (1));
}

void KwJuce_ZUZ_BottomBar::place (std::initializer_list<Slot> slots)
{
    const auto w = (double) getWidth();
    const auto h = (double) getHeight();

    // Bar 800 x 40, "Close" at fx 0.4625, fw 0.075: x 370, y 10, width 60, height 20.
    for (const auto& slot : slots)
        slot.control.setBounds (juce::roundToInt (slot.fx * w), juce::roundToInt (0.25 * h),
                                juce::roundToInt (slot.fw * w), juce::roundToInt (0.5 * h));
}

void KwJuce_ZUZ_BottomBar::placeSharedControls()
{
    place ({ { closeButton, 0.4625, 0.075 },
             { auditionButton, 0.65, 0.075 },
             { midiNoteSlider, 0.725, 0.05 },
             { randomButton, 0.8, 0.075 },
             { clearBoxesButton, 0.8, 0.075 },
             { progChangeButton, 0.9, 0.075 },
             { saveButton, 0.9, 0.075 } });
}

void KwJuce_ZUZ_BottomBar::resized()
{
    // Init Patch ends at 0.1, where Prev starts. Prev's 0.0375 ends at 0.1375, where Next starts,
    // so the three abut.
    place ({ { initPatchButton, 0.025, 0.075 },
             { prevButton, 0.1, 0.0375 },
             { nextButton, 0.1375, 0.0375 } });
    placeSharedControls();
}

void KwJuce_ZUZ_BottomBar::showLoadMenuBar()
{
    for (auto* control : std::initializer_list<juce::Component*> { &prevButton, &nextButton, &initPatchButton,
                                                                    &randomButton, &auditionButton, &midiNoteSlider })
        control->setVisible (true);

    // Shown only if it was added in the constructor, so a bar without it never gains a visible
    // orphan.
    if (hasProgChangeButton())
        progChangeButton.setVisible (true);

    saveButton.setVisible (false);
    clearBoxesButton.setVisible (false);
}

void KwJuce_ZUZ_BottomBar::showSaveMenuBar()
{
    for (auto* control : std::initializer_list<juce::Component*> { &prevButton, &nextButton, &initPatchButton,
                                                                    &saveButton, &clearBoxesButton })
        control->setVisible (true);

    for (auto* control : std::initializer_list<juce::Component*> { &randomButton, &auditionButton, &midiNoteSlider,
                                                                    &progChangeButton })
        control->setVisible (false);
}

void KwJuce_ZUZ_BottomBar::showAddColMenuBar()
{
    for (auto* control : std::initializer_list<juce::Component*> { &prevButton, &nextButton, &initPatchButton,
                                                                    &randomButton, &auditionButton, &midiNoteSlider,
                                                                    &progChangeButton, &saveButton, &clearBoxesButton })
        control->setVisible (false);
}
