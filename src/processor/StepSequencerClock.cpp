#include "processor/StepSequencer.h"

#include "engine/framework/EngineRandom.h"
#include "engine/framework/SimpleObject.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "processor/ScaleQuantiser.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// Samples a host takes to cover beats quarter notes from a place where its
// tempo is tempo quarter notes per sample and changes by trend per sample
// on the way (counted back in time from a place, a ramp's trend turns its
// sign). Two reports cannot tell a ramp from a jump in tempo between them,
// so the trend moves the time by at most rampReach of it, and a ramp that
// would halt the host first counts as none.
constexpr double rampReach = 0.125;

double samplesToCover (double beats, double tempo, double trend) noexcept
{
    const double steady = beats / tempo;
    const double d = tempo * tempo + 2.0 * trend * beats;

    if (trend == 0.0 || ! (d > 0.0))
        return steady;

    const double ramped = 2.0 * beats / (tempo + std::sqrt (d));
    return std::clamp (ramped, steady * (1.0 - rampReach), steady * (1.0 + rampReach));
}

// A thousandth of a sample, in steps: a phase that close to a gate end or a
// step boundary has reached it. Adding up the increment in double leaves
// such crumbs, and without the allowance a boundary that falls on a sample
// would now and then sound one sample late.
double onGridTolerance (double increment) noexcept
{
    return increment * 1.0e-3;
}

// Following the host. Once per host block the synced clock decides whether
// the host played on from the last block or jumped, and follows it. P0, T0
// and N are the last block's position (quarter notes), sample position and
// length in samples; P and T this block's.
//
// Play or jump, by the host's own sample position where it reports one
//    (its project time in samples: VST3 hosts report it with every
//    block). The host played on exactly when T = T0 + N. Any tempo change inside the last
//    block, however large, is then play: P - P0 says how far it went, and
//    the clock takes the host's place on its time line. Any other T is a
//    jump (a relocation, a loop's wrap, a restart), however short: a host
//    moved by a fraction of a step has not played there. A host that moved
//    back while its sample count ran on did not play on either (it counts
//    the samples it plays, not its project's time, and wrapped a loop).
//    The sample position tells a jump only once it has kept pace with the
//    blocks (T = T0 + N once), and no longer after it missed that three
//    times running (a varispeed set while playing). JUCE's VST3 client
//    holds it at 0 while the project time is negative (a pre-roll), so a
//    block after a negative position is not compared; a varispeed, or a
//    host that leaves it at 0, never keeps pace.
// Play or jump without a trusted sample position: by the host's move, as
//    far as that can tell: the host played on if it moved forward by between a quarter
//    and four times what the last block's tempo covers, stayed on the
//    clock's grid and is less than a pattern ahead. A short relocation
//    looks like play here; only the sample position tells it apart. Here
//    too, boundaries the host passed and the clock not yet start one a
//    sample, never two in the same sample.
// Loop wraps: a jump that the host's loop explains (it reports its loop, and
//    its reported tempi take it from the last block's place to the loop's
//    end and from the loop's start to the new place in the last block's
//    length, or the clock ran ahead of the host through the wrap) is play
//    through the loop: see wrapsLoop. A relocation into the loop is any
//    other jump, also one made near the loop's end.
// Pre-roll: the host's sample position tells nothing before 0, so a block
//    after one that began in a pre-roll is judged by its move, and once the
//    host is past 0 by when its project time has it pass 0 (see
//    followPreRoll); the host's passing of 0 starts step 1 once, late if
//    the tempo rose, and a step 1 started early waits for the host.
// Any other jump: the clock finishes its old time line only as far as
//    that line's last tempo carried it, which is as far as the clock ran at
//    that tempo (the new place's tempo says nothing of the old line), so
//    only boundaries it passed and had not started yet remain; they start
//    one a sample. Then it goes to the new place as a start there does: a
//    landing on a step's start starts that step (unless the clock started
//    it already, from the other side of the jump: see clockStartedLanding),
//    a landing inside a step starts nothing, and no step between the two
//    places starts.
// The clock's place on the host's time line is the boundary where its step
// ends; one placed under another rate, start, length or step lengths than
// the pattern now has is not trusted: the clock starts over on the new grid
// at the host's place (clockOnHostGrid).
constexpr double playedOnBackwardAllowance = 1.0e-6;
constexpr int untrustedAfterMisses = 3;
constexpr double playOnLeast = 0.25;
constexpr double playOnMost = 4.0;
// A host may report a step's start up to a sample late (it rounds a loop's
// restart to a sample): a jump landing less than this many samples past a
// step's start lands on it. A host that played on onto a grid that changed
// under it starts only a boundary it passed since its last sample.
constexpr double landingSamples = 1.5;
constexpr double playedOnLandingSamples = 1.0;
}

