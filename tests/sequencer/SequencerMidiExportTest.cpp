/*
 * Checks the sequencer's MIDI export by writing each pattern to a file in memory and reading it
 * back as a host would, so every expectation is a list of notes with start and end ticks at 96 per
 * quarter note. readNotes checks the header and pairs note-ons with note-offs, and exportNotes
 * seeds the random source so random-order patterns repeat. defaults and numbered build the
 * patterns that each case then adjusts. Later tests check render's timestamps over a grid of
 * settings, and the file that exportAndDrag writes into the temporary folder.
 */
#include "sequencer/midiexport/SequencerMidiExport.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Pattern = SequencerMidiExport::Pattern;

// One sounded note as the tests compare it; off stays -1 until readNotes finds its note-off.
struct Note
{
    int note, velocity, on, off;
    bool operator== (const Note& o) const { return note == o.note && velocity == o.velocity && on == o.on && off == o.off; }
};

// Lets gtest print a Note in failure messages, for example {61 v64 0-24}.
std::ostream& operator<< (std::ostream& os, const Note& n)
{
    return os << "{" << n.note << " v" << n.velocity << " " << n.on << "-" << n.off << "}";
}

// What a host reads from the file: the header checked, then every note
// with its start and end tick. Raw status bytes decide, so that a note-on
// with velocity 0 still counts as a start.
std::vector<Note> readNotes (const juce::MemoryBlock& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    int format = -1;
    // These checks use EXPECT because gtest's ASSERT macros only work in functions returning void;
    // the track-count test below keeps a wrong file from being indexed.
    EXPECT_TRUE (file.readFrom (in, false, &format));
    EXPECT_EQ (format, 1);
    EXPECT_EQ (file.getTimeFormat(), 96);
    EXPECT_EQ (file.getNumTracks(), 1);

    std::vector<Note> notes;
    // Note-offs wait here with their rounded tick and are paired with notes only once the whole
    // track has been read.
    std::vector<std::pair<int, const juce::MidiMessage*>> offs;

    if (file.getNumTracks() != 1)
        return notes;

    const auto& track = *file.getTrack (0);

    for (const auto* event : track)
    {
        const auto& m = event->message;
        // Masking off the low nibble, which holds the channel, leaves 0x90 for note-on and 0x80
        // for note-off on any channel.
        const int status = m.getRawData()[0] & 0xf0;

        if (status == 0x90)
            notes.push_back ({ m.getNoteNumber(), m.getRawData()[2], juce::roundToInt (m.getTimeStamp()), -1 });
        else if (status == 0x80)
            offs.emplace_back (juce::roundToInt (m.getTimeStamp()), &m);
        else
            EXPECT_TRUE (m.isEndOfTrackMetaEvent()) << "no tempo, meter or name events: " << m.getDescription();
    }

    // Each note ends at the first unused note-off of its key at or after its start.
    std::vector<bool> used (offs.size(), false);

    // Notes are taken in note-on order and each claims one note-off, so repeated keys get separate
    // ends: back-and-forth plays 63 at 96 and at 144, the first takes the off at 120 and the
    // second the off at 168.
    for (auto& n : notes)
    {
        for (size_t i = 0; i < offs.size(); ++i)
        {
            if (used[i] || offs[i].second->getNoteNumber() != n.note || offs[i].first < n.on)
                continue;

            used[i] = true;
            n.off = offs[i].first;
            // Each note-off must repeat its note-on's velocity and sit on MIDI channel 1.
            EXPECT_EQ (offs[i].second->getVelocity(), n.velocity) << "note-off carries the step's velocity";
            EXPECT_EQ (offs[i].second->getChannel(), 1);
            break;
        }
    }

    // A leftover note-off would be an end with no note, or a second end for one note.
    EXPECT_EQ (std::count (used.begin(), used.end(), false), 0) << "every note-off belongs to a note";
    return notes;
}

// The seed fixes the random source handed to the export, so one pattern and seed always give the
// same file.
std::vector<Note> exportNotes (const Pattern& pattern, juce::int64 seed = 1)
{
    juce::Random random (seed);
    const auto file = SequencerMidiExport::createMidiFile (pattern, random);
    juce::MemoryOutputStream out;
    // Written as format 1, the format readNotes requires.
    EXPECT_TRUE (file.writeTo (out, 1));
    return readNotes (out.getMemoryBlock());
}

