#include "sequencer/midiexport/SequencerMidiExport.h"

#include "params/ParameterSuffix.h"
#include "patchstore/AtomicFileWriter.h"

#include <cmath>

namespace
{
using Pattern = SequencerMidiExport::Pattern;
constexpr int numSteps = SequencerMidiExport::numSteps;

// Ticks per step by rate index: from four bars down to a thirty-second note.
// The quintuplet entry stays fractional; times are rounded only when the
// file is written.
constexpr std::array<double, 16> stepLengths { 1536.0, 1152.0, 768.0, 672.0, 576.0, 480.0, 384.0, 288.0,
                                               192.0,  144.0,  96.0,  72.0,  48.0,  31.9968, 24.0, 12.0 };

enum PlayOrder : int { forward = 0, backward = 1, forwardBackward = 2, randomOrder = 3, chord = 4 };

constexpr int midiChannel = 1;

double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Towards zero, as the parameter ranges keep these values small; the limit
// only guards the conversion against values no parameter produces.
int truncated (double value) noexcept
{
    return static_cast<int> (juce::jlimit (-1.0e6, 1.0e6, finiteOr (value, 0.0)));
}

double plainValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, double fallback)
{
    const auto* param = state.getParameter (id);
    return param == nullptr ? fallback
                            : static_cast<double> (param->convertFrom0to1 (param->getValue()));
}

struct Step
{
    int note = 0;
    juce::uint8 velocity = 0;
    double gate = 0.0;
};

// Play position p holds step ((start - 1 + p) mod 8) + 1: the pattern begins
// at the start step and wraps from the eighth step to the first.
std::array<Step, numSteps> rotate (const Pattern& pattern)
{
    const int start = truncated (pattern.start);
    std::array<Step, numSteps> steps {};

    for (int p = 0; p < numSteps; ++p)
    {
        const auto s = static_cast<size_t> ((((start - 1 + p) % numSteps) + numSteps) % numSteps);
        auto& step = steps[(size_t) p];
        step.note = truncated (pattern.notes[s]) & 0x7f;
        step.velocity = static_cast<juce::uint8> (juce::jmin (127, truncated (pattern.velocities[s]) & 0xff));
        step.gate = finiteOr (pattern.gates[s], 0.0);
    }

    return steps;
}

// One note of a step whose beat lies at time. Swing moves a late step's start
// and the other steps' ends by shift (negative above 0.5, when late steps
// start later and the others end later).
void addNote (juce::MidiMessageSequence& sequence, const Step& step, int note, double time, double length,
              double shift, bool late)
{
    const double end = time + step.gate * length;

    // The first step of a backward pattern of odd length is late: swing below
    // 0.5 would move it before the start of the file.
    const double on = juce::jmax (0.0, late ? time - shift : time);
    // A gate shorter than the swing shift would end the note before it began.
    const double off = juce::jmax (on, late ? end : end - shift);

    sequence.addEvent (juce::MidiMessage::noteOn (midiChannel, note, step.velocity), on);
    sequence.addEvent (juce::MidiMessage::noteOff (midiChannel, note, step.velocity), off);
}
}

