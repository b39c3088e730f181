#include "processor/StepSequencer.h"

#include "engine/framework/EngineRandom.h"
#include "engine/framework/SimpleObject.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "processor/ScaleQuantiser.h"

#include <algorithm>
#include <cmath>

// The sequencer's clock: once per block it follows the host transport, once
// per sample it ends gates, advances steps and starts notes, either on
// module 8 alone or through the allocator. Audio thread only: no allocation,
// no lock.

namespace
{
constexpr int lowestNote = 0;
constexpr int highestNote = 127;
constexpr int module8 = 7;

// Random draws are scaled into [0, 1).
constexpr double randomScale = 1.0 / 2147483648.0;

int wrapStep (int step) noexcept
{
    return ((step % StepSequencer::numSteps) + StepSequencer::numSteps)
           % StepSequencer::numSteps;
}

bool isPlayableNote (int note) noexcept
{
    return note >= lowestNote && note <= highestNote;
}

// A thousandth of a sample, in steps: a phase that close to a gate end or a
// step boundary has reached it. Adding up the increment in double leaves
// such crumbs, and without the allowance a boundary that falls on a sample
// would now and then sound one sample late.
double onGridTolerance (double increment) noexcept
{
    return increment * 1.0e-3;
}
}

//==============================================================================
bool StepSequencer::blockStart (bool transportChanged, bool playing, bool positionChanged, double hostPosition) noexcept
{
    // A start or stop of the host restarts the pattern and puts the clock
    // at the host position once more.
    if (transportChanged)
    {
        seqCounter = -1;

        if (! seqToModule8)
            placeAllocatorCycle (seqStartTavo);
    }

    const bool syncStopped = seqSync && ! playing;

    if (syncStopped)
    {
        // The editor hears once that the host stopped the sequencer.
        if (seqFollowingHost)
        {
            if (host.editorOpen.load())
                host.editorEvents.push (seqHostStopEvent); // a full queue drops it

            seqFollowingHost = false;
        }

        if (transportChanged)
            allocatorOff (-1);
    }
    else if (seqSync && playing && (positionChanged || transportChanged))
    {
        alignToHost (hostPosition);
    }

    // A pre-roll holds a free-running clock until the host reaches the
    // start; a synced one counts down to it (see the alignment), so that
    // step 1 starts in the very sample in which the host reaches 0.
    return seqOn.load() != 0 && ! syncStopped && (seqSync || ! (hostPosition < 0.0));
}

