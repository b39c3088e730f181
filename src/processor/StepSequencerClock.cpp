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

// Following the host. A host that plays on moves forward in a block by what
// its tempo covers there; a tempo ramp or an instant change inside the block
// makes that differ from what the block's first tempo covers, but by no more
// than a tempo between these multiples of that one would. Any other move is
// a jump: a loop, a relocation.
constexpr double playOnLeast = 0.25;
constexpr double playOnMost = 4.0;
// A host may report a step's start up to a sample late (it rounds a loop's
// restart to a sample): a landing less than this many samples past a step's
// start lands on it. The same reach, in samples, tells whether a step the
// clock started and a step boundary the host lands on are one and the same.
constexpr double landingSamples = 1.5;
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
        followHost (hostPosition, transportChanged);
    }

    // Where this block begins, for the next one to compare with.
    seqHostBlockPosition = hostPosition;
    seqHostBlockClock = seqClockSamples;
    seqHostBeatsPerSample = host.sampleRate > 0.0 ? host.tempo / 60.0 / host.sampleRate : 0.0;

    // A pre-roll holds a free-running clock until the host reaches the
    // start; a synced one counts down to it (see the alignment), so that
    // step 1 starts in the very sample in which the host reaches 0.
    return seqOn.load() != 0 && ! syncStopped && (seqSync || ! (hostPosition < 0.0));
}

void StepSequencer::followHost (double hostPosition, bool transportChanged) noexcept
{
    const auto place = placeInPattern (hostPosition);
    const int c = seqCounter;

    if (hostPosition < 0.0 || ! place.valid || transportChanged || ! seqFollowingHost || ! seqClockRan || c < 0
        || c >= place.length || ! clockOnHostGrid (c))
    {
        alignToHost (hostPosition, place, false);
        return;
    }

    // The host's tempo at the previous block's start and at this one's, in
    // quarter notes per sample, and how far it moved in between.
    const auto elapsed = static_cast<double> (seqClockSamples - seqHostBlockClock);
    const double before = seqHostBeatsPerSample;
    const double now = host.sampleRate > 0.0 ? host.tempo / 60.0 / host.sampleRate : 0.0;
    const double atBlockTempo = elapsed * before;
    const double advanced = hostPosition - seqHostBlockPosition;
    const auto beatsPerStep = static_cast<double> (seqBeatsPerStep);

    // The host's position counted from the start of the step the clock
    // plays, in steps: the clock's boundaries lie on the host's time line.
    // A host more than a pattern ahead of the clock is placed afresh.
    const double r = static_cast<double> (seqStepLength) - (seqHostNextBoundary - hostPosition) / beatsPerStep;

    if (atBlockTempo > 0.0 && advanced >= playOnLeast * atBlockTempo && advanced <= playOnMost * atBlockTempo
        && r < static_cast<double> (seqStepLength) + place.patternSteps)
    {
        // Continuous play: the clock keeps its step, octave and direction
        // and takes the host's phase. A boundary the host has passed and the
        // clock not yet (the host sped up) starts in the first sample, with
        // the part of the step already gone, and any further one in the
        // samples after; a step the clock started early (the host slowed
        // down) is never started again: the clock waits with a negative
        // phase for the host to reach the next boundary.
        seqPhase = r - seqIncrement;

        // A chord's octave follows its place in the pattern, not the count
        // of chords played; the next chord to start is the one after c.
        if (seqMode == seqChord)
            seqOctaveIndex = chordOctave ((c + 1) % place.length);

        return;
    }

    // A jump. Up to the sample before this block the host played on its old
    // time line, with a tempo that went from the last block's to this one's
    // (evenly, as far as the clock can know); a boundary it passed there
    // and the clock not yet starts now, late rather than never. Then the
    // clock goes to the host's new place.
    finishOldTimeLine (seqHostBlockPosition + elapsed * (before + now) / 2.0 - now, now);

    // How far the last block's run at its first tempo may have strayed from
    // the host's time line, in samples.
    const double strayed = elapsed * std::abs (now - before) / std::max (now, before);
    alignToHost (hostPosition, place, clockStartedLanding (hostPosition, place, strayed, now));
}

bool StepSequencer::clockOnHostGrid (int c) const noexcept
{
    if (! (seqHostNextBoundary >= 0.0))
        return false;

    const auto next = placeInPattern (seqHostNextBoundary);
    return next.valid && next.index % next.length == (c + 1) % next.length
           && std::abs (next.x - next.stepStart) <= std::max (onGridTolerance (seqIncrement), 1.0e-9);
}

