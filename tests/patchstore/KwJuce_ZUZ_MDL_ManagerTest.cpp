/*
 * Exercises the metadata library manager: scanning patch folders into a tree with one node per
 * accepted patch, sorting rejected files into duplicate, legacy and invalid lists, splitting comma
 * lists into numbered properties, and storing the tree through the gzip handler. Helpers write
 * plain XML patch files into a scratch folder, and ScannedLibrary gives most tests a library
 * already scanned over three patches. A scan run on a worker thread must apply its tree changes
 * only once the message loop runs, and a library destroyed before then must leave no file.
 * Selection tests check that listeners are called last-added-first, once each, and that a
 * selection is a single undo step.
 */
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/Kw_GzipHandler.h"

#include "PatchStoreTestSupport.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using ulka::test::ScratchFolder;
namespace BI = BrowserIdentifiers;

// A patch tree with the complete metadata the library needs; overrides
// replace (or, with a void value, remove) metadata properties.
juce::ValueTree patchTree (const juce::String& name, const juce::NamedValueSet& overrides = {})
{
    // Every metadata property the validity check requires is present by default; types and timbres
    // end in a trailing comma to show that the list splitting adds no entry for it.
    juce::ValueTree metadata (BI::metaDataID, { { BI::nameID, name }, { BI::authorID, "Someone" },
                                                 { BI::collectionID, "Alpha" }, { BI::notesID, "" },
                                                 { BI::categoryID, "Pad" }, { BI::typesID, "Poly,Wide," },
                                                 { BI::timbresID, "Warm," }, { BI::favID, "0" },
                                                 { BI::instrumentID, "Ulka" } });
    for (const auto& property : overrides)
    {
        // A void value means "remove", so a test can build a patch lacking one required property;
        // any other value, even an empty string, replaces the default.
        if (property.value.isVoid())
            metadata.removeProperty (property.name, nullptr);
        else
            metadata.setProperty (property.name, property.value, nullptr);
    }

    juce::ValueTree patch ("patch");
    patch.appendChild (metadata, nullptr);
    // The single PARAM child gives the parameter-data node content; ValidityOfPatchTrees shows
    // that a patch without this node is invalid.
    juce::ValueTree data (BI::paramDataID);
    data.appendChild (juce::ValueTree ("PARAM", { { "id", "A" }, { "value", 0.5 } }), nullptr);
    patch.appendChild (data, nullptr);
    return patch;
}

// Creates the parent folder first so nested paths such as Sub/Pad.xml work, writes plain XML,
// which is the form the scan reads, and returns the file so callers can keep it for later
// comparisons.
juce::File writePatch (const juce::File& file, const juce::ValueTree& patch)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (patch.toXmlString());
    return file;
}

juce::File writePatch (const juce::File& file, const juce::String& name)
{
    return writePatch (file, patchTree (name));
}

// Collects names in tree order, so comparisons against it also check the order in which the scan
// added patches.
juce::StringArray namesIn (const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& node : library)
        names.add (node[BI::nameID].toString());
    return names;
}

// getChildWithProperty returns an invalid tree for an unknown name; its property then reads as
// void, which casts to false, so an unknown name reads as not selected.
bool isSelected (juce::ValueTree& library, const juce::String& name)
{
    return static_cast<bool> (library.getChildWithProperty (BI::nameID, name)[BI::selectedID]);
}

// Records "listener:patch" strings into a shared vector, so a test can check both which patch was
// loaded and which listener heard first.
struct SelectionRecorder : PatchLibrary::Listener
{
    SelectionRecorder (std::string n, std::vector<std::string>& o) : name (std::move (n)), order (o) {}
    void nodeSelected (juce::ValueTree& node) override { order.push_back (name + ":" + node[BI::nameID].toString().toStdString()); }
    std::string name;
    // Refers to a vector the test owns; the recorder must not outlive it.
    std::vector<std::string>& order;
};

// A library over three patches in one folder, scanned.
struct ScannedLibrary
{
    // Writes the three patches and scans at once, so each test starts from a library holding One,
    // Two and Three and a library file already written.
    ScannedLibrary()
    {
        for (const auto* name : { "One", "Two", "Three" })
            writePatch (scratch (juce::String ("patches/") + name + ".xml"), name);
        library.rescanFromPatchFiles (nullptr, { scratch ("patches") }, scanList, {});
    }

