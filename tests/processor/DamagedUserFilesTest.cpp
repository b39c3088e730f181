/*
 * Checks that a processor built over damaged user files falls back to defaults for each damaged
 * file, still reads its intact neighbours, and finishes within a time limit. RealUserFiles lets a
 * real instance write settings, slot and mapping files with non-default values, keeps their bytes,
 * and removes all four files when it goes. The first test writes damaged variants before each
 * construction; the later ones hand seeds to slowestReadOfMutations together with a reader and
 * compare the slowest read with a limit.
 */
#include "processor/ProcessorTestSupport.h"

#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/Paths.h"
#include "support/FileMutations.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::hangLimitMs;
using ulka::test::millisecondsOf;

const juce::File settingsFile() { return juce::File (Paths::getPathToUserSettingsFile()); }
const juce::File slotFile() { return juce::File (Paths::getPathToMButtonPresetStateFile()); }
const juce::File mappingFile() { return juce::File (Paths::getPathToMidiCCXML()); }
// The library file sits in the same folder as the settings file.
const juce::File libraryFile() { return settingsFile().getSiblingFile ("ZUZ_md_lib.xml"); }

// The factory patch is found in the source tree next to the test data folder.
const juce::File factoryPatch = juce::File (ULKA_TEST_DATA_DIR).getSiblingFile ("src")
                                    .getChildFile ("resources/factory/Presets/Alpha Patches V2/Distant Lights V2.xml");

// Results are ignored, so a file that is already missing is no problem.
void removeUserFiles()
{
    for (const auto& file : { settingsFile(), slotFile(), mappingFile(), libraryFile() })
        file.deleteFile();
}

// The user files as an instance leaves them: its settings file with a
// changed setting, its slot, mapping and library files.
struct RealUserFiles
{
    // The user files are removed first so the instance starts from defaults.
    RealUserFiles()
    {
        removeUserFiles();
        {
            // The processor lives only in this block, so the bytes below are read after it has
            // been destroyed; the emptiness checks in the first test depend on the files being
            // present by then.
            auto p = makeProcessor();
            // 5 differs from the default 2 that displayTime reports when the settings are not
            // kept.
            p->getUserSettings()->setProperty ("parameterDisplayTimerLength", 5, nullptr);
            // "mine" differs from the default first slot name "m1".
            p->getParameterState().state.getChildWithName ("PresetBrowser").getChild (0).setProperty ("name", "mine", nullptr);
        }

        settings = ulka::test::bytesOf (settingsFile());
        slots = ulka::test::bytesOf (slotFile());
        mappings = ulka::test::bytesOf (mappingFile());
    }

    ~RealUserFiles() { removeUserFiles(); }

    std::string settings, slots, mappings;
};

int displayTime (UlkaAudioProcessor& p)
{
    // The stored property is converted to an int.
    return static_cast<int> (p.getUserSettings()->getProperty ("parameterDisplayTimerLength"));
}

juce::String firstSlotName (UlkaAudioProcessor& p)
{
    return p.getParameterState().state.getChildWithName ("PresetBrowser").getChild (0)["name"].toString();
}

// Opens the tag the given number of times and never closes it; for example nested ("A", 2) is
// "<A><A>".
std::string nested (const char* tag, int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += std::string ("<") + tag + ">";
    return text;
}
}

TEST (DamagedUserFiles, TheConstructorOverADamagedUserFolderFallsBackToDefaultsWithoutHanging)
{
    RealUserFiles real;
    ASSERT_FALSE (real.settings.empty());
    ASSERT_FALSE (real.slots.empty());
    ASSERT_FALSE (real.mappings.empty());

    // The settings file's property count with its size byte changed from 1
    // to 4, and a 28-byte settings file announcing 0x10000000 children.
    auto countSizeChanged = ulka::test::inflate (real.settings);
    // The layout is checked before the edit, so a changed format fails here instead of quietly
    // testing something else.
    ASSERT_EQ (countSizeChanged.substr (0, 7), std::string ("props\0\0", 7));
    const auto userAt = countSizeChanged.find (std::string ("user\0", 5));
    ASSERT_NE (userAt, std::string::npos);
    ASSERT_EQ (countSizeChanged[userAt + 5], '\x01');
    countSizeChanged[userAt + 5] = '\x04';

    const std::string hugeChildren { 'p', 'r', 'o', 'p', 's', '\0', '\0', '\x04', '\0', '\0', '\0', '\x10' };

    struct Case
    {
        const char* what;
        std::string settings, slots, mappings, library;
        bool settingsKept, slotsKept;
    };

    // 4096 zero bytes, written as they are without compression.
    const std::string zeros (4096, '\0');

    const Case cases[] {
        { "count size changed", ulka::test::deflate (countSizeChanged), real.slots, real.mappings, "", false, true },
        { "huge child count", ulka::test::deflate (hugeChildren), real.slots, real.mappings, "", false, true },
        // What follows a complete root is not part of the file's content.
        { "stray lead bytes after the root", real.settings, real.slots + "x\xfay", real.mappings + "\xfa", "", true, true },
        { "stray lead byte before the root ends", real.settings, real.slots.substr (0, real.slots.size() - 8) + "\xfa", "", "", true, false },
        { "deep nesting", real.settings, nested ("PresetBrowser", 100000), nested ("MidiCCMappings", 100000), "", true, false },
        { "zeros everywhere", zeros, zeros, zeros, zeros, false, false },
        { "damaged library", real.settings, real.slots, real.mappings, ulka::test::deflate (hugeChildren), true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from no user files, so one case's files never reach the next.
        removeUserFiles();
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());

        const std::pair<juce::File, const std::string*> files[] {
            { settingsFile(), &c.settings }, { slotFile(), &c.slots }, { mappingFile(), &c.mappings }, { libraryFile(), &c.library }
        };

        for (const auto& [file, bytes] : files)
        {
            // An empty string leaves that file absent; most cases write no library file.
            if (! bytes->empty())
            {
                ASSERT_TRUE (ulka::test::writeBytes (file, *bytes));
            }
        }

        std::unique_ptr<UlkaAudioProcessor> p;
        // The construction runs inside the timed lambda, which also assigns p for the checks
        // below.
        EXPECT_LT (millisecondsOf ([&] { p = makeProcessor(); }), hangLimitMs (500.0));

        // Each damaged file gives its defaults; a good neighbour is still read.
        EXPECT_EQ (displayTime (*p), c.settingsKept ? 5 : 2);
        EXPECT_EQ (firstSlotName (*p), c.slotsKept ? "mine" : "m1");
        // The mappings child must exist in every case, damaged or not.
        EXPECT_TRUE (p->getParameterState().state.getChildWithName ("MidiCCMappings").isValid());
    }
}

