#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/SafeXml.h"
#include "patchstore/ULKA_PatchManager.h"

#include "PatchStoreTestSupport.h"
#include "support/FileMutations.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <unistd.h>

namespace
{
using ulka::test::hangLimitMs;
using ulka::test::millisecondsOf;
using ulka::test::ScratchFolder;
using ulka::test::SmallState;
namespace BI = BrowserIdentifiers;

const juce::File factoryPatches = juce::File (ULKA_TEST_DATA_DIR).getSiblingFile ("src")
                                      .getChildFile ("resources/factory/Presets/Alpha Patches V2");

juce::Array<juce::File> factoryPatchFiles()
{
    auto files = factoryPatches.findChildFiles (juce::File::findFiles, false, "*.xml");
    files.sort();
    return files;
}

std::string compressedBytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream plain;
    tree.writeToStream (plain);
    return ulka::test::deflate (std::string (static_cast<const char*> (plain.getData()), plain.getDataSize()));
}

std::string nested (int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<patch>";
    return text;
}

// A collection of the four factory patches, as the export writes it.
juce::ValueTree factoryCollection()
{
    juce::ValueTree collection ("KESTROW_COLLECTION", { { BI::nameID, "Factory" }, { BI::instrumentID, "Ulka" } });

    for (const auto& file : factoryPatchFiles())
        collection.appendChild (juce::ValueTree::fromXml (*SafeXml::parseFile (file)), nullptr);

    return collection;
}
}

TEST (DamagedFiles, CompressedTreeFilesThatAreDamagedOrHugeReadAsNothing)
{
    ScratchFolder scratch;
    const auto good = juce::ValueTree ("props", { { "width", 900 } });

    // A valid zlib stream around each damaged tree: the damage must be found
    // by the tree reader, not by the decompressor.
    const std::string hugeChildCount { 'p', 'r', 'o', 'p', 's', '\0', '\0', '\x04', '\0', '\0', '\0', '\x10' };

    struct Case
    {
        const char* what;
        std::string bytes;
    };

    const auto goodBytes = compressedBytesOf (good);

    // The size byte of the property count turned from 1 into 4: the count
    // takes in the next name's first bytes.
    auto countSizeChanged = ulka::test::inflate (goodBytes);
    ASSERT_EQ (countSizeChanged.substr (0, 8), std::string ("props\0\x01\x01", 8));
    countSizeChanged[6] = '\x04';

    const Case cases[] {
        { "0x10000000 children", ulka::test::deflate (hugeChildCount) },
        { "a count's size byte changed", ulka::test::deflate (countSizeChanged) },
        { "cut before its end", goodBytes.substr (0, goodBytes.size() / 2) },
        { "not compressed", "<props width=\"900\"/>" },
        { "zeros", std::string (4096, '\0') },
        { "an expanding bomb", ulka::test::deflate (std::string (Kw_GzipHandler::maxTreeBytes + 1, '\0')) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = scratch ("case.kestrow");
        ASSERT_TRUE (ulka::test::writeBytes (file, c.bytes));
        juce::ValueTree read;
        // The expanding bomb is the slowest: it is inflated up to the limit.
        EXPECT_LT (millisecondsOf ([&] { read = Kw_GzipHandler::getValueTreeFromFile (file); }), hangLimitMs (500.0));
        EXPECT_FALSE (read.isValid());
    }

    // The good file reads, and a file of 100 MB is refused before it is read.
    const auto file = scratch ("good.kestrow");
    ASSERT_TRUE (ulka::test::writeBytes (file, goodBytes));
    EXPECT_TRUE (Kw_GzipHandler::getValueTreeFromFile (file).isEquivalentTo (good));

    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);
    juce::ValueTree read;
    EXPECT_LT (millisecondsOf ([&] { read = Kw_GzipHandler::getValueTreeFromFile (file); }), hangLimitMs (1.0));
    EXPECT_FALSE (read.isValid());
}

TEST (DamagedFiles, MutatedLibraryAndCollectionFilesNeverCrashAndStayFast)
{
    ScratchFolder scratch;

    // The library file as a scan of the factory patches writes it.
    const auto libraryFile = scratch ("ZUZ_md_lib.xml");
    {
        KwJuce_ZUZ_MDL_Manager library (nullptr, libraryFile);
        juce::Array<juce::File> scanList;
        library.rescanFromPatchFiles (nullptr, { factoryPatches }, scanList, {});
        ASSERT_EQ (library.getLibraryTree().getNumChildren(), 4);
    }

    const auto libraryBytes = ulka::test::bytesOf (libraryFile);
    const auto collectionBytes = compressedBytesOf (factoryCollection());

    // The collection's tree is about thirty times the library's: fewer rounds.
    for (const auto& [original, rounds] : { std::pair (&libraryBytes, 300), std::pair (&collectionBytes, 60) })
    {
        const auto tree = ulka::test::inflate (*original);
        const auto file = scratch ("mutated");
        const auto read = [&] { Kw_GzipHandler::getValueTreeFromFile (file); };

        // Damage inside the tree, compressed again, reaches the tree reader;
        // damage to the compressed bytes tests the decompressor's side.
        EXPECT_LT (ulka::test::slowestReadOfMutations (tree, file, rounds, 21, ulka::test::deflate, read), hangLimitMs (30.0));
        EXPECT_LT (ulka::test::slowestReadOfMutations (*original, file, rounds, 22, read), hangLimitMs (30.0));
    }

    // The library's own reader over damaged library files.
    KwJuce_ZUZ_MDL_Manager library (nullptr, libraryFile);
    const auto slowest = ulka::test::slowestReadOfMutations (ulka::test::inflate (libraryBytes), libraryFile, 200, 23,
                                                             ulka::test::deflate, [&] { library.populateVTFromFile(); });
    EXPECT_LT (slowest, hangLimitMs (30.0));
}

