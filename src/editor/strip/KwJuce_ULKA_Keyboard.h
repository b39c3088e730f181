#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_Slider.h"
#include "controls/KwJuce_View.h"

#include <juce_audio_utils/juce_audio_utils.h>

// The strip's playable keyboard: four octaves (notes 36 to 84) on the
// processor's on-screen keyboard state, playing on MIDI channel 1. A thin
// strip above the keys shows and sets the keyboard split point; while drum
// mode is on and that strip is hidden, a gold flag over the drum keys (notes
// 48 to 55) says so in the band above the keys.
class KwJuce_ULKA_Keyboard : public KwJuce_View
{
public:
    // The split strip: a horizontal whole-number slider painted as a black
    // band with a gold pointer at the left edge of the split key.
    class kboardSplit : public KwJuce_Slider
    {
    public:
        explicit kboardSplit (KwJuce_ULKA_Keyboard& owner);
        ~kboardSplit() override;

        // The slider's own drag, then one more update to the listeners from
        // the message loop.
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        // Where the pointer's tip sits: the left edge of the split key at the
        // level of the black keys, in the keyboard's coordinates.
        float markerX() const;

        static const juce::Colour markerColour;

    private:
        KwJuce_ULKA_Keyboard& keyboardView;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (kboardSplit)
    };

    KwJuce_ULKA_Keyboard (juce::MidiKeyboardState& keyboardState, juce::AudioProcessorValueTreeState& state);
    ~KwJuce_ULKA_Keyboard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int lowestNote = 36;
    static constexpr int highestNote = 84;

    kboardSplit splitSlider;
    juce::MidiKeyboardComponent keyboardComponent;
    Kestrow::AsyncAudioParameterListener drumModeListener;
    juce::AudioProcessorValueTreeState* parameterState;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_Keyboard)
};
