/*
 * Tests how legacy key/value records become a "savedParams" tree of PARAM nodes with a zoom-state
 * node at the end, and how those records are read from raw bytes, preset text and preset files.
 * The fixture builds a bare processor and then an AudioProcessorValueTreeState from it, and the
 * LegacyStateConverter is built from that state. Declaration order guarantees each member exists
 * before the next one uses it. Tests move from decodeRecords through readPresetRecords and
 * convertFromFile to getValueTreeFromKeyValuePairs, and compare the results with
 * AUPresetConverter's static path and with a separate key table. Random and truncated inputs are
 * judged only by the invariants in expectWellFormed.
 */
#include "patchstore/AUPresetConverter.h"
#include "patchstore/LegacyStateConverter.h"
#include "patchstore/base64.h"

#include "params/LegacyKeyLayout.h"
#include "support/BareProcessor.h"
#include "support/LegacyKeyTable.h"

#include "PatchStoreTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>

namespace
{
using ulka::test::makePayload;
using ulka::test::presetText;
using ulka::test::Records;
using ulka::test::toBase64;

// Breaks `text` every `width` characters the way property lists do.
std::string wrapped (const std::string& text, size_t width, const std::string& lineBreak)
{
    std::string out;
    // Puts a break before every chunk except the first, and the last chunk may be short:
    // "abcdefgh" with width 3 and "\n" gives "abc\ndef\ngh".
    for (size_t i = 0; i < text.size(); i += width)
        out += (i > 0 ? lineBreak : std::string()) + text.substr (i, width);
    return out;
}

Records allKeysWithTheirOwnNumber()
{
    Records records;
    for (int key = 0; key < LegacyKeyLayout::numKeys; ++key)
        records.emplace_back (key, (float) key);
    return records;
}

std::map<int, float> asMap (const Records& records)
{
    std::map<int, float> map;
    // emplace leaves an existing key untouched, so when Records holds a key twice the first value
    // wins.
    for (const auto& r : records)
        map.emplace (r);
    return map;
}

std::vector<juce::String> idsOf (const juce::ValueTree& tree)
{
    std::vector<juce::String> ids;
    for (const auto& child : tree)
        ids.push_back (child["id"].toString());
    return ids;
}

// Value of the first node for `id`, NaN when there is none.
double valueOf (const juce::ValueTree& tree, const juce::String& id)
{
    const auto node = tree.getChildWithProperty ("id", id);
    // NaN is unequal to everything, so an EXPECT_EQ on a missing id fails instead of matching 0.
    return node.isValid() ? (double) node["value"] : std::numeric_limits<double>::quiet_NaN();
}

const juce::String zoomId { "GlobalZoomState" };

class LegacyStateConverterTest : public ::testing::Test
{
protected:
    ulka::test::BareProcessor processor;
    juce::AudioProcessorValueTreeState state { processor, nullptr, "savedParams", {} };
    LegacyStateConverter converter { state };

    juce::ValueTree convert (const Records& records) const
    {
        // The Records vector goes through asMap first, so duplicate keys collapse before the
        // converter sees them.
        return converter.getValueTreeFromKeyValuePairs (asMap (records));
    }

    juce::File writeFile (const std::string& name, const std::string& contents) const
    {
        auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        // Every case reuses the same few names in the temp folder, so each write replaces the
        // previous contents. EXPECT rather than ASSERT lets the file be returned even when the
        // write fails.
        EXPECT_TRUE (file.replaceWithData (contents.data(), contents.size()));
        return file;
    }

