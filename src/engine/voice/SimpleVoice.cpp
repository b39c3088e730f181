/*
 * Routes note events to the voice modules: on and off pick the keyboard half with halfFor, record
 * the note on that half's held-note stack, then take the drum path, the polyphonic search or the
 * monophonic path. Each half keeps its own cycle index, held stack, last note and velocity, which
 * Half binds by reference so the note paths update those members in place. Setting changes and the
 * keyboard-mode and unison callbacks release every sounding module and clear both stacks before
 * changing how groups are formed, and several also reset both cycle indices. Other threads post
 * reset and cycle-position requests through atomics, and applyPendingRequests carries them out on
 * the audio thread.
 */
#include "engine/voice/SimpleVoice.h"

#include "engine/voice/AnalogEnvelope.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"

#include <algorithm>

namespace
{
// In drum mode, note 48 plays module 0 and note 55 plays module 7. Other notes are pushed on the
// held stack but sound nothing.
constexpr int drumLowestNote = 48;
}

// Both counts start at the clamped value 0..8. totalVoices stays fixed so that
// setSequencerTakesModule8 can restore voiceCount after lowering it.
SimpleVoice::SimpleVoice (int voiceCountToUse, juce::AudioProcessorValueTreeState* state, EngineParameterQueue* queue)
    : parameterQueue (queue),
      voiceCount (std::clamp (voiceCountToUse, 0, maxVoices)),
      parameterState (state),
      totalVoices (std::clamp (voiceCountToUse, 0, maxVoices))
{
    name = "";
    children.reserve (static_cast<size_t> (maxVoices));
    // Reserved here so that note events never allocate; pushHeld checks against this capacity.
    lowerHeldNotes.reserve (static_cast<size_t> (heldNoteCapacity));
    upperHeldNotes.reserve (static_cast<size_t> (heldNoteCapacity));

    kbdModeParam = new SimpleParam ("KBD Mode", 1.0f, 0.0f, 2.0f, SimpleParamType::Int, false, "");
    initialiseParameter (kbdModeParam, [this] (float) { keyboardModeChanged(); }, ParameterSuffix::Keyboard::KeyboardVoiceMode, true);

    unisonParam = new SimpleParam ("Unison", 0.0f, 0.0f, 1.0f, SimpleParamType::Int, false, "");
    initialiseParameter (unisonParam, [this] (float) { unisonChanged(); }, ParameterSuffix::Keyboard::KeyboardUnison, true);

    continuousParam = new SimpleParam ("Continuous", 0.0f, 0.0f, 1.0f, SimpleParamType::Bool, false, "");
    initialiseParameter (continuousParam, [this] (float) { continuousCycling = continuousParam->getValue() != 0.0f; },
                         ParameterSuffix::Keyboard::KeyboardPolyCycle, true);

    // Bool only so that the value is read truncated; it takes the values 0..7.
    cyclePositionParam = new SimpleParam ("--", 0.0f, 0.0f, 7.0f, SimpleParamType::Bool, false, "");
    initialiseParameter (cyclePositionParam, [this] (float) { setCyclePosition (static_cast<int> (cyclePositionParam->getValue())); },
                         ParameterSuffix::Global::GlobalCyclePosition, true);

    // Set after the parameters are initialised, so these values stand until the parameters'
    // callbacks next write them.
    monoMode = true;
    voicesPerNote = maxVoices;

    if (parameterState != nullptr)
        attachJuceParameters (*parameterState);
}

SimpleVoice::~SimpleVoice()
{
    delete kbdModeParam;
    delete unisonParam;
    delete continuousParam;
    delete cyclePositionParam;
}

bool SimpleVoice::appendChild (SimpleObject* newChild)
{
    // The limit is min(voiceCount, maxVoices). While the sequencer holds module 8 (voiceCount 7),
    // an eighth child is refused.
    if (static_cast<int> (children.size()) >= std::min (voiceCount, maxVoices))
        return false;

    // The index is taken before appending, so modules[index] lines up with children[index]. A
    // child that is not a ulkavoice leaves a null entry there.
    const auto index = children.size();
    SimpleObject::appendChild (newChild);
    // Typed once here so that the note path needs no casts.
    modules[index] = dynamic_cast<ulkavoice*> (newChild);
    return true;
}

void SimpleVoice::initialiseParameter (SimpleParam*& param, std::function<void (float)> callback, juce::String id, bool callNow)
{
    initialiseQueuedParameter (param, std::move (callback), std::move (id), callNow, parameterQueue);
}