    ScratchFolder scratch;
    juce::UndoManager undo;
    // Declared after scratch and undo so that both exist when the manager is built, since members
    // initialise in declaration order.
    KwJuce_ZUZ_MDL_Manager library { &undo, scratch ("ZUZ_md_lib.xml") };
    juce::Array<juce::File> scanList;
};
}

//==============================================================================
TEST (MetadataLibraryScan, SortsFilesIntoLibraryAndListsAndWritesTheFile)
{
    ScratchFolder scratch;
    const auto first = scratch ("factory");
    const auto second = scratch ("user");

    // .Hidden.xml is skipped as hidden and Notes.txt as a non-XML file; neither shows up in the
    // library or in any result list.
    writePatch (first.getChildFile ("Init.xml"), "Init");
    // The library does include Pad, which shows that the scan descends into subfolders.
    writePatch (first.getChildFile ("Sub/Pad.xml"), patchTree ("Pad", { { BI::instrumentID, "Other Synth" } }));
    writePatch (first.getChildFile (".Hidden.xml"), "Hidden");
    writePatch (first.getChildFile ("Notes.txt"), "Text");
    writePatch (second.getChildFile ("Init.xml"), "Init");
    // An empty-brace value is void, so timbres is removed rather than set to an empty string.
    const auto noTimbres = writePatch (second.getChildFile ("NoTimbres.xml"), patchTree ("NoTimbres", { { BI::timbresID, {} } }));
    const auto emptyCollection = writePatch (second.getChildFile ("NoCollection.xml"), patchTree ("NoCollection", { { BI::collectionID, "" } }));
    const auto otherRoot = second.getChildFile ("Other.xml");
    otherRoot.replaceWithText ("<savedParams/>");
    const auto broken = second.getChildFile ("Broken.xml");
    broken.replaceWithText ("<patch><metadata");
    second.getChildFile ("NoMetadata.xml").replaceWithText ("<patch><parameter_data/></patch>");
    const auto legacy = writePatch (second.getChildFile ("Old.xml"), "Old");

    juce::UndoManager undo;
    KwJuce_ZUZ_MDL_Manager library (&undo, scratch ("lib/ZUZ_md_lib.xml"));
    juce::Array<juce::File> scanList;
    // A file this predicate accepts goes to legacyFiles and not into the library, although Old.xml
    // is a valid patch, as the second scan shows.
    const auto isLegacy = [] (juce::File f) { return f.getFileName() == "Old.xml"; };

    // A missing folder and a default-constructed File sit between the real folders; the scan
    // passes over both and still scans the folder after them.
    library.rescanFromPatchFiles (nullptr, { first, scratch ("missing"), juce::File(), second }, scanList, isLegacy);

    // The first "Init" wins; a foreign instrument is still a patch.
    EXPECT_EQ (namesIn (library.getLibraryTree()), juce::StringArray ("Init", "Pad"));
    // The node's path points at the first folder's copy, so the later Init.xml is the one reported
    // as a duplicate.
    EXPECT_EQ (library.getLibraryTree().getChild (0)[BI::pathID].toString(), first.getChildFile ("Init.xml").getFullPathName());
    EXPECT_EQ (library.duplicateFiles, std::vector<juce::File> { second.getChildFile ("Init.xml") });
    EXPECT_EQ (library.legacyFiles, std::vector<juce::File> { legacy });
    // Broken XML, an empty collection, a missing timbres property and a root that is no patch are
    // each invalid; these vector comparisons depend on order.
    EXPECT_EQ (library.invalidFiles, (std::vector<juce::File> { broken, emptyCollection, noTimbres, otherRoot }));

    // The scan list ends with the last folder's files.
    EXPECT_EQ (scanList.size(), 7);
    // The scan list holds every XML file found in the folder, including the legacy, broken and
    // rejected ones, not only the accepted patches.
    EXPECT_TRUE (scanList.contains (legacy));

    // The node: metadata as stored, tag lists split, the file's path.
    const auto pad = library.getLibraryTree().getChild (1);
    EXPECT_EQ (pad[BI::instrumentID].toString(), "Other Synth");
    // "Poly,Wide," becomes types0 and types1; the trailing comma adds no types2, and the combined
    // property is removed from the node.
    EXPECT_EQ (pad["types0"].toString(), "Poly");
    EXPECT_EQ (pad["types1"].toString(), "Wide");
    EXPECT_EQ (pad["timbres0"].toString(), "Warm");
    EXPECT_FALSE (pad.hasProperty (BI::typesID));
    EXPECT_FALSE (pad.hasProperty (BI::timbresID));

    // The scan wrote the library file, creating the lib folder for it, and the file reads back
    // equivalent to the tree in memory.
    const auto stored = Kw_GzipHandler::getValueTreeFromFile (scratch ("lib/ZUZ_md_lib.xml"));
    EXPECT_TRUE (stored.isEquivalentTo (library.getLibraryTree()));

    // A new scan starts from nothing.
    library.rescanFromPatchFiles (nullptr, { second }, scanList, {});
    // With an empty predicate Old.xml is now an ordinary patch, and the second folder's Init is no
    // longer a duplicate because the first folder is not scanned.
    EXPECT_EQ (namesIn (library.getLibraryTree()), juce::StringArray ("Init", "Old"));
    EXPECT_TRUE (library.duplicateFiles.empty());
    EXPECT_TRUE (library.legacyFiles.empty());
}

