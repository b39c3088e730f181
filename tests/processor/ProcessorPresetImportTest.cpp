/*
 * Checks that loadPresetFromXml imports older preset files as a patch and then records the file's
 * path and name in the PresetBrowser/Patch record. The files are either saved-parameter XML, whose
 * root name is matched ignoring case, or property-list presets whose base64 data holds big-endian
 * records keyed by the legacy converter's table index. The helpers in the anonymous namespace
 * write both kinds of file from plain (ID, value) lists. Each case starts from a fresh processor
 * and a seeded record, so an import that is refused leaves that record and the host values visibly
 * untouched.
 */
#include "processor/PresetFileTestSupport.h"
#include "processor/ProcessorTestSupport.h"

#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/LegacyStateConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
namespace PS = ParameterSuffix;
using ulka::test::hostValue;
using ulka::test::makeProcessor;
using ulka::test::setHostValue;

// cutoff2 belongs to module 2, which the first test locks. freq1 is named by no import, so it
// shows what becomes of an unnamed parameter.
const juce::String cutoff1 = PS::moduleParameterId (1, PS::TAVO::vcfcutoff);
const juce::String freq1 = PS::moduleParameterId (1, PS::TAVO::vco1freq);
const juce::String cutoff2 = PS::moduleParameterId (2, PS::TAVO::vcfcutoff);

juce::File scratchFolder()
{
    return ulka::test::scratchFolder ("preset-import");
}

using ulka::test::writeFile;

// The current-preset record, as the patch-slot file leaves it in the state.
juce::ValueTree presetRecord (UlkaAudioProcessor& p)
{
    // Passing nullptr as the undo manager creates the record without adding undo entries.
    auto record = p.getParameterState().state.getOrCreateChildWithName ("PresetBrowser", nullptr)
                                    .getOrCreateChildWithName ("Patch", nullptr);
    // Set every time: the record persists through the patch-slot file, so a
    // fresh instance may carry the previous case's import.
    record.setProperty ("path", "/previous/preset.xml", nullptr);
    record.setProperty ("name", "preset", nullptr);
    return record;
}

// The root name is a parameter so tests can vary its case, for example "SAVEDPARAMS" against
// "savedParams". The value is written as a numeric attribute of each PARAM child.
juce::String savedParams (const char* rootName, std::initializer_list<std::pair<juce::String, double>> values)
{
    juce::XmlElement root (rootName);
    for (const auto& [id, value] : values)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", value);
    }
    // An empty MidiCCMappings child sits beside the PARAM children, as in the files being
    // imported.
    root.createNewChildElement ("MidiCCMappings");
    return root.toString();
}

// The legacy key of an ID is its index in the converter's key table, found here by linear search.
// A missing ID records a test failure and returns -1, rather than quietly writing some other key.
int legacyKeyOf (const juce::String& id)
{
    const auto table = LegacyStateConverter::makeKeyTable();
    for (size_t key = 0; key < table.size(); ++key)
        if (table[key] == id)
            return static_cast<int> (key);
    ADD_FAILURE() << "no legacy key for " << id;
    return -1;
}

// Header, then big-endian (key, float) records.
juce::MemoryBlock legacyPayload (std::initializer_list<std::pair<int, float>> records)
{
    // The payload is 4 header bytes plus 8 bytes per record. With one record it is 12 bytes, which
    // is the size the case at 261 encodes.
    juce::MemoryBlock payload;
    const char header[4] { 'L', 'e', 'g', '0' };
    payload.append (header, 4);
    for (const auto& [key, value] : records)
    {
        std::uint32_t valueBits;
        // memcpy takes the float's bit pattern as an integer, so the value can be byte-swapped
        // like the key.
        std::memcpy (&valueBits, &value, 4);
        // swapIfLittleEndian makes both fields big-endian whatever the byte order of the machine
        // running the test.
        const auto keyBits = juce::ByteOrder::swapIfLittleEndian (static_cast<std::uint32_t> (key));
        valueBits = juce::ByteOrder::swapIfLittleEndian (valueBits);
        payload.append (&keyBits, 4);
        payload.append (&valueBits, 4);
    }
    return payload;
}

// Wraps the base64 text in a plist dict under the key "data", inside a data element.
juce::String auPresetText (const juce::String& base64)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>data</key>\n\t<data>\n" + base64 + "\n\t</data>\n</dict>\n</plist>\n";
}
}

//==============================================================================
TEST (PresetImport, ASavedParamsFileIsAppliedAsAPatchAndThenRecorded)
{
    const auto folder = scratchFolder();
    auto p = makeProcessor();
    auto record = presetRecord (*p);

    // Module 2 is locked: the import keeps its values.
    setHostValue (*p, cutoff2, 0.9f);
    // Child 1 is module 2's per-instance node (children are zero-based). Setting the lock there is
    // what makes the import keep cutoff2 at 0.9.
    p->getPerInstanceState().getChild (1).setProperty (Constants::StateNodes::TavoLock, 1, nullptr);
    setHostValue (*p, freq1, 5.0f);
    p->patchNameShown();

    // The root's name is compared ignoring case.
    auto file = writeFile (folder, "Old Brass.xml",
                           savedParams ("SAVEDPARAMS", { { cutoff1, 0.25 }, { cutoff2, 0.1 }, { PS::Global::GlobalTempo, 90.0 } }));
    p->loadPresetFromXml (file);

    EXPECT_TRUE (p->isPatchNameToShow());
    EXPECT_FLOAT_EQ (hostValue (*p, cutoff1), 0.25f);
    EXPECT_FLOAT_EQ (hostValue (*p, cutoff2), 0.9f);
    EXPECT_FLOAT_EQ (hostValue (*p, PS::Global::GlobalTempo), 90.0f);
    // freq1 was 5 before the import. The file does not name it, so the import resets it to default
    // rather than keeping it.
    EXPECT_FLOAT_EQ (hostValue (*p, freq1), 0.0f); // not named: back to its default
    EXPECT_EQ (record.getProperty ("path").toString(), file.getFullPathName());
    EXPECT_EQ (record.getProperty ("name").toString(), "Old Brass");
}