    // Checks what every conversion result must hold, whatever the input.
    static void expectWellFormed (const juce::ValueTree& tree, const std::map<int, float>& records)
    {
        // An ASSERT here only returns from this helper. Callers therefore check HasFatalFailure
        // themselves afterwards.
        ASSERT_TRUE (tree.hasType ("savedParams"));
        ASSERT_GE (tree.getNumChildren(), 1);
        // 625 is the node count when every key is present, so no input may produce more.
        ASSERT_LE (tree.getNumChildren(), 625);

        // The zoom node is always last. It is checked on its own here and left out of the loop
        // below.
        const auto last = tree.getChild (tree.getNumChildren() - 1);
        EXPECT_EQ (last["id"].toString(), zoomId);
        const double zoom = last["value"];
        // The zoom value must be a whole number from 0 to 8.
        EXPECT_TRUE (zoom >= 0.0 && zoom <= 8.0 && zoom == std::floor (zoom)) << zoom;

        // This is a superset check. Every node id must come from an in-range key with a finite
        // value, but not every allowed id has to appear.
        std::set<juce::String> allowed;
        for (const auto& [key, value] : records)
            if (key >= 0 && key < LegacyKeyLayout::numKeys && std::isfinite (value))
                allowed.insert (LegacyKeyLayout::entryForKey (key));

        // Stopping at i + 1 skips the trailing zoom node.
        for (int i = 0; i + 1 < tree.getNumChildren(); ++i)
        {
            const auto node = tree.getChild (i);
            EXPECT_TRUE (allowed.count (node["id"].toString()) == 1) << node["id"].toString();
            EXPECT_TRUE (std::isfinite ((double) node["value"]));
        }
    }
};
}

TEST_F (LegacyStateConverterTest, EveryKeyInOrderGivesOneNodePerNamedEntryInKeyOrder)
{
    const auto tree = convert (allKeysWithTheirOwnNumber());

    // 88 global and 8 x 67 module entries that are not exactly "deactivated",
    // then the zoom state.
    ASSERT_EQ (tree.getNumChildren(), 625);
    EXPECT_EQ (tree.getChild (0)["id"].toString(), "KeyboardVoiceMode");
    EXPECT_EQ (tree.getChild (624)["id"].toString(), zoomId);
    EXPECT_EQ ((double) tree.getChild (624)["value"], 0.0); // key 18 held 18, not 1

    EXPECT_EQ (valueOf (tree, "voice3vcfcutoff"), 238.0);
    EXPECT_EQ (valueOf (tree, "LowerModuleAmp"), 11.0);
    EXPECT_EQ (valueOf (tree, "UpperModuleAmp"), 12.0);
    EXPECT_EQ (valueOf (tree, "voice1VCO3LFOFREQ"), 158.0);
    EXPECT_EQ (valueOf (tree, "voice8VCO3LFOFREQ"), 627.0);
    EXPECT_EQ (valueOf (tree, "GlobalVintage"), 703.0);

    // Each value is its key, so the nodes must be exactly the layout's
    // entries that are not "deactivated", in key order.
    std::vector<std::pair<juce::String, double>> expected, got;
    // The reference comes from the test support table rather than LegacyKeyLayout, so a wrong
    // entry in the layout shows up as a mismatch here.
    for (int key = 0; key < 704; ++key)
        if (const auto entry = ulka::test::legacyEntryForKey (key); entry != "deactivated")
            expected.emplace_back (entry, (double) key);
    for (int i = 0; i < 624; ++i)
        got.emplace_back (tree.getChild (i)["id"].toString(), (double) tree.getChild (i)["value"]);
    EXPECT_EQ (got, expected);

    int markers = 0;
    for (const auto& [id, key] : got)
        markers += id.endsWith ("deactivated") ? 1 : 0;
    EXPECT_EQ (markers, 16); // "voice" + N + "deactivated", twice per module
    // Like any other kept entry, copy and paste get ordinary nodes holding their key's value.
    EXPECT_EQ (valueOf (tree, "copy"), 13.0);
    EXPECT_EQ (valueOf (tree, "paste"), 14.0);
}