//==============================================================================
bool StepSequencer::blockStart (const HostTransport& transport) noexcept
{
    const double hostPosition = transport.position;

    // A jump that the last block was too short to finish taking goes to its
    // place now; a start, a stop or a change of sync drops it.
    if (pendingJump.active)
    {
        if (transport.transportChanged || ! transport.playing || ! seqSync)
            pendingJump.active = false;
        else
            applyPendingJump();
    }

    // A start or stop of the host restarts the pattern and puts the clock
    // at the host position once more.
    if (transport.transportChanged)
    {
        seqCounter = -1;

        if (! seqToModule8)
            placeAllocatorCycle (seqStartTavo);
    }

    const bool syncStopped = seqSync && ! transport.playing;
    const HostMove move = judgeBySamplePosition (transport);
    auto followed = Followed::aligned;

    if (syncStopped)
    {
        // The editor hears once that the host stopped the sequencer.
        if (seqFollowingHost)
        {
            if (host.editorOpen.load())
                host.editorEvents.push (seqHostStopEvent); // a full queue drops it

            seqFollowingHost = false;
        }

        if (transport.transportChanged)
            allocatorOff (-1);
    }
    else if (seqSync && transport.playing && (transport.positionChanged || transport.transportChanged))
    {
        followed = followHost (transport, move);
    }

    // Where this block begins, for the next one to compare with, and the
    // tempo trend of the time line it continued.
    track.continued = followed != Followed::aligned;
    track.playedOn = followed == Followed::playedOn;
    track.earlierBeatsPerSample = seqHostBeatsPerSample;
    track.earlierSamples = track.samples;
    track.samples = transport.blockSamples;
    track.hasSamplePosition = transport.hasSamplePosition;
    track.samplePosition = transport.samplePosition;
    seqHostBlockPosition = hostPosition;
    seqHostBlockClock = seqClockSamples;
    seqHostBeatsPerSample = beatsPerSample();

    // A pre-roll holds a free-running clock until the host reaches the
    // start; a synced one counts down to it (see the alignment), so that
    // step 1 starts in the very sample in which the host reaches 0.
    return seqOn.load() != 0 && ! syncStopped && (seqSync || ! (hostPosition < 0.0));
}

double StepSequencer::beatsPerSample() const noexcept
{
    return host.sampleRate > 0.0 ? host.tempo / 60.0 / host.sampleRate : 0.0;
}

StepSequencer::HostMove StepSequencer::judgeBySamplePosition (const HostTransport& transport) noexcept
{
    // A block whose position was negative may have had its sample position
    // clamped to 0 (JUCE's VST3 client does so): nothing to compare.
    if (! transport.hasSamplePosition || ! track.hasSamplePosition || seqHostBlockPosition < 0.0)
    {
        track.samplesTrusted = false;
        track.samplesMissed = 0;
        return HostMove::unknown;
    }

    // The sum is checked, not just taken: a host's sample count may lie
    // anywhere in its type's range.
    std::int64_t keptPace = 0;
    const bool summed = ! __builtin_add_overflow (track.samplePosition, static_cast<std::int64_t> (track.samples), &keptPace);

    if (summed && transport.samplePosition == keptPace)
    {
        track.samplesTrusted = true;
        track.samplesMissed = 0;
        return HostMove::playedOn;
    }

    // Trusted once it kept pace, until it misses three times running.
    if (++track.samplesMissed >= untrustedAfterMisses)
        track.samplesTrusted = false;

    return track.samplesTrusted ? HostMove::jumped : HostMove::unknown;
}