//==============================================================================
SimpleObject* SimpleVoice::child (int index) const noexcept
{
    if (index < 0 || index >= static_cast<int> (children.size()))
        return nullptr;
    return children[static_cast<size_t> (index)];
}

ulkavoice* SimpleVoice::module (int index) const noexcept
{
    // The bound is children.size(), not the array size, so slots past the appended children read
    // as null.
    if (index < 0 || index >= static_cast<int> (children.size()))
        return nullptr;
    return modules[static_cast<size_t> (index)];
}

SimpleVoice::Half SimpleVoice::halfFor (int eventNote)
{
    // Example: with the split at 60, note 60 goes to the upper half (modules 4..7) and 59 to the
    // lower. The call also leaves halfOffset set as a side effect.
    const bool upper = splitOn && eventNote >= splitNote;
    halfOffset = upper ? 4 : 0;

    int size = 0;
    int groupSize = 0;
    if (splitOn)
    {
        // Split halves hold four modules each, and unison groups are capped at the half. With the
        // sequencer owning module 8, the upper half shrinks to modules 4..6, so unison 8 gives
        // groups of 3 above the split and 4 below.
        size = 4;
        groupSize = std::min ({ voicesPerNote, voiceCount, 4 });
        if (upper && sequencerTakesModule8)
        {
            size = 3;
            groupSize = std::min (groupSize, 3);
        }
    }
    else
    {
        // Unsplit, one half spans every keyboard module: with voiceCount 8, unison off gives
        // groups of 1 and unison 8 gives one group of 8.
        size = voiceCount;
        groupSize = std::min (voicesPerNote, voiceCount);
    }

    if (upper)
        return { true, 4, size, groupSize, upperCycleIndex, upperHeldNotes, upperLastNote, upperVelocity };
    return { false, 0, size, groupSize, lowerCycleIndex, lowerHeldNotes, lowerLastNote, lowerVelocity };
}

bool SimpleVoice::startModule (int index, int noteToPlay, int noteVelocity, int delay)
{
    auto* target = child (index);
    // Modules muted by another module's solo count as not started. The MIDI channel is stamped
    // only after on.
    if (target == nullptr || target->deactivated)
        return false;

    target->on (noteToPlay, noteVelocity, delay);
    target->midiChannel = noteChannel;
    return true;
}

int SimpleVoice::startGroup (const Half& half, int cycleIndex, int noteToPlay, int noteVelocity, int delay)
{
    // Counts only modules that actually started; indices past the last child, or deactivated
    // modules, add nothing.
    int started = 0;
    for (int k = 0; k < half.groupSize; ++k)
        if (startModule (half.offset + cycleIndex + k, noteToPlay, noteVelocity, delay))
            ++started;
    return started;
}

// Moves the half's index on by one group, wrapping when the next group would
// not fit. Only the event's own half moves: the other half keeps its place.
void SimpleVoice::advanceCycle (Half& half)
{
    // Worked examples: size 8, group 3 goes 0 → 3, then 3 + 6 = 9 > 8, so back to 0. Group 4 goes
    // 0 → 4 → 0. Group 1 goes 6 → 7 → 0.
    half.cycleIndex = (half.cycleIndex + 2 * half.groupSize <= half.size) ? half.cycleIndex + half.groupSize : 0;
}

void SimpleVoice::releaseAllAndClear()
{
    // Only modules not yet finished are killed with -1. Both cycle indices are left as they are.
    for (auto* c : children)
        if (c != nullptr && ! c->isFinished())
            c->off (-1, 0);

    lowerHeldNotes.clear();
    upperHeldNotes.clear();
}

// A repeated note-on moves the note to the top instead of stacking a second
// copy (which a single note-off would leave behind). The stack never grows
// past its reserved room: when it is full the oldest note makes way.
void SimpleVoice::pushHeld (std::vector<int>& stack, int noteToHold)
{
    removeHeld (stack, noteToHold);
    // Full means 127 notes or the reserved room, so push_back never reallocates. An empty vector
    // with no room simply drops the note.
    if (static_cast<int> (stack.size()) >= heldNoteCapacity || stack.size() >= stack.capacity())
    {
        if (stack.empty())
            return;
        stack.erase (stack.begin());
    }
    stack.push_back (noteToHold);
}

