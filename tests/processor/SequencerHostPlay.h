#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ulka::test
{
// A host's tempo map: the tempo as a function of the position in quarter
// notes. Each point starts a segment that either holds its tempo up to the
// next point or ramps linearly in time to the next point's tempo; the last
// point's tempo holds after it, and the first point's before it (a pre-roll).
struct TempoMap
{
    struct Point
    {
        double ppq, bpm;
        bool ramp = false;   // to the next point's tempo
    };

    std::vector<Point> points;

    static TempoMap constant (double bpm) { return { { { 0.0, bpm, false } } }; }

    size_t segmentAt (double ppq) const
    {
        size_t i = 0;
        while (i + 1 < points.size() && points[i + 1].ppq <= ppq)
            ++i;
        return i;
    }

    double bpmFrom (size_t i) const { return points[i].bpm; }
    double bpmTo (size_t i) const { return points[i].ramp && i + 1 < points.size() ? points[i + 1].bpm : points[i].bpm; }
    bool last (size_t i) const { return i + 1 >= points.size(); }

    // The segment's length in seconds (the last one never ends).
    double seconds (size_t i) const
    {
        if (last (i))
            return std::numeric_limits<double>::infinity();
        const double beats = points[i + 1].ppq - points[i].ppq;
        return beats * 120.0 / (bpmFrom (i) + bpmTo (i));
    }

    // bpm per second along a ramp.
    double slope (size_t i) const { return last (i) || bpmFrom (i) == bpmTo (i) ? 0.0 : (bpmTo (i) - bpmFrom (i)) / seconds (i); }

    // Seconds from the segment's start to ppq (negative before the first
    // point, where the first tempo holds).
    double secondsInto (size_t i, double ppq) const
    {
        const double d = ppq - points[i].ppq;
        const double v0 = bpmFrom (i);
        const double k = slope (i);
        if (k == 0.0 || d < 0.0)
            return d * 60.0 / v0;
        // 60 d = v0 t + k t^2 / 2, solved without cancellation.
        return 120.0 * d / (v0 + std::sqrt (v0 * v0 + 120.0 * k * d));
    }

    double bpmAt (double ppq) const
    {
        const size_t i = segmentAt (ppq);
        const double t = secondsInto (i, ppq);
        return t < 0.0 ? bpmFrom (i) : bpmFrom (i) + slope (i) * t;
    }

    // The position reached from ppq after the given seconds.
    double advance (double ppq, double secondsAhead) const
    {
        size_t i = segmentAt (ppq);
        double t = secondsInto (i, ppq);
        for (;;)
        {
            const double length = seconds (i);
            if (t + secondsAhead < length || last (i))
            {
                const double u = t + secondsAhead;
                if (u < 0.0)
                    return points[i].ppq + u * bpmFrom (i) / 60.0;
                return points[i].ppq + (bpmFrom (i) * u + slope (i) * u * u / 2.0) / 60.0;
            }
            secondsAhead -= length - t;
            ++i;
            t = 0.0;
        }
    }

    // Seconds from one position to a later one.
    double secondsBetween (double from, double to) const
    {
        const size_t a = segmentAt (from);
        const size_t b = segmentAt (to);
        if (a == b)
            return secondsInto (b, to) - secondsInto (a, from);
        double total = seconds (a) - secondsInto (a, from);
        for (size_t i = a + 1; i < b; ++i)
            total += seconds (i);
        return total + secondsInto (b, to);
    }
};

// What a host plays, as the synced sequencer's tests drive it: a tempo map,
// a start, an optional loop (the block cut at the loop's end or not; the
// restart reported exactly, or a sample late), relocations at block starts,
// and extra cuts where the host ends a block early. It reports each block's
// position, tempo, and (as it is told) its sample position and its loop.
//
// The host counts samples: the position at a sample is the tempo map's
// integral from the last place where the host put its position (the start,
// a loop's restart, a relocation), a leg. A loop restarts at the first
// sample at or past its end; the new leg begins where the loop's end fell
// between two samples (or a sample late). A relocation starts the first
// block whose position reaches its at.
struct HostPlay
{
    TempoMap map = TempoMap::constant (120.0);
    double start = 0.0;
    double loopStart = 0.0;
    double loopEnd = -1.0;              // no loop when not above loopStart
    bool cutAtLoop = false;
    bool restartLate = false;

    struct Relocation
    {
        double at;                       // once the position at a block's start reaches this ..
        double to;                       // .. the block starts here instead (or this far on, when relative)
        bool relative = false;
    };
    std::vector<Relocation> relocations;
    std::vector<long> cuts;             // the host also ends a block at these samples

    // The sample position as the host reports it: its project time in
    // samples (clamped to 0 before the project's start, as JUCE's VST3
    // client does), none, one that runs faster than the blocks (a
    // varispeed), or 0 always.
    enum class Samples { exact, none, varispeed, zero };
    Samples samples = Samples::exact;
    bool reportsLoop = true;

    bool loops() const { return loopEnd > loopStart; }
    double loopLength() const { return loopEnd - loopStart; }

    struct Leg
    {
        long first;                      // the leg's first sample
        double anchorSample;             // where its position was anchorPpq (may lie between samples)
        double anchorPpq;
        std::int64_t firstSamplePosition;
        enum Kind { start, wrap, relocation } kind;
        // Where it reaches the loop's end (fractional sample) and the first
        // sample at or past it; -1 when it does not.
        double reachesEnd = 0.0;
        long wrapAt = -1;
    };

    struct Block
    {
        long first;
        int samples;
        double ppq, bpm;                 // at the first sample
        bool hasSamplePosition;
        std::int64_t samplePosition;
        size_t leg;                      // the leg of the first sample
    };

    std::vector<Leg> legs;
    std::vector<Block> blocks;
    double rate = 48000.0;

    double positionOn (const Leg& leg, long sample) const
    {
        return map.advance (leg.anchorPpq, (static_cast<double> (sample) - leg.anchorSample) / rate);
    }

    size_t legAt (long sample) const
    {
        // The last leg that has begun: legs are few and in order.
        size_t i = legs.size() - 1;
        while (i > 0 && legs[i].first > sample)
            --i;
        return i;
    }

    // A new leg from sample first, with where it meets the loop's end.
    Leg leg (long first, double anchorSample, double anchorPpq, Leg::Kind kind) const
    {
        Leg l { first, anchorSample, anchorPpq, projectSamples (anchorPpq), kind };
        if (loops() && positionOn (l, first) < loopEnd)
        {
            l.reachesEnd = anchorSample + map.secondsBetween (anchorPpq, loopEnd) * rate;
            l.wrapAt = std::max (first, static_cast<long> (std::ceil (l.reachesEnd - 1.0e-9)));
            while (positionOn (l, l.wrapAt) < loopEnd)
                ++l.wrapAt;
            while (l.wrapAt - 1 > first && positionOn (l, l.wrapAt - 1) >= loopEnd)
                --l.wrapAt;
        }
        return l;
    }

    double positionAt (long sample) const { return positionOn (legs[legAt (sample)], sample); }

    std::int64_t projectSamples (double ppq) const
    {
        const double seconds = ppq >= 0.0 ? map.secondsBetween (0.0, ppq) : -map.secondsBetween (ppq, 0.0);
        return static_cast<std::int64_t> (std::llround (seconds * rate));
    }

    // Plays total samples (and a block more, to show what the last one may
    // start early) in blocks of blockSize.
    void play (double sampleRate, int blockSize, long total)
    {
        rate = sampleRate;
        legs = { leg (0, 0.0, start, Leg::start) };
        blocks.clear();
        blocks.reserve (static_cast<size_t> ((total + blockSize) / blockSize + 64));
        size_t relocation = 0;
        const long end = total + blockSize;

        for (long s = 0; s < end;)
        {
            const Leg current = legs.back();
            long n = std::min<long> (blockSize, end - s);
            for (const long cut : cuts)
                if (cut > s && cut < s + n)
                    n = cut - s;

            const long wrapAt = current.wrapAt;
            if (cutAtLoop && wrapAt > s && wrapAt < s + n)
                n = wrapAt - s;

            const double ppq = positionOn (current, s);
            Block b { s, static_cast<int> (n), ppq, map.bpmAt (ppq), samples != Samples::none, 0, legs.size() - 1 };
            const std::int64_t counted = current.firstSamplePosition + (s - current.first);
            if (samples == Samples::exact)
                b.samplePosition = std::max<std::int64_t> (0, counted);
            else if (samples == Samples::varispeed)
                b.samplePosition = static_cast<std::int64_t> (std::llround (1.5 * static_cast<double> (s))) + 1000;
            blocks.push_back (b);

            if (wrapAt > s && wrapAt <= s + n)
            {
                const double anchor = restartLate ? static_cast<double> (wrapAt - 1) : current.reachesEnd;
                legs.push_back (leg (wrapAt, anchor, loopStart, Leg::wrap));
            }

            s += n;

            if (relocation < relocations.size() && positionAt (s) >= relocations[relocation].at && legs.back().first < s)
            {
                const auto& r = relocations[relocation++];
                const double to = r.relative ? positionAt (s) + r.to : r.to;
                legs.push_back (leg (s, static_cast<double> (s), to, Leg::relocation));
            }
        }
    }

    // The position in block k's frame at a sample of that block: the
    // block's reported position moved on by what the host played since,
    // also past a loop's end that the block holds (nothing in the block
    // tells the plug-in of the wrap).
    double frame (size_t k, long sample) const
    {
        const auto& b = blocks[k];
        const size_t at = legAt (sample);
        const auto wraps = static_cast<double> (at - b.leg);
        return positionOn (legs[at], sample) + wraps * loopLength();
    }
};

// The pattern's grid: step i of the pattern (from "SEQ Start" 1) plays note
// firstNote + i and lasts lengths[i] steps of beatsPerStep quarter notes.
struct StepGrid
{
    double beatsPerStep = 0.25;
    std::vector<double> lengths = std::vector<double> (8, 1.0);
    int firstNote = 61;

    double patternBeats() const
    {
        double steps = 0.0;
        for (const double l : lengths)
            steps += l;
        return steps * beatsPerStep;
    }

    // Calls f (boundary, pattern index) for every step start in (from, to].
    template <typename F>
    void boundaries (double from, double to, F&& f) const
    {
        const double pattern = patternBeats();
        auto cycle = static_cast<long> (std::floor (from / pattern));
        for (;; ++cycle)
        {
            double at = static_cast<double> (cycle) * pattern;
            for (size_t i = 0; i < lengths.size(); ++i)
            {
                if (at > to)
                    return;
                if (at > from)
                    f (at, static_cast<int> (i));
                at += lengths[i] * beatsPerStep;
            }
        }
    }

    int noteAt (double boundary) const
    {
        int found = -1;
        boundaries (boundary - 1.0e-9, boundary + 1.0e-9, [&found] (double, int i) { found = i; });
        return found < 0 ? -1 : firstNote + found;
    }
};

// A step start the host's play makes due: the samples it may start in,
// both included, and the notes it may play. A plug-in sees each block's
// report only: running a block at its reported tempo it may start a step
// early by as much as that runs ahead of the host, and late, by as much as
// it runs behind, up to the next block's first sample, a sample more for
// each step due with it there. A boundary the host passed beyond the
// block's own reach just before a relocation is lost: nothing tells of it.
// A start due at a jump's first sample (the landing on a step's start)
// starts right there. After a loop's wrap that the plug-in knows of (the
// host reports its loop), or one cut at the loop's end that it does not,
// a step started on one side of the wrap may stand for the step on the
// other, with that side's note. A wrap that a tempo change no report shows
// brought early or late may be taken for a relocation: the boundaries that
// the host passed beyond the last block's own reach, before the wrap or
// after it, may start (as through the wrap) or not; a step the plug-in ran
// ahead into before such a wrap is the step the host reaches after it, and
// starts once, early or when the host reaches it.
struct DueStart
{
    long earliest, latest;
    std::vector<int> notes;
    double boundary;        // in its block's frame
    long due;               // the first sample whose position reaches it
    bool optional = false;  // may start or not (past the run's end; a stray start)
};

struct DueStarts
{
    std::vector<DueStart> starts;
    // Boundaries the host passed that no block can tell of (see DueStart).
    size_t lost = 0;

    enum class Follows { start, playsOn, knownWrap, doubtfulWrap, unknownWrap, relocation };

    // The grid each block plays on: grid changes, each from a block on.
    struct Grids
    {
        std::vector<std::pair<size_t, StepGrid>> changes;   // in block order; the first from block 0

        const StepGrid& operator[] (size_t k) const
        {
            size_t i = changes.size() - 1;
            while (i > 0 && changes[i].first > k)
                --i;
            return changes[i].second;
        }
    };

    // How block k follows block k - 1, as the plug-in can tell: a wrap is
    // known when the host reports its loop and the loop's length keeps the
    // steps' starts on the grid (else the plug-in follows it as a jump), and
    // doubtful when the host's tempo reports do not show the way to it.
    static Follows follows (const HostPlay& play, const Grids& grids, size_t k)
    {
        if (k == 0)
            return Follows::start;
        const auto& b = play.blocks[k];
        const auto& before = play.blocks[k - 1];
        if (play.legAt (b.first) == play.legAt (b.first - 1) && play.legAt (b.first) == before.leg)
            return Follows::playsOn;
        const auto& leg = play.legs[play.legAt (b.first)];
        if (leg.kind == HostPlay::Leg::wrap)
        {
            const double steps = play.loopLength() / grids[k].beatsPerStep;
            const bool onGrid = std::abs (steps - std::round (steps)) < 1.0e-9;
            if (! (play.reportsLoop && onGrid))
                return Follows::unknownWrap;
            return reportsShowTheWrap (play, grids, k) ? Follows::knownWrap : Follows::doubtfulWrap;
        }
        return Follows::relocation;
    }

    // Whether the tempo reports show the host's way through the wrap that
    // block k reports: from the last block's start to the loop's end, the
    // tempo holds, or one ramp holds that the block before it (which the
    // last played on from) reported too; and from the loop's start to block
    // k's place, one segment of the tempo map holds. A jump in tempo, or a
    // ramp beginning or ending, in between shows in no report.
    static bool reportsShowTheWrap (const HostPlay& play, const Grids& grids, size_t k)
    {
        const auto& map = play.map;
        const auto& last = play.blocks[k - 1];
        const size_t atEnd = map.segmentAt (std::nextafter (play.loopEnd, -1.0e300));
        const bool steady = map.slope (atEnd) == 0.0 && map.segmentAt (last.ppq) == atEnd;
        const bool rampShown = k >= 2 && follows (play, grids, k - 1) == Follows::playsOn
                               && map.segmentAt (play.blocks[k - 2].ppq) == atEnd;
        return (steady || rampShown) && map.segmentAt (play.loopStart) == map.segmentAt (play.blocks[k].ppq);
    }

    DueStarts (const HostPlay& play, const Grids& grids, long runEnd)
    {
        const auto& blocks = play.blocks;
        const double landing = 1.5;
        long previousLatest = std::numeric_limits<long>::min() / 2;

        for (size_t k = 0; k < blocks.size() && blocks[k].first < runEnd; ++k)
        {
            const auto& b = blocks[k];
            const auto& grid = grids[k];
            const double perSample = b.bpm / 60.0 / play.rate;
            const long end = b.first + b.samples;
            const auto how = follows (play, grids, k);
            const auto next = k + 1 < blocks.size() ? follows (play, grids, k + 1) : Follows::playsOn;
            const bool throughWrap = next == Follows::knownWrap || next == Follows::doubtfulWrap;
            const bool nextLearns = next == Follows::playsOn || throughWrap;
            const double L = play.loops() ? play.loopLength() : 0.0;

            // The block's own reach: the first sample its extrapolation
            // reaches a boundary, give or take rounding.
            const auto reach = [&play] (const HostPlay::Block& e, double boundary, double nudge)
            {
                const double perS = e.bpm / 60.0 / play.rate;
                const double t = (boundary - e.ppq) / perS;
                return e.first + std::max (0L, static_cast<long> (std::ceil (t + nudge)));
            };

            double before = 0.0;
            const double landingFrom = b.ppq - landing * perSample;
            if (how == Follows::start || how == Follows::relocation || how == Follows::unknownWrap)
                before = landingFrom;
            else
                before = play.frame (k - 1, b.first - 1) - (how == Follows::playsOn ? 0.0 : L);

            auto add = [&] (double boundary, int index, long due, bool atLanding)
            {
                DueStart d;
                d.boundary = boundary;
                d.due = due;
                d.notes = { grid.firstNote + index };
                d.earliest = due;
                const long own = reach (b, boundary, -0.01);
                if (own < end)
                    d.earliest = std::min (d.earliest, own);

                // The blocks before may have run ahead into it (the clock then
                // waits for the host), back along the time line that the
                // plug-in followed, across the wraps it knew of, as far as
                // their reported tempo could carry them (a block reaches
                // no further than twice the fastest tempo here, 300 bpm).
                double shift = 0.0;
                for (size_t j = k; j > 0;)
                {
                    const auto into = follows (play, grids, j);
                    if (into == Follows::knownWrap || into == Follows::doubtfulWrap)
                        shift += L;
                    else if (into != Follows::playsOn)
                        break;
                    const auto& p = blocks[--j];
                    const double there = boundary + shift;
                    if (there - p.ppq > static_cast<double> (p.samples) * 600.0 / 60.0 / play.rate)
                        break;
                    const long early = reach (p, there, -0.01);
                    if (early < p.first + p.samples && early < d.earliest)
                    {
                        d.earliest = early;
                        if (shift != 0.0)
                            d.notes.push_back (grids[j].noteAt (there));
                    }
                }

                // A clock that ran ahead into a loop's end it did not know
                // of may have started the loop's start there.
                if (atLanding && how == Follows::unknownWrap)
                {
                    const auto& p = blocks[k - 1];
                    const long early = reach (p, boundary + L, -0.01);
                    if (early < b.first)
                    {
                        d.earliest = std::min (d.earliest, early);
                        d.notes.push_back (grids[k - 1].noteAt (boundary + L));
                    }
                }

                // A doubtful wrap may be taken for a relocation, which
                // starts only the landing of what the host played after it.
                bool mayBeLost = how == Follows::doubtfulWrap && boundary < landingFrom;
                if (due == b.first)
                {
                    d.latest = due;
                }
                else
                {
                    const long late = reach (b, boundary, 0.01);
                    if (late < end)
                        d.latest = std::max (due, late);
                    else if (nextLearns)
                    {
                        d.latest = end;
                        // Started only once the next block tells of a wrap
                        // inside this one: with the note of its place there.
                        if (throughWrap || play.legAt (due) != b.leg)
                            d.notes.push_back (grids[k + 1].noteAt (boundary - L));
                        mayBeLost = mayBeLost || next == Follows::doubtfulWrap;
                    }
                    else
                    {
                        ++lost; // nothing tells of it
                        return;
                    }
                }

                d.latest = std::max (d.latest, previousLatest + 1);
                previousLatest = d.latest;
                d.optional = d.latest >= runEnd || mayBeLost;
                if (d.earliest < runEnd)
                    starts.push_back (d);
            };

            // A pre-roll holds the clock until the host reaches 0.
            double from = before;
            for (long s = b.first; s < end; ++s)
            {
                const double to = play.frame (k, s);
                grid.boundaries (std::max (from, -1.0e-9), to,
                                 [&] (double boundary, int index) { add (boundary, index, s, s == b.first && how != Follows::playsOn); });
                from = to;
            }

            // Before a relocation, a block that ran ahead of the host starts
            // steps the host never reached: strays, which may sound. Before
            // a wrap, a step it ran ahead into lies, through the wrap, where
            // the host reaches it after the wrap: that step's window reaches
            // back to the early start, which is its start, never one of its
            // own (unless the host's play after the wrap lies past the run).
            const bool wrapAfterRun = k + 1 >= blocks.size() || blocks[k + 1].first >= runEnd;
            if (next == Follows::relocation || (next == Follows::doubtfulWrap && wrapAfterRun))
            {
                const double host = play.frame (k, end - 1);
                const double ran = b.ppq + perSample * static_cast<double> (b.samples - 1);
                grid.boundaries (host, ran, [&] (double boundary, int index)
                {
                    DueStart d;
                    d.boundary = boundary;
                    d.due = end;
                    d.notes = { grid.firstNote + index };
                    d.earliest = reach (b, boundary, -0.01);
                    d.latest = std::min (end - 1, reach (b, boundary, 0.01));
                    d.optional = true;
                    starts.push_back (d);
                });
            }
        }
    }

    size_t required() const
    {
        return static_cast<size_t> (std::count_if (starts.begin(), starts.end(), [] (const DueStart& d) { return ! d.optional; }));
    }
};
}