TEST (PresetImport, ATempoOfZeroBecomes120)
{
    const auto folder = scratchFolder();
    auto p = makeProcessor();
    auto file = writeFile (folder, "Slow.xml", savedParams ("savedParams", { { cutoff1, 0.25 }, { PS::Global::GlobalTempo, 0.0 } }));
    p->loadPresetFromXml (file);
    // A tempo of 0 in the file is replaced by 120 on import.
    EXPECT_FLOAT_EQ (hostValue (*p, PS::Global::GlobalTempo), 120.0f);
}

TEST (PresetImport, AFileThatIsNoOlderPresetChangesNothingButTheNameDisplay)
{
    const auto folder = scratchFolder();
    const auto preset = savedParams ("savedParams", { { cutoff1, 0.25 } });

    struct Case
    {
        const char* what;
        juce::String fileName;
        juce::String text;
    };

    // Every case below is refused. Even so, each one must still raise the name display.
    const Case cases[] {
        { "extension in capitals", "Old.XML", preset },
        { "another extension", "Old.txt", preset },
        { "aupreset extension in capitals", "Old.AUPRESET", auPresetText (juce::Base64::toBase64 (legacyPayload ({ { legacyKeyOf (cutoff1), 0.25f } }).getData(), 12)) },
        { "a patch file", "Patch.xml", "<patch><metadata name=\"x\"/><parameter_data><PARAM id=\"" + cutoff1 + "\" value=\"0.25\"/></parameter_data></patch>" },
        { "not well-formed", "Broken.xml", "<savedParams><PARAM" },
        { "a parameter state that names no parameter", "Empty.xml", savedParams ("savedParams", { { "noSuchParameter", 1.0 } }) },
        { "an aupreset without data", "NoData.aupreset", "<plist><dict></dict></plist>" },
        { "an aupreset with a payload too short for a record", "Short.aupreset", auPresetText ("AAAAAAAAAAA=") },
        { "a missing file", "Missing.xml", {} },
    };

    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        auto record = presetRecord (*p);
        setHostValue (*p, cutoff1, 0.6f);
        setHostValue (*p, freq1, 5.0f);
        p->patchNameShown();

        auto file = folder.getChildFile (c.fileName);
        // An empty text writes nothing, which is how the missing-file case gets no file.
        if (c.text.isNotEmpty())
            file.replaceWithText (c.text, false, false, nullptr);

        p->loadPresetFromXml (file);

        EXPECT_TRUE (p->isPatchNameToShow()) << c.what;
        EXPECT_FLOAT_EQ (hostValue (*p, cutoff1), 0.6f) << c.what;
        EXPECT_FLOAT_EQ (hostValue (*p, freq1), 5.0f) << c.what;
        EXPECT_EQ (record.getProperty ("path").toString(), "/previous/preset.xml") << c.what;
        EXPECT_EQ (record.getProperty ("name").toString(), "preset") << c.what;
    }
}

TEST (PresetImport, AnAuPresetPayloadReadsTheSameWhetherOrNotItIsBrokenOverLines)
{
    const auto folder = scratchFolder();
    const auto payload = legacyPayload ({ { legacyKeyOf (cutoff1), 0.25f }, { legacyKeyOf (freq1), -7.0f } });
    const auto base64 = juce::Base64::toBase64 (payload.getData(), payload.getSize());
    // A 20-byte payload (header plus two records) encodes to more than 20 characters, so the loop
    // below breaks it into several pieces.
    ASSERT_GT (base64.length(), 20);

    // Broken the way property lists break it: line ends and tabs.
    juce::String broken;
    // The text is cut into 8-character pieces. Pieces starting at a multiple of 16 are followed by
    // CR LF and two tabs, the others by LF and one tab: i = 0 gives "\r\n\t\t", i = 8 gives
    // "\n\t". A break also follows the last piece.
    for (int i = 0; i < base64.length(); i += 8)
        broken << base64.substring (i, i + 8) << (i % 16 == 0 ? "\r\n\t\t" : "\n\t");

    for (const auto& [name, text] : { std::pair<juce::String, juce::String> { "One Line.aupreset", base64 },
                                      std::pair<juce::String, juce::String> { "Broken.aupreset", broken } })
    {
        auto p = makeProcessor();
        auto record = presetRecord (*p);
        auto file = writeFile (folder, name, auPresetText (text));

        p->loadPresetFromXml (file);

        EXPECT_FLOAT_EQ (hostValue (*p, cutoff1), 0.25f) << name;
        EXPECT_FLOAT_EQ (hostValue (*p, freq1), -7.0f) << name;
        // On success the record takes the file's full path and its name without extension.
        EXPECT_EQ (record.getProperty ("path").toString(), file.getFullPathName()) << name;
        EXPECT_EQ (record.getProperty ("name").toString(), file.getFileNameWithoutExtension()) << name;
    }
}