// The sequencer's defaults: note 60, gate 0.5, velocity 64 on every step.
Pattern defaults()
{
    Pattern p;
    p.notes.fill (60.0);
    p.gates.fill (0.5);
    p.velocities.fill (64.0);
    return p;
}

// Step s (1-8) plays note 60 + s, so a note tells which step sounded.
Pattern numbered()
{
    auto p = defaults();

    // Index s - 1 holds step s, so step 1 plays 61 and step 8 plays 68.
    for (int s = 1; s <= 8; ++s)
        p.notes[(size_t) s - 1] = 60.0 + s;

    return p;
}
}

TEST (SequencerMidiExport, PlayOrdersStepLengthsAndSwing)
{
    struct Case
    {
        const char* name;
        Pattern pattern;
        std::vector<Note> expected;
    };

    // Start 7 with 4 steps runs past step 8 and wraps to step 1.
    auto startSeven = numbered();
    startSeven.start = 7;
    startSeven.steps = 4;

    auto swung = defaults();
    // A pair of steps spans 96 ticks, and swing 0.75 starts the second at 72 instead of 48; with
    // gate 1 the first note lasts 72 ticks and the second 24.
    swung.swing = 0.75;
    swung.gates.fill (1.0);
    swung.steps = 4;

    auto backAndForth = numbered();
    // Mode 2 plays up, then down, repeating both end steps: 61, 62, 63, 63, 62, 61.
    backAndForth.mode = 2;
    backAndForth.steps = 3;

    auto backward = numbered();
    // Mode 1 plays steps 3, 2, 1; the expected ticks put the first and third played notes 24 ticks
    // late.
    backward.mode = 1;
    backward.steps = 3;
    backward.swing = 0.75;
    backward.gates.fill (1.0);

    auto chords = numbered();
    // Mode 4 sounds all three steps at once on each step, with the velocity of the step whose turn
    // it is.
    chords.mode = 4;
    chords.steps = 3;
    chords.velocities = { 101, 102, 103, 104, 105, 106, 107, 108 };

    auto slowest = defaults();
    // Rate 20 gives 96-tick steps, so gate 0.5 lasts 48 ticks.
    slowest.rate = 20;
    slowest.steps = 2;

    auto silent = numbered();
    // Step 1 keeps its note-on with velocity 0 rather than losing it.
    silent.velocities[0] = 0;
    silent.steps = 2;

    auto quintuplets = numbered();
    // Rate 13 gives starts 32 ticks apart and 16-tick notes once written.
    quintuplets.rate = 13;
    quintuplets.steps = 4;

    // Gates shorter than the swing shift: the note ends where it starts.
    auto shortLate = numbered();
    // Trace with a 24-tick shift: step 1's end moves from 12 to 36; step 2 starts at 72, and its
    // end at 60 is held at its start.
    shortLate.swing = 0.75;
    shortLate.gates.fill (0.25);
    shortLate.steps = 2;

    auto shortOnBeat = shortLate;
    // Shift of -24: step 1's end at 12 - 24 is held at its start 0; step 2 starts at 24 and ends
    // at 60.
    shortOnBeat.swing = 0.25;

    // Backward with an odd count starts on a late step; swing below 0.5
    // would move it before the start of the file.
    auto earlyFirst = numbered();
    earlyFirst.mode = 1;
    earlyFirst.steps = 3;
    // The first played step, being late, would start at -24 and is held at 0.
    earlyFirst.swing = 0.25;

    auto noMode = defaults();
    // Mode 5 lies outside 0 to 4.
    noMode.mode = 5;

    const Case cases[] {
        { "defaults",
          defaults(),
          { { 60, 64, 0, 24 }, { 60, 64, 48, 72 }, { 60, 64, 96, 120 }, { 60, 64, 144, 168 },
            { 60, 64, 192, 216 }, { 60, 64, 240, 264 }, { 60, 64, 288, 312 }, { 60, 64, 336, 360 } } },
        { "start 7, 4 steps: steps 7, 8, 1, 2",
          startSeven,
          { { 67, 64, 0, 24 }, { 68, 64, 48, 72 }, { 61, 64, 96, 120 }, { 62, 64, 144, 168 } } },
        { "swing 0.75, gate 1: long, short, long, short",
          swung,
          { { 60, 64, 0, 72 }, { 60, 64, 72, 96 }, { 60, 64, 96, 168 }, { 60, 64, 168, 192 } } },
        { "forward then backward, 3 steps",
          backAndForth,
          { { 61, 64, 0, 24 }, { 62, 64, 48, 72 }, { 63, 64, 96, 120 },
            { 63, 64, 144, 168 }, { 62, 64, 192, 216 }, { 61, 64, 240, 264 } } },
        { "backward, 3 steps, swing 0.75: even positions are late",
          backward,
          { { 63, 64, 24, 48 }, { 62, 64, 48, 120 }, { 61, 64, 120, 144 } } },
        { "chords of three, each with its step's velocity",
          chords,
          { { 61, 101, 0, 24 }, { 62, 101, 0, 24 }, { 63, 101, 0, 24 },
            { 61, 102, 48, 72 }, { 62, 102, 48, 72 }, { 63, 102, 48, 72 },
            { 61, 103, 96, 120 }, { 62, 103, 96, 120 }, { 63, 103, 96, 120 } } },
        { "rate 20: a quarter note per step",
          slowest,
          { { 60, 64, 0, 48 }, { 60, 64, 96, 144 } } },
        { "velocity 0 is kept",
          silent,
          { { 61, 0, 0, 24 }, { 62, 64, 48, 72 } } },
        { "rate 13: fractional steps rounded when written",
          quintuplets,
          { { 61, 64, 0, 16 }, { 62, 64, 32, 48 }, { 63, 64, 64, 80 }, { 64, 64, 96, 112 } } },
        { "short gate, swing 0.75: the late step",
          shortLate,
          { { 61, 64, 0, 36 }, { 62, 64, 72, 72 } } },
        { "short gate, swing 0.25: the step on the beat",
          shortOnBeat,
          { { 61, 64, 0, 0 }, { 62, 64, 24, 60 } } },
        { "backward, odd count, swing 0.25",
          earlyFirst,
          { { 63, 64, 0, 24 }, { 62, 64, 48, 48 }, { 61, 64, 72, 120 } } },
        { "a mode above 4 gives an empty track", noMode, {} },
    };

    for (const auto& c : cases)
    {
        const auto notes = exportNotes (c.pattern);
        EXPECT_EQ (notes, c.expected) << c.name;
    }
}

