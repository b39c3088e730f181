/*
 * Checks the ParameterSuffix vocabulary: its string constants, the moduleParameterId builder and
 * the fixed-size lists whose unused slots hold the deactivated marker. Small helpers turn each
 * list into the positions of its markers, the set of its distinct real names and a count of empty
 * texts, and range and join build the expected position vectors. The tests compare these against
 * literal texts, list sizes, marker positions and distinct counts. Two namespace-scope strings are
 * formed during static initialisation so that the last test can show the lists and builder already
 * hold their contents before main() runs.
 */
#include "params/ParameterSuffix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace PS = ParameterSuffix;

namespace
{
// Formed while this unit is statically initialised: the vocabulary has to be
// usable before main() from any unit that includes its header.
const juce::String idFormedBeforeMain = PS::moduleParameterId (1, PS::TAVO::tavoParameterList[1]);
// Index 64 is the last slot of the 65-entry MIDI list, so this copy reads the far end of the
// array.
const juce::String midiEntryCopiedBeforeMain = PS::midiMappableParams[64];

// Returns the indices of marker entries in ascending order, or an empty vector for a list with no
// markers. That order is why the expected vectors at the marker test must also be ascending.
template <size_t N>
std::vector<size_t> markerPositions (const std::array<juce::String, N>& list)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i < N; ++i)
        if (list[i] == PS::deactivated)
            positions.push_back (i);
    return positions;
}

// Drops markers and collapses repeats, so the set's size is the number of different real names.
// Example: the module list has 68 slots and 2 markers, so a size of 66 shows that none of the rest
// repeats.
template <size_t N>
std::set<juce::String> distinctNames (const std::array<juce::String, N>& list)
{
    std::set<juce::String> names;
    for (const auto& entry : list)
        if (entry != PS::deactivated)
            names.insert (entry);
    return names;
}

// Counts entries whose text is empty. An unfilled slot in a std::array of juce::String would be
// default-constructed and show up here.
template <size_t N>
int emptyEntries (const std::array<juce::String, N>& list)
{
    return (int) std::count_if (list.begin(), list.end(), [] (const juce::String& s) { return s.isEmpty(); });
}

// Includes both ends, so range (15, 19) yields 15, 16, 17, 18 and 19, which is five positions. If
// first is greater than last, the result is empty.
std::vector<size_t> range (size_t first, size_t last)
{
    std::vector<size_t> r;
    for (size_t i = first; i <= last; ++i)
        r.push_back (i);
    return r;
}

// Concatenates the parts in the order given, with no sorting and no removal of duplicates. The
// caller must list the parts in ascending order to match markerPositions.
std::vector<size_t> join (std::initializer_list<std::vector<size_t>> parts)
{
    std::vector<size_t> all;
    for (const auto& p : parts)
        all.insert (all.end(), p.begin(), p.end());
    return all;
}
}