StepSequencer::Followed StepSequencer::followHost (const HostTransport& transport, HostMove move) noexcept
{
    const double hostPosition = transport.position;
    const auto place = placeInPattern (hostPosition);
    const int c = seqCounter;
    const double now = beatsPerSample();
    const auto beatsPerStep = static_cast<double> (seqBeatsPerStep);

    if (! place.valid || transport.transportChanged || ! seqFollowingHost || ! seqClockRan || c >= place.length)
    {
        alignToHost (hostPosition, place, false, landingSamples);
        return Followed::aligned;
    }

    if (hostPosition < 0.0 || c < 0)
    {
        if (seqHostBlockPosition < 0.0 && followPreRoll (transport, place))
            return Followed::playedOn;

        alignToHost (hostPosition, place, false, landingSamples);
        return Followed::aligned;
    }

    const double advanced = hostPosition - seqHostBlockPosition;
    bool playedOn = move == HostMove::playedOn && advanced >= -playedOnBackwardAllowance;
    const bool onGrid = clockOnHostGrid (c);

    if (move == HostMove::unknown && onGrid)
    {
        // No sample position to go by: the host's move must look like play.
        const double r = static_cast<double> (seqStepLength) - (seqHostNextBoundary - hostPosition) / beatsPerStep;
        playedOn = movedAsPlay (advanced) && r < static_cast<double> (seqStepLength) + place.patternSteps;
    }

    const double intoStepSamples = now > 0.0 ? (place.x - place.stepStart) * beatsPerStep / now : 1.0e300;

    if (! onGrid)
    {
        // The pattern's rate, steps or start changed since the clock placed
        // its boundary (or the clock never had one): its place on the
        // host's time line is gone, and it starts over at the host's place,
        // on the grid as it now is. A step starts there only if the host
        // reached its start since its last sample (after play) or landed on
        // it (after a jump).
        alignToHost (hostPosition, place, clockStartedLanding (place, intoStepSamples),
                     playedOn ? playedOnLandingSamples : landingSamples);
        return playedOn ? Followed::playedOn : Followed::aligned;
    }

    if (playedOn)
    {
        // A host further ahead than the clock can catch up is placed afresh.
        if (! playOn (hostPosition, place, seqHostNextBoundary))
            alignToHost (hostPosition, place, clockStartedLanding (place, intoStepSamples), playedOnLandingSamples);
        return Followed::playedOn;
    }

    if (wrapsLoop (transport, place, now))
        return Followed::wrapped;

    jump (hostPosition, place, intoStepSamples);
    return Followed::aligned;
}

// The last block began in a pre-roll, where the clock counts down to the
// pattern's start (its boundary at 0), and the host is still in it or the
// clock has not started step 1 yet. The host's sample position was held at
// 0 there, so whether it played on is judged by its move, as without a
// sample position: forward by between a quarter and four times what the
// last block's tempo covers. Once past 0, a host that reports its project
// time in samples must also have passed 0 when its play could take it
// there (passedStartInTime). Play goes on along the clock's time line: the
// pattern's start that the host passed and the clock not yet (the tempo
// rose) starts now, late, and any further boundary one a sample; step 1
// started early (the tempo fell) waits for the host and does not start
// again. Anything else is a jump (false): the caller aligns afresh.
bool StepSequencer::followPreRoll (const HostTransport& transport, const PatternPlace& place) noexcept
{
    const double hostPosition = transport.position;
    const int c = seqCounter;
    const bool countingDown = c >= 0 || seqHostNextBoundary == 0.0;

    bool playedOn = countingDown && clockOnHostGrid (c) && movedAsPlay (hostPosition - seqHostBlockPosition);

    if (playedOn && hostPosition >= 0.0 && transport.hasSamplePosition)
        playedOn = passedStartInTime (transport);

    return playedOn && playOn (hostPosition, place, seqHostNextBoundary);
}