void SimpleVoice::removeHeld (std::vector<int>& stack, int noteToRemove)
{
    const auto it = std::find (stack.begin(), stack.end(), noteToRemove);
    if (it != stack.end())
        stack.erase (it);
}

//==============================================================================
void SimpleVoice::on (int noteToPlay, int noteVelocity, int delay)
{
    auto half = halfFor (noteToPlay);

    half.lastVelocity = noteVelocity;
    // The note is held even in drum mode or when no group is free, so that its note-off still
    // finds it.
    pushHeld (half.heldNotes, noteToPlay);

    if (drumMode)
    {
        // Drum hits call the module directly, so a solo-deactivated module still plays and no MIDI
        // channel is stamped.
        const int index = noteToPlay - drumLowestNote;
        if (index >= 0 && index < maxVoices)
            if (auto* drum = child (index))
                drum->on (noteToPlay, noteVelocity, delay);
        return;
    }

    if (! monoMode)
        polyphonicOn (half, noteToPlay, noteVelocity, delay);
    else
        monophonicOn (half, noteToPlay, noteVelocity, delay);
}

void SimpleVoice::polyphonicOn (Half& half, int noteToPlay, int noteVelocity, int delay)
{
    auto& c = half.cycleIndex;

    // Without continuous cycling, every note searches from the first group. With it, the search
    // starts where the previous note left off, unless that index has run past the half.
    if (! continuousCycling || c >= half.size || c < 0)
        c = 0;

    if (continuousCycling && sustain)
    {
        // With the pedal down, continuous cycling restarts the group at the
        // index whether it is sounding or not.
        startGroup (half, c, noteToPlay, noteVelocity, delay);
        half.lastNote = noteToPlay;
        // Not wrapped here: the range check above sends an index at or past the half's size back
        // to 0 on the next note.
        c += half.groupSize;
        return;
    }

    // Only the first module of a group is tested for being free.
    for (int attempt = 0; attempt < half.size; ++attempt)
    {
        // size attempts stepping by groupSize can revisit groups. A free group whose modules are
        // all deactivated starts nothing, so the search moves on.
        auto* first = child (half.offset + c);
        if (first != nullptr && ! first->isActive())
        {
            const int started = startGroup (half, c, noteToPlay, noteVelocity, delay);
            half.lastNote = noteToPlay;

            // With continuous cycling the note counts as placed even when none of the group's
            // modules started.
            if (continuousCycling)
            {
                c += half.groupSize;
                return;
            }
            if (started > 0)
                return;
        }

        c += half.groupSize;
        if (c >= half.size)
            c = 0;
    }
    // No free group: the note stays held but is not played; nothing is stolen.
}

void SimpleVoice::monophonicOn (Half& half, int noteToPlay, int noteVelocity, int delay)
{
    auto& c = half.cycleIndex;
    // Counted after on pushed the note, so 1 means this is the only key held in the half.
    const int heldCount = static_cast<int> (half.heldNotes.size());

    // An index set from outside may point past this half (module 8 while the
    // sequencer owns it); the group must stay inside the half.
    if (c < 0 || c >= half.size)
        c = 0;

    // Continuous cycling over several groups: the previous group (c - n, wrapped) is killed, then
    // every idle module in the half is released with the half's last note. Example: size 8, group
    // 4, c 4 kills modules 0..3.
    if (continuousCycling && half.groupSize != half.size)
    {
        int previous = c - half.groupSize;
        if (previous < 0)
            previous += half.size;

        for (int k = 0; k < half.groupSize; ++k)
            if (auto* m = child (half.offset + previous + k))
                m->off (-1, 0);

        for (int k = 0; k < half.size; ++k)
            if (auto* m = child (half.offset + k); m != nullptr && ! m->isActive())
                m->off (half.lastNote, 0);
    }
    else if (! continuousCycling && half.groupSize == half.size)
    {
        // One group fills the whole half, so it always starts at the half's first module.
        c = 0;
    }

    half.lastNote = noteToPlay;

    if (! legatoMode)
    {
        for (int k = 0; k < half.groupSize; ++k)
        {
            const int index = half.offset + c + k;
            if (child (index) == nullptr)
                break;
            startModule (index, noteToPlay, noteVelocity, delay);
        }

        // Legato never advances on note-on; it advances when the half's last key is released.
        if (continuousCycling)
            advanceCycle (half);
        return;
    }

    for (int k = 0; k < half.groupSize; ++k)
    {
        const int index = half.offset + c + k;
        auto* target = child (index);
        if (target == nullptr)
            break;
        if (target->deactivated)
            continue;

        if (auto* voice = module (index))
        {
            // When another key is still held, the module is marked not released before its on.
            // With legato portamento on, only the first key of a phrase skips the glide.
            if (heldCount >= 2)
                voice->setReleased (false);
            if (legatoPortamento.load())
                voice->setSkipGlide (heldCount < 2);
        }
        startModule (index, noteToPlay, noteVelocity, delay);
    }
}