TEST_F (LegacyStateConverterTest, ZoomKeysBecomeOneZoomStateNode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Records records; double zoom; };
    // The zoom value is key 19 truncated toward zero (3.7 gives 3, 8.9 gives 8). It is used only
    // when key 18 is exactly 1.0 and key 19 is present, finite and within range. Every other case
    // gives 0.
    const Case cases[] = {
        { { { 18, 1.0f }, { 19, 3.7f } }, 3.0 },
        { { { 18, 1.0f }, { 19, 8.9f } }, 8.0 },
        { { { 18, 0.5f }, { 19, 3.7f } }, 0.0 },     // only exactly 1.0 means zoomed
        { { { 18, 1.0001f }, { 19, 3.0f } }, 0.0 },
        { { { 19, 5.0f } }, 0.0 },                   // no flag
        { { { 18, 1.0f } }, 0.0 },                   // flag without a module
        { { { 18, 1.0f }, { 19, -0.5f } }, 0.0 },
        // Numbers no module has, and values an int cannot hold.
        { { { 18, 1.0f }, { 19, 9.0f } }, 0.0 },
        { { { 18, 1.0f }, { 19, -3.0f } }, 0.0 },
        { { { 18, 1.0f }, { 19, 1.0e10f } }, 0.0 },
        { { { 18, 1.0f }, { 19, nan } }, 0.0 },
        { { { 18, 1.0f }, { 19, std::numeric_limits<float>::infinity() } }, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto tree = convert (c.records);
        // Keys 18 and 19 give no PARAM node of their own; only the zoom node remains.
        ASSERT_EQ (idsOf (tree), std::vector<juce::String> { zoomId }) << c.zoom;
        EXPECT_EQ ((double) tree.getChild (0)["value"], c.zoom) << c.records.back().second;
    }
}

TEST_F (LegacyStateConverterTest, KeysTheDataLacksOrCannotHoldGiveNoNode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* what; Records records; std::vector<juce::String> ids; };
    // Only keys present in the data get nodes; no default node is invented for a missing key. In
    // "first keys", one of the six keys gives no node.
    const Case cases[] = {
        // KeyboardVoiceMode defaults to 1, so a 0 made up for it would change the sound.
        { "empty", {}, { zoomId } },
        { "gap", { { 0, 2.0f }, { 2, 1.0f } }, { "KeyboardVoiceMode", "KeyboardPolyCycle", zoomId } },
        { "first keys", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 } },
          { "KeyboardVoiceMode", "KeyboardUnison", "KeyboardPolyCycle", "GlobalPortamento", "GlobalPortamentoSplit", zoomId } },
        { "stray keys", { { INT_MIN, 1 }, { -1, 1 }, { 0, 2.0f }, { 703, 0.25f }, { 704, 1 }, { INT_MAX, 1 } },
          { "KeyboardVoiceMode", "GlobalVintage", zoomId } },
        { "not numbers", { { 0, 2.0f }, { 1, nan }, { 2, inf }, { 4, -inf } }, { "KeyboardVoiceMode", zoomId } },
    };
    for (const auto& c : cases)
    {
        const auto tree = convert (c.records);
        EXPECT_EQ (idsOf (tree), c.ids) << c.what;
        // No case sets key 18, so the zoom value stays 0 throughout.
        EXPECT_EQ (valueOf (tree, zoomId), 0.0) << c.what;
    }

    // A stray key does not disturb the values around it.
    const auto tree = convert (cases[3].records);
    EXPECT_EQ (valueOf (tree, "KeyboardVoiceMode"), 2.0);
    EXPECT_EQ (valueOf (tree, "GlobalVintage"), 0.25);

    auto all = allKeysWithTheirOwnNumber();
    all.emplace_back (-7, 1.0f);
    all.emplace_back (5000, 1.0f);
    // Out-of-range keys added to a full set must leave the tree equivalent to the one built
    // without them.
    EXPECT_TRUE (convert (all).isEquivalentTo (convert (allKeysWithTheirOwnNumber())));
}

