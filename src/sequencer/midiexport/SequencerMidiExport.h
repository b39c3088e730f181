#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

// Turns the sequencer pattern into a Standard MIDI File that the user drags
// out of the editor: format 1, one track, 96 ticks per quarter note, the raw
// step notes (no octaves, scale or transpose), no tempo or meter events. It
// reads the parameter state only; the sequencer engine is not involved.
class SequencerMidiExport
{
public:
    static constexpr int ticksPerQuarterNote = 96;
    static constexpr int numSteps = 8;

    // The parameter values that shape the file, as plain values.
    struct Pattern
    {
        std::array<double, numSteps> notes {};
        std::array<double, numSteps> gates {};
        std::array<double, numSteps> velocities {};
        double start = 1.0;  // first step, 1-8
        double rate = 12.0;  // index into the step-length table
        double mode = 0.0;   // forward, backward, forward-backward, random, chord
        double steps = 8.0;  // number of steps played
        double swing = 0.5;  // 0.5 is straight; only the first swing control counts

        static Pattern fromState (juce::AudioProcessorValueTreeState& state);
    };

    // Ticks per step for a rate index; an index outside the table gives a
    // quarter note.
    static double stepLengthInTicks (int rate) noexcept;

    // The note events in time order. random chooses the steps of the random
    // play order. No event lies before 0, and no note ends before it starts.
    static juce::MidiMessageSequence render (const Pattern& pattern, juce::Random& random);

    // The whole file for a pattern.
    static juce::MidiFile createMidiFile (const Pattern& pattern, juce::Random& random);

    // The export file "ulka.mid" in the operating system's temporary folder.
    static juce::File getExportFile();

    // Hands the written file to the platform's outward drag.
    using DragStarter = std::function<void (const juce::File&)>;

    // Writes the pattern of state into the export file (replacing it whole)
    // and, only when that succeeded, passes the file to startDrag. A failed
    // write says which file and why.
    static juce::Result exportAndDrag (juce::AudioProcessorValueTreeState& state, juce::Random& random, const DragStarter& startDrag);

    SequencerMidiExport() = delete;
};
