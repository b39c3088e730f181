#include "processor/StepSequencer.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"

#include <algorithm>

// The keyboard's part in the sequencer. While the sequencer plays through
// the allocator, keys do not play: they transpose the pattern or enter step
// notes. Audio thread, from MIDI input.

bool StepSequencer::takesKeyDown (int noteNumber, int noteVelocity)
{
    if (seqOn.load() == 0 || seqToModule8)
        return false;

    // The list keeps its reserved room: when full, the oldest key makes way.
    if (! seqHeldNotes.empty() && seqHeldNotes.size() >= seqHeldNotes.capacity())
        seqHeldNotes.erase (seqHeldNotes.begin());
    seqHeldNotes.push_back (noteNumber);

    if (! seqNoteEntry)
    {
        seqTransposeKey.store (noteNumber);

        // Holding mode 2: every new key starts the pattern again.
        if (seqHold == 2)
        {
            seqCounter = -1;
            if (seqLength == 1)
                seqEntryPosition = seqStart;
        }

        return true;
    }

    placeAllocatorCycle (seqStartTavo);

    // The number of keys held becomes the pattern's length.
    if (seqEntrySetsLength)
    {
        const int held = static_cast<int> (seqHeldNotes.size());
        seqLength = std::min (held, numSteps);
        seqCounter = -1;
        if (held == 1)
            seqEntryPosition = seqStart;
    }

    const int k = seqEntryPosition;

    if (k >= 0 && k < numSteps)
    {
        if (k == 0)
            seqTransposeKey.store (noteNumber);

        const auto step = static_cast<size_t> (k);

        // Through the host parameters, so that host, editor and the step's
        // engine parameter all follow.
        const auto setNormalised = [] (SimpleParam* param, int value)
        {
            if (param == nullptr || param->hostParameter == nullptr)
                return;

            const float normalised = static_cast<float> (value) / 127.0f;
            param->hostParameter->setValue (normalised);
            param->hostParameter->sendValueChangedMessageToListeners (normalised);
        };

        setNormalised (seqNoteParams[step], noteNumber);
        setNormalised (seqVeloParams[step], noteVelocity);

        seqEntryPosition = k >= numSteps - 1 ? 0 : k + 1;
    }

    return true;
}

bool StepSequencer::takesKeyUp (int noteNumber)
{
    const auto held = std::find (seqHeldNotes.begin(), seqHeldNotes.end(), noteNumber);
    if (held != seqHeldNotes.end())
        seqHeldNotes.erase (held);

    if (seqOn.load() == 0 || seqToModule8)
        return false;

    if (seqEntrySetsLength)
    {
        if (seqHeldNotes.empty())
            seqTransposeKey.store (-1);
    }
    else if (seqTransposeKey.load() == noteNumber && seqHold == 2)
    {
        seqTransposeKey.store (-1);
    }

    return true;
}

void StepSequencer::allNotesOff()
{
    seqHeldNotes.clear();
    seqTransposeKey.store (-1);
}