void StepSequencer::alignToHost (double hostPosition) noexcept
{
    seqFollowingHost = true;

    const int n = std::clamp (seqLength, 1, numSteps);
    const auto lengthAt = [this] (int i)
    { return static_cast<double> (seqStepLengths[static_cast<size_t> (wrapStep (seqStart + i))]); };

    // Pattern length in steps and in quarter notes. Everything here is in
    // double: in single precision the cycle count loses whole samples
    // within half an hour of a song.
    double patternSteps = 0.0;
    for (int i = 0; i < n; ++i)
        patternSteps += lengthAt (i);

    const double patternBeats = patternSteps * static_cast<double> (seqBeatsPerStep);

    // A pattern without length (a rate without beats) has no position.
    if (! (patternBeats > 0.0) || ! std::isfinite (patternBeats))
        return;

    if (hostPosition < 0.0)
    {
        // A pre-roll: the pattern starts when the phase, which runs behind
        // by the time left until the host reaches 0, reaches the length.
        seqCounter = -1;
        seqPhase = static_cast<double> (seqStepLength) + hostPosition / static_cast<double> (seqBeatsPerStep) - seqIncrement;
        seqAlignedStart = true;
        // The first pass, and a chord still sounding rises into it.
        const bool chordRisesFirst = seqMode == seqChord && ! seqToModule8 && seqChordSounding;
        seqOctaveIndex = chordRisesFirst ? std::max (1, seqOctaves) - 1 : 0;

        if (seqMode == seqPingPong)
            seqBackward = false;

        return;
    }

    const double cycles = hostPosition / patternBeats;
    const double cyclesWhole = std::trunc (cycles);
    const double x = (cycles - cyclesWhole) * patternSteps; // in steps

    // The step that holds x, and where it begins; a position a hair short
    // of a boundary counts as on it.
    const double tolerance = onGridTolerance (seqIncrement);
    int i = 0;
    double a = 0.0;

    for (; i < n; ++i)
    {
        if (x < a + lengthAt (i) - tolerance)
            break;
        a += lengthAt (i);
    }

    // A step starts in the first sample at or after its boundary. The
    // sample before this block's first lay one increment earlier: when that
    // one had reached the boundary, step i started there (or the host jumped
    // into it, and it is not started again); otherwise this block's first
    // sample is the first at or after the boundary, also when the boundary
    // falls between two samples, and starts it.
    const double intoStep = x - a;

    if (i < n && intoStep - seqIncrement >= -tolerance)
    {
        // Inside step i, which has started already: the tick adds one
        // increment before it compares, so after this block's first tick
        // the phase is the host's position in the step, and the next
        // boundary falls on its own sample.
        seqCounter = i;
        seqStepLength = static_cast<float> (lengthAt (i));
        seqPhase = intoStep - seqIncrement;
        seqAlignedStart = false;
    }
    else
    {
        // On the start of step i (i == n: of the next cycle), or less than a
        // sample past it: the first tick of this block starts it, once, with
        // the host's position in it.
        seqCounter = i - 1;
        seqPhase = static_cast<double> (seqStepLength) + intoStep - seqIncrement;
        seqAlignedStart = true;
    }

    const int octaves = std::max (1, seqOctaves);
    const bool inside = seqCounter == i;

    if (seqMode == seqChord)
    {
        // Chord i sounds in octave i: the octave is set for the next chord
        // to start (chord i when the position is on its start, else chord
        // i + 1), less the rise that a chord still sounding makes when its
        // gate ends; so the octave does not depend on where blocks begin.
        const int nextChord = (inside ? i + 1 : i) % n;
        const int pendingRise = ! seqToModule8 && seqChordSounding ? 1 : 0;
        seqOctaveIndex = ((nextChord - pendingRise) % octaves + octaves) % octaves;
    }
    else
    {
        // The pass the host is in, counted in whole cycles: a fraction of
        // a division would now and then round the start of a pass into the
        // octave before.
        seqOctaveIndex = static_cast<int> (std::fmod (cyclesWhole, static_cast<double> (octaves)));
    }

    if (seqMode == seqPingPong)
        seqBackward = std::fmod (cyclesWhole, 2.0) != 0.0;
}

//==============================================================================
void StepSequencer::ticks (bool clockRuns, int samples) noexcept
{
    if (samples <= 0)
        return;

    if (! clockRuns)
    {
        seqClockSamples += samples;

        // Drawn every sample, running or not; with the clock still only the
        // last draw is kept, and nothing else draws in between, so the
        // others are passed over at once.
        kestrow::EngineRandom::skip (static_cast<std::uint64_t> (samples - 1));
        seqRandom = static_cast<float> (static_cast<double> (kestrow::EngineRandom::nextInt()) * randomScale);
        return;
    }

    const double tolerance = onGridTolerance (seqIncrement);

    for (int i = 0; i < samples; ++i, ++seqClockSamples)
    {
        seqRandom = static_cast<float> (static_cast<double> (kestrow::EngineRandom::nextInt()) * randomScale);

        seqPhase += seqIncrement;

        endGate (tolerance);

        if (seqPhase >= static_cast<double> (seqStepLength) - tolerance)
            advance();
    }
}

void StepSequencer::endGate (double tolerance) noexcept
{
    const auto current = static_cast<size_t> (wrapStep (seqCurrentStep.load()));
    const int sounding = seqPlayingNotes[current];
    const bool chord = ! seqToModule8 && seqMode == seqChord;

    // A chord whose own step's note lay out of range still sounds.
    if (! (sounding >= 0 || (chord && seqChordSounding)))
        return;

    if (seqPhase < static_cast<double> (seqStepGate * seqStepLength) - tolerance)
        return;

    if (chord)
    {
        // The whole chord ends; an empty entry releases everything the
        // allocator holds.
        for (const int chordNote : seqPlayingNotes)
        {
            allocatorOff (chordNote);
            reportNote (false, chordNote, 0);
        }

        seqChordSounding = false;

        if (++seqOctaveIndex >= seqOctaves)
            seqOctaveIndex = 0;
    }
    else
    {
        noteOff (sounding);
    }

    seqPlayingNotes[current] = -1;
}