TEST (MetadataLibraryScan, ValidityOfPatchTrees)
{
    struct Case
    {
        const char* what;
        juce::ValueTree patch;
        bool invalid;
    };

    // Removes one required child from an otherwise complete patch, so each case isolates a single
    // missing child.
    auto withoutChild = [] (const juce::Identifier& type)
    {
        auto patch = patchTree ("P");
        patch.removeChild (patch.getChildWithName (type), nullptr);
        return patch;
    };

    // An empty name or empty tag lists are accepted, and so is a foreign instrument value, but an
    // empty collection makes the patch invalid.
    std::vector<Case> cases {
        { "complete", patchTree ("P"), false },
        { "foreign instrument", patchTree ("P", { { BI::instrumentID, "Elsewhere" } }), false },
        { "empty name and tags", patchTree ("", { { BI::typesID, "" }, { BI::timbresID, "" } }), false },
        { "no metadata", withoutChild (BI::metaDataID), true },
        { "no parameter data", withoutChild (BI::paramDataID), true },
        { "empty collection", patchTree ("P", { { BI::collectionID, "" } }), true },
    };

    // Each required metadata property is removed in turn through a void override; losing any one
    // of the nine makes the patch invalid.
    for (const auto* id : { &BI::nameID, &BI::authorID, &BI::collectionID, &BI::notesID, &BI::categoryID,
                            &BI::favID, &BI::instrumentID, &BI::typesID, &BI::timbresID })
        cases.push_back ({ "lacks a metadata property", patchTree ("P", { { *id, {} } }), true });

    // With a default File the complete patch passes, so no file check is made and these cases test
    // the tree alone.
    for (auto& c : cases)
        EXPECT_EQ (KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (c.patch, juce::File()), c.invalid) << c.what;

    // A named file must exist, as a file.
    ScratchFolder scratch;
    auto patch = patchTree ("P");
    const auto file = writePatch (scratch ("P.xml"), patch);
    EXPECT_FALSE (KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (patch, file));
    EXPECT_TRUE (KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (patch, scratch ("Gone.xml")));
    // An existing folder is still rejected, so the check needs an existing regular file, not just
    // an existing path.
    EXPECT_TRUE (KwJuce_ZUZ_MDL_Manager::testForInvalidPatch (patch, scratch.folder));
}