TEST_F (LegacyStateConverterTest, CreateNodeAppendsAParamNodeWithTheValueWidened)
{
    // Both addresses can share one initializer list only if both are functions of the same type.
    // make is called with no object.
    for (auto make : { &LegacyStateConverter::createNode, &AUPresetConverter::createNode })
    {
        juce::ValueTree invalid;
        // With an invalid parent, nothing is created and the parent stays invalid.
        make ("GlobalTune", 0.1f, invalid);
        EXPECT_FALSE (invalid.isValid());

        juce::ValueTree parent ("savedParams");
        // The existing child shows that the new node is appended after it, not put in front or
        // swapped in.
        parent.appendChild (juce::ValueTree ("PARAM"), nullptr);
        make ("GlobalTune", 0.1f, parent);

        ASSERT_EQ (parent.getNumChildren(), 2);
        const auto node = parent.getChild (1);
        EXPECT_TRUE (node.hasType ("PARAM"));
        // Exactly two properties, in the order id and then value.
        ASSERT_EQ (node.getNumProperties(), 2);
        EXPECT_EQ (node.getPropertyName (0).toString(), "id");
        EXPECT_EQ (node.getPropertyName (1).toString(), "value");
        EXPECT_EQ (node["id"].toString(), "GlobalTune");
        EXPECT_TRUE (node["value"].isDouble());
        // (double) 0.1f is about 0.10000000149, which differs from 0.1, so a rounding step would
        // fail here.
        EXPECT_EQ ((double) node["value"], (double) 0.1f); // widened, not rounded to 0.1
    }
}

// Both converters, each against what the key layout says the records mean
// (so that a fault shared by the two shows too).
TEST_F (LegacyStateConverterTest, BothConvertersGiveTheLayoutsTreeForTheSameMaps)
{
    using Nodes = std::vector<std::pair<juce::String, double>>;

    Nodes everyKey;
    for (int key = 0; key < 704; ++key)
        if (const auto entry = ulka::test::legacyEntryForKey (key); entry != "deactivated")
            everyKey.emplace_back (entry, (double) key);
    // This reference, like the first test, expects every named entry in key order followed by the
    // zoom node.
    everyKey.emplace_back (zoomId, 0.0); // key 18 holds 18, not 1: not zoomed

    struct Case { const char* what; Records records; Nodes expected; };
    // Each case lists every node in order, zoom included. Keys 18 and 19 never appear as nodes of
    // their own, and out-of-range keys are dropped.
    const Case cases[] = {
        { "empty", {}, { { zoomId, 0.0 } } },
        { "every key", allKeysWithTheirOwnNumber(), everyKey },
        { "zoomed into module 4", { { 0, 1 }, { 18, 1.0f }, { 19, 4.0f }, { 238, 0.5f } },
          { { "KeyboardVoiceMode", 1.0 }, { "voice3vcfcutoff", 0.5 }, { zoomId, 4.0 } } },
        { "group levels, stray keys", { { -1, 1 }, { 11, 0.25f }, { 12, 0.75f }, { 900, 2 } },
          { { "LowerModuleAmp", 0.25 }, { "UpperModuleAmp", 0.75 }, { zoomId, 0.0 } } },
        { "module 8's last and the sequencer", { { 627, 3.0f }, { 640, 64.0f }, { 693, 5.0f } },
          { { "voice8VCO3LFOFREQ", 3.0 }, { "Sequencer3", 64.0 }, { "SequencerScale", 5.0 }, { zoomId, 0.0 } } },
    };

    for (const auto& c : cases)
    {
        const auto map = asMap (c.records);

        // Both trees are built from the same map and run through the same checks: the instance
        // converter and AUPresetConverter's static one.
        for (const auto& tree : { converter.getValueTreeFromKeyValuePairs (map), AUPresetConverter::getValueTreeFromKeyValuePairs (map) })
        {
            ASSERT_TRUE (tree.hasType ("savedParams")) << c.what;
            Nodes got;
            for (const auto& node : tree)
            {
                // Every node, the zoom node included, must be a PARAM node.
                EXPECT_TRUE (node.hasType ("PARAM")) << c.what;
                got.emplace_back (node["id"].toString(), (double) node["value"]);
            }
            EXPECT_EQ (got, c.expected) << c.what;
        }
    }
}

