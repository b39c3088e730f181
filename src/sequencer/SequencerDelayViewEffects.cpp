// The sequencer page's stereo delay and reverb sections, and the TIME knobs'
// switching between free times and tempo divisions.

#include "sequencer/KwJuce_ULKA_SequencerDelayView.h"

#include "params/ParameterSuffix.h"

#include <cmath>

// Adds the delay captions and ten controls to the section, each one learnable and locked with
// fxComponents. The two TIME knobs are the only controls here left out of addBinding;
// toggleDelayTimeAttachments switches their bindings instead.
void KwJuce_ULKA_SequencerDelayView::buildDelaySection()
{
    using namespace ParameterSuffix::Delay;

    addSection (delaySection);
    addCaptions (delaySection, { { &delayTitleLabel, "STEREO DELAY" } });
    addCaptions (delaySection, {
        { &delaySyncLabel, "SYNC" }, { &delaySyncOnLabel, "ON" }, { &delayCrossFeedLabel, "CROSS\nFEED" },
        { &delayBothLabel, "BOTH" }, { &delayLowerLabel, "LOWER" }, { &delayUpperLabel, "UPPER" },
    });

    // Maximum 2 makes the split switch three-way, matching its three captions BOTH, LOWER and
    // UPPER.
    delaySplitSwitch.maximum = 2.0f;

    addCaptions (delaySection, {
        { &delayTimeLabel, "TIME" }, { &delayLeftLabel, "LEFT" }, { &delayRightLabel, "RIGHT" }, { &delayLfoLabel, "LFO" },
        { &delayDepthLabel, "DEPTH" }, { &delayRateLabel, "RATE" }, { &delayFeedbackLabel, "FEEDBACK" },
        { &delayMixLabel, "MIX" }, { &delayHiPassLabel, "HI PASS" },
    });

    // The two group headings hide the middle of the bracket behind them.
    delayTimeLabel.setColour (juce::Label::backgroundColourId, getColourFromHex ("EAE2D6"));
    delayLfoLabel.setColour (juce::Label::backgroundColourId, getColourFromHex ("EAE2D6"));

    // Each control goes onto both midiLearnViews and fxComponents, in this order.
    addControls (delaySection, { &delaySyncSwitch, &delayCrossFeedSwitch, &delaySplitSwitch, &delayTimeLeftKnob,
                                 &delayTimeRightKnob, &delayLfoDepthKnob, &delayLfoRateKnob, &delayFeedbackKnob,
                                 &delayMixKnob, &delayHiPassKnob },
                 &midiLearnViews, fxComponents);

    addBinding (delaySyncSwitch, DelaySync);
    addBinding (delayCrossFeedSwitch, DelayCrossover);
    addBinding (delaySplitSwitch, DelaySplit);
    addBinding (delayLfoDepthKnob, DelayLFODepth);
    addBinding (delayLfoRateKnob, DelayLFORate);
    addBinding (delayFeedbackKnob, DelayFeedback);
    addBinding (delayMixKnob, DelayMix);
    addBinding (delayHiPassKnob, DelayHighpass);
}