// A host past 0 after a pre-roll, whose clock has not started step 1, with
// its project time in samples T: had it played on, it passed 0 T samples
// before this block, elapsed - T after the last one began. Its reported
// tempi say how soon its play could take it there from the last block's
// place: no sooner than the fastest of the last block's tempo, steady or
// with the tempo trend before it continued through the block (as a loop's
// wrap is judged), and the tempo reported now, which a rise inside the
// block reached at most from the block's start; give or take the landing
// allowance. A passing sooner than that is a jump: a relocation out of the
// pre-roll. No later bound is drawn: the clock, still counting down at the
// last block's tempo, had not reached 0 by this block, so a later passing
// would lie in this block (a project time below 0 while the host is past
// quarter note 0), which only a host whose project time does not start at
// quarter note 0 reports; it is judged by its move, as it was before.
bool StepSequencer::passedStartInTime (const HostTransport& transport) const noexcept
{
    const auto elapsed = static_cast<double> (seqClockSamples - seqHostBlockClock);
    const double passed = elapsed - static_cast<double> (transport.samplePosition);
    const double covered = -seqHostBlockPosition;
    const double before = seqHostBeatsPerSample;
    const double now = beatsPerSample();

    double soonest = std::numeric_limits<double>::infinity();

    if (before > 0.0)
        soonest = std::min (samplesToCover (covered, before, 0.0), samplesToCover (covered, before, hostTempoTrend()));

    if (now > 0.0)
        soonest = std::min (soonest, samplesToCover (covered, now, 0.0));

    return passed >= soonest - landingSamples;
}

double StepSequencer::hostTempoTrend() const noexcept
{
    // The tempo's change per sample between the last two reports, when the
    // last block played on from the one before it (a wrap's two tempi are
    // no trend).
    const double before = seqHostBeatsPerSample;
    const double earlier = track.earlierBeatsPerSample;
    return track.playedOn && earlier > 0.0 && before > 0.0 && track.earlierSamples > 0
               ? (before - earlier) / static_cast<double> (track.earlierSamples)
               : 0.0;
}

bool StepSequencer::movedAsPlay (double advanced) const noexcept
{
    const auto elapsed = static_cast<double> (seqClockSamples - seqHostBlockClock);
    const double atBlockTempo = elapsed * seqHostBeatsPerSample;
    return atBlockTempo > 0.0 && advanced >= playOnLeast * atBlockTempo && advanced <= playOnMost * atBlockTempo;
}

bool StepSequencer::playOn (double hostPosition, const PatternPlace& place, double nextBoundary) noexcept
{
    // The host's position counted from the start of the step the clock
    // plays, in steps: the clock's boundaries lie on the host's time line.
    const double r = static_cast<double> (seqStepLength)
                     - (nextBoundary - hostPosition) / static_cast<double> (seqBeatsPerStep);

    // At most a pattern, or eight steps, of boundaries to catch up with.
    if (! (r < static_cast<double> (seqStepLength) + std::max (place.patternSteps, static_cast<double> (numSteps))))
        return false;

    // The clock keeps its step, octave and direction and takes the host's
    // phase. A boundary the host has passed and the clock not yet (the
    // host sped up) starts in the first sample, with the part of the step
    // already gone, and any further one in the samples after, one a
    // sample; a step the clock started early (the host slowed down) is
    // never started again: the clock waits with a negative phase for the
    // host to reach the next boundary.
    seqHostNextBoundary = nextBoundary;
    seqPhase = r - seqIncrement;

    // A chord's octave follows its place in the pattern, not the count of
    // chords played; the next chord to start is the one after the counter.
    if (seqMode == seqChord)
        seqOctaveIndex = chordOctave ((seqCounter + 1) % place.length);

    return true;
}