TEST (DamagedFiles, MutatedPatchSlotFilesGiveStoredOrFactorySlots)
{
    ScratchFolder scratch;
    const auto slotFile = scratch ("presets.xml");

    // The slot file as the manager writes it on closing.
    SmallState s;
    juce::ValueTree perInstance ("perInstanceState");
    {
        ULKA_PatchManager::Locations locations;
        locations.patchSlotFile = slotFile;
        ULKA_PatchManager manager (s.state, perInstance, locations);
    }

    const auto original = ulka::test::bytesOf (slotFile);
    ASSERT_FALSE (original.empty());

    ulka::test::ByteMutator mutator (31);
    double slowest = 0.0;

    for (int i = 0; i < 150; ++i)
    {
        ulka::test::writeBytes (slotFile, mutator.mutate (original));
        SmallState state;
        juce::ValueTree instanceState ("perInstanceState");
        ULKA_PatchManager::Locations locations;
        locations.patchSlotFile = slotFile;
        std::unique_ptr<ULKA_PatchManager> manager;

        slowest = std::max (slowest, millisecondsOf ([&] { manager = std::make_unique<ULKA_PatchManager> (state.state, instanceState, locations); }));

        // Whatever the file held, the state gains a slot node and nothing
        // else beside the parameters.
        int nonParameterChildren = 0;
        for (const auto& child : state.state.state)
            if (! child.hasType ("PARAM"))
                ++nonParameterChildren;

        EXPECT_EQ (nonParameterChildren, 1);
        EXPECT_TRUE (state.state.state.getChildWithName ("PresetBrowser").isValid());
    }

    EXPECT_LT (slowest, hangLimitMs (30.0));
}

TEST (DamagedFiles, ALibraryScanListsDamagedPatchesAsInvalidAndKeepsEveryGoodOne)
{
    ScratchFolder scratch;
    const auto folder = scratch ("patches");
    ASSERT_TRUE (factoryPatches.copyDirectoryTo (folder));

    const auto realText = ulka::test::bytesOf (factoryPatchFiles()[0]);

    // Good: a patch whose file ends in a stray UTF-8 lead byte after its root.
    auto tail = juce::ValueTree::fromXml (*SafeXml::parseFile (factoryPatchFiles()[0]));
    tail.getChildWithName (BI::metaDataID).setProperty (BI::nameID, "Tail", nullptr);
    ASSERT_TRUE (ulka::test::writeBytes (folder.getChildFile ("Tail.xml"), tail.toXmlString().toStdString() + "x\xfa"));

    struct Case
    {
        const char* fileName;
        std::string bytes;
    };

    const Case damaged[] {
        { "cut.xml", realText.substr (0, realText.size() / 2) },
        { "zeros.xml", std::string (4096, '\0') },
        { "deep.xml", nested (100000) },
        { "three thousand levels.xml", nested (3000) },
        { "invalid bytes.xml", "\xfa\xfb\xfc\xfd" },
        { "entity.xml", "<!DOCTYPE patch [<!ENTITY e \"x\">]><patch>&e;</patch>" },
        { "huge.xml", "<patch/>" },
    };

    for (const auto& c : damaged)
        ASSERT_TRUE (ulka::test::writeBytes (folder.getChildFile (c.fileName), c.bytes));

    ASSERT_EQ (::truncate (folder.getChildFile ("huge.xml").getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);

    KwJuce_ZUZ_MDL_Manager library (nullptr, scratch ("ZUZ_md_lib.xml"));
    juce::Array<juce::File> scanList;

    // The browser scans on a worker thread; a small stack shows that no
    // nesting runs the parser off it.
    struct ScanThread : juce::Thread
    {
        explicit ScanThread (std::function<void()> scanToRun) : juce::Thread ("scan", 256 * 1024), scan (std::move (scanToRun)) {}
        void run() override { scan(); }
        std::function<void()> scan;
    };

    ScanThread worker ([&] { library.rescanFromPatchFiles (nullptr, { folder }, scanList, {}); });
    ASSERT_TRUE (worker.startThread());
    ASSERT_TRUE (worker.waitForThreadToExit (60000));

    juce::StringArray indexed;
    for (const auto& node : library.getLibraryTree())
        indexed.add (node[BI::nameID].toString());
    indexed.sort (false);

    EXPECT_EQ (indexed.joinIntoString ("|"),
               "Beauty Gongs in C V2|Distant Lights V2|Standing On The Shoulders Of Giants V2|Tail|Valdrenic Poly V2");

    juce::StringArray invalid;
    for (const auto& file : library.invalidFiles)
        invalid.add (file.getFileName());
    invalid.sort (false);

    juce::StringArray expected;
    for (const auto& c : damaged)
        expected.add (c.fileName);
    expected.sort (false);

    EXPECT_EQ (invalid, expected);

    // Nothing was deleted or changed.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 5 + static_cast<int> (std::size (damaged)));
}