TEST (ParameterSuffix, ConstantsWhoseTextDiffersFromTheirName)
{
    // Holds a reference to each namespace-level constant, so the comparison reads the object the
    // rest of the program uses.
    struct Case { const juce::String& constant; const char* text; };
    const Case cases[] = {
        { PS::TAVO::vco1freq, "vco1frequency" },
        { PS::TAVO::vco2freq, "vco2frequency" },
        { PS::TAVO::LFOSYNC, "lfosync" },
        { PS::TAVO::Mute, "mute" },
        { PS::TAVO::Solo, "solo" },
        { PS::Global::GlobalLegatoPoramento, "GlobalLegatoPortamento" },
        { PS::deactivated, "deactivated" },
        // Neighbours of the renamed ones keep their own case.
        { PS::TAVO::LFOSYNCRATE, "LFOSYNCRATE" },
        { PS::TAVO::LFOSYNCINTRO, "LFOSYNCINTRO" },
        { PS::TAVO::vcfkeyscalecentre, "vcfkeyscalecentre" },
        { PS::TAVO::VCO3Intro, "VCO3Intro" },
        { PS::Sequencer::SequencerDawSync, "SequencerDawSync" },
        { PS::Reverb::MatrixReverbPreDelay, "MatrixReverbPreDelay" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.constant, juce::String (c.text));

    // Comparison is exact: case matters.
    EXPECT_NE (PS::TAVO::LFOSYNC, juce::String ("LFOSYNC"));
}

// The builder writes "voice", then the number with no padding, then the suffix unchanged, so the
// suffix's own case survives into the ID.
TEST (ParameterSuffix, ModuleIdsAreVoiceNumberSuffix)
{
    struct Case { int module; const juce::String& suffix; const char* id; };
    const Case cases[] = {
        { 3, PS::TAVO::vcfcutoff, "voice3vcfcutoff" },
        { 8, PS::TAVO::vco1freq, "voice8vco1frequency" },
        { 1, PS::TAVO::Mute, "voice1mute" },
        { 8, PS::TAVO::LFOSYNC, "voice8lfosync" },
        { 8, PS::TAVO::LFOSYNCRATE, "voice8LFOSYNCRATE" },
        { 4, PS::TAVO::env2decay, "voice4env2decay" },
        { 2, PS::deactivated, "voice2deactivated" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PS::moduleParameterId (c.module, c.suffix), juce::String (c.id));

    // The envelope IDs formed from parts equal the ones formed from the suffix.
    EXPECT_EQ (PS::moduleParameterId (5, PS::TAVO::env2sustain),
               "voice" + juce::String (5) + "env" + juce::String (2) + "sustain");

    // Out-of-range numbers are written as given; they name nothing later.
    EXPECT_EQ (PS::moduleParameterId (10, PS::TAVO::pan), "voice10pan");
    EXPECT_EQ (PS::moduleParameterId (0, PS::TAVO::pan), "voice0pan");
}

// These sizes are the declared std::array extents; the marker and distinct-name counts below rely
// on them.
TEST (ParameterSuffix, ListLengthsAndMarkerPositions)
{
    EXPECT_EQ (PS::TAVO::tavoParameterList.size(), 68u);
    EXPECT_EQ (PS::Sequencer::seqParameterList.size(), 44u);
    EXPECT_EQ (PS::Delay::delayParameterList.size(), 13u);
    EXPECT_EQ (PS::Reverb::reverbParameterList.size(), 13u);
    EXPECT_EQ (PS::presetParameterList.size(), 168u);
    EXPECT_EQ (PS::midiMappableParams.size(), 65u);

    EXPECT_EQ (markerPositions (PS::TAVO::tavoParameterList), (std::vector<size_t> { 0, 32 }));
    EXPECT_EQ (markerPositions (PS::Sequencer::seqParameterList), (std::vector<size_t> { 34 }));
    EXPECT_TRUE (markerPositions (PS::Delay::delayParameterList).empty());
    EXPECT_TRUE (markerPositions (PS::Reverb::reverbParameterList).empty());
    EXPECT_TRUE (markerPositions (PS::midiMappableParams).empty());
    // Counting the parts gives 2 + 5 + 1 + 26 + 44 + 2 = 80 markers. That leaves 88 of the 168
    // slots holding real names.
    EXPECT_EQ (markerPositions (PS::presetParameterList),
               join ({ { 3, 6 }, range (15, 19), { 24 }, range (29, 54), range (56, 99), { 135, 158 } }));
}

TEST (ParameterSuffix, ListsHoldNoEmptyAndNoRepeatedEntryExceptTheReverbTail)
{
    // An empty entry would mean a list shorter than its declared size.
    EXPECT_EQ (distinctNames (PS::TAVO::tavoParameterList).size(), 66u);
    // The sequencer list has 44 slots and one marker at 34, which leaves 43 distinct names and so
    // no repeats.
    EXPECT_EQ (distinctNames (PS::Sequencer::seqParameterList).size(), 43u);
    EXPECT_EQ (distinctNames (PS::Delay::delayParameterList).size(), 13u);
    // Thirteen slots hold only 8 names because slots 8 to 12 repeat slots 0 to 4, as the loop
    // below checks: 13 - 5 = 8.
    EXPECT_EQ (distinctNames (PS::Reverb::reverbParameterList).size(), 8u);
    // This equals the 88 non-marker slots worked out above, so no real name appears twice in the
    // legacy list.
    EXPECT_EQ (distinctNames (PS::presetParameterList).size(), 88u);
    EXPECT_EQ (distinctNames (PS::midiMappableParams).size(), 65u);

    EXPECT_EQ (emptyEntries (PS::TAVO::tavoParameterList), 0);
    EXPECT_EQ (emptyEntries (PS::Sequencer::seqParameterList), 0);
    EXPECT_EQ (emptyEntries (PS::Delay::delayParameterList), 0);
    EXPECT_EQ (emptyEntries (PS::Reverb::reverbParameterList), 0);
    EXPECT_EQ (emptyEntries (PS::presetParameterList), 0);
    EXPECT_EQ (emptyEntries (PS::midiMappableParams), 0);

    // Pairs slot 8 with 0, slot 9 with 1, and so on up to slot 12 with 4.
    for (size_t i = 8; i < 13; ++i)
        EXPECT_EQ (PS::Reverb::reverbParameterList[i], PS::Reverb::reverbParameterList[i - 8]) << i;
}

// The list name only labels a failure message; each entry is read by index straight from its
// array.
TEST (ParameterSuffix, SpotEntriesOfEveryList)
{
    struct Case { const char* listName; const juce::String& entry; const char* text; };
    const Case cases[] = {
        { "module 1", PS::TAVO::tavoParameterList[1], "vco1frequency" },
        { "module 12", PS::TAVO::tavoParameterList[12], "vcfcutoff" },
        { "module 26", PS::TAVO::tavoParameterList[26], "VCO1V" },
        { "module 29", PS::TAVO::tavoParameterList[29], "mute" },
        { "module 30", PS::TAVO::tavoParameterList[30], "solo" },
        { "module 31", PS::TAVO::tavoParameterList[31], "Bandpass" },
        { "module 33", PS::TAVO::tavoParameterList[33], "VCO2V" },
        { "module 38", PS::TAVO::tavoParameterList[38], "lfosync" },
        { "module 46", PS::TAVO::tavoParameterList[46], "vcfkeyscalecentre" },
        { "module 47", PS::TAVO::tavoParameterList[47], "vcfkeyscalecurve" },
        { "module 48", PS::TAVO::tavoParameterList[48], "PRESSUREAMOUNT" },
        { "module 67", PS::TAVO::tavoParameterList[67], "VCO3LFOFREQ" },
        { "seq 4", PS::Sequencer::seqParameterList[4], "Sequencer1" },
        { "seq 19", PS::Sequencer::seqParameterList[19], "Sequencer8Gate" },
        { "seq 27", PS::Sequencer::seqParameterList[27], "Sequencer8Velo" },
        { "seq 33", PS::Sequencer::seqParameterList[33], "SequencerMode" },
        { "seq 35", PS::Sequencer::seqParameterList[35], "SequencerOctaves" },
        { "seq 43", PS::Sequencer::seqParameterList[43], "Sequencer8Swing" },
        { "delay 0", PS::Delay::delayParameterList[0], "DelayBypass" },
        { "delay 7", PS::Delay::delayParameterList[7], "DelayTimeRightSynced" },
        { "delay 12", PS::Delay::delayParameterList[12], "DelayHighpass" },
        { "reverb 7", PS::Reverb::reverbParameterList[7], "MatrixReverbMix" },
        { "reverb 8", PS::Reverb::reverbParameterList[8], "MatrixReverbSplit" },
        { "reverb 12", PS::Reverb::reverbParameterList[12], "MatrixReverbModFrequency" },
        { "legacy 0", PS::presetParameterList[0], "KeyboardVoiceMode" },
        { "legacy 11", PS::presetParameterList[11], "LowerModuleAmp" },
        { "legacy 12", PS::presetParameterList[12], "UpperModuleAmp" },
        { "legacy 13", PS::presetParameterList[13], "copy" },
        { "legacy 14", PS::presetParameterList[14], "paste" },
        { "legacy 23", PS::presetParameterList[23], "DrumMode" },
        { "legacy 55", PS::presetParameterList[55], "GlobalOctaveShift" },
        { "legacy 100", PS::presetParameterList[100], "SequencerOn" },
        { "legacy 101", PS::presetParameterList[101], "SequencerDawSync" },
        { "legacy 134", PS::presetParameterList[134], "SequencerHold" },
        { "legacy 136", PS::presetParameterList[136], "SequencerOutput" },
        { "legacy 139", PS::presetParameterList[139], "SequencerRhythm" },
        { "legacy 144", PS::presetParameterList[144], "DelayBypass" },
        { "legacy 156", PS::presetParameterList[156], "DelayHighpass" },
        { "legacy 157", PS::presetParameterList[157], "SequencerScale" },
        { "legacy 159", PS::presetParameterList[159], "MatrixReverbSplit" },
        { "legacy 167", PS::presetParameterList[167], "GlobalVintage" },
        { "midi 0", PS::midiMappableParams[0], "KeyboardVoiceMode" },
        { "midi 1", PS::midiMappableParams[1], "KeyboardSplit" },
        { "midi 5", PS::midiMappableParams[5], "DelayBypass" },
        { "midi 9", PS::midiMappableParams[9], "Sequencer1Gate" },
        { "midi 30", PS::midiMappableParams[30], "SequencerRhythm" },
        { "midi 36", PS::midiMappableParams[36], "Sequencer2Swing" },
        { "midi 37", PS::midiMappableParams[37], "DelaySync" },
        { "midi 53", PS::midiMappableParams[53], "VCO1GlobalFrequency" },
        { "midi 60", PS::midiMappableParams[60], "GlobalVintage" },
        { "midi 63", PS::midiMappableParams[63], "LowerModuleAmp" },
        { "midi 64", PS::midiMappableParams[64], "UpperModuleAmp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.entry, juce::String (c.text)) << c.listName;
}

TEST (ParameterSuffix, ModuleListLeavesOutTheSuffixesWithoutAPerModuleValue)
{
    const auto names = distinctNames (PS::TAVO::tavoParameterList);
    // The loop iterates over pointers to the constants, so the lookup uses each constant's actual
    // text rather than a typed copy.
    for (const auto* absent : { &PS::TAVO::copy, &PS::TAVO::paste, &PS::TAVO::lock, &PS::TAVO::zoom,
                                &PS::TAVO::vcavelocity, &PS::TAVO::VCFType, &PS::TAVO::VCFKEYFUNC })
        EXPECT_EQ (names.count (*absent), 0u) << *absent;
}

TEST (ParameterSuffix, MidiMappableListLeavesOutStepNotesAndNewerGlobals)
{
    // The MIDI list has no markers, so this set holds all 65 entries.
    const auto names = distinctNames (PS::midiMappableParams);
    const char* absent[] = {
        "Sequencer1", "Sequencer8", "Sequencer4Swing", "Sequencer6Swing", "Sequencer8Swing",
        "DelayTimeLeft", "DelayTimeRight", "DelayLFODepth", "DelayLFORate", "GlobalTune",
        "GlobalBendRange", "EditMode", "DrumMode", "KeyboardSplitPosition", "GlobalCyclePosition",
        "GlobalReferenceTone", "GlobalTempo", "GlobalZoomState", "UpperModuleSolo", "LowerModuleMute",
        "UpperModuleLock", "GlobalLegatoPortamento",
    };
    for (const auto* id : absent)
        EXPECT_EQ (names.count (id), 0u) << id;
}

TEST (ParameterSuffix, SectionListsNameOnlyTheirOwnSection)
{
    // Every sequencer-list entry begins with "Sequencer" and every reverb-list
    // entry with "MatrixReverb"; the sequencer list misses only the rhythm.
    for (const auto& id : distinctNames (PS::Sequencer::seqParameterList))
        EXPECT_TRUE (id.startsWith ("Sequencer")) << id;
    // The lookup goes through distinctNames, so a marker slot cannot count as a match.
    EXPECT_EQ (distinctNames (PS::Sequencer::seqParameterList).count (PS::Sequencer::SequencerRhythm), 0u);
    // The delay and reverb lists hold no markers, as the marker test shows, so every entry is
    // checked without filtering.
    for (const auto& id : PS::Delay::delayParameterList)
        EXPECT_TRUE (id.startsWith ("Delay")) << id;
    for (const auto& id : PS::Reverb::reverbParameterList)
        EXPECT_TRUE (id.startsWith ("MatrixReverb")) << id;
}

TEST (ParameterSuffix, UsableFromStaticInitialisersOfOtherUnits)
{
    // This matches only if both the builder and slot 1 of the module list worked while this unit
    // was being statically initialised.
    EXPECT_EQ (idFormedBeforeMain, "voice1vco1frequency");
    // This agrees with the "midi 64" spot check, so the copy made before main() saw the final
    // contents of the list.
    EXPECT_EQ (midiEntryCopiedBeforeMain, "UpperModuleAmp");
}