//==============================================================================
void SimpleVoice::off (int noteToRelease, int delay)
{
    // Values below -1 are ignored. -1 kills every module and empties both stacks.
    if (noteToRelease < -1)
        return;

    if (noteToRelease == -1)
    {
        releaseAllAndClear();
        return;
    }

    auto half = halfFor (noteToRelease);

    // The top is read before removal, so monophonicOff can tell whether the newest key was the one
    // released.
    const int previousTop = half.heldNotes.empty() ? -1 : half.heldNotes.back();
    removeHeld (half.heldNotes, noteToRelease);

    if (drumMode)
    {
        const int index = noteToRelease - drumLowestNote;
        if (index >= 0 && index < maxVoices)
            if (auto* drum = child (index))
                drum->off (noteToRelease, delay);
        return;
    }

    if (! monoMode)
    {
        // Only the keyboard's modules: while the sequencer plays module 8 by
        // itself, a key of the same note must not cut it.
        const int last = std::min (voiceCount, static_cast<int> (children.size()));
        // Matches by each module's current note across all keyboard modules, not by half.
        for (int k = 0; k < last; ++k)
            if (auto* m = child (k); m != nullptr && m->note == noteToRelease)
                m->off (noteToRelease, delay);
        return;
    }

    monophonicOff (half, noteToRelease, delay, previousTop);
}

void SimpleVoice::monophonicOff (Half& half, int noteToRelease, int delay, int previousTop)
{
    // A key released under the newest one only leaves the stack.
    if (previousTop != noteToRelease)
        return;

    auto& c = half.cycleIndex;
    if (c < 0 || c >= half.size)
        c = 0;

    // The half's last key was released: only modules still sounding that note are released.
    if (half.heldNotes.empty())
    {
        for (int k = 0; k < half.size; ++k)
            if (auto* m = child (half.offset + k); m != nullptr && m->note == noteToRelease)
                m->off (noteToRelease, delay);

        if (legatoMode && continuousCycling)
            advanceCycle (half);
        return;
    }

    // Return to the newest note still held, with the latest note-on's velocity.
    const int previousNote = half.heldNotes.back();
    const int previousVelocity = half.lastVelocity;

    // Non-legato continuous: every module in the half is killed, and idle ones are released with
    // the released note. The held note then plays on the group at c, which the earlier note-on has
    // already advanced.
    if (! legatoMode && continuousCycling)
    {
        for (int k = 0; k < half.size; ++k)
            if (auto* m = child (half.offset + k))
                m->off (-1, delay);
        for (int k = 0; k < half.size; ++k)
            if (auto* m = child (half.offset + k); m != nullptr && ! m->isActive())
                m->off (noteToRelease, delay);
    }

    half.lastNote = previousNote;

    // The return note starts at once (delay 0) and skips deactivated modules; a missing child ends
    // the group.
    for (int k = 0; k < half.groupSize; ++k)
    {
        auto* m = child (half.offset + c + k);
        if (m == nullptr)
            break;
        if (! m->deactivated)
            m->on (previousNote, previousVelocity, 0);
    }

    if (! legatoMode && continuousCycling)
        advanceCycle (half);
}

//==============================================================================
void SimpleVoice::reset()
{
    // Modules are killed and the stacks cleared before each child's own reset.
    releaseAllAndClear();
    for (auto* c : children)
        if (c != nullptr)
            c->reset();
}

void SimpleVoice::setCyclePosition (int position)
{
    // Nothing to place when one group covers every module, for example unison 8 with voiceCount 8.
    // Split, position 6 becomes upper index 2, which is module 6.
    if (voicesPerNote >= voiceCount)
        return;
    if (position < 0 || position >= maxVoices)
        return;

    if (! splitOn)
        lowerCycleIndex = position;
    else if (position < 4)
        lowerCycleIndex = position;
    else
        upperCycleIndex = position - 4;
}

