/*
 * Tests how the product patch manager recognises older preset formats and converts them into patch
 * files. Helpers write .aupreset property lists carrying one encoded parameter value, savedParams
 * XML with a chosen number of PARAM children, and ordinary patches; Converter builds the manager
 * over the full parameter layout with factory, user and old folders. Conversion works from the
 * library's legacyFiles list, which a scan fills, writes each file as a new patch under a free
 * name into a target folder, then rescans. The tests check recognition, the contents and names of
 * written patches, progress and stopping, thread use, and how unusable names and folders are
 * reported.
 */
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/ULKA_PatchManager.h"
#include "processor/PluginProcessor.h"

#include "PatchStoreTestSupport.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace
{
using ulka::test::fileBytes;
using ulka::test::makePayload;
using ulka::test::presetText;
using ulka::test::ScratchFolder;
using ulka::test::toBase64;
namespace BI = BrowserIdentifiers;

// Legacy key 238 is module 3's filter cutoff; key 3 names nothing.
constexpr int cutoffKey = 238;
const char* const cutoffId = "voice3vcfcutoff";

// Creates the parent folder, then writes the UTF-8 bytes as text; returns the file so calls can be
// chained into checks.
juce::File writeText (const juce::File& file, const std::string& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (juce::String::fromUTF8 (text.data(), (int) text.size()));
    return file;
}

// Encodes a single value under the cutoff key into an .aupreset property list through the shared
// test helpers.
juce::File writeAuPreset (const juce::File& file, float cutoff)
{
    return writeText (file, presetText (toBase64 (makePayload ({ { cutoffKey, cutoff } }))));
}

// A "savedParams" document with the given number of "PARAM" children: the
// first sets module 1's filter cutoff, the others name no parameter.
std::string savedParams (int children, const char* tag = "savedParams", const char* cutoff = "0.75")
{
    // The count and the root tag decide legacy status: with the default tag, nine children make a
    // legacy file and eight do not.
    std::string text = std::string ("<") + tag + ">";
    for (int i = 0; i < children; ++i)
        text += i == 0 ? std::string ("<PARAM id=\"voice1vcfcutoff\" value=\"") + cutoff + "\"/>"
                       : "<PARAM id=\"gone" + std::to_string (i) + "\" value=\"1\"/>";
    return text + "</" + tag + ">";
}

juce::File writePatch (const juce::File& file, const juce::String& name)
{
    // Writes every metadata attribute the library requires, with an empty category and tags, so
    // the library accepts the file and knows its name.
    return writeText (file, ("<patch><metadata name=\"" + name + "\" author=\"\" collection=\"Alpha\" notes=\"\""
                             " category=\"\" types=\"\" timbres=\"\" favourite=\"0\" instrument=\"Ulka\"/>"
                             "<parameter_data/></patch>").toStdString());
}

juce::ValueTree readTree (const juce::File& file)
{
    // Returns an invalid tree for a file that is missing or not XML, so checks on it fail instead
    // of dereferencing null.
    auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

juce::String valueIn (const juce::ValueTree& patch, const juce::String& id)
{
    // Finds the PARAM child by id inside the parameter data; a missing one gives an empty string.
    return patch.getChildWithName (BI::paramDataID).getChildWithProperty ("id", id)["value"].toString();
}

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
        names.add (f.getFileName());
    // Sorted case-sensitively, so expected lists can be written in a fixed order.
    names.sort (false);
    return names;
}

// The product patch manager over the instrument's full parameter layout,
// with a factory folder, a user folder (the default target) and a folder of
// old presets, all scanned.
struct Converter
{
    Converter()
    {
        for (const auto* name : { "factory", "user", "old" })
            scratch (name).createDirectory();
        manager = makeManager();
    }

    // The old folder is scanned but is not a default folder; the second default entry, user, is
    // where conversion writes when no folder is given.
    std::unique_ptr<ULKA_PatchManager> makeManager()
    {
        ULKA_PatchManager::Locations locations;
        locations.patchFolders = { factory(), user(), old() };
        locations.defaultPatchFolders = { factory(), user() };
        locations.libraryFile = libraryFile();
        return std::make_unique<ULKA_PatchManager> (state, perInstance, locations);
    }

    // Rescans with the manager's own folders, scan list and legacy predicate, just as the manager
    // itself would.
    void scan() { library().rescanFromPatchFiles (nullptr, manager->patchFolders, manager->scanList, manager->isLegacyFile); }

    KwJuce_ZUZ_MDL_Manager& library() { return manager->getLibrary(); }

    juce::StringArray libraryNames()
    {
        juce::StringArray names;
        for (const auto& node : library().getLibraryTree())
            names.add (node[BI::nameID].toString());
        return names;
    }

    juce::File factory() const { return scratch ("factory"); }
    juce::File user() const { return scratch ("user"); }
    juce::File old() const { return scratch ("old"); }
    juce::File libraryFile() const { return scratch ("ZUZ_md_lib.xml"); }

    ScratchFolder scratch;
    ulka::test::BareProcessor processor;
    juce::UndoManager undo;
    // The full parameter layout is needed because conversion writes a value for every stored
    // parameter.
    juce::AudioProcessorValueTreeState state { processor, &undo, "savedParams", UlkaAudioProcessor::createParameterLayout() };
    juce::ValueTree perInstance { "perInstanceState" };
    std::unique_ptr<ULKA_PatchManager> manager;
};

// Records what a conversion tells its task; asks to stop once `stopAfter`
// progress values have been written.
struct RecordingTask : PatchLibrary::ScanTask
{
    // SIZE_MAX by default, so the task never asks to stop.
    explicit RecordingTask (size_t stop = SIZE_MAX) : stopAfter (stop) {}

    // Asking to stop once N progress values have arrived lets a test stop conversion after a
    // chosen number of files.
    bool shouldStopScanning() override { return progress.size() >= stopAfter; }
    void setScanProgress (double p) override { progress.push_back (p); }

    size_t stopAfter;
    std::vector<double> progress;
};
}

