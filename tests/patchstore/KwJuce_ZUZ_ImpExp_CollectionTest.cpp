#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_ZUZ_ImpExp_Collection.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/Kw_GzipHandler.h"

#include "PatchStoreTestSupport.h"

#include <gtest/gtest.h>


namespace
{
using ulka::test::fileBytes;
using ulka::test::ScratchFolder;
namespace BI = BrowserIdentifiers;

// A patch file as the instrument writes them, with a metadata property the
// template lacks ("alpha").
juce::String patchText (const juce::String& name, const juce::String& collection, const juce::String& cutoff)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<patch>\r\n  <metadata name=\"" + name + "\" author=\"Kestrow\" collection=\"" + collection + "\" notes=\"\" category=\"Pad\""
           " types=\"Poly,\" timbres=\"Warm,\" favourite=\"1\" instrument=\"Ulka\" alpha=\"3\"/>\r\n"
           "  <parameter_data>\r\n    <PARAM id=\"voice1vcfcutoff\" value=\"" + cutoff + "\"/>\r\n"
           "    <PARAM id=\"GlobalTune\" value=\"440.0\"/>\r\n  </parameter_data>\r\n</patch>\r\n";
}

juce::StringArray typesOf (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

// Stands in for the native dialog: remembers what it was opened with and
// closes when the test says so.
struct FakeDialog
{
    void install (KwJuce_ZUZ_ImpExp_Collection& panel)
    {
        panel.saveDialog = [this] (const juce::String& t, const juce::File& initial, std::function<void (const juce::File&)> whenClosed)
        {
            ++opened;
            title = t;
            initialFile = initial;
            close = std::move (whenClosed);
        };
    }

    int opened = 0;
    juce::String title;
    juce::File initialFile;
    std::function<void (const juce::File&)> close;
};

// Patch files in one folder and a library file listing them in an order of
// its own (not the files' order): Zeta, Lead, Mid, Alpha. Zeta, Mid and Alpha
// form the collection "Pads".
struct Collections
{
    Collections()
    {
        struct Patch { const char* name; const char* collection; const char* cutoff; };
        const Patch patches[] = { { "Zeta", "Pads", "0.25" }, { "Lead", "Leads", "0.5" },
                                  { "Mid", "Pads", "0.125" }, { "Alpha", "Pads", "1" } };

        juce::ValueTree stored (BI::MetadataLibraryID);

        for (const auto& p : patches)
        {
            const auto file = scratch (juce::String ("patches/") + p.name + ".xml");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (patchText (p.name, p.collection, p.cutoff));
            const auto xml = juce::parseXML (file);
            stored.appendChild (KwJuce_ZUZ_MDL_Manager::parsePatchMetadata (juce::ValueTree::fromXml (*xml), file.getFullPathName()), nullptr);
        }

        Kw_GzipHandler::writeValueTreeToFile (stored, libraryFile());
        EXPECT_TRUE (library.populateVTFromFile());
        EXPECT_EQ (library.getLibraryTree().getNumChildren(), 4);

        panel.exportListChanged = [this] { ++refreshes; };
        panel.exportFinished = [this] (const juce::Result& r) { results.push_back (r); };
        panel.numSelectedRows = [this] { return selectedRows; };
        panel.askToReplace = [this] (const juce::File& existing, std::function<void (bool)> answered)
        {
            askedAbout.add (existing);
            answer = std::move (answered);
        };
        dialog.install (panel);
    }

    juce::File libraryFile() const { return scratch ("ZUZ_md_lib.xml"); }

    juce::ValueTree exported (const juce::File& file) const { return Kw_GzipHandler::getValueTreeFromFile (file); }

    ScratchFolder scratch;
    juce::UndoManager undo;
    KwJuce_ZUZ_MDL_Manager library { &undo, libraryFile() };
    KwJuce_ZUZ_ImpExp_Collection panel { &library, libraryFile().getFullPathName() };
    FakeDialog dialog;
    int refreshes = 0;
    int selectedRows = 1;
    std::vector<juce::Result> results;
    // The files the export asked to replace, and the pending answer.
    juce::Array<juce::File> askedAbout;
    std::function<void (bool)> answer;
};
}