TEST (LegacyRecords, DecodesCompleteBigEndianRecordsFirstKeyWinning)
{
    const unsigned char bytes[] = {
        'X', 'Y', 'Z', 'W',                                     // header, not read
        0x00, 0x00, 0x00, 0xee, 0x3f, 0x80, 0x00, 0x00,         // 238: 1.0
        0xff, 0xff, 0xff, 0xff, 0xc0, 0x49, 0x0f, 0xdb,         // -1: -3.14159274
        0x00, 0x00, 0x00, 0xee, 0x40, 0x00, 0x00, 0x00,         // 238 again: 2.0, ignored
        0x00, 0x00, 0x02, 0xbf, 0x3e, 0x80, 0x00,               // 703 cut short
    };
    const std::map<int, float> expected { { -1, -3.14159274f }, { 238, 1.0f } };
    // Records begin after a four-byte header and take eight bytes each. A trailing partial record
    // is dropped, and the map keeps the first value of a repeated key.
    EXPECT_EQ (LegacyStateConverter::decodeRecords (bytes, sizeof (bytes)), expected);

    // Fewer than 12 bytes hold no complete record.
    for (size_t size = 0; size < 12; ++size)
        EXPECT_TRUE (LegacyStateConverter::decodeRecords (bytes, size).empty()) << size;
    EXPECT_EQ (LegacyStateConverter::decodeRecords (bytes, 12).size(), 1u);
    // A null pointer gives no records whatever size is passed.
    EXPECT_TRUE (LegacyStateConverter::decodeRecords (nullptr, 100).empty());
}

TEST_F (LegacyStateConverterTest, PresetFileConvertsLikeTheKeyValuePath)
{
    const Records records { { 0, 2.0f }, { 11, 0.25f }, { 18, 1.0f }, { 19, 6.0f }, { 238, 0.75f }, { 703, 0.5f } };
    const auto expected = convert (records);
    const auto base64Text = toBase64 (makePayload (records));
    ASSERT_NE (base64Text.find ('='), std::string::npos); // the padded form is read as well

    const auto file = writeFile ("Pad.aupreset", presetText (base64Text));
    const auto tree = converter.convertFromFile (file);
    // isEquivalentTo compares type, properties and children in order, so the file path must give
    // the same node order as the key/value path.
    EXPECT_TRUE (tree.isEquivalentTo (expected)) << tree.toXmlString();
    EXPECT_EQ (valueOf (tree, "voice3vcfcutoff"), 0.75);
    EXPECT_EQ (valueOf (tree, zoomId), 6.0);

    // Line breaks of either kind and tabs inside the base64 text are removed first.
    for (const std::string lineBreak : { "\n", "\r\n", "\n\t\t", "\r" })
    {
        const auto broken = writeFile ("Broken.aupreset", presetText (wrapped (base64Text, 20, lineBreak)));
        // Each line-break form overwrites the same file, so only the current variant is read.
        EXPECT_TRUE (converter.convertFromFile (broken).isEquivalentTo (expected));
    }
}