//==============================================================================
TEST (LegacyFileTest, RecognisesOlderPresetsOnly)
{
    ScratchFolder scratch;
    const auto preset = presetText (toBase64 (makePayload ({ { cutoffKey, 0.5f } })));

    struct Case { const char* file; std::string text; bool legacy; };
    // The extension is matched without regard to case, but the root tag must be exactly
    // savedParams; .aupreset.bak, .txt and broken XML never count.
    const Case cases[] = {
        { "Pad.aupreset", preset, true },
        { "Pad.AUPRESET", preset, true },
        { "Pad.AuPreset", preset, true },
        // An older preset counts only with a record it can be read from.
        { "NoData.aupreset", "<plist version=\"1.0\"><dict/></plist>", false },
        { "Eight.xml", savedParams (8), false },
        { "Nine.xml", savedParams (9), true },
        { "Nine.XML", savedParams (9), true },
        { "Case.xml", savedParams (9, "SavedParams"), false },
        { "Patch.xml", savedParams (9, "patch"), false },
        { "Broken.xml", "<savedParams><PARAM", false },
        { "Nine.txt", savedParams (9), false },
        { "Preset.aupreset.bak", preset, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ULKA_PatchManager::isLegacyPresetFile (writeText (scratch (c.file), c.text)), c.legacy) << c.file;

    // A file that does not exist is simply not legacy.
    EXPECT_FALSE (ULKA_PatchManager::isLegacyPresetFile (scratch ("Missing.xml")));
}

TEST (LegacyPatchConversion, WritesAPatchOfDefaultsWithTheOldValuesIntoTheUserFolder)
{
    Converter c;
    writeAuPreset (c.old().getChildFile ("Pad.aupreset"), 0.25f);
    writeText (c.old().getChildFile ("Strings.xml"), savedParams (9));
    // Not legacy: the library reports it as an invalid patch instead.
    const auto eight = writeText (c.old().getChildFile ("Eight.xml"), savedParams (8));
    c.scan();

    // The manager's own scan filter sorted the files.
    ASSERT_EQ (c.library().legacyFiles.size(), 2u);
    EXPECT_EQ (c.library().invalidFiles, std::vector<juce::File> { eight });

    // An empty folder means the second default folder, the user folder.
    const auto outcome = c.manager->convertLegacyPatches (nullptr, {});

    EXPECT_TRUE (outcome.problems.isEmpty()) << outcome.problems.joinIntoString ("\n");
    EXPECT_FALSE (outcome.stopped);
    EXPECT_EQ (filesIn (c.user()), juce::StringArray ("Pad.xml", "Strings.xml"));
    EXPECT_EQ (outcome.written.size(), 2);

    const auto pad = readTree (c.user().getChildFile ("Pad.xml"));
    ASSERT_TRUE (pad.hasType ("patch"));
    const auto metadata = pad.getChildWithName (BI::metaDataID);
    EXPECT_EQ (metadata[BI::nameID].toString(), "Pad");
    // A converted patch gets the collection User, an empty author and favourite off.
    EXPECT_EQ (metadata[BI::collectionID].toString(), "User");
    EXPECT_EQ (metadata[BI::authorID].toString(), "");
    EXPECT_EQ (metadata[BI::favID].toString(), "0");
    EXPECT_EQ (metadata[BI::instrumentID].toString(), "Ulka");

    // Every stored parameter at its default, except what the old file held.
    const auto data = pad.getChildWithName (BI::paramDataID);
    EXPECT_EQ (data.getNumChildren(), 657);
    EXPECT_EQ (valueIn (pad, cutoffId).getDoubleValue(), 0.25);
    EXPECT_EQ (valueIn (pad, "GlobalZoomState").getDoubleValue(), 0.0);

    for (const auto* id : { "voice1vcfcutoff", "voice2vcfcutoff", "GlobalTune" })
    {
        auto* param = c.state.getParameter (id);
        ASSERT_NE (param, nullptr);
        // Defaults are compared in plain units, by converting each parameter's normalised default
        // back out of the 0 to 1 range.
        EXPECT_FLOAT_EQ ((float) valueIn (pad, id).getDoubleValue(), param->convertFrom0to1 (param->getDefaultValue())) << id;
    }

    // Values of parameters this version lacks are dropped.
    const auto strings = readTree (c.user().getChildFile ("Strings.xml"));
    EXPECT_EQ (strings.getChildWithName (BI::paramDataID).getNumChildren(), 657);
    // The value is carried over as the old file stored it, as the text 0.75.
    EXPECT_EQ (valueIn (strings, "voice1vcfcutoff"), "0.75");
    EXPECT_FALSE (strings.getChildWithName (BI::paramDataID).getChildWithProperty ("id", "gone1").isValid());

    // The closing rescan indexed both; the old files stay where they were.
    EXPECT_TRUE (c.libraryNames().contains ("Pad"));
    EXPECT_TRUE (c.libraryNames().contains ("Strings"));
    // Conversion copies, so the old files remain and the closing rescan still finds both legacy
    // files.
    EXPECT_EQ (filesIn (c.old()), juce::StringArray ("Eight.xml", "Pad.aupreset", "Strings.xml"));
    EXPECT_EQ (c.library().legacyFiles.size(), 2u);
}

TEST (LegacyPatchConversion, TakesAFreeNameAndNeverWritesOverAFile)
{
    Converter c;
    // "Pad" and "Pad (1)" are in the library.
    const auto pad = writePatch (c.user().getChildFile ("Pad.xml"), "Pad");
    const auto padOne = writePatch (c.user().getChildFile ("Pad (1).xml"), "Pad (1)");
    // "Lead" is in the library under another file name.
    writePatch (c.factory().getChildFile ("Some Lead.xml"), "Lead");
    // "Bass.xml" is no patch, so the library does not know the name.
    const auto bass = writeText (c.user().getChildFile ("Bass.xml"), "not a patch");
    // A legacy ".xml" already in the target folder keeps its file.
    const auto strings = writeText (c.user().getChildFile ("Strings.xml"), savedParams (9));

    // Each name collides in another way: Pad with two library patches, Lead with a library name
    // held in another file, Bass with an existing file that is no patch.
    for (const auto* name : { "Pad", "Lead", "Bass" })
        writeAuPreset (c.old().getChildFile (juce::String (name) + ".aupreset"), 0.5f);

    c.scan();
    ASSERT_EQ (c.library().legacyFiles.size(), 4u);

    // Holds the bytes of every file that existed before, compared after conversion to show that
    // none was overwritten.
    std::map<juce::File, juce::MemoryBlock> before;
    for (const auto& f : { pad, padOne, bass, strings })
        before[f] = fileBytes (f);

    const auto outcome = c.manager->convertLegacyPatches (nullptr, c.user().getFullPathName());
    EXPECT_TRUE (outcome.problems.isEmpty()) << outcome.problems.joinIntoString ("\n");

    struct Expected { const char* file; const char* name; };
    // The suffix counter starts at 1 and skips any name the library knows or whose file exists:
    // Pad (1) is taken, so Pad becomes Pad (2); Bass.xml exists though the library does not know
    // it, so Bass becomes Bass (1).
    const Expected expected[] = {
        { "Pad (2).xml", "Pad (2)" },
        { "Lead (1).xml", "Lead (1)" },
        { "Bass (1).xml", "Bass (1)" },
        { "Strings (1).xml", "Strings (1)" },
    };

    for (const auto& e : expected)
    {
        const auto file = c.user().getChildFile (e.file);
        EXPECT_EQ (readTree (file).getChildWithName (BI::metaDataID)[BI::nameID].toString(), e.name) << e.file;
        EXPECT_TRUE (outcome.written.contains (file)) << e.file;
    }

    // Exactly four were written: the three presets plus the legacy Strings.xml that was already in
    // the target folder.
    EXPECT_EQ (outcome.written.size(), 4);

    for (const auto& [file, bytes] : before)
        EXPECT_EQ (fileBytes (file), bytes) << file.getFileName();
}

TEST (LegacyPatchConversion, ReportsProgressPerFileAndRescansAfterAStop)
{
    struct Run { const char* what; size_t stopAfter; int converted; };
    // Each run builds a fresh Converter; with stopAfter 1 the task asks to stop after the first
    // progress value.
    const Run runs[] = { { "to the end", SIZE_MAX, 3 }, { "stopped after the first file", 1, 1 } };

    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.what);
        Converter c;
        writePatch (c.factory().getChildFile ("Keep.xml"), "Keep");

        for (const auto* name : { "A", "B", "C" })
            writeAuPreset (c.old().getChildFile (juce::String (name) + ".aupreset"), 0.5f);

        c.scan();
        ASSERT_EQ (c.library().legacyFiles.size(), 3u);

        RecordingTask task (run.stopAfter);
        const auto outcome = c.manager->convertLegacyPatches (&task, {});

        // Before each file: its share of the list.
        const std::vector<double> perFile { 1.0 / 3.0, 2.0 / 3.0, 1.0 };
        // With three files, progress before file i is (i + 1) / 3, so after one value the stop
        // request holds and only A is written.
        ASSERT_GE (task.progress.size(), (size_t) run.converted);
        for (int i = 0; i < run.converted; ++i)
            EXPECT_EQ (task.progress[(size_t) i], perFile[(size_t) i]) << i;

        EXPECT_EQ (outcome.stopped, run.converted < 3);
        EXPECT_EQ (outcome.written.size(), run.converted);
        EXPECT_EQ (filesIn (c.user()).size(), run.converted);

        // The rescan ran to its end despite the standing stop request: its
        // own progress reached 1, and the library holds every patch on disk
        // and matches its file.
        EXPECT_EQ (task.progress.back(), 1.0);
        auto expectedNames = juce::StringArray ("Keep", "A", "B", "C");
        // Drops the names of the files never converted: with one converted, removeRange starts at
        // index 2 and removes B and C, leaving Keep and A.
        expectedNames.removeRange (1 + run.converted, 3);
        auto names = c.libraryNames();
        // Both lists are sorted so that the comparison ignores order.
        names.sort (false);
        expectedNames.sort (false);
        EXPECT_EQ (names, expectedNames);
        EXPECT_TRUE (Kw_GzipHandler::getValueTreeFromFile (c.libraryFile()).isEquivalentTo (c.library().getLibraryTree()));
        // The old files remain, so the rescan finds all three legacy files again.
        EXPECT_EQ (c.library().legacyFiles.size(), 3u);
    }
}