TEST (MetadataLibraryScan, ListsSplitIntoNumberedProperties)
{
    struct Case
    {
        const char* list;
        std::vector<std::pair<const char*, const char*>> expected;
    };

    // Whitespace is trimmed and blank entries are skipped, but a blank entry still uses up an
    // index: in "a, ,b" index 1 stays unused, while the empty entry in "a,,b" takes none.
    const Case cases[] {
        { "a, ,b", { { "types0", "a" }, { "types2", "b" } } },
        { "Mono,Legato,", { { "types0", "Mono" }, { "types1", "Legato" } } },
        { "  Bass  ,  Lead", { { "types0", "Bass" }, { "types1", "Lead" } } },
        { "a,,b", { { "types0", "a" }, { "types1", "b" } } },
        { "", {} },
        { " , ", { } },
    };

    for (const auto& c : cases)
    {
        // The node starts with the combined list, as a scan node would, to show that convertList
        // removes it.
        juce::ValueTree node (BI::MdlChildID, { { BI::typesID, c.list }, { BI::nameID, "N" } });
        KwJuce_ZUZ_MDL_Manager::convertList (node, c.list, BI::typesID);

        EXPECT_FALSE (node.hasProperty (BI::typesID)) << c.list;
        // The +1 is the name property, which convertList must leave alone; no other property may
        // appear.
        EXPECT_EQ (node.getNumProperties(), static_cast<int> (c.expected.size()) + 1) << c.list;
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ (node[key].toString(), value) << c.list << " " << key;
    }
}

TEST (MetadataLibraryScan, AStoppedScanKeepsWhatItProcessed)
{
    ScratchFolder scratch;
    for (const auto* name : { "A", "B", "C", "D" })
        writePatch (scratch (juce::String ("p/") + name + ".xml"), name);

    // Progress is files done over files found: with four files it reports 0.25 then 0.5, after
    // which the stop request holds and C and D are never added.
    struct StopAfter : PatchLibrary::ScanTask
    {
        bool shouldStopScanning() override { return progress.size() >= 2; }
        void setScanProgress (double p) override { progress.push_back (p); }
        std::vector<double> progress;
    } task;

    juce::UndoManager undo;
    KwJuce_ZUZ_MDL_Manager library (&undo, scratch ("ZUZ_md_lib.xml"));
    juce::Array<juce::File> scanList;
    library.rescanFromPatchFiles (&task, { scratch ("p") }, scanList, {});

    EXPECT_EQ (task.progress, (std::vector<double> { 0.25, 0.5 }));
    EXPECT_EQ (namesIn (library.getLibraryTree()), juce::StringArray ("A", "B"));
    // Even a stopped scan writes the library file, holding only the patches it processed.
    EXPECT_EQ (namesIn (Kw_GzipHandler::getValueTreeFromFile (scratch ("ZUZ_md_lib.xml"))), juce::StringArray ("A", "B"));
}

