/*
 * Checks how HostPlayHeadReading turns a juce PositionInfo into the fields the audio block reads:
 * position, tempo, playing, samplePosition with hasSamplePosition, and looping with loopStart and
 * loopEnd. Each test starts from saneReport, overwrites one value, builds a Reading and compares
 * one output against its table. It also checks that an untouched output keeps its sane value, so a
 * bad input is shown to spoil only its own field.
 */
#include "processor/HostPlayHeadReading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

// What the audio block takes from a play head's report: every value a host
// sends passes as it is, and each value no host sends is held by its own
// rule. Each table moves one value across its bound and leaves the others
// sane, so that dropping any one rule fails its table, whatever the clock
// behind it would make of the value.
namespace
{
using Reading = HostPlayHeadReading;
using Info = juce::AudioPlayHead::PositionInfo;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double dblMax = std::numeric_limits<double>::max();
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// The bounds, written out rather than taken from the class under test.
constexpr double positionBound = 134217728.0;               // 2^27
constexpr std::int64_t sampleBound = 9007199254740992;      // 2^53

// The smallest double above positionBound, so each table tests the edge with no gap: the bound
// itself passes and this value, one step above it, does not.
const double justAbovePosition = std::nextafter (positionBound, inf);
// The largest double below 0.01, which the tempo table expects to be raised to 0.01.
const double justBelowSlowest = std::nextafter (0.01, 0.0);
// The smallest double above 1000, which the tempo table expects to be lowered to 1000.
const double justAboveFastest = std::nextafter (1000.0, inf);

// A report of a host playing at 120 bpm, four quarter notes in, with its
// sample count; each case changes one value of it.
Info saneReport()
{
    Info info;
    info.setIsPlaying (true);
    info.setBpm (120.0);
    info.setPpqPosition (4.0);
    info.setTimeInSamples (96000);
    return info;
}

// Seventeen significant digits print any double exactly enough to tell it from its neighbour, so a
// trace separates justAbovePosition from positionBound.
std::string describe (double value)
{
    std::ostringstream out;
    out.precision (17);
    out << value;
    return out.str();
}

TEST (HostPlayHeadReading, APositionBeyondTheBoundOrNotFiniteIsAbsent)
{
    struct Case
    {
        std::optional<double> ppq;
        double passedOn;
    };

    // Any finite position within plus or minus 2^27 quarter notes, both bounds included, passes
    // unchanged. A position beyond that range, a non-finite one or an absent one reads as 0.0.
    const Case cases[] = {
        { 0.0, 0.0 },
        { 12.5, 12.5 },
        { -4.0, -4.0 },                                    // a pre-roll
        { 1.0e6, 1.0e6 },                                  // hours into a song
        { 134217727.999, 134217727.999 },
        { positionBound, positionBound },
        { -positionBound, -positionBound },
        { justAbovePosition, 0.0 },
        { -justAbovePosition, 0.0 },
        { 1.0e308, 0.0 },
        { dblMax, 0.0 },
        { -dblMax, 0.0 },
        { inf, 0.0 },
        { -inf, 0.0 },
        { nan, 0.0 },
        { std::nullopt, 0.0 },                             // not reported
    };

    for (const auto& c : cases)
    {
        // The cases share one test, so each failure is labelled with the value that caused it, or
        // "none" for an unreported one.
        SCOPED_TRACE (c.ppq ? describe (*c.ppq) : std::string ("none"));
        auto info = saneReport();
        // An empty juce::Optional stands for a host that reports no position at all.
        info.setPpqPosition (c.ppq ? juce::Optional<double> (*c.ppq) : juce::Optional<double>());

        const Reading reading (info);
        // The comparison is exact, so every passed value must come through bit for bit; no case
        // expects NaN, since EXPECT_EQ never holds for it.
        EXPECT_EQ (reading.position, c.passedOn);
        EXPECT_EQ (reading.tempo, 120.0);
        EXPECT_TRUE (reading.playing);
    }
}

TEST (HostPlayHeadReading, ATempoIsHeldBetweenAHundredthAndAThousandBpmAndZeroPasses)
{
    struct Case
    {
        std::optional<double> bpm;
        double passedOn;
    };

    // Tempi from 0.01 to 1000 pass, and so does 0. Positive tempi below 0.01 rise to 0.01 and
    // those above 1000 fall to 1000, as with denorm_min and 1e300. Negative, non-finite or absent
    // tempi read as 120, the sane report's tempo.
    const Case cases[] = {
        { 120.0, 120.0 },
        { 120.3, 120.3 },
        { 1.0, 1.0 },
        { 999.0, 999.0 },
        { 0.5, 0.5 },
        { 0.01, 0.01 },
        { 1000.0, 1000.0 },
        { 0.0, 0.0 },                                      // the engine's own "no tempo"
        { justBelowSlowest, 0.01 },
        { 1.0e-6, 0.01 },
        { std::numeric_limits<double>::denorm_min(), 0.01 },
        { justAboveFastest, 1000.0 },
        { 1.0e300, 1000.0 },
        { dblMax, 1000.0 },
        { -std::numeric_limits<double>::denorm_min(), 120.0 },
        { -1.0, 120.0 },
        { -dblMax, 120.0 },
        { inf, 120.0 },
        { -inf, 120.0 },
        { nan, 120.0 },
        { std::nullopt, 120.0 },                           // not reported
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bpm ? describe (*c.bpm) : std::string ("none"));
        auto info = saneReport();
        info.setBpm (c.bpm ? juce::Optional<double> (*c.bpm) : juce::Optional<double>());

        const Reading reading (info);
        EXPECT_EQ (reading.tempo, c.passedOn);
        // The position stays at 4.0 whatever the tempo, so a bad tempo never moves it.
        EXPECT_EQ (reading.position, 4.0);
    }
}