void StepSequencer::finishOldTimeLine (double lastPosition, double beatsPerSample) noexcept
{
    if (! (beatsPerSample > 0.0))
        return;

    const double tolerance = onGridTolerance (seqIncrement);
    const double reach = lastPosition + tolerance * static_cast<double> (seqBeatsPerStep);

    // At most a pattern's worth: the estimate is only as good as the ramp.
    for (int started = 0; started < numSteps && seqHostNextBoundary <= reach; ++started)
    {
        const double due = static_cast<double> (seqClockSamples) - 1.0
                           - (lastPosition - seqHostNextBoundary) / beatsPerSample;

        // As a tick would at the boundary: the gate ends, the step starts.
        seqPhase = static_cast<double> (seqStepLength);
        endGate (tolerance);
        advance();
        seqLastStartTime = due;
    }
}

// After a jump the host lands at position P in step i of its new time line,
// whose boundary lies at B = P - (x - stepStart) x (quarter notes per step).
// The clock's last step start fell due at the clock's sample t (a fraction
// of a sample before the sample that started it; early or late by what the
// block's first tempo strayed from the host's). Put on the new time line at
// this block's tempo, it lies at Pt = P - (t0 - t) x tempo, t0 being this
// block's first sample. When Pt is at or after B less the reach (a sample and
// a half and the stray), the clock has already started B: the step the host
// lands in is the one it started, seen from the other side of the jump (a
// loop the host wrapped inside the last block, or whose end the clock,
// running ahead of a slowing host, reached before the host wrapped), and it
// is not started again, whichever step of the pattern the clock played
// there. A start further back is an earlier, different boundary, and B
// starts if the landing is near enough to it. The reach is never more than
// half the step before B, so that the start of that step is never taken
// for B.
bool StepSequencer::clockStartedLanding (double hostPosition, const PatternPlace& place, double strayedSamples,
                                         double beatsPerSample) const noexcept
{
    if (! (beatsPerSample > 0.0) || ! (seqIncrement > 0.0))
        return false;

    const auto beatsPerStep = static_cast<double> (seqBeatsPerStep);
    const double boundary = hostPosition - (place.x - place.stepStart) * beatsPerStep;
    const double lastStart = hostPosition - (static_cast<double> (seqClockSamples) - seqLastStartTime) * beatsPerSample;
    const int previous = (place.index + place.length - 1) % place.length;
    const double reach = std::min ((landingSamples + strayedSamples) * beatsPerSample,
                                   patternStepLength (previous) * beatsPerStep / 2.0);
    return lastStart >= boundary - reach;
}

int StepSequencer::chordOctave (int nextChord) const noexcept
{
    // Chord i sounds in octave i: the octave is set for the next chord to
    // start, less the rise that a chord still sounding makes when its gate
    // ends; so the octave does not depend on where blocks begin.
    const int octaves = std::max (1, seqOctaves);
    const int pendingRise = ! seqToModule8 && seqChordSounding ? 1 : 0;
    return ((nextChord - pendingRise) % octaves + octaves) % octaves;
}

double StepSequencer::patternStepLength (int i) const noexcept
{
    return static_cast<double> (seqStepLengths[static_cast<size_t> (wrapStep (seqStart + i))]);
}

StepSequencer::PatternPlace StepSequencer::placeInPattern (double hostPosition) const noexcept
{
    PatternPlace place;
    place.length = std::clamp (seqLength, 1, numSteps);

    // Pattern length in steps and in quarter notes. Everything here is in
    // double: in single precision the cycle count loses whole samples
    // within half an hour of a song.
    for (int i = 0; i < place.length; ++i)
        place.patternSteps += patternStepLength (i);

    const double patternBeats = place.patternSteps * static_cast<double> (seqBeatsPerStep);

    // A pattern without length (a rate without beats) has no position.
    place.valid = patternBeats > 0.0 && std::isfinite (patternBeats);

    if (! place.valid || hostPosition < 0.0)
        return place;

    const double cycles = hostPosition / patternBeats;
    place.cyclesWhole = std::trunc (cycles);
    place.x = (cycles - place.cyclesWhole) * place.patternSteps;

    // The step that holds x, and where it begins; a position a hair short
    // of a boundary counts as on it.
    const double tolerance = onGridTolerance (seqIncrement);

    for (; place.index < place.length; ++place.index)
    {
        const double length = patternStepLength (place.index);
        if (place.x < place.stepStart + length - tolerance)
            break;
        place.stepStart += length;
    }

    return place;
}