TEST (SequencerMidiExport, RandomOrderPlaysPatternNotesOneStepApart)
{
    // Random order over steps 3 to 7, so notes 63 to 67, with a 24-tick swing shift and full
    // gates.
    auto pattern = numbered();
    pattern.mode = 3;
    pattern.steps = 5;
    pattern.start = 3;            // steps 3 to 7
    pattern.swing = 0.75;
    pattern.gates.fill (1.0);

    std::set<int> heard;

    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        const auto notes = exportNotes (pattern, seed);
        // Five notes whatever the draws: one per step played.
        ASSERT_EQ (notes.size(), 5u) << "seed " << seed;

        for (size_t k = 0; k < notes.size(); ++k)
        {
            const auto& n = notes[k];
            EXPECT_GE (n.note, 63) << "seed " << seed;
            EXPECT_LE (n.note, 67) << "seed " << seed;
            heard.insert (n.note);

            // Lateness follows the count of steps played: every second one.
            const int beat = 48 * (int) k;
            // For k = 0 the note runs 0 to 72, held until the next step's late start; for k = 1 it
            // runs 72 to 96.
            const Note expected = (k % 2 == 0) ? Note { n.note, 64, beat, beat + 72 }
                                               : Note { n.note, 64, beat + 24, beat + 48 };
            EXPECT_EQ (n, expected) << "seed " << seed << ", played step " << k;
        }
    }

    // Forty seeds must reach all five notes, so the draws are not stuck on part of the pattern.
    EXPECT_EQ (heard.size(), 5u) << "forty draws reach every step of the pattern";
}