void StepSequencer::advance() noexcept
{
    // The counter wraps before the direction changes, so the end steps of
    // "-><-" sound twice in a row.
    if (++seqCounter >= seqLength)
    {
        seqCounter = 0;

        if (seqMode != seqChord)
        {
            if (seqMode == seqPingPong)
                seqBackward = ! seqBackward;

            if (++seqOctaveIndex >= seqOctaves)
                seqOctaveIndex = 0;
        }
    }

    const int k = seqCounter;
    int s = seqStart + k;

    if (seqMode == seqBackwardMode || seqBackward)
    {
        s = seqStart + (seqLength - 1 - k);
    }
    else if (seqMode == seqRandomMode)
    {
        // A draw that rounds up to 1 still picks the last step.
        const int drawn = static_cast<int> (static_cast<float> (seqLength) * seqRandom);
        s = seqStart + std::min (drawn, seqLength - 1);
    }

    s = wrapStep (s);
    const auto step = static_cast<size_t> (s);

    // With continuous cycling each step goes to its own module.
    if (! seqToModule8 && host.allocator->continuousParam != nullptr
        && host.allocator->continuousParam->getValue() == 1.0f)
        placeAllocatorCycle (wrapStep (seqStartTavo + s));

    // A step that the host position places starts with the part of a sample
    // by which its boundary came before this sample, so that its gate and
    // the next boundary keep to the host's grid. A free-running step starts
    // from 0.
    const double overshoot = seqPhase - static_cast<double> (seqStepLength);
    seqPhase = seqAlignedStart && overshoot > onGridTolerance (seqIncrement) ? overshoot : 0.0;
    seqAlignedStart = false;

    const int stepNote = seqNotes[step] + 12 * seqOctaveIndex;
    seqStepGate = seqGates[step];
    seqStepLength = seqStepLengths[step];
    const int stepVelocity = seqVelocities[step];
    seqCurrentStep.exchange (s);

    if (host.editorOpen.load())
        host.editorEvents.push (seqStepEvent); // a full queue drops it

    const int key = seqTransposeKey.load();
    const int transpose = key >= 0 && seqHold > 0 ? key - seqNotes[0] : 0;
    const int keyClass = key >= 0 ? key % 12 : -1;

    // A rest: the step's light moves, nothing sounds.
    if (stepVelocity == 0)
    {
        seqPlayingNotes[step] = -1;
        return;
    }

    const int scaled = getScaledNote (stepNote + transpose, keyClass);

    // Holding mode 2 sounds only while a key is down.
    if (seqHold == 2 && key == -1)
        return;

    if (seqToModule8 || seqMode != seqChord)
    {
        seqPlayingNotes[step] = isPlayableNote (scaled) ? scaled : -1;
        noteOn (scaled, stepVelocity);
        return;
    }

    // A chord: every step of the pattern at once, with this step's velocity.
    seqChordSounding = true;

    for (int i = 0; i < seqLength; ++i)
    {
        const auto j = static_cast<size_t> (wrapStep (seqStart + i));
        const int chordNote = getScaledNote (seqNotes[j] + transpose + 12 * seqOctaveIndex, keyClass);
        seqPlayingNotes[j] = isPlayableNote (chordNote) ? chordNote : -1;
        noteOn (chordNote, stepVelocity);
    }
}

void StepSequencer::noteOn (int noteNumber, int noteVelocity) noexcept
{
    // A note pushed out of range by transposition or octaves is skipped: the
    // engine reads note -1 as "every note", and the rest have no pitch.
    if (! isPlayableNote (noteNumber))
        return;

    if (seqToModule8)
        host.voices[module8]->on (noteNumber, noteVelocity, 0);
    else
        allocatorOn (noteNumber, noteVelocity);

    reportNote (true, noteNumber, noteVelocity);
}

void StepSequencer::noteOff (int noteNumber) noexcept
{
    if (! isPlayableNote (noteNumber))
        return;

    if (seqToModule8)
        host.voices[module8]->off (noteNumber, 0);
    else
        allocatorOff (noteNumber);

    reportNote (false, noteNumber, 0);
}

void StepSequencer::allocatorOn (int noteNumber, int noteVelocity) noexcept
{
    host.engine.SimpleObject::on (noteNumber, noteVelocity, 0);
}

void StepSequencer::allocatorOff (int noteNumber) noexcept
{
    host.engine.SimpleObject::off (noteNumber, 0);
}

void StepSequencer::reportNote (bool isOn, int noteNumber, int noteVelocity) noexcept
{
    if (seqNoteObserver != nullptr)
        seqNoteObserver->sequencerNote (seqClockSamples, isOn, noteNumber, noteVelocity, seqToModule8);
}

//==============================================================================
int StepSequencer::getScaledNote (int noteNumber, int keyClass) noexcept
{
    return ScaleQuantiser::quantise (noteNumber, static_cast<int> (seqScaleParam->getValue()), keyClass);
}