TEST_F (LegacyStateConverterTest, PresetFileTextIsCutWhereTheFormatSays)
{
    const auto all = allKeysWithTheirOwnNumber();
    // first holds only key 0's record, which is what survives when reading stops after 16
    // characters.
    const Records first { all[0] };
    // 16 characters encode the 12 bytes of the header and the first record.
    const auto base64Text = toBase64 (makePayload (all));
    const auto head = base64Text.substr (0, 16), rest = base64Text.substr (16);

    struct Case { const char* what; std::string text; Records records; };
    // Reading starts after the first "<data>" and stops at the first "</data>", at a character
    // outside base64 such as a space, or at the end of the text. The tag match is case-sensitive,
    // and bytes that are not UTF-8 around the element do not stop it.
    const Case cases[] = {
        { "space", presetText (head + " " + rest), first },
        { "no closing tag", "<data>" + base64Text, all },
        { "closing tag earlier", "</data>\n<data>" + base64Text + "</data>", all },
        { "second element", "<data>" + head + "</data><data>" + rest + "</data>", first },
        { "tag in capitals", "<DATA>" + base64Text + "</DATA>", {} },
        { "no data", "<plist><dict/></plist>", {} },
        { "empty", "", {} },
        { "bytes that are not UTF-8", "\xff\xfe\x80<data>" + head + "</data>\xc3", first },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (LegacyStateConverter::readPresetRecords (c.text), asMap (c.records)) << c.what;

        const auto file = writeFile ("Case.aupreset", c.text);
        // The same text written to a file must convert exactly like the record map it should
        // yield.
        EXPECT_TRUE (converter.convertFromFile (file).isEquivalentTo (convert (c.records))) << c.what;
    }

    // Missing files and folders read as no records.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A missing file and a folder both read as no records, leaving only the zoom node.
    for (const auto& file : { temp.getChildFile ("Missing.aupreset"), temp })
        EXPECT_EQ (idsOf (converter.convertFromFile (file)), std::vector<juce::String> { zoomId });
}