TEST (SequencerMidiExport, NoEventBeforeTheStartAndNoNoteEndsBeforeItStarts)
{
    // The grid covers modes 0 to 4, swings at both extremes, zero and full gates and 1 to 8 steps:
    // 960 patterns.
    for (int mode = 0; mode <= 4; ++mode)
        for (const double swing : { 0.0, 0.1, 0.25, 0.5, 0.75, 1.0 })
            for (const double gate : { 0.0, 0.1, 0.5, 1.0 })
                for (int steps = 1; steps <= 8; ++steps)
                {
                    auto pattern = numbered();
                    pattern.mode = mode;
                    pattern.swing = swing;
                    pattern.gates.fill (gate);
                    pattern.steps = steps;
                    pattern.rate = 7;

                    // render and exportNotes below both get the step count as their seed.
                    juce::Random random (steps);
                    const auto sequence = SequencerMidiExport::render (pattern, random);

                    // Timestamps are checked on render's sequence itself, before any rounding into
                    // file ticks.
                    for (const auto* event : sequence)
                        ASSERT_GE (event->message.getTimeStamp(), 0.0)
                            << "mode " << mode << ", swing " << swing << ", gate " << gate << ", steps " << steps;

                    // Once rounded to ticks, no note may end before it starts.
                    for (const auto& n : exportNotes (pattern, steps))
                        ASSERT_GE (n.off, n.on)
                            << "mode " << mode << ", swing " << swing << ", gate " << gate << ", steps " << steps;
                }
}

namespace
{
// Points TMPDIR elsewhere for the test's lifetime.
struct TemporaryFolder
{
    // The overwrite flag 1 replaces any TMPDIR already set.
    explicit TemporaryFolder (const juce::File& folder) { setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1); }
    ~TemporaryFolder() { setenv ("TMPDIR", previous.c_str(), 1); }

    // Member initialisers run before the constructor body, so this captures TMPDIR before it is
    // changed; if it was unset, the destructor sets it to /tmp rather than unsetting it.
    std::string previous = std::getenv ("TMPDIR") != nullptr ? std::getenv ("TMPDIR") : "/tmp";
};
}

TEST (SequencerMidiExport, WritesUlkaMidInTheTemporaryFolderAndStartsOneDrag)
{
    auto processor = std::make_unique<UlkaAudioProcessor>();
    // The folder is made in the real temporary folder before TMPDIR points into it.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("export", "", false);
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const TemporaryFolder tmp (folder);

    const auto target = folder.getChildFile ("ulka.mid");
    // A stale ulka.mid must be overwritten.
    ASSERT_TRUE (target.replaceWithText ("an earlier export"));

    std::vector<juce::File> drags;
    juce::Random random (7);
    // The drag callback only records its file, so no real drag starts.
    ASSERT_TRUE (SequencerMidiExport::exportAndDrag (processor->getParameterState(), random,
                                                     [&drags] (const juce::File& f) { drags.push_back (f); }));

    ASSERT_EQ (drags.size(), 1u);
    EXPECT_EQ (drags[0], target);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    const auto notes = readNotes (bytes);

    // The processor's defaults, as the parameter state holds them.
    ASSERT_EQ (notes.size(), 8u);

    // The processor's defaults give eight notes of 60 at velocity 64, 48 ticks apart and 24 long.
    for (size_t k = 0; k < notes.size(); ++k)
        EXPECT_EQ (notes[k], (Note { 60, 64, 48 * (int) k, 48 * (int) k + 24 })) << k;

    folder.deleteRecursively();
}

TEST (SequencerMidiExport, AnUnwritableTemporaryFolderWritesNothingAndDragsNothing)
{
    auto processor = std::make_unique<UlkaAudioProcessor>();
    const auto sandbox = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A plain file in the real temporary folder; TMPDIR is then pointed at a path beneath it.
    const auto plainFile = sandbox.getNonexistentChildFile ("plain", ".txt", false);
    ASSERT_TRUE (plainFile.replaceWithText ("not a folder"));

    {
        // Even root cannot make a folder inside a plain file.
        const TemporaryFolder tmp (plainFile.getChildFile ("tmp"));

        bool dragged = false;
        juce::Random random (7);
        const auto exported = SequencerMidiExport::exportAndDrag (processor->getParameterState(), random,
                                                                  [&dragged] (const juce::File&) { dragged = true; });
        EXPECT_TRUE (exported.failed());
        // The error has to name the full target path.
        EXPECT_TRUE (exported.getErrorMessage().contains (plainFile.getFullPathName() + "/tmp/ulka.mid")) << exported.getErrorMessage();
        EXPECT_FALSE (dragged);
    }

    // The failed export must leave the plain file as it was.
    EXPECT_TRUE (plainFile.existsAsFile());
    EXPECT_EQ (plainFile.loadFileAsString(), "not a folder");
    plainFile.deleteFile();
}