bool StepSequencer::clockOnHostGrid (int c) const noexcept
{
    if (! (seqHostNextBoundary >= 0.0))
        return false;

    // A boundary placed under another rate, start, length or step lengths
    // lies on another grid, even where it happens to fall on this one.
    if (track.beatsPerStep != seqBeatsPerStep || track.start != seqStart || track.length != seqLength
        || track.stepLengths != seqStepLengths)
        return false;

    const auto next = placeInPattern (seqHostNextBoundary);
    return next.valid && next.index % next.length == (c + 1) % next.length
           && std::abs (next.x - next.stepStart) <= std::max (onGridTolerance (seqIncrement), 1.0e-9);
}

void StepSequencer::recordGrid() noexcept
{
    track.beatsPerStep = seqBeatsPerStep;
    track.start = seqStart;
    track.length = seqLength;
    track.stepLengths = seqStepLengths;
}

// A host that reports its loop and wraps it inside the last block (or at its
// end) lands inside the loop, at P, after leaving its old time line at the
// loop's end E. The old time line, from its last report P0, reached E when
// the tempo the host reported there carries it; the new one, at the tempo
// reported at P, left the loop's start S as far before P as that tempo
// takes it. The two times must meet (give or take the landing allowance)
// inside the last block: that is a wrap. The only other allowance is what a
// tempo ramp inside that block moves them by: the host's tempo trend, when
// the last block played on from the one before, continued through the
// block, on both sides of the wrap (a ramp that ends inside the block, or
// does not reach back to S, lies in between). Anything else is a relocation
// into the loop, however close to its end the host was, and is followed as
// any jump; so is a wrap that an unreported tempo change brought early,
// which then loses the boundaries that change brought, as a relocation does.
// A wrap that an unreported fall in tempo brought late, while the clock ran
// on past the loop's end, is followed as a wrap when the clock is ahead of
// the host's landing through it: it waits there for the host, and starts no
// step it started ahead again.
// After a wrap the host's time line goes on from the loop's start as from
// its end, so the clock's boundary moves back by the loop's length, with
// the pattern's step there, and the clock plays on as through any block.
// Boundaries the host passed before the wrap, or after it, and the clock not
// yet, start then, one a sample; a step the clock started ahead of the host
// is not started again. A loop whose length is off the pattern's grid is
// followed as a jump.
bool StepSequencer::wrapsLoop (const HostTransport& transport, const PatternPlace& place, double now) noexcept
{
    const double loopStart = transport.loopStart;
    const double loopEnd = transport.loopEnd;
    const double before = seqHostBeatsPerSample;

    if (! transport.looping || ! (loopEnd > loopStart) || transport.position < loopStart || ! (transport.position < loopEnd)
        || ! (seqHostBlockPosition < loopEnd) || ! (before > 0.0) || ! (now > 0.0) || ! std::isfinite (loopEnd))
        return false;

    const double trend = hostTempoTrend();

    // Counted in samples from the last block's start: when the old time line
    // reached the loop's end, and when the new one left its start, each at
    // its reported tempo and with the trend continued.
    const auto elapsed = static_cast<double> (seqClockSamples - seqHostBlockClock);
    const double covered = loopEnd - seqHostBlockPosition;
    const double landed = transport.position - loopStart;
    const double reachedSteady = samplesToCover (covered, before, 0.0);
    const double reachedRamped = samplesToCover (covered, before, trend);
    const double leftSteady = elapsed - samplesToCover (landed, now, 0.0);
    const double leftRamped = elapsed - samplesToCover (landed, now, -trend);

    const double from = std::max ({ std::min (reachedSteady, reachedRamped) - landingSamples,
                                    std::min (leftSteady, leftRamped), -landingSamples });
    const double to = std::min ({ std::max (reachedSteady, reachedRamped) + landingSamples,
                                  std::max (leftSteady, leftRamped), elapsed + landingSamples });

    // Times that do not meet are still a wrap when the clock, through it, is
    // ahead of the host: the step the clock plays begins, moved back by the
    // loop's length, at or after the host's landing (which may be reported
    // up to the landing allowance late), and the host left the loop's start
    // inside the last block. A fall in tempo that no report shows made the
    // clock run ahead into the loop's first steps; as a relocation the
    // host's landing would start the step the clock started already once
    // more when the host reached it.
    if (! (from <= to))
    {
        const double stepBegan = seqHostNextBoundary - static_cast<double> (seqStepLength) * static_cast<double> (seqBeatsPerStep);
        const bool clockAhead = stepBegan - (loopEnd - loopStart) > transport.position - landingSamples * now;
        const bool leftInBlock = std::max (leftSteady, leftRamped) >= -landingSamples
                                 && std::min (leftSteady, leftRamped) <= elapsed + landingSamples;

        if (! (clockAhead && leftInBlock))
            return false;
    }

    // The clock's next boundary, moved back by the loop's length, must be a
    // step's start at the loop's start too; which step it starts there,
    // and in which pass, follows from where it lies.
    const double next = seqHostNextBoundary - (loopEnd - loopStart);
    const double patternBeats = place.patternSteps * static_cast<double> (seqBeatsPerStep);
    const double cycles = std::floor (next / patternBeats);

    if (! std::isfinite (cycles))
        return false;

    const double x = (next / patternBeats - cycles) * place.patternSteps;
    const double tolerance = std::max (onGridTolerance (seqIncrement), 1.0e-9);

    int index = 0;
    double stepStart = 0.0;
    for (; index < place.length; ++index)
    {
        if (std::abs (x - stepStart) <= tolerance)
            break;
        stepStart += patternStepLength (index);
    }

    double pass = cycles;
    if (index == place.length && std::abs (x - stepStart) <= tolerance)
    {
        index = 0;
        pass += 1.0;
    }
    else if (index == place.length)
    {
        return false;
    }

    // The step that ends there, as a start on the host's place would leave
    // it: the one before, or at a pass's start none (the counter wraps to
    // step 0 at the next advance) with the length of the pattern's last.
    const int counterBefore = seqCounter;
    const float lengthBefore = seqStepLength;
    const int octaveBefore = seqOctaveIndex;
    const bool backwardBefore = seqBackward;

    seqCounter = index - 1;
    seqStepLength = static_cast<float> (patternStepLength (index > 0 ? index - 1 : place.length - 1));

    if (seqMode != seqChord)
    {
        const int octaves = std::max (1, seqOctaves);
        seqOctaveIndex = static_cast<int> (std::fmod (std::fmod (pass, static_cast<double> (octaves)) + octaves, octaves));
    }

    if (seqMode == seqPingPong)
        seqBackward = std::fmod (std::abs (pass), 2.0) != 0.0;

    if (playOn (transport.position, place, next))
    {
        recordGrid();
        return true;
    }

    seqCounter = counterBefore;
    seqStepLength = lengthBefore;
    seqOctaveIndex = octaveBefore;
    seqBackward = backwardBefore;
    return false;
}