TEST (MetadataLibraryScan, ABackgroundScanReachesTheTreeOnlyOnTheMessageThread)
{
    ScannedLibrary s;
    writePatch (s.scratch ("patches/Four.xml"), "Four");

    // Counts child additions and removals on the library tree, and how many of them happened off
    // the message thread.
    struct ThreadWatch : juce::ValueTree::Listener
    {
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { check(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { check(); }
        void check() { changes++; offMessageThread += ! juce::MessageManager::existsAndIsCurrentThread(); }
        int changes = 0, offMessageThread = 0;
    } watch;
    s.library.getLibraryTree().addListener (&watch);

    struct Running : PatchLibrary::ScanTask
    {
        bool shouldStopScanning() override { return false; }
        void setScanProgress (double) override {}
    } task;

    // The worker's scan finishes and the thread is joined, yet the tree stays unchanged until the
    // message loop runs, because the change is applied on the message thread.
    std::thread worker ([&] { s.library.rescanFromPatchFiles (&task, { s.scratch ("patches") }, s.scanList, {}); });
    worker.join();

    EXPECT_EQ (s.library.getLibraryTree().getNumChildren(), 3); // not yet
    // Runs the message loop for 50 ms so that the pending update can be applied.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (s.library.getLibraryTree().getNumChildren(), 4);
    EXPECT_GT (watch.changes, 0);
    EXPECT_EQ (watch.offMessageThread, 0);
    // After the loop the library file also holds all four patches.
    EXPECT_EQ (Kw_GzipHandler::getValueTreeFromFile (s.scratch ("ZUZ_md_lib.xml")).getNumChildren(), 4);
    s.library.getLibraryTree().removeListener (&watch);

    // A scan whose library has gone by the time the message thread runs is dropped.
    auto shortLived = std::make_unique<KwJuce_ZUZ_MDL_Manager> (nullptr, s.scratch ("other.xml"));
    std::thread late ([&] { shortLived->rescanFromPatchFiles (&task, { s.scratch ("patches") }, s.scanList, {}); });
    late.join();
    // The manager is destroyed after its worker has finished but before the loop runs; the pending
    // update must then do nothing, so no library file is ever created.
    shortLived.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (s.scratch ("other.xml").exists());
}

//==============================================================================
TEST (MetadataLibraryFile, ReadingDropsPatchesWhoseFilesAreGone)
{
    ScannedLibrary s;
    ASSERT_TRUE (s.library.selectPatch ("Two", false));
    ASSERT_TRUE (s.scratch ("patches/Two.xml").deleteFile());

    // A second manager reads the stored tree, drops nodes whose file is gone, and rewrites the
    // library file without them.
    KwJuce_ZUZ_MDL_Manager reader (nullptr, s.scratch ("ZUZ_md_lib.xml"));
    EXPECT_TRUE (reader.populateVTFromFile());

    EXPECT_EQ (namesIn (reader.getLibraryTree()), juce::StringArray ("One", "Three"));
    const auto rewritten = Kw_GzipHandler::getValueTreeFromFile (s.scratch ("ZUZ_md_lib.xml"));
    EXPECT_EQ (namesIn (rewritten), juce::StringArray ("One", "Three"));

    // Reading again drops nothing and finds the same.
    EXPECT_TRUE (reader.populateVTFromFile());
    EXPECT_EQ (namesIn (reader.getLibraryTree()), juce::StringArray ("One", "Three"));
}

TEST (MetadataLibraryFile, TheSelectionStaysInMemory)
{
    ScannedLibrary s;
    s.library.selectPatch ("Two", false);
    // Writing leaves the selected flag off the stored copy while the node in memory keeps it.
    s.library.writeToFile();

    EXPECT_TRUE (isSelected (s.library.getLibraryTree(), "Two"));
    const auto stored = Kw_GzipHandler::getValueTreeFromFile (s.scratch ("ZUZ_md_lib.xml"));
    ASSERT_EQ (stored.getNumChildren(), 3);
    for (const auto& node : stored)
        EXPECT_FALSE (node.hasProperty (BI::selectedID));
}

TEST (MetadataLibraryFile, AFileThatHoldsNoLibraryReadsAsNone)
{
    ScratchFolder scratch;
    const auto file = scratch ("ZUZ_md_lib.xml");
    // A compressed tree whose child looks like a library node but whose root has another type; the
    // reader must reject it by its root.
    juce::ValueTree other ("props");
    other.appendChild (juce::ValueTree (BI::MdlChildID, { { BI::nameID, "X" }, { BI::pathID, file.getFullPathName() } }), nullptr);

    KwJuce_ZUZ_MDL_Manager library (nullptr, file);

    EXPECT_FALSE (library.populateVTFromFile()); // missing
    file.replaceWithText ("<MD_LIB/>");
    EXPECT_FALSE (library.populateVTFromFile()); // not compressed
    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (other, file));
    EXPECT_FALSE (library.populateVTFromFile()); // another tree
    // None of the three failed reads adds anything to the tree.
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), 0);
}

TEST (MetadataLibraryFile, AFailedReadKeepsTheLibraryInMemory)
{
    ScratchFolder scratch;
    const auto file = scratch ("ZUZ_md_lib.xml");
    KwJuce_ZUZ_MDL_Manager library (nullptr, file);
    // The node is added straight to the tree, without a scan, to show that a failed read leaves
    // the existing contents alone rather than clearing them.
    library.getLibraryTree().appendChild (juce::ValueTree (BI::MdlChildID, { { BI::nameID, "Kept" } }), nullptr);

    file.replaceWithText ("damaged");
    EXPECT_FALSE (library.populateVTFromFile());
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), 1);
    EXPECT_EQ (library.getLibraryTree().getChild (0)[BI::nameID].toString(), "Kept");
}