// Built like the delay section: captions, a three-way split switch, controls that can be learned
// and locked, then bindings in the same order as addBinding.
void KwJuce_ULKA_SequencerDelayView::buildReverbSection()
{
    using namespace ParameterSuffix::Reverb;

    addSection (reverbSection);
    addCaptions (reverbSection, { { &reverbTitleLabel, "REVERB" } });

    reverbSplitSwitch.maximum = 2.0f;

    addCaptions (reverbSection, {
        { &reverbBothLabel, "BOTH" }, { &reverbLowerLabel, "LOWER" }, { &reverbUpperLabel, "UPPER" },
        { &reverbPreDelayLabel, "PRE-DELAY" }, { &reverbSizeLabel, "SIZE" }, { &reverbDecayLabel, "DECAY" },
        { &reverbPresetLabel, "PRESET" }, { &reverbModLabel, "MOD" }, { &reverbFreqLabel, "FREQ" },
        { &reverbDepthLabel, "DEPTH" }, { &reverbFilterLabel, "FILTER" }, { &reverbLpLabel, "LP" },
        { &reverbHpLabel, "HP" }, { &reverbMixLabel, "MIX" },
    });

    // The preset display is placed among the knobs but bound to nothing: it
    // is locked with the section, and learns nothing.
    addControls (reverbSection, { &reverbSplitSwitch, &reverbPreDelayKnob, &reverbSizeKnob, &reverbDecayKnob }, &midiLearnViews, fxComponents);
    reverbSection.addAndMakeVisible (reverbPresetDisplay);
    addControls (reverbSection, { &reverbModFreqKnob, &reverbModDepthKnob, &reverbFilterKnob, &reverbMixKnob }, &midiLearnViews, fxComponents);
    fxComponents.push_back (&reverbPresetDisplay);
    reverbPresetDisplay.addActionListener (this);

    // The filter knob is bound to the damping parameter; its LP and HP captions sit at its two
    // ends.
    addBinding (reverbSplitSwitch, MatrixReverbSplit);
    addBinding (reverbPreDelayKnob, MatrixReverbPreDelay);
    addBinding (reverbSizeKnob, MatrixReverbSize);
    addBinding (reverbDecayKnob, MatrixReverbDecay);
    addBinding (reverbModFreqKnob, MatrixReverbModFrequency);
    addBinding (reverbModDepthKnob, MatrixReverbModDepth);
    addBinding (reverbFilterKnob, MatrixReverbDamping);
    addBinding (reverbMixKnob, MatrixReverbMix);
}

//==============================================================================
void KwJuce_ULKA_SequencerDelayView::toggleDelayTimeAttachments (bool synced)
{
    using namespace ParameterSuffix::Delay;

    // A DelaySync change can arrive between construction and binding.
    if (delayTimeAttachments.size() < 4)
        return;

    // Synced divisions are whole steps, so the knobs stop moving continuously; free times move
    // smoothly again.
    delayTimeLeftKnob.continuous = ! synced;
    delayTimeRightKnob.continuous = ! synced;

    // Example: with synced true, the knobs are bound to DelayTimeLeftSynced and
    // DelayTimeRightSynced, and DelayTimeLeft and DelayTimeRight are turned off.
    const auto& leftOn = synced ? DelayTimeLeftSynced : DelayTimeLeft;
    const auto& rightOn = synced ? DelayTimeRightSynced : DelayTimeRight;
    const auto& leftOff = synced ? DelayTimeLeft : DelayTimeLeftSynced;
    const auto& rightOff = synced ? DelayTimeRight : DelayTimeRightSynced;

    // The outgoing pair is turned off before the other is activated, so each knob has only one
    // live binding at any moment.
    delayTimeAttachments.at (leftOff)->setActive (false);
    delayTimeAttachments.at (rightOff)->setActive (false);

    for (const auto& [id, knob] : { std::pair { &leftOn, &delayTimeLeftKnob }, std::pair { &rightOn, &delayTimeRightKnob } })
    {
        // The lookup uses at(), which finds each binding by its ID; the size check above requires
        // all four entries to be present.
        auto& attachment = *delayTimeAttachments.at (*id);
        attachment.setActive (true);

        // A locked knob ignores the value the activation gives it; it must
        // still not show a free time under a division's range.
        if (knob->locked)
        {
            auto& parameter = attachment.getParameter();
            // The parameter's 0-to-1 value is mapped back into its own range. For a division range
            // of 0 to 15, a stored 0.5 gives 7.5, which is rounded to 8 while synced and kept as
            // 7.5 for free time.
            const auto shown = parameter.convertFrom0to1 (parameter.getValue());
            knob->setValue (synced ? std::round (shown) : shown);
        }
    }
}