//==============================================================================
TEST (CollectionExportList, ListsEachCollectionOnceInLibraryOrder)
{
    KwJuce_ZUZ_MDL_Manager library (nullptr, {});
    KwJuce_ZUZ_ImpExp_Collection panel (&library, {});
    int refreshes = 0;
    panel.exportListChanged = [&refreshes] { ++refreshes; };

    const auto addNode = [&library] (const char* collection)
    {
        library.getLibraryTree().appendChild (juce::ValueTree (BI::MdlChildID, { { BI::collectionID, collection } }), nullptr);
    };

    for (const auto* collection : { "B", "A", "B" })
        addNode (collection);

    panel.populateList();
    EXPECT_TRUE (panel.exportList.hasType ("expVT"));
    EXPECT_EQ (typesOf (panel.exportList), juce::StringArray ("B", "A"));
    EXPECT_EQ (refreshes, 1);

    // A rebuild starts afresh; a patch without a collection gives an empty row.
    addNode ("");
    addNode ("C");
    library.getLibraryTree().removeChild (0, nullptr);
    panel.populateList();
    EXPECT_EQ (typesOf (panel.exportList), juce::StringArray ("A", "B", "", "C"));
    EXPECT_EQ (refreshes, 2);
}

TEST (CollectionExport, WritesTheCollectionsPatchesInLibraryFileOrder)
{
    Collections c;
    // Deleted after the library file was written: left out.
    ASSERT_TRUE (c.scratch ("patches/Mid.xml").deleteFile());
    // In the live library only: the library file decides membership.
    const auto lateFile = c.scratch ("patches/Late.xml");
    lateFile.replaceWithText (patchText ("Late", "Pads", "0"));
    c.library.getLibraryTree().appendChild (KwJuce_ZUZ_MDL_Manager::parsePatchMetadata (
        juce::ValueTree::fromXml (*juce::parseXML (lateFile)), lateFile.getFullPathName()), nullptr);

    c.panel.collectionName = "Pads";
    c.panel.exportCollection (false);

    ASSERT_EQ (c.dialog.opened, 1);
    EXPECT_EQ (c.dialog.title, "Export your collection: Pads");
    EXPECT_EQ (c.dialog.initialFile,
               juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Pads"));

    // A name chosen with an extension of its own loses it.
    const auto folder = c.scratch ("exports");
    folder.createDirectory();
    c.dialog.close (folder.getChildFile ("My Sounds.txt"));

    ASSERT_EQ (c.results.size(), 1u);
    EXPECT_TRUE (c.results[0].wasOk()) << c.results[0].getErrorMessage();
    EXPECT_EQ (c.panel.exportName, "My Sounds");

    const auto file = folder.getChildFile ("My Sounds.zukaCol");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false), juce::Array<juce::File> { file });

    const auto tree = c.exported (file);
    ASSERT_TRUE (tree.hasType ("KESTROW_COLLECTION"));
    EXPECT_EQ (propertyNames (tree), juce::StringArray ("name", "instrument"));
    // The file's name, not the collection's.
    EXPECT_EQ (tree["name"], juce::var ("My Sounds"));
    EXPECT_EQ (tree["instrument"], juce::var ("Ulka"));

    // Each child is its patch file exactly, every value a string.
    ASSERT_EQ (tree.getNumChildren(), 2);
    const char* const order[] { "Zeta", "Alpha" };
    for (int i = 0; i < 2; ++i)
    {
        const auto patch = tree.getChild (i);
        const auto onDisk = juce::ValueTree::fromXml (*juce::parseXML (c.scratch (juce::String ("patches/") + order[i] + ".xml")));
        EXPECT_TRUE (patch.isEquivalentTo (onDisk)) << order[i];
        EXPECT_EQ (patch.getChildWithName (BI::metaDataID)["alpha"], juce::var ("3"));

        for (const auto& param : patch.getChildWithName (BI::paramDataID))
            EXPECT_TRUE (param["value"].isString()) << order[i];
    }
    EXPECT_EQ (tree.getChild (0).getChildWithName (BI::paramDataID).getChild (0)["value"], juce::var ("0.25"));

    // Exporting again replaces the earlier file.
    ASSERT_TRUE (c.scratch ("patches/Zeta.xml").deleteFile());
    c.panel.exportCollection (false);
    c.dialog.close (folder.getChildFile ("My Sounds.zukaCol"));
    ASSERT_EQ (c.results.size(), 2u);
    EXPECT_TRUE (c.results[1].wasOk());
    EXPECT_EQ (typesOf (c.exported (file)), juce::StringArray ("patch"));
    EXPECT_EQ (c.exported (file).getChild (0).getChildWithName (BI::metaDataID)[BI::nameID], juce::var ("Alpha"));
}

