#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_ULKA_Button.h"

#include <array>

// A group's SOLO or MUTE button. A click sets the group parameter through the
// button's binding, and the processor passes that value on to the group's four
// modules; what the button shows, though, comes from the four modules: it is
// lit only while every one of them is soloed (or muted), however they got so.
//
// A click always reaches the modules: when the group parameter already holds
// the clicked value (one module was un-soloed on its own panel, say), the
// binding has nothing to send, so the button writes the value to the four
// module parameters itself, as the processor's passing-on would.
//
// The module parameters may change on any thread; what the button shows is
// worked out on the message thread.
class Kw_ModuleStateButton : public KwJuce_ULKA_Button
{
public:
    Kw_ModuleStateButton() = default;
    ~Kw_ModuleStateButton() override;

    // Starts watching the group's four module parameters and shows their
    // state at once (without telling the binding). groupParameterId names the
    // group parameter the button is bound to.
    void setTavoStateParameters (juce::AudioProcessorValueTreeState* state, juce::String groupParameterId,
                                 std::array<juce::RangedAudioParameter*, 4> parameters);

    void mouseUp (const juce::MouseEvent& e) override;

    std::array<juce::RangedAudioParameter*, 4> watchedParameters {};
    std::array<Kestrow::AsyncAudioParameterListener, 4> moduleListeners;
    std::array<bool, 4> moduleStates {};
    juce::AudioProcessorValueTreeState* parameterState = nullptr;
    juce::String groupParameterID;

private:
    void recompute (size_t k);
    void showModuleStates();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kw_ModuleStateButton)
};
