#include "processor/PluginProcessor.h"

#include "engine/framework/EngineRandom.h"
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
    return ((step % UlkaAudioProcessor::numSequencerSteps) + UlkaAudioProcessor::numSequencerSteps)
           % UlkaAudioProcessor::numSequencerSteps;
}

bool isPlayableNote (int note) noexcept
{
    return note >= lowestNote && note <= highestNote;
}
}

//==============================================================================
bool UlkaAudioProcessor::sequencerBlockStart (bool transportChanged, bool playing, bool positionChanged) noexcept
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
            if (editorOpen.load())
                seqEventQueue.push (seqHostStopEvent); // a full queue drops it

            seqFollowingHost = false;
        }

        if (transportChanged)
            SimpleObject::off (-1, 0);
    }
    else if (seqSync && playing && (positionChanged || transportChanged))
    {
        alignSequencerToHost (lastHostPosition);
    }

    // A pre-roll holds the clock until the host reaches the start.
    return seqOn.load() != 0 && ! syncStopped && ! (lastHostPosition < 0.0);
}

void UlkaAudioProcessor::alignSequencerToHost (double hostPosition) noexcept
{
    seqFollowingHost = true;

    const int n = std::clamp (seqLength, 1, numSequencerSteps);
    const auto lengthAt = [this] (int i) { return seqStepLengths[static_cast<size_t> (wrapStep (seqStart + i))]; };

    // Pattern length in steps and in quarter notes.
    float patternSteps = 0.0f;
    for (int i = 0; i < n; ++i)
        patternSteps += lengthAt (i);

    const float patternBeats = patternSteps * seqBeatsPerStep;

    // A pattern without length (a rate without beats) has no position.
    if (! (patternBeats > 0.0f) || ! std::isfinite (patternBeats))
        return;

    const auto cycles = static_cast<float> (hostPosition / static_cast<double> (patternBeats));
    const float cyclesWhole = std::trunc (cycles);
    const auto x = static_cast<float> ((1.0 / static_cast<double> (seqBeatsPerStep))
                                       * static_cast<double> (static_cast<float> ((cycles - cyclesWhole) * patternBeats)));

    // The step that holds x, and where it begins.
    int i = 0;
    float a = 0.0f;

    for (; i < n; ++i)
    {
        if (x <= a + lengthAt (i))
            break;
        a += lengthAt (i);
    }

    if (i == n)
        a = patternSteps;

    const float r = x - a;

    if (r > 0.0f)
    {
        seqCounter = i;
        seqPhase = static_cast<double> (r);
        seqStepLength = lengthAt (i);
    }
    else
    {
        // On the very start of step i: the next sample advances into it,
        // whatever the lengths of its neighbours.
        seqCounter = i - 1;
        if (i > 0)
            seqStepLength = lengthAt (i - 1);
        seqPhase = static_cast<double> (seqStepLength);
    }

    const int octaves = std::max (1, seqOctaves);

    if (seqMode == seqChord)
    {
        seqOctaveIndex = i % octaves;
    }
    else
    {
        const auto d = static_cast<float> (hostPosition / static_cast<double> (patternBeats * static_cast<float> (octaves)));
        seqOctaveIndex = std::max (0, static_cast<int> ((d - std::trunc (d)) * static_cast<float> (octaves)));
    }

    if (seqMode == seqPingPong)
        seqBackward = std::fmod (cyclesWhole, 2.0f) != 0.0f;
}

//==============================================================================
void UlkaAudioProcessor::sequencerTicks (bool clockRuns, int samples) noexcept
{
    if (samples <= 0)
        return;

    if (! clockRuns)
    {
        // Drawn every sample, running or not; with the clock still only the
        // last draw is kept, and nothing else draws in between, so the
        // others are passed over at once.
        kestrow::EngineRandom::skip (static_cast<std::uint64_t> (samples - 1));
        seqRandom = static_cast<float> (static_cast<double> (kestrow::EngineRandom::nextInt()) * randomScale);
        return;
    }

    for (int i = 0; i < samples; ++i)
    {
        seqRandom = static_cast<float> (static_cast<double> (kestrow::EngineRandom::nextInt()) * randomScale);

        seqPhase += seqIncrement;

        sequencerEndGate();

        if (seqPhase >= static_cast<double> (seqStepLength))
            sequencerAdvance();
    }
}

void UlkaAudioProcessor::sequencerEndGate() noexcept
{
    const auto current = static_cast<size_t> (wrapStep (seqCurrentStep.load()));
    const int sounding = seqPlayingNotes[current];

    if (sounding < 0 || seqPhase < static_cast<double> (seqStepGate * seqStepLength))
        return;

    if (! seqToModule8 && seqMode == seqChord)
    {
        // The whole chord ends; an empty entry releases everything the
        // allocator holds.
        for (const int chordNote : seqPlayingNotes)
            SimpleObject::off (chordNote, 0);

        if (++seqOctaveIndex >= seqOctaves)
            seqOctaveIndex = 0;
    }
    else
    {
        sequencerNoteOff (sounding);
    }

    seqPlayingNotes[current] = -1;
}

void UlkaAudioProcessor::sequencerAdvance() noexcept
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
    if (! seqToModule8 && voiceAllocator->continuousParam != nullptr
        && voiceAllocator->continuousParam->getValue() == 1.0f)
        placeAllocatorCycle (wrapStep (seqStartTavo + s));

    seqPhase = 0.0;

    const int stepNote = seqNotes[step] + 12 * seqOctaveIndex;
    seqStepGate = seqGates[step];
    seqStepLength = seqStepLengths[step];
    const int stepVelocity = seqVelocities[step];
    seqCurrentStep.exchange (s);

    if (editorOpen.load())
        seqEventQueue.push (seqStepEvent); // a full queue drops it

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
        sequencerNoteOn (scaled, stepVelocity);
        return;
    }

    // A chord: every step of the pattern at once, with this step's velocity.
    for (int i = 0; i < seqLength; ++i)
    {
        const auto j = static_cast<size_t> (wrapStep (seqStart + i));
        const int chordNote = getScaledNote (seqNotes[j] + transpose + 12 * seqOctaveIndex, keyClass);
        seqPlayingNotes[j] = isPlayableNote (chordNote) ? chordNote : -1;
        sequencerNoteOn (chordNote, stepVelocity);
    }
}

void UlkaAudioProcessor::sequencerNoteOn (int noteNumber, int noteVelocity) noexcept
{
    // A note pushed out of range by transposition or octaves is skipped: the
    // engine reads note -1 as "every note", and the rest have no pitch.
    if (! isPlayableNote (noteNumber))
        return;

    if (seqToModule8)
        voices[module8]->on (noteNumber, noteVelocity, 0);
    else
        SimpleObject::on (noteNumber, noteVelocity, 0);
}

void UlkaAudioProcessor::sequencerNoteOff (int noteNumber) noexcept
{
    if (! isPlayableNote (noteNumber))
        return;

    if (seqToModule8)
        voices[module8]->off (noteNumber, 0);
    else
        SimpleObject::off (noteNumber, 0);
}

//==============================================================================
int UlkaAudioProcessor::getScaledNote (int noteNumber, int keyClass) noexcept
{
    return ScaleQuantiser::quantise (noteNumber, static_cast<int> (seqScaleParam->getValue()), keyClass);
}
