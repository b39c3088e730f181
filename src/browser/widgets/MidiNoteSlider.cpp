#include "browser/widgets/MidiNoteSlider.h"

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

MidiNoteSlider::MidiNoteSlider()
{
    // Sharps for C# and F#, flats for the rest, as musicians read them.
    static const char* const pitchClasses[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };

    for (size_t i = 0; i < noteNames.size(); ++i)
    {
        const auto note = lowestNote + (int) i;
        noteNames[i] = juce::String (pitchClasses[note % 12]) + juce::String (note / 12 - 2);
    }

    setSliderStyle (LinearBarVertical);
    setRange (lowestNote, highestNote, 1.0);
    setNumDecimalPlacesToDisplay (0);
    setTextBoxIsEditable (false);
    // The look-and-feel draws the note name; no text box.
    setTextBoxStyle (NoTextBox, true, 0, 0);
    setSliderSnapsToMousePosition (false);
}

MidiNoteSlider::~MidiNoteSlider() = default;

juce::String MidiNoteSlider::getTextFromValue (double value)
{
    const auto index = juce::jlimit (0, (int) noteNames.size() - 1, (int) value - lowestNote);
    return noteNames[(size_t) index];
}

void MidiNoteSlider::mouseDown (const juce::MouseEvent& e)
{
    // A reset, not a press: no drag starts.
    if (e.mods.isCommandDown())
    {
        setValue (resetNote, juce::sendNotificationAsync);
        return;
    }

    juce::Slider::mouseDown (e);
}

void MidiNoteSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    setValue (resetNote, juce::sendNotificationAsync);
    juce::Slider::mouseDoubleClick (e);
}

void MidiNoteSlider::paint (juce::Graphics& g)
{
    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        lf->drawMidiNoteSlider (g, this);
}
