#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The audition-note chooser of the bottom bar: a bar dragged up and down over
// MIDI notes 36 to 108, showing the note's name (drawn by the browser
// look-and-feel). A press never jumps the value; Command-click and a
// double-click go back to middle C (60, "C3").
class MidiNoteSlider : public juce::Slider
{
public:
    MidiNoteSlider();
    ~MidiNoteSlider() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    // The note's name; a value outside 36 to 108 reads as the nearer end.
    juce::String getTextFromValue (double value) override;

    static constexpr int lowestNote = 36;
    static constexpr int highestNote = 108;
    static constexpr int resetNote = 60;

    // Entry i names MIDI note 36 + i.
    std::array<juce::String, highestNote - lowestNote + 1> noteNames;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiNoteSlider)
};