// The dialog warns about the file the user chose; the export writes that
// name with the collection extension, and asks itself before replacing it.
TEST (CollectionExport, AsksBeforeReplacingTheFileItWrites)
{
    Collections c;
    c.panel.collectionName = "Pads";
    const auto folder = c.scratch ("exports");
    folder.createDirectory();
    const auto written = folder.getChildFile ("Pads.zukaCol");
    written.replaceWithText ("an earlier export");

    // "Pads" chosen: Pads.zukaCol exists and the dialog did not see it.
    c.panel.exportCollection (true);
    c.dialog.close (folder.getChildFile ("Pads"));
    ASSERT_EQ (c.askedAbout, juce::Array<juce::File> { written });
    EXPECT_TRUE (c.results.empty()) << "nothing written before the answer";
    EXPECT_EQ (written.loadFileAsString(), "an earlier export");

    c.answer (false);
    EXPECT_TRUE (c.results.empty()) << "a refusal is a cancel";
    EXPECT_EQ (written.loadFileAsString(), "an earlier export");

    c.panel.exportCollection (true);
    c.dialog.close (folder.getChildFile ("Pads"));
    ASSERT_EQ (c.askedAbout.size(), 2);
    c.answer (true);
    ASSERT_EQ (c.results.size(), 1u);
    EXPECT_TRUE (c.results[0].wasOk());
    EXPECT_EQ (c.exported (written).getNumChildren(), 3);

    // No question when the dialog already warned about the very file, or
    // when nothing is in the way.
    for (const auto* chosen : { "Pads.zukaCol", "Fresh" })
    {
        c.panel.exportCollection (true);
        c.dialog.close (folder.getChildFile (chosen));
        EXPECT_EQ (c.askedAbout.size(), 2) << chosen;
    }
    ASSERT_EQ (c.results.size(), 3u);
    EXPECT_TRUE (folder.getChildFile ("Fresh.zukaCol").existsAsFile());
}

TEST (CollectionExport, OpensTheDialogOnlyForANamedSelectedCollection)
{
    struct Case { const char* what; const char* collection; int selectedRows; bool skipSelectionCheck; bool opens; };
    const Case cases[] = {
        { "no collection name", "", 1, true, false },
        { "no row selected", "Pads", 0, false, false },
        { "a row selected", "Pads", 1, false, true },
        { "from the row menu", "Pads", 0, true, true },
    };

    for (const auto& cs : cases)
    {
        Collections c;
        c.panel.collectionName = cs.collection;
        c.selectedRows = cs.selectedRows;
        c.panel.exportCollection (cs.skipSelectionCheck);
        EXPECT_EQ (c.dialog.opened, cs.opens ? 1 : 0) << cs.what;
    }

    // A cancelled dialog writes and reports nothing.
    Collections c;
    c.panel.collectionName = "Pads";
    c.panel.exportCollection (true);
    c.dialog.close (juce::File());
    EXPECT_TRUE (c.results.empty());
    EXPECT_TRUE (c.panel.fileList.isEmpty());
}

TEST (CollectionExport, ACollectionNameFromAFileProposesAFileOnTheDesktopOnly)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    for (const auto* name : { "../../x", "a/b", "..", "   " })
    {
        Collections c;
        c.panel.collectionName = name;
        c.panel.exportCollection (true);
        ASSERT_EQ (c.dialog.opened, 1) << name;
        EXPECT_EQ (c.dialog.initialFile, desktop) << name;
    }
}

TEST (CollectionExport, AFailedWriteIsReported)
{
    Collections c;
    c.panel.collectionName = "Pads";

    // The chosen folder lies below a file: nothing can be written there.
    const auto blocker = c.scratch ("blocker");
    blocker.replaceWithText ("a file, not a folder");
    c.panel.exportCollection (true);
    c.dialog.close (blocker.getChildFile ("sub/Pads"));

    ASSERT_EQ (c.results.size(), 1u);
    EXPECT_TRUE (c.results[0].failed());
    EXPECT_FALSE (blocker.getChildFile ("sub").exists());

    // A blank name is refused rather than made a file of spaces.
    c.panel.exportCollection (true);
    c.dialog.close (c.scratch ("exports/   .zukaCol"));
    ASSERT_EQ (c.results.size(), 2u);
    EXPECT_TRUE (c.results[1].failed());
    EXPECT_FALSE (c.scratch ("exports").exists());

}

TEST (CollectionExport, AFailedReplacementLeavesTheEarlierExport)
{
    Collections c;
    c.panel.collectionName = "Pads";

    // Over an existing export in a folder that has become read-only: the
    // old file stays as it was.
    const auto folder = c.scratch ("readonly");
    const auto earlier = folder.getChildFile ("Pads.zukaCol");
    c.panel.exportCollection (true);
    c.dialog.close (earlier);
    ASSERT_EQ (c.results.size(), 1u);
    ASSERT_TRUE (c.results[0].wasOk());
    const auto bytes = fileBytes (earlier);

    ulka::test::ReadOnlyFolder locked (folder);
    if (! locked.enforced)
        GTEST_SKIP() << "this user can write into read-only folders";

    const auto direct = c.panel.writeExportFile (earlier);
    EXPECT_TRUE (direct.failed());
    EXPECT_EQ (fileBytes (earlier), bytes);
}