// After a jump the host lands at position P, intoStep samples (at this
// block's tempo) past the start B of the step it lands in: the host's new
// time line passed B at t0 - intoStep on the clock's sample count, t0 being
// this block's first sample. The clock's last step start fell due at t (a
// fraction of a sample before the sample that started it). When t is no
// earlier than that less half a sample, the clock started B already: the
// step the host lands in is the one it started, seen from the other side
// of the jump (a loop the host wrapped inside the last block), and it is not
// started again, whichever step of the pattern the clock played there. A
// clock that ran ahead of a slowing host on the old time line started it
// earlier by as much as it ran ahead: its old time line's tempo trend (the
// fall from the block before the last to the last, continued through the
// last) gives that reach. A start further back is an earlier, different
// boundary, as is a start a whole sample before a landing right on B, and
// B starts. The reach is never more than half the step before B, so that
// the start of that step is never taken for B.
bool StepSequencer::clockStartedLanding (const PatternPlace& place, double intoStepSamples) const noexcept
{
    const double now = beatsPerSample();

    if (! (now > 0.0) || ! (seqIncrement > 0.0) || ! std::isfinite (intoStepSamples))
        return false;

    const auto elapsed = static_cast<double> (seqClockSamples - seqHostBlockClock);
    const double last = seqHostBeatsPerSample;
    const double earlier = track.earlierBeatsPerSample;
    double strayedSamples = 0.0;

    if (track.continued && earlier > last && last > 0.0 && track.earlierSamples > 0)
        strayedSamples = (earlier - last) * elapsed * elapsed / (static_cast<double> (track.earlierSamples) * last);

    const int previous = (place.index + place.length - 1) % place.length;
    const double halfStepBefore = patternStepLength (previous) * static_cast<double> (seqBeatsPerStep) / now / 2.0;
    const double reach = std::min (0.5 + strayedSamples, halfStepBefore);
    const double landingStartDue = static_cast<double> (seqClockSamples) - intoStepSamples;
    return seqLastStartTime >= landingStartDue - reach;
}