// The settings below are re-applied whenever their parameters are drained
// (every start-up and sample-rate change); only a real change releases notes.
void SimpleVoice::setSplitOn (bool on)
{
    if (on == splitOn)
        return;
    releaseAllAndClear();
    splitOn = on;
}

void SimpleVoice::setSplitNote (int lowestUpperNote)
{
    if (lowestUpperNote == splitNote)
        return;
    releaseAllAndClear();
    splitNote = lowestUpperNote;
}

void SimpleVoice::setDrumMode (bool on)
{
    if (on == drumMode)
        return;
    // Keys held across the switch would otherwise be released through the
    // other mode's path and hang; the keyboard starts again from its first group.
    releaseAllAndClear();
    drumMode = on;
    lowerCycleIndex = 0;
    upperCycleIndex = 0;
}

void SimpleVoice::setSequencerTakesModule8 (bool takesModule8)
{
    // Unlike the other setters, this always releases, even when the value is unchanged.
    releaseAllAndClear();
    sequencerTakesModule8 = takesModule8;
    lowerCycleIndex = 0;
    upperCycleIndex = 0;

    if (sequencerTakesModule8)
    {
        // The last module is silenced and dropped from the keyboard's count, which never goes
        // below 0.
        if (auto* m = child (totalVoices - 1))
            m->off (-1, 0);
        voiceCount = std::max (0, totalVoices - 1);
    }
    else
    {
        voiceCount = totalVoices;
    }
}

//==============================================================================
void SimpleVoice::requestReset() noexcept
{
    resetRequested.store (true);
}

void SimpleVoice::requestCyclePosition (int position) noexcept
{
    // Out-of-range positions are dropped. A later request before the next block replaces an
    // earlier one.
    if (position >= 0 && position < maxVoices)
        requestedCyclePosition.store (position);
}

void SimpleVoice::applyPendingRequests()
{
    // Runs every block and almost never finds a request: plain loads first,
    // so that the usual block does not pay for two locked exchanges.
    if (resetRequested.load (std::memory_order_relaxed) && resetRequested.exchange (false))
        reset();

    if (requestedCyclePosition.load (std::memory_order_relaxed) < 0)
        return;

    // exchange hands the position over once, so it is applied a single time even if the load saw
    // it earlier.
    const int position = requestedCyclePosition.exchange (-1);
    if (position >= 0)
        setCyclePosition (position);
}

//==============================================================================
void SimpleVoice::setModuleSolo (int moduleIndex, bool soloOn)
{
    auto* target = child (moduleIndex);
    if (target == nullptr)
        return;

    // No solo active: soloing mutes every module except the target, and un-soloing does nothing.
    if (soloCount <= 0)
    {
        if (! soloOn)
            return;
        for (auto* c : children)
            if (c != nullptr)
                c->deactivated = true;
        target->deactivated = false;
        target->soloed = true;
        soloCount = 1;
        return;
    }

    // A solo is already active: soloing adds this module to the audible set, counting it only
    // once.
    if (soloOn)
    {
        if (! target->soloed)
        {
            target->deactivated = false;
            target->soloed = true;
            ++soloCount;
        }
        return;
    }

    // Un-soloing mutes the module again. When the last solo goes, every module is reactivated.
    if (target->soloed)
    {
        target->deactivated = true;
        target->soloed = false;
        --soloCount;
        if (soloCount == 0)
            for (auto* c : children)
                if (c != nullptr)
                    c->deactivated = false;
    }
}

//==============================================================================
void SimpleVoice::keyboardModeChanged()
{
    const int mode = static_cast<int> (kbdModeParam->getValue());
    // 0 is polyphonic, 1 is monophonic, and 2 is monophonic legato.
    monoMode = mode != 0;
    legatoMode = mode == 2;

    for (int k = 0; k < static_cast<int> (children.size()); ++k)
    {
        if (auto* voice = module (k))
        {
            voice->setLegato (legatoMode);
        }
    }

    // Groups and note paths change with the mode, so the cycle starts over and all notes are
    // released.
    lowerCycleIndex = 0;
    upperCycleIndex = 0;
    releaseAllAndClear();
}

void SimpleVoice::unisonChanged()
{
    releaseAllAndClear();
    // Unison off plays one module per note. Unison on plays unisonVoiceCount modules, which
    // halfFor caps at the half's size.
    voicesPerNote = unisonParam->getValue() == 0.0f ? 1 : unisonVoiceCount;
    lowerCycleIndex = 0;
    upperCycleIndex = 0;
}