TEST (LegacyPatchConversion, OnTheBrowsersWorkerTheLibraryChangesOnTheMessageThread)
{
    Converter c;
    writePatch (c.factory().getChildFile ("Keep.xml"), "Keep");
    writeAuPreset (c.old().getChildFile ("Pad.aupreset"), 0.5f);
    c.scan();

    struct OffThreadChanges : juce::ValueTree::Listener
    {
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { count(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { count(); }
        void count()
        {
            ++changes;
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
        }
        // The counters are atomic because the listener could be called from either thread.
        std::atomic<int> changes { 0 }, offMessageThread { 0 };
    } watch;
    c.library().getLibraryTree().addListener (&watch);

    RecordingTask task;
    KwJuce_UniversalPatchManager::LegacyConversion outcome;
    // Conversion runs on a worker thread and its outcome is copied out before the join; the
    // library changes reach the tree only when the dispatch loop runs below.
    std::thread worker ([&] { outcome = c.manager->convertLegacyPatches (&task, {}); });
    worker.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    c.library().getLibraryTree().removeListener (&watch);

    EXPECT_EQ (outcome.written.size(), 1);
    EXPECT_TRUE (c.libraryNames().contains ("Pad"));
    EXPECT_TRUE (c.libraryNames().contains ("Keep"));
    EXPECT_GT (watch.changes.load(), 0);
    EXPECT_EQ (watch.offMessageThread.load(), 0);
}

TEST (LegacyPatchConversion, NamesThatCannotBeFileNamesStayInTheirFolder)
{
    Converter c;
    // Legal file names on this system that would climb out of the folder or
    // name no file once they became a patch name.
    const auto backslashes = writeAuPreset (c.old().getChildFile ("a\\..\\..\\x.aupreset"), 0.5f);
    const auto dots = writeAuPreset (c.old().getChildFile ("...aupreset"), 0.5f);
    const auto good = writeAuPreset (c.old().getChildFile ("Good.aupreset"), 0.5f);

    c.scan();
    // Hidden files are not scanned; the list is the library's to fill.
    c.library().legacyFiles = { backslashes, dots, good };

    // A target two levels below folders that do not exist yet, so the conversion must create them
    // to write the good file.
    const auto target = c.scratch ("deep/er/target");
    const auto outcome = c.manager->convertLegacyPatches (nullptr, target.getFullPathName());

    // There is one problem each for the backslash name and the dots name, and neither is written
    // anywhere.
    EXPECT_EQ (outcome.problems.size(), 2) << outcome.problems.joinIntoString ("\n");
    EXPECT_EQ (outcome.written, juce::Array<juce::File> { target.getChildFile ("Good.xml") });
    EXPECT_EQ (filesIn (target), juce::StringArray ("Good.xml"));

    // Nothing landed above the target folder either.
    for (const auto& folder : { c.scratch ("deep/er"), c.scratch ("deep"), c.scratch.folder })
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false))
            EXPECT_FALSE (f.hasFileExtension ("xml") && f != c.libraryFile()) << f.getFullPathName();
}