void StepSequencer::alignToHost (double hostPosition, const PatternPlace& place, bool clockHoldsStep) noexcept
{
    seqFollowingHost = true;

    if (! place.valid)
        return;

    const int n = place.length;

    if (hostPosition < 0.0)
    {
        // A pre-roll: the pattern starts when the phase, which runs behind
        // by the time left until the host reaches 0, reaches the length.
        seqCounter = -1;
        seqPhase = static_cast<double> (seqStepLength) + hostPosition / static_cast<double> (seqBeatsPerStep) - seqIncrement;
        seqHostNextBoundary = 0.0;
        // The first pass, and a chord still sounding rises into it.
        const bool chordRisesFirst = seqMode == seqChord && ! seqToModule8 && seqChordSounding;
        seqOctaveIndex = chordRisesFirst ? std::max (1, seqOctaves) - 1 : 0;

        if (seqMode == seqPingPong)
            seqBackward = false;

        return;
    }

    const int i = place.index;
    const double tolerance = onGridTolerance (seqIncrement);

    // A step starts in the first sample at or after its boundary. A host
    // that lands on a step's start may report it up to a sample late (it
    // rounds a loop's restart to a sample), so a landing less than a sample
    // and a half past the start starts the step in this block's first
    // sample, unless the clock plays it there already. A landing further
    // in is inside a step that began before the jump, and it is not started
    // again.
    const double intoStep = place.x - place.stepStart;
    const auto beatsPerStep = static_cast<double> (seqBeatsPerStep);

    if (i < n && (clockHoldsStep || intoStep - landingSamples * seqIncrement >= -tolerance))
    {
        // Inside step i, which has started already: the tick adds one
        // increment before it compares, so after this block's first tick
        // the phase is the host's position in the step, and the next
        // boundary falls on its own sample.
        seqCounter = i;
        seqStepLength = static_cast<float> (patternStepLength (i));
        seqPhase = intoStep - seqIncrement;
        seqHostNextBoundary = hostPosition + (patternStepLength (i) - intoStep) * beatsPerStep;
    }
    else
    {
        // On the start of step i (i == n: of the next cycle), or just past
        // it: the first tick of this block starts it, once, with the host's
        // position in it.
        seqCounter = i - 1;
        seqPhase = static_cast<double> (seqStepLength) + intoStep - seqIncrement;
        seqHostNextBoundary = hostPosition - intoStep * beatsPerStep;
    }

    if (seqMode == seqChord)
    {
        // The next chord to start: chord i when the position is on its
        // start, else chord i + 1.
        seqOctaveIndex = chordOctave ((seqCounter == i ? i + 1 : i) % n);
    }
    else
    {
        const int octaves = std::max (1, seqOctaves);

        // The pass the host is in, counted in whole cycles: a fraction of
        // a division would now and then round the start of a pass into the
        // octave before.
        seqOctaveIndex = static_cast<int> (std::fmod (place.cyclesWhole, static_cast<double> (octaves)));
    }

    if (seqMode == seqPingPong)
        seqBackward = std::fmod (place.cyclesWhole, 2.0) != 0.0;
}

//==============================================================================
void StepSequencer::ticks (bool clockRuns, int samples) noexcept
{
    if (samples <= 0)
        return;

    seqClockRan = clockRuns;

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

    // A step on the host's grid starts with the part of a sample by which
    // its boundary came before this sample, so that its gate and the next
    // boundary keep to the grid, however many steps a block holds. A
    // free-running step starts from 0.
    const double overshoot = seqPhase - static_cast<double> (seqStepLength);
    seqPhase = seqSync && overshoot > onGridTolerance (seqIncrement) ? overshoot : 0.0;

    // On the host's time line this step begins at the boundary the last one
    // ended on, and was due the overshoot's time before this sample.
    if (seqSync)
    {
        seqHostNextBoundary += patternStepLength (k) * static_cast<double> (seqBeatsPerStep);
        seqLastStartTime = static_cast<double> (seqClockSamples) - (seqIncrement > 0.0 ? seqPhase / seqIncrement : 0.0);
    }
    else
    {
        seqHostNextBoundary = -1.0;
    }

    const int stepNote = seqNotes[step] + 12 * seqOctaveIndex;
    seqStepGate = seqGates[step];
    // A synced clock keeps to the host's grid, on which the pattern's step
    // lengths follow one another in order, whichever step a mode plays
    // there; a free-running one takes the played step's own length.
    seqStepLength = seqSync ? static_cast<float> (patternStepLength (k)) : seqStepLengths[step];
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