// A jump: the clock plays on from the new place as a start there does, and
// starts no step the host skipped. Up to the sample before this block the
// host played its old time line, as far as that line's last reported tempo
// carries it, which is as far as the clock ran; a boundary there that the
// clock passed and has not started yet (it starts those one a sample)
// starts first, one a sample, and the clock goes to the new place in the
// sample after the last of them. Nothing of the new place's tempo is taken
// for the old time line.
void StepSequencer::jump (double hostPosition, const PatternPlace& place, double intoStepSamples) noexcept
{
    const bool holds = clockStartedLanding (place, intoStepSamples);

    if (seqIncrement > 0.0 && seqPhase >= static_cast<double> (seqStepLength) - onGridTolerance (seqIncrement))
    {
        pendingJump = { true, hostPosition, seqClockSamples, beatsPerSample(), holds };
        return;
    }

    alignToHost (hostPosition, place, holds, landingSamples);
}

void StepSequencer::applyPendingJump() noexcept
{
    // The host's place now, at the tempo of its new time line; the landing
    // allowance grows by the samples the old time line took.
    pendingJump.active = false;
    const auto waited = static_cast<double> (seqClockSamples - pendingJump.clock);
    const double hostPosition = pendingJump.position + waited * pendingJump.beatsPerSample;
    alignToHost (hostPosition, placeInPattern (hostPosition), pendingJump.clockHoldsStep, landingSamples + waited);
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

    // A position so far out that its count of patterns is no number has no
    // place either (the processor keeps hosts' positions well inside).
    if (! std::isfinite (cycles))
    {
        place.valid = false;
        return place;
    }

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

void StepSequencer::alignToHost (double hostPosition, const PatternPlace& place, bool clockHoldsStep,
                                 double landingAllowance) noexcept
{
    seqFollowingHost = true;
    pendingJump.active = false;

    if (! place.valid)
        return;

    // The boundaries placed below lie on the grid as it now is.
    recordGrid();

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
    // rounds a loop's restart to a sample), so a landing less than the
    // allowance (in samples) past the start starts the step in the next
    // tick, unless the clock plays it there already. A landing further in
    // is inside a step that began before the jump, and it is not started
    // again.
    const double intoStep = place.x - place.stepStart;
    const auto beatsPerStep = static_cast<double> (seqBeatsPerStep);

    if (i < n && (clockHoldsStep || intoStep - landingAllowance * seqIncrement >= -tolerance))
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

        // After a jump the clock first starts the boundaries its old time
        // line passed and it has not started, one a sample, then goes to
        // the host's new place.
        if (pendingJump.active)
        {
            if (seqPhase >= static_cast<double> (seqStepLength) - tolerance)
            {
                endGate (tolerance);
                advance();
                continue;
            }

            applyPendingJump();
        }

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
