#pragma once

#include "controls/KwJuce_View.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KwJuce_TextDisplay;

// Binds one host parameter to one control in both directions.
//
// Control to parameter: the binding is the control's listener; each edit step
// writes the parameter, moves the MIDI-learn target while learn is armed and
// shows the parameter in the text read-out.
//
// Parameter to control: the parameter may change on any thread (host
// automation, the audio thread for mapped controllers, a patch load). The
// inner juce::ParameterAttachment keeps only the newest value there and posts
// one update, so setValue() and everything that touches the control runs on
// the message thread.
class GUIAttachment : public KwJuce_View::Listener
{
public:
    // parameter and display must not be null. The last argument is not used.
    GUIAttachment (juce::RangedAudioParameter* parameter, KwJuce_View& view,
                   juce::UndoManager* undoManager, KwJuce_TextDisplay* display, bool);
    ~GUIAttachment() override;

    void componentValueChanged (KwJuce_View*) override;
    // In learn mode: removes the MIDI mapping of the view's parameter.
    void componentDoubleClicked (KwJuce_View* view) override;
    // Parameter to control; message thread.
    virtual void setValue (float plainValue);
    // Pushes the parameter's current value into the control again.
    virtual void refreshComponent();

    // Several attachments may share one control; only the active one acts.
    // Switching on hands the control this attachment's parameter and range.
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    juce::RangedAudioParameter& getParameter() const noexcept { return *parameter; }

protected:
    juce::ParameterAttachment attachment;
    juce::RangedAudioParameter* parameter;
    KwJuce_View& view;
    KwJuce_TextDisplay* display;
    juce::UndoManager* undoManager;
    juce::NormalisableRange<float> range;
    bool active = true;

private:
    void copyRangeToView();
    void moveLearnTargetHere();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GUIAttachment)
};