TEST (HostPlayHeadReading, ASamplePositionBeyondTwoToThe53IsAbsent)
{
    struct Case
    {
        std::optional<std::int64_t> samples;
        bool passes;
    };

    // Counts within plus or minus 2^53 pass, the range in which every integer is exact as a
    // double. One past either end, the int64 extremes and an absent count all leave
    // hasSamplePosition false.
    const Case cases[] = {
        { 0, true },
        { 96000, true },
        { -48000, true },                                  // a pre-roll, as some hosts count it
        { std::int64_t { 1 } << 40, true },
        { sampleBound, true },
        { -sampleBound, true },
        { sampleBound + 1, false },
        { -sampleBound - 1, false },
        { std::int64_t { 1 } << 62, false },
        { int64Max, false },
        { int64Min, false },
        { std::nullopt, false },                           // not reported
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.samples ? std::to_string (*c.samples) : std::string ("none"));
        auto info = saneReport();
        info.setTimeInSamples (c.samples ? juce::Optional<juce::int64> (*c.samples) : juce::Optional<juce::int64>());

        const Reading reading (info);
        EXPECT_EQ (reading.hasSamplePosition, c.passes);
        // samplePosition is compared only for passing cases, since the table sets no value for it
        // otherwise.
        if (c.passes)
        {
            EXPECT_EQ (reading.samplePosition, *c.samples);
        }
        EXPECT_EQ (reading.position, 4.0);
    }
}

TEST (HostPlayHeadReading, ALoopThatIsNotFiniteReversedEmptyOrBeyondTheBoundIsNoLoop)
{
    struct Case
    {
        const char* name;
        bool looping;                                      // the host says it loops
        std::optional<std::pair<double, double>> points;
        bool passes;
    };

    // A loop passes only when the host loops and gives both points, both finite and within the
    // position bound, with the start strictly before the end. So 3 to 3.001 passes while 4 to 4
    // does not.
    const Case cases[] = {
        { "a bar", true, std::pair { 0.0, 4.0 }, true },
        { "across 0", true, std::pair { -2.0, 2.0 }, true },
        { "a fraction of a beat", true, std::pair { 3.0, 3.001 }, true },
        { "ending on the bound", true, std::pair { positionBound - 4.0, positionBound }, true },
        { "starting on the negative bound", true, std::pair { -positionBound, 0.0 }, true },
        { "not looping", false, std::pair { 0.0, 4.0 }, false },
        { "no points", true, std::nullopt, false },
        { "empty", true, std::pair { 4.0, 4.0 }, false },
        { "reversed", true, std::pair { 8.0, 4.0 }, false },
        { "end past the bound", true, std::pair { 0.0, justAbovePosition }, false },
        { "start past the negative bound", true, std::pair { -justAbovePosition, 0.0 }, false },
        { "huge", true, std::pair { 1.0e308, dblMax }, false },
        { "start not a number", true, std::pair { nan, 4.0 }, false },
        { "end not a number", true, std::pair { 0.0, nan }, false },
        { "endless", true, std::pair { 0.0, inf }, false },
        { "from minus infinity", true, std::pair { -inf, 4.0 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto info = saneReport();
        info.setIsLooping (c.looping);
        // Leaving the points unset gives the "no points" case, in which the host claims to loop
        // but sends no loop.
        if (c.points)
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { c.points->first, c.points->second });

        const Reading reading (info);
        EXPECT_EQ (reading.looping, c.passes);
        if (c.passes)
        {
            EXPECT_EQ (reading.loopStart, c.points->first);
            EXPECT_EQ (reading.loopEnd, c.points->second);
        }
        EXPECT_EQ (reading.position, 4.0);
    }
}
}
