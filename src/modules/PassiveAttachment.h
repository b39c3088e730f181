#pragma once

#include "modules/GroupAndOffsetAttachment.h"

#include <atomic>

// A GroupAndOffsetAttachment for the parameters that the "Vintage" amount
// moves on its own (oscillator frequencies, filter mode and tracking, VCO 3
// mix, LFO rate). While a gesture on "GlobalVintage" is open, a change of
// the parameter moves only its own control: no mirroring to the other
// modules and no read-out, so dragging the amount does not flood the screen.
//
// The gesture may open and close on any thread (host or editor); only an
// atomic flag is written there, and the message thread copies it before
// setValue reads it.
class PassiveAttachment : public GroupAndOffsetAttachment,
                          public juce::AudioProcessorParameter::Listener,
                          public juce::AsyncUpdater
{
public:
    // The arguments of GroupAndOffsetAttachment; parameterState must hold
    // "GlobalVintage".
    PassiveAttachment (juce::RangedAudioParameter* parameter, KwJuce_View& control,
                       std::array<KwJuce_View*, 7> related, juce::UndoManager* undoManager,
                       KwJuce_TextDisplay* textDisplay, juce::AudioProcessorValueTreeState* parameterState,
                       const std::vector<ulkavoice*>& voices);
    ~PassiveAttachment() override;

    void setValue (float plainValue) override;

    // "GlobalVintage" listener: only its gestures matter.
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Takes the newest gesture state over on the message thread.
    void handleAsyncUpdate() override;

    bool isVintageGestureActive() const noexcept { return vintageGestureActive; }

    std::atomic<bool> vintageGestureFlag { false };
    bool vintageGestureActive = false;

private:
    juce::RangedAudioParameter* vintage = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PassiveAttachment)
};