//==============================================================================
Pattern SequencerMidiExport::Pattern::fromState (juce::AudioProcessorValueTreeState& state)
{
    namespace S = ParameterSuffix::Sequencer;

    static const std::array<juce::String, numSteps> noteIds { S::Sequencer1, S::Sequencer2, S::Sequencer3, S::Sequencer4,
                                                              S::Sequencer5, S::Sequencer6, S::Sequencer7, S::Sequencer8 };
    static const std::array<juce::String, numSteps> gateIds { S::Sequencer1Gate, S::Sequencer2Gate, S::Sequencer3Gate, S::Sequencer4Gate,
                                                              S::Sequencer5Gate, S::Sequencer6Gate, S::Sequencer7Gate, S::Sequencer8Gate };
    static const std::array<juce::String, numSteps> veloIds { S::Sequencer1Velo, S::Sequencer2Velo, S::Sequencer3Velo, S::Sequencer4Velo,
                                                              S::Sequencer5Velo, S::Sequencer6Velo, S::Sequencer7Velo, S::Sequencer8Velo };

    Pattern pattern;

    for (size_t i = 0; i < (size_t) numSteps; ++i)
    {
        pattern.notes[i] = plainValue (state, noteIds[i], 0.0);
        pattern.gates[i] = plainValue (state, gateIds[i], 0.0);
        pattern.velocities[i] = plainValue (state, veloIds[i], 0.0);
    }

    pattern.start = plainValue (state, S::SequencerStart, pattern.start);
    pattern.rate = plainValue (state, S::SequencerRate, pattern.rate);
    pattern.mode = plainValue (state, S::SequencerMode, pattern.mode);
    pattern.steps = plainValue (state, S::SequencerSteps, pattern.steps);
    pattern.swing = plainValue (state, S::Sequencer2Swing, pattern.swing);
    return pattern;
}

double SequencerMidiExport::stepLengthInTicks (int rate) noexcept
{
    if (rate < 0 || rate >= (int) stepLengths.size())
        return (double) ticksPerQuarterNote;

    return stepLengths[(size_t) rate];
}

juce::MidiMessageSequence SequencerMidiExport::render (const Pattern& pattern, juce::Random& random)
{
    juce::MidiMessageSequence sequence;

    const int mode = truncated (pattern.mode);
    const int count = juce::jmin (numSteps, truncated (pattern.steps));

    if (mode < forward || mode > chord || count < 1)
        return sequence;

    const auto steps = rotate (pattern);
    const double length = stepLengthInTicks (truncated (pattern.rate));
    const double shift = 2.0 * length * (0.5 - finiteOr (pattern.swing, 0.5));
    double time = 0.0;

    const auto play = [&] (int position, bool late)
    {
        const auto& step = steps[(size_t) position];

        if (mode == chord)
        {
            for (int i = 0; i < count; ++i)
                addNote (sequence, step, steps[(size_t) i].note, time, length, shift, late);
        }
        else
        {
            addNote (sequence, step, step.note, time, length, shift, late);
        }

        time += length;
    };

    const auto isOdd = [] (int i) { return (i & 1) != 0; };

    switch (mode)
    {
        case backward:
            for (int p = count - 1; p >= 0; --p)
                play (p, ! isOdd (p));
            break;

        case forwardBackward:
            for (int p = 0; p < count; ++p)
                play (p, isOdd (p));

            // The turn plays the last step twice; lateness follows the
            // position, not the count of steps played.
            for (int p = count - 1; p >= 0; --p)
                play (p, ! isOdd (p));
            break;

        case randomOrder:
            for (int played = 0; played < count; ++played)
                play (random.nextInt (count), isOdd (played));
            break;

        case forward:
        case chord:
        default:
            for (int p = 0; p < count; ++p)
                play (p, isOdd (p));
            break;
    }

    return sequence;
}

juce::MidiFile SequencerMidiExport::createMidiFile (const Pattern& pattern, juce::Random& random)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (render (pattern, random));
    return file;
}

juce::File SequencerMidiExport::getExportFile()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ulka.mid");
}

juce::Result SequencerMidiExport::exportAndDrag (juce::AudioProcessorValueTreeState& state, juce::Random& random,
                                         const DragStarter& startDrag)
{
    const auto midi = createMidiFile (Pattern::fromState (state), random);
    const auto file = getExportFile();

    // Replaced whole through a temporary file, so that a receiver still
    // copying the previous export never reads a half-written one.
    const auto written = AtomicFileWriter::tryWrite (file, [&midi] (juce::OutputStream& out)
                                                     { return midi.writeTo (out, 1); });

    if (written.wasOk() && startDrag != nullptr)
        startDrag (file);

    return written;
}