TEST (LegacyPatchConversion, AFolderThatCannotBeWrittenIsReportedPerFile)
{
    Converter c;
    writeAuPreset (c.old().getChildFile ("Pad.aupreset"), 0.5f);
    c.scan();

    // A plain file stands where a folder would need to be, so creating a folder beneath it fails.
    const auto blocker = writeText (c.scratch ("blocker"), "a file, not a folder");

    struct Case { const char* what; juce::String folder; };
    const Case cases[] = {
        { "below a file", blocker.getChildFile ("patches").getFullPathName() },
        { "a relative folder", "patches" },
    };

    // Each unusable folder gives one problem for the one legacy file and writes nothing.
    for (const auto& cs : cases)
    {
        const auto outcome = c.manager->convertLegacyPatches (nullptr, cs.folder);
        EXPECT_EQ (outcome.problems.size(), 1) << cs.what;
        EXPECT_TRUE (outcome.written.isEmpty()) << cs.what;
        // The rescan still ran and found the legacy file again.
        EXPECT_EQ (c.library().legacyFiles.size(), 1u) << cs.what;
    }

    // Without a folder and without a default user folder there is nowhere to write.
    c.manager->defaultPatchFolders = { c.factory() };
    const auto outcome = c.manager->convertLegacyPatches (nullptr, {});
    EXPECT_EQ (outcome.problems.size(), 1);
    EXPECT_TRUE (outcome.written.isEmpty());
    // Conversion does not fall back to the factory folder, which stays empty.
    EXPECT_TRUE (filesIn (c.factory()).isEmpty());
}
