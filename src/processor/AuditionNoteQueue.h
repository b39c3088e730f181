#pragma once

#include "engine/framework/LockFreeQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

// One key of the audition keyboard pressed or let go.
struct AuditionNote
{
    int channel = 1;
    int noteNumber = 0;
    // MIDI velocity 1..127 for a key press, 0 for a release.
    int velocity = 0;
};

// Carries the notes that the browser's "Audition" button plays on the patch
// manager's audition keyboard to the audio thread. The keyboard state tells
// its listeners on the thread that pressed the key; the audio block takes the
// notes from here without the keyboard state's lock and without allocating.
class AuditionNoteQueue : private juce::MidiKeyboardState::Listener
{
public:
    using Note = AuditionNote;

    explicit AuditionNoteQueue (juce::MidiKeyboardState& keyboardToFollow) : keyboard (keyboardToFollow)
    {
        keyboard.addListener (this);
    }

    ~AuditionNoteQueue() override { keyboard.removeListener (this); }

    // Audio thread: the next note, oldest first; false when none is waiting.
    bool pop (Note& note) noexcept { return notes.getNumReady() > 0 && notes.pop (note); }

private:
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int noteNumber, float velocity) override
    {
        // A press always sounds, however light.
        const int midiVelocity = juce::jmax (1, static_cast<int> (juce::MidiMessage::floatValueToMidiByte (velocity)));
        notes.push ({ channel, noteNumber, midiVelocity });
    }

    void handleNoteOff (juce::MidiKeyboardState*, int channel, int noteNumber, float) override
    {
        notes.push ({ channel, noteNumber, 0 });
    }

    juce::MidiKeyboardState& keyboard;
    LockFreeQueue<Note, 256> notes;

    JUCE_DECLARE_NON_COPYABLE (AuditionNoteQueue)
};
