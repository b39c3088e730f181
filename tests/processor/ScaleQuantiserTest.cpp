/*
 * Checks ScaleQuantiser::quantise against a table of scale, note and key-class cases, then checks
 * that a prepared processor's sequencer applies the scale chosen through the "SequencerScale" host
 * parameter. Failures in the table test are labelled with each case's description.
 */
#include "processor/ScaleQuantiser.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* what;
    // A key class of -1 is what the table's descriptions call no key; expected is the note
    // quantise must return.
    int scale, note, keyClass, expected;
};

// Scales: 1-12 major on C..B, 13-24 minor, 25-36 melodic, 37-48 natural.
const Case cases[] {
    { "off", 0, 61, 0, 61 },
    { "beyond the last scale", 49, 61, 0, 61 },
    { "C major, in scale", 1, 64, -1, 64 },
    { "C major, C#, no key: down", 1, 61, -1, 60 },
    { "C major, C#, key class 4: down", 1, 61, 4, 60 },
    { "C major, C#, key class 0: up", 1, 61, 0, 62 },
    { "C major, B under key class 6 goes up", 1, 71, 6, 72 },
    { "C major, B under another up key stays", 1, 71, 0, 71 },
    { "D major, D#, up", 3, 63, 1, 64 },
    { "D major, D#, down", 3, 63, 11, 62 },
    { "B major, C is its second degree", 12, 60, -1, 59 },
    { "C minor, E, key class 1: up", 13, 64, 1, 65 },
    { "C minor, E, key class 0 is down in minor", 13, 64, 0, 63 },
    { "C minor, A, either way down", 13, 69, 1, 68 },
    { "C minor, A#, down still goes up", 13, 70, -1, 71 },
    { "C minor, B under key class 6", 13, 71, 6, 72 },
    { "C melodic, B", 25, 71, 6, 70 },
    { "C melodic, E", 25, 64, 0, 63 },
    { "C melodic, F#", 25, 66, -1, 67 },
    { "C natural, G#", 37, 68, -1, 69 },
    { "C natural, A#", 37, 70, 6, 71 },
    { "C natural, E", 37, 64, 1, 63 },
    { "below 0 keeps its pitch class", 1, -11, -1, -12 },
    { "below 0, degree 11 under key class 6", 1, -1, 6, 0 },
};
}

TEST (ScaleQuantiser, MovesOutOfScaleNotesByTheGroupsTable)
{
    for (const auto& c : cases)
        EXPECT_EQ (ScaleQuantiser::quantise (c.note, c.scale, c.keyClass), c.expected) << c.what;
}

TEST (ScaleQuantiser, ProcessorReadsTheScaleParameter)
{
    auto p = ulka::test::makeProcessor();
    ulka::test::prepare (*p, 48000.0, 64);

    // Before the parameter is set, C# (61) comes back unchanged, as in the table's "off" case.
    EXPECT_EQ (p->getSequencer().getScaledNote (61, -1), 61);

    ulka::test::setHostValue (*p, "SequencerScale", 1.0f);
    // Results match the table's C major C# cases: down to 60 with key class -1, up to 62 with key
    // class 0.
    EXPECT_EQ (p->getSequencer().getScaledNote (61, -1), 60);
    EXPECT_EQ (p->getSequencer().getScaledNote (61, 0), 62);
}