TEST (DamagedUserFiles, MutatedSettingsFilesNeverCrashAndStayFast)
{
    RealUserFiles real;
    // The tree is the inflated settings; the first call below passes deflate with it, the second
    // uses the compressed bytes as stored.
    const auto tree = ulka::test::inflate (real.settings);
    ASSERT_FALSE (tree.empty());

    const auto file = settingsFile();
    // The result is discarded; only not crashing and the time count.
    const auto read = [&] { Kw_GzipHandler::getValueTreeFromFile (file); };

    EXPECT_LT (ulka::test::slowestReadOfMutations (tree, file, 400, 41, ulka::test::deflate, read), hangLimitMs (5.0));
    EXPECT_LT (ulka::test::slowestReadOfMutations (real.settings, file, 200, 42, read), hangLimitMs (5.0));

    // A few whole constructions over damaged settings files.
    const auto construct = [] { makeProcessor(); };
    // Only six constructions, each given 500 ms rather than the 5 ms of a single read.
    EXPECT_LT (ulka::test::slowestReadOfMutations (tree, file, 6, 43, ulka::test::deflate, construct), hangLimitMs (500.0));
}

TEST (DamagedUserFiles, MutatedMappingPresetAndPatchFilesNeverCrashAndStayFast)
{
    RealUserFiles real;
    // One processor serves all the reads below.
    auto p = makeProcessor();
    // A fresh folder under the temporary directory, removed at the end.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("damaged", "", false);
    ASSERT_TRUE (folder.createDirectory().wasOk());

    // Controller mappings, read at construction and again by the handler.
    EXPECT_LT (ulka::test::slowestReadOfMutations (real.mappings, mappingFile(), 200, 51,
                                                   [&] { p->getMidiCCHandler().loadMappings(); }), hangLimitMs (5.0));

    // A module preset in its text form and in an XML layout.
    const auto tavo = folder.getChildFile ("module.tavo");
    auto tavoFile = tavo;
    // The seed is the text for preset 1; each mutation is loaded into preset 2.
    EXPECT_LT (ulka::test::slowestReadOfMutations (p->createTAVOPresetText (1).toStdString(), tavo, 200, 52,
                                                   [&] { p->loadTAVOPreset (tavoFile, 2); }), hangLimitMs (5.0));

    // A minimal XML layout with three parameters and a CRLF ending, as the seed for the XML form.
    const std::string xmlPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root><metadata instrument=\"TAVO\"/><parameter_data>"
                                  "<PARAM id=\"vco1frequency\" value=\"-12\"/><PARAM id=\"lforate\" value=\"5\"/>"
                                  "<PARAM id=\"vcfcutoff\" value=\"0.5\"/></parameter_data></Root>\r\n";
    auto xmlModuleFile = folder.getChildFile ("module.xml");
    EXPECT_LT (ulka::test::slowestReadOfMutations (xmlPreset, xmlModuleFile, 200, 53,
                                                   [&] { p->loadTAVOPreset (xmlModuleFile, 3); }), hangLimitMs (5.0));

    // An older preset: the parameter state as that version saved it.
    auto olderPreset = folder.getChildFile ("older.xml");
    // The current parameter state as XML is the seed for the older-format load.
    const auto saved = p->getParameterState().state.createXml()->toString().toStdString();
    EXPECT_LT (ulka::test::slowestReadOfMutations (saved, olderPreset, 60, 54,
                                                   [&] { p->loadPresetFromXml (olderPreset); }), hangLimitMs (20.0));

    // A patch loaded from the browser.
    const auto patch = folder.getChildFile ("patch.xml");
    // The factory patch's bytes are the seed; each mutation is loaded through the patch manager.
    EXPECT_LT (ulka::test::slowestReadOfMutations (ulka::test::bytesOf (factoryPatch), patch, 100, 55,
                                                   [&] { p->getPatchManager().handlePatchLoad (patch.getFullPathName()); }), hangLimitMs (20.0));

    folder.deleteRecursively();
}