TEST (MetadataLibraryFile, ADamagedLibraryFileIsRebuiltFromThePatchFolders)
{
    ScratchFolder scratch;
    writePatch (scratch ("patches/Keep.xml"), "Keep");
    const auto file = scratch ("ZUZ_md_lib.xml");
    file.replaceWithText ("not a library");

    ulka::test::BareProcessor processor;
    juce::UndoManager undo;
    // The state has no parameters; only the library's behaviour is under test.
    juce::AudioProcessorValueTreeState state (processor, &undo, "savedParams", {});
    // Building the manager reads the library file and, because that file holds no library, rescans
    // the given patch folders and rewrites the file.
    KwJuce_UniversalPatchManager manager (state, { scratch ("patches") }, {}, {}, file);

    EXPECT_EQ (namesIn (manager.getLibrary().getLibraryTree()), juce::StringArray ("Keep"));
    EXPECT_EQ (namesIn (Kw_GzipHandler::getValueTreeFromFile (file)), juce::StringArray ("Keep"));
}

//==============================================================================
TEST (MetadataLibrarySelection, SelectingLoadsThroughTheListenersLastAddedFirst)
{
    ScannedLibrary s;
    std::vector<std::string> order;
    SelectionRecorder first ("first", order), second ("second", order);
    s.library.addListener (&first);
    s.library.addListener (&second);
    // Adding the same listener a second time has no effect, so "first" is called once per
    // selection.
    s.library.addListener (&first); // once only

    auto& tree = s.library.getLibraryTree();

    // Without notification the flag moves and nobody loads.
    EXPECT_TRUE (s.library.selectPatch ("Two", false));
    EXPECT_TRUE (isSelected (tree, "Two"));
    EXPECT_TRUE (order.empty());

    // With notification, the previous node's flag is cleared and the listeners are called most
    // recently added first.
    EXPECT_TRUE (s.library.selectPatch ("Three", true));
    EXPECT_FALSE (isSelected (tree, "Two"));
    EXPECT_TRUE (isSelected (tree, "Three"));
    EXPECT_EQ (s.library.getSelectedNode(), tree.getChildWithProperty (BI::nameID, "Three"));

    // The same patch again loads again.
    EXPECT_TRUE (s.library.selectPatch ("Three", true));
    // Selecting Three twice gave two rounds of calls, each with "second" before "first".
    EXPECT_EQ (order, (std::vector<std::string> { "second:Three", "first:Three", "second:Three", "first:Three" }));

    // An unknown name only clears the selection.
    order.clear();
    // selectPatch returns false and deselects the current patch, calling no listener.
    EXPECT_FALSE (s.library.selectPatch ("Nothing", true));
    EXPECT_FALSE (isSelected (tree, "Three"));
    EXPECT_TRUE (order.empty());

    // Other flags turning true are data, not selections.
    s.library.getLibraryTree().getChild (0).setProperty (BI::alphaID, "3", nullptr);
    s.library.getLibraryTree().getChild (0).setProperty (BI::favID, true, nullptr);
    s.library.getLibraryTree().getChild (0).setProperty ("custom", true, nullptr);
    EXPECT_TRUE (order.empty());

    s.library.removeListener (&first);
    s.library.removeListener (&second);
}

TEST (MetadataLibrarySelection, ASelectionIsOneUndoStep)
{
    ScannedLibrary s;
    std::vector<std::string> order;
    SelectionRecorder recorder ("r", order);
    s.library.addListener (&recorder);

    s.library.selectPatch ("One", true);
    s.library.selectPatch ("Two", true);
    // One undo reverses the whole second selection, clearing Two and setting One, so both flag
    // changes belong to one transaction.
    ASSERT_TRUE (s.undo.undo());

    EXPECT_TRUE (isSelected (s.library.getLibraryTree(), "One"));
    EXPECT_FALSE (isSelected (s.library.getLibraryTree(), "Two"));
    // Undo brings the old selection back, and with it a load of that patch.
    EXPECT_EQ (order, (std::vector<std::string> { "r:One", "r:Two", "r:One" }));
    s.library.removeListener (&recorder);
}
