/*
 * Checks the map from legacy state keys to entries of the earlier parameter layout and to current
 * parameter IDs. Keys 0 to 91 form a global block, 92 to 627 eight module blocks of 67 keys, and
 * 628 to 703 a tail. Keys outside 0 to 703 give empty strings, and deactivated entries, global or
 * per module, give no ID.
 */
#include "params/LegacyKeyLayout.h"
#include "params/ParameterSuffix.h"
#include "support/LegacyKeyTable.h"

#include <gtest/gtest.h>

#include <set>

TEST (LegacyKeyLayout, KeysAcrossGlobalModuleAndTailBlocks)
{
    struct Case { int key; const char* entry; const char* parameterId; };
    // Module n's block starts at 92 + 67 × (n - 1): voice2 at 159, voice3 at 226, so its cutoff at
    // offset 12 is 238. voice8 starts at 561, so offset 38 is 599 and its last key is 561 + 66 =
    // 627.
    const Case cases[] = {
        // Global block.
        { 0, "KeyboardVoiceMode", "KeyboardVoiceMode" },
        { 3, "deactivated", "" },
        { 11, "LowerModuleAmp", "LowerModuleAmp" },
        { 12, "UpperModuleAmp", "UpperModuleAmp" },
        { 13, "copy", "copy" },
        { 14, "paste", "paste" },
        { 18, "deactivated", "" }, // older zoom flag
        { 19, "deactivated", "" }, // older zoom module
        { 28, "GlobalVibratoSplit", "GlobalVibratoSplit" },
        { 55, "GlobalOctaveShift", "GlobalOctaveShift" },
        { 91, "deactivated", "" },
        // Module blocks: 67 keys each, vcfkeyscalecurve left out after position 46.
        { 92, "voice1deactivated", "" },
        { 93, "voice1vco1frequency", "voice1vco1frequency" },
        { 124, "voice1deactivated", "" },
        { 125, "voice1VCO2V", "voice1VCO2V" },
        { 138, "voice1vcfkeyscalecentre", "voice1vcfkeyscalecentre" },
        { 139, "voice1PRESSUREAMOUNT", "voice1PRESSUREAMOUNT" },
        { 158, "voice1VCO3LFOFREQ", "voice1VCO3LFOFREQ" },
        { 159, "voice2deactivated", "" },
        { 160, "voice2vco1frequency", "voice2vco1frequency" },
        { 238, "voice3vcfcutoff", "voice3vcfcutoff" },
        { 92 + 67 * 7 + 38, "voice8lfosync", "voice8lfosync" },
        { 627, "voice8VCO3LFOFREQ", "voice8VCO3LFOFREQ" },
        // Tail: legacy entries 92-167.
        { 628, "deactivated", "" },
        { 635, "deactivated", "" },
        { 636, "SequencerOn", "SequencerOn" },
        { 671, "deactivated", "" },
        { 675, "SequencerRhythm", "SequencerRhythm" },
        { 692, "DelayHighpass", "DelayHighpass" },
        { 693, "SequencerScale", "SequencerScale" },
        { 694, "deactivated", "" },
        { 695, "MatrixReverbSplit", "MatrixReverbSplit" },
        { 703, "GlobalVintage", "GlobalVintage" },
        // Outside the layout.
        { 704, "", "" },
        { 100000, "", "" },
        { -1, "", "" },
    };
    for (const auto& c : cases)
    {
        // Both lookups are checked for each key, since an entry can exist without an ID.
        EXPECT_EQ (LegacyKeyLayout::entryForKey (c.key), juce::String (c.entry)) << c.key;
        EXPECT_EQ (LegacyKeyLayout::parameterIdForKey (c.key), juce::String (c.parameterId)) << c.key;
    }
}

// Every key against the layout written out by hand.
TEST (LegacyKeyLayout, EveryKeyNamesTheEntryOfTheEarlierLayout)
{
    // Runs two keys past each end so that out-of-range keys are compared too, against the table
    // written out in the test support.
    for (int key = -2; key < LegacyKeyLayout::numKeys + 2; ++key)
        EXPECT_EQ (LegacyKeyLayout::entryForKey (key), ulka::test::legacyEntryForKey (key)) << "key " << key;
}

TEST (LegacyKeyLayout, WholeLayoutCounts)
{
    int entries = 0, notMarker = 0, named = 0;
    std::set<juce::String> ids;
    // Five keys past each end, so any entry outside the layout would raise the counts.
    for (int key = -5; key < LegacyKeyLayout::numKeys + 5; ++key)
    {
        const auto entry = LegacyKeyLayout::entryForKey (key);
        const auto id = LegacyKeyLayout::parameterIdForKey (key);
        entries += entry.isNotEmpty() ? 1 : 0;
        notMarker += (entry.isNotEmpty() && entry != ParameterSuffix::deactivated) ? 1 : 0;
        if (id.isNotEmpty())
        {
            ++named;
            ids.insert (id);
            EXPECT_FALSE (id.endsWith (ParameterSuffix::deactivated)) << key;
        }
    }
    // 704 = 92 global, 8 × 67 module and 76 tail keys: every key inside the layout has an entry.
    EXPECT_EQ (entries, 704);
    // 88 global entries and 8 x 67 module entries, markers of the modules included.
    EXPECT_EQ (notMarker, 88 + 8 * 67);
    // 88 global and 8 x 65 module IDs; no key is named twice.
    EXPECT_EQ (named, 88 + 8 * 65);
    // The set drops duplicates, so equal sizes prove every ID is distinct.
    EXPECT_EQ ((int) ids.size(), named);
    // Older states held no key-scale curve.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ (ids.count (ParameterSuffix::moduleParameterId (n, ParameterSuffix::TAVO::vcfkeyscalecurve)), 0u);
}