TEST_F (LegacyStateConverterTest, OnlyFilesWithAReadableRecordCountAsOlderPresets)
{
    struct Case { const char* what; std::string text; bool legacy; };
    // A file counts only if at least one complete record with an in-range key decodes. Records
    // holding only stray keys, or fewer than 12 bytes, do not count.
    const Case cases[] = {
        { "one record", presetText (toBase64 (makePayload ({ { 238, 0.5f } }))), true },
        { "first and last key", presetText (toBase64 (makePayload ({ { 0, 1 }, { 703, 1 } }))), true },
        { "stray key only", presetText (toBase64 (makePayload ({ { 704, 1 }, { -1, 1 } }))), false },
        { "record cut short", presetText (toBase64 (std::vector<unsigned char> (11, 0))), false },
        { "empty data", presetText (""), false },
        { "no data", "<plist version=\"1.0\"><dict/></plist>", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LegacyStateConverter::holdsReadableRecords (writeFile ("Test.aupreset", c.text)), c.legacy) << c.what;

    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_FALSE (LegacyStateConverter::holdsReadableRecords (temp.getChildFile ("Missing.aupreset")));
}

TEST_F (LegacyStateConverterTest, RandomPayloadsConvertSafely)
{
    // A fixed seed makes every round reproducible from its round number. Keys from -3 to 710 reach
    // past both ends of the valid range.
    std::mt19937 rng (704);
    std::uniform_int_distribution<int> length (0, 6000);
    std::uniform_int_distribution<int> byte (0, 255);
    std::uniform_int_distribution<int> key (-3, 710);
    std::bernoulli_distribution plausibleKey (0.7);

    for (int round = 0; round < 400; ++round)
    {
        std::vector<unsigned char> payload ((size_t) length (rng));
        for (auto& b : payload)
            b = (unsigned char) byte (rng);

        // Mostly keys the layout knows, so the walk reaches deep.
        for (size_t offset = 4; offset + 4 <= payload.size(); offset += 8)
            if (plausibleKey (rng))
            {
                // Negative keys wrap to large unsigned values: -1 is written as four 0xff bytes
                // and decodes back to -1.
                const auto k = (uint32_t) key (rng);
                for (int i = 0; i < 4; ++i)
                    payload[offset + (size_t) i] = (unsigned char) (k >> (24 - 8 * i));
            }

        const auto records = LegacyStateConverter::decodeRecords (payload.data(), payload.size());
        // There is at most one record per complete eight-byte slot; repeated keys may make it
        // fewer.
        ASSERT_LE (records.size(), payload.size() < 4 ? 0 : (payload.size() - 4) / 8);

        const auto tree = converter.getValueTreeFromKeyValuePairs (records);
        expectWellFormed (tree, records);
        // expectWellFormed's ASSERTs only leave the helper, so failures are checked here to stop
        // at the round that caused them.
        if (HasFatalFailure() || HasNonfatalFailure())
            FAIL() << "round " << round;
    }
}

TEST_F (LegacyStateConverterTest, TruncatedAndDamagedPresetTextConvertsSafely)
{
    // A full payload of all 704 keys, broken over lines as files hold it.
    const auto text = presetText (wrapped (toBase64 (makePayload (allKeysWithTheirOwnNumber())), 64, "\n\t"));
    const auto dataStart = text.find ("<data>") + 6;
    // Only characters of this alphabet count toward decoded bytes; line breaks and tabs from the
    // wrapping do not.
    const std::string alphabet = base64_chars;

    // Every cut through the text keeps exactly the records whose bytes all
    // lie inside the base64 characters left.
    size_t numChars = 0;
    for (size_t cut = 0; cut <= text.size(); ++cut)
    {
        if (cut > dataStart && alphabet.find (text[cut - 1]) != std::string::npos)
            ++numChars;

        const auto prefix = text.substr (0, cut);
        const auto records = LegacyStateConverter::readPresetRecords (prefix);
        // Each four characters give three bytes, and a trailing group of r characters gives r - 1.
        // For example, 15 characters give 9 + 2 = 11 bytes and no record, while 16 give 12 bytes
        // and one record.
        const size_t numBytes = numChars / 4 * 3 + (numChars % 4 == 0 ? 0 : numChars % 4 - 1);
        // Until the whole "<data>" tag is present, nothing is read.
        const size_t expected = cut < dataStart || numBytes < 4 ? 0 : (numBytes - 4) / 8;
        // The count is capped at 704 because the full payload holds no more records, and letters
        // after the data adding to numChars must not raise it.
        ASSERT_EQ (records.size(), std::min<size_t> (expected, 704)) << cut;

        // Only every 97th cut also goes through the converter, which keeps the run short while
        // still covering the cut positions.
        if (cut % 97 == 0)
            expectWellFormed (converter.getValueTreeFromKeyValuePairs (records), records);
    }

    // Random damage: bytes replaced, dropped or doubled anywhere in the text.
    std::mt19937 rng (112);
    std::uniform_int_distribution<int> byte (0, 255);
    for (int round = 0; round < 300; ++round)
    {
        auto damaged = text;
        std::uniform_int_distribution<int> edits (1, 40);
        // The empty check keeps the position distribution below from being built with size - 1
        // wrapping around.
        for (int e = edits (rng); e > 0 && ! damaged.empty(); --e)
        {
            // The distribution is rebuilt for every edit because erasing and doubling change the
            // text's length.
            std::uniform_int_distribution<size_t> at (0, damaged.size() - 1);
            const auto pos = at (rng);
            switch (byte (rng) % 3)
            {
                case 0: damaged[pos] = (char) byte (rng); break;
                case 1: damaged.erase (pos, 1); break;
                default: damaged.insert (pos, 1, damaged[pos]); break;
            }
        }

        // Damage can keep, lose or add records, so only the tree's invariants are checked, not a
        // count.
        const auto records = LegacyStateConverter::readPresetRecords (damaged);
        expectWellFormed (converter.getValueTreeFromKeyValuePairs (records), records);
        if (HasFatalFailure() || HasNonfatalFailure())
            FAIL() << "round " << round;
    }

    // The file road as well, for a few cuts.
    for (size_t cut : { size_t (0), dataStart, dataStart + 15, dataStart + 16, text.size() / 2, text.size() - 1 })
    {
        const auto file = writeFile ("Cut.aupreset", text.substr (0, cut));
        // Reading from a file must give the same records as reading the same text directly.
        const auto records = LegacyStateConverter::readPresetRecords (file);
        EXPECT_EQ (records, LegacyStateConverter::readPresetRecords (text.substr (0, cut))) << cut;
        expectWellFormed (converter.convertFromFile (file), records);
    }
}
