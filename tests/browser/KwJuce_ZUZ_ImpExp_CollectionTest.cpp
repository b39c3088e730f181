/*
 * Exercises the collection panel's export, import and delete paths against real files in a scratch
 * folder. The Collections fixture writes four patch files and stores their parsed metadata in a
 * gzipped library file, in an order of its own. It loads that file into the library manager and
 * puts recorders in place of the panel's save dialog, replace question and result report. A test
 * calls exportCollection, answers the recorded dialog with a file, then reads back what was
 * written, asked or reported. Import tests build collection files with writeCollection and call
 * importFrom. Delete tests check the library tree, the trash folders under a test home folder and
 * the alerts raised.
 */
#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/collections/KwJuce_ZUZ_ImpExp_Collection.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/PatchFileName.h"

#include "browser/PanelTestSupport.h"
#include "patchstore/PatchStoreTestSupport.h"
#include "support/SeparateDisk.h"
#include "support/WorkingFolderElsewhere.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace
{
using ulka::test::fileBytes;
using ulka::test::ScratchFolder;
namespace BI = BrowserIdentifiers;

// A patch file as the instrument writes them, with a metadata property the
// template lacks ("alpha").
juce::String patchText (const juce::String& name, const juce::String& collection, const juce::String& cutoff)
{
    // Lines end in CR LF and the parameter values are quoted strings, both of which the export
    // checks expect back unchanged. name, collection and cutoff are pasted in without escaping, so
    // callers pass only text that stays valid inside an XML attribute.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<patch>\r\n  <metadata name=\"" + name + "\" author=\"Kestrow\" collection=\"" + collection + "\" notes=\"\" category=\"Pad\""
           " types=\"Poly,\" timbres=\"Warm,\" favourite=\"1\" instrument=\"Ulka\" alpha=\"3\"/>\r\n"
           "  <parameter_data>\r\n    <PARAM id=\"voice1vcfcutoff\" value=\"" + cutoff + "\"/>\r\n"
           "    <PARAM id=\"GlobalTune\" value=\"440.0\"/>\r\n  </parameter_data>\r\n</patch>\r\n";
}

// Lists the children's types; the export list names each child after a collection, so this reads
// the list's rows in order.
juce::StringArray typesOf (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (const auto& child : tree)
        types.add (child.getType().toString());
    return types;
}

// Property names in stored order, used to check that a collection file's root carries exactly name
// and instrument.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}

// A patch tree as a collection file carries it.
juce::ValueTree patchTree (const juce::String& name, const juce::String& collection = "Imported")
{
    // The result of parseXML is dereferenced without a check, so patchText must produce
    // well-formed XML for any name passed in.
    return juce::ValueTree::fromXml (*juce::parseXML (patchText (name, collection, "0.5")));
}

// Writes a collection file; instrument null leaves the property out.
juce::File writeCollection (const juce::File& file, const juce::String& name, const char* instrument,
                            const std::vector<juce::ValueTree>& patches, const char* rootType = "KESTROW_COLLECTION")
{
    // rootType lets a test write a file whose root is not a collection root, which the import must
    // treat as corrupted.
    juce::ValueTree root (rootType);
    root.setProperty ("name", name, nullptr);
    if (instrument != nullptr)
        root.setProperty ("instrument", instrument, nullptr);
    for (const auto& p : patches)
        root.appendChild (p.createCopy(), nullptr);
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (Kw_GzipHandler::writeValueTreeToFile (root, file));
    return file;
}

// Stands in for the native dialog: remembers what it was opened with and
// closes when the test says so.
struct FakeDialog
{
    void install (KwJuce_ZUZ_ImpExp_Collection& panel)
    {
        // Each open replaces the stored close callback, so only the latest dialog can be answered.
        // Nothing happens until the test calls close.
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
    // Calling close with a file answers the dialog; an empty juce::File acts as a cancelled
    // chooser.
    std::function<void (const juce::File&)> close;
};

// Patch files in one folder and a library file listing them in an order of
// its own (not the files' order): Zeta, Lead, Mid, Alpha. Zeta, Mid and Alpha
// form the collection "Pads".
struct Collections
{
    Collections()
    {
        // The cutoffs differ per patch, so an exported child can be matched to its file by value,
        // as Zeta's 0.25 is below.
        struct Patch { const char* name; const char* collection; const char* cutoff; };
        const Patch patches[] = { { "Zeta", "Pads", "0.25" }, { "Lead", "Leads", "0.5" },
                                  { "Mid", "Pads", "0.125" }, { "Alpha", "Pads", "1" } };

        // The stored tree keeps this array's order, Zeta, Lead, Mid, Alpha, which the export must
        // follow instead of the folder's file order.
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
        // Loads the file just written, so the live library starts equal to it with four nodes.
        EXPECT_TRUE (library.populateVTFromFile());
        EXPECT_EQ (library.getLibraryTree().getNumChildren(), 4);

        // Recorded, and still shown as the panel would.
        panel.exportFinished = [this, shown = panel.exportFinished] (const juce::Result& r)
        {
            results.push_back (r);
            shown (r);
        };
        // The answer is stored, not given: a test decides later by calling answer with true or
        // false.
        panel.askToReplace = [this] (const juce::File& existing, std::function<void (bool)> answered)
        {
            askedAbout.add (existing);
            answer = std::move (answered);
        };
        dialog.install (panel);
        // Only the user folder is created; the factory folder at index 0 stays absent.
        folders[1].createDirectory();
        // Records the three counts, imported, invalid and duplicates, as one vector, so a whole
        // import is compared at once.
        panel.onImportFinished = [this] (int imported, int invalid, int duplicates)
        {
            importResults.push_back ({ imported, invalid, duplicates });
        };
    }

    juce::Array<juce::File> userFiles() const
    {
        // Recursive, so a stray subfolder made from a name with a separator would also show.
        // Sorted, so the order does not depend on the file system.
        auto files = folders[1].findChildFiles (juce::File::findFilesAndDirectories, true);
        files.sort();
        return files;
    }

    juce::File libraryFile() const { return scratch ("ZUZ_md_lib.xml"); }

    // Export files are gzipped value trees, so they are read back through the same handler that
    // wrote the library file.
    juce::ValueTree exported (const juce::File& file) const { return Kw_GzipHandler::getValueTreeFromFile (file); }

    // Selects the row of the collection as a click would.
    void click (const juce::String& collection)
    {
        // The list is rebuilt first so the row index matches the current library.
        // selectedCollection is also set, because exportCollection and the delete check both the
        // selected row and the name.
        panel.populateList();
        panel.exportList.updateContent();
        const auto row = panel.collectionsTree.indexOf (panel.collectionsTree.getChildWithName (collection));
        // An ASSERT inside this void helper returns only from click, not from the calling test.
        ASSERT_GE (row, 0) << collection;
        panel.exportList.selectRow (row);
        panel.selectedCollection = collection;
    }

    juce::StringArray alertTexts() const
    {
        juce::StringArray texts;
        // Title and message of each open alert, oldest first, so the newest is the last entry.
        for (const auto& alert : alerts.openAlerts)
            texts.add (alert->title + ": " + alert->message);
        return texts;
    }

    ScratchFolder scratch;
    juce::UndoManager undo;
    KwJuce_ZUZ_MDL_Manager library { &undo, libraryFile() };
    // Index 0 is the factory folder and 1 the user folder that imports write into.
    juce::Array<juce::File> folders { scratch ("factory"), scratch ("user") };
    juce::Component alertParent;
    KwJuce_ZUZ_AlertManager alerts { &alertParent };
    // Members are initialised in declaration order, so scratch, library and alerts exist before
    // the panel, which is given all three.
    KwJuce_ZUZ_ImpExp_Collection panel { &library, libraryFile().getFullPathName(), folders, alerts };
    FakeDialog dialog;
    std::vector<std::vector<int>> importResults;
    std::vector<juce::Result> results;
    // The files the export asked to replace, and the pending answer.
    juce::Array<juce::File> askedAbout;
    std::function<void (bool)> answer;
};
}

//==============================================================================
TEST (CollectionExportList, ListsEachCollectionOnceInLibraryOrderAndForgetsTheClick)
{
    // A library without undo manager or file; nodes are appended straight to its tree.
    KwJuce_ZUZ_MDL_Manager library (nullptr, {});
    juce::Array<juce::File> folders;
    juce::Component parent;
    KwJuce_ZUZ_AlertManager alerts (&parent);
    KwJuce_ZUZ_ImpExp_Collection panel (&library, {}, folders, alerts);

    const auto addNode = [&library] (const char* collection)
    {
        library.getLibraryTree().appendChild (juce::ValueTree (BI::MdlChildID, { { BI::collectionID, collection } }), nullptr);
    };

    // B twice and A once: the list must keep first-seen order and drop the second B.
    for (const auto* collection : { "B", "A", "B" })
        addNode (collection);

    panel.populateList();
    // The list's tree has the type "expVT", and each child is named after one collection.
    EXPECT_TRUE (panel.collectionsTree.hasType ("expVT"));
    EXPECT_EQ (typesOf (panel.collectionsTree), juce::StringArray ("B", "A"));
    EXPECT_EQ (panel.exportList.getNumRows(), 2);

    // A rebuild starts afresh and drops the clicked collection with its row;
    // a patch without a collection gives an empty row.
    panel.exportList.updateContent();
    panel.exportList.selectRow (1);
    panel.selectedCollection = "A";
    addNode ("");
    addNode ("C");
    // Removing the first B still leaves the later B, so the rebuilt order is A, B, the empty
    // collection, C.
    library.getLibraryTree().removeChild (0, nullptr);
    panel.populateList();
    // The patch without a collection gives the empty third row.
    EXPECT_EQ (typesOf (panel.collectionsTree), juce::StringArray ("A", "B", "", "C"));
    EXPECT_TRUE (panel.selectedCollection.isEmpty());
    EXPECT_EQ (panel.exportList.getNumSelectedRows(), 0);
}

TEST (CollectionExport, WritesTheCollectionsPatchesInLibraryFileOrder)
{
    // FreshHome gives the test a home folder of its own, whose Desktop folder is where the dialog
    // starts.
    const ulka::test::FreshHome home;
    ASSERT_TRUE (home ("Desktop").createDirectory().wasOk());
    Collections c;
    // Deleted after the library file was written: left out.
    ASSERT_TRUE (c.scratch ("patches/Mid.xml").deleteFile());
    // In the live library only: the library file decides membership.
    const auto lateFile = c.scratch ("patches/Late.xml");
    lateFile.replaceWithText (patchText ("Late", "Pads", "0"));
    c.library.getLibraryTree().appendChild (KwJuce_ZUZ_MDL_Manager::parsePatchMetadata (
        juce::ValueTree::fromXml (*juce::parseXML (lateFile)), lateFile.getFullPathName()), nullptr);

    c.click ("Pads");
    c.panel.exportButton.triggerClick();
    // triggerClick posts its click as a message, so messages are pumped before the dialog count is
    // read.
    ulka::test::pumpBrowserMessages();

    ASSERT_EQ (c.dialog.opened, 1);
    EXPECT_EQ (c.dialog.title, "Export your collection: Pads");
    // The proposed file is the collection name inside Desktop, without an extension.
    EXPECT_EQ (c.dialog.initialFile, home ("Desktop/Pads"));

    // A dot inside the name chosen is part of it: only the collection
    // extension is a collection file's own.
    const auto folder = c.scratch ("exports");
    folder.createDirectory();
    c.dialog.close (folder.getChildFile ("My Sounds v1.2"));

    ASSERT_EQ (c.results.size(), 1u);
    EXPECT_TRUE (c.results[0].wasOk()) << c.results[0].getErrorMessage();
    // A successful export raises no alert.
    EXPECT_TRUE (c.alerts.openAlerts.empty());

    const auto file = folder.getChildFile ("My Sounds v1.2.zukaCol");
    EXPECT_EQ (c.panel.exportFilePath, file.getFullPathName());
    // Only one file in the folder: the extension is appended after "v1.2", not put in place of
    // ".2".
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false), juce::Array<juce::File> { file });

    const auto tree = c.exported (file);
    ASSERT_TRUE (tree.hasType ("KESTROW_COLLECTION"));
    // Exactly two properties, in this order, with nothing taken over from the library or the
    // patches.
    EXPECT_EQ (propertyNames (tree), juce::StringArray ("name", "instrument"));
    // The file's name, not the collection's.
    EXPECT_EQ (tree["name"], juce::var ("My Sounds v1.2"));
    EXPECT_EQ (tree["instrument"], juce::var ("Ulka"));

    // Each child is its patch file exactly, every value a string.
    ASSERT_EQ (tree.getNumChildren(), 2);
    const char* const order[] { "Zeta", "Alpha" };
    for (int i = 0; i < 2; ++i)
    {
        const auto patch = tree.getChild (i);
        const auto onDisk = juce::ValueTree::fromXml (*juce::parseXML (c.scratch (juce::String ("patches/") + order[i] + ".xml")));
        // isEquivalentTo compares type, properties and children, so each child equals its file,
        // including the "alpha" property that only the file has.
        EXPECT_TRUE (patch.isEquivalentTo (onDisk)) << order[i];
        EXPECT_EQ (patch.getChildWithName (BI::metaDataID)["alpha"], juce::var ("3"));

        for (const auto& param : patch.getChildWithName (BI::paramDataID))
            EXPECT_TRUE (param["value"].isString()) << order[i];
    }
    // 0.25 is Zeta's cutoff, confirming that the first child is Zeta.
    EXPECT_EQ (tree.getChild (0).getChildWithName (BI::paramDataID).getChild (0)["value"], juce::var ("0.25"));

    // Exporting again replaces the earlier file.
    ASSERT_TRUE (c.scratch ("patches/Zeta.xml").deleteFile());
    // false keeps the selection check; the row selected by click above is still selected.
    c.panel.exportCollection (false);
    // Answered with the full file name and extension, the file the chooser itself would have
    // warned about, so no replace question comes.
    c.dialog.close (folder.getChildFile ("My Sounds v1.2.zukaCol"));
    ASSERT_EQ (c.results.size(), 2u);
    EXPECT_TRUE (c.results[1].wasOk());
    // Only Alpha is left after Zeta's file was deleted, so the file was written anew and not added
    // to.
    EXPECT_EQ (typesOf (c.exported (file)), juce::StringArray ("patch"));
    EXPECT_EQ (c.exported (file).getChild (0).getChildWithName (BI::metaDataID)[BI::nameID], juce::var ("Alpha"));
}

// The chooser warns about the file the user chose; the export writes that
// name with the collection extension, and asks itself before replacing it.
TEST (CollectionExport, AsksBeforeReplacingTheFileItWrites)
{
    Collections c;
    c.panel.selectedCollection = "Pads";
    const auto folder = c.scratch ("exports");
    folder.createDirectory();
    const auto written = folder.getChildFile ("Pads.zukaCol");
    written.replaceWithText ("an earlier export");

    // "Pads" chosen: Pads.zukaCol exists and the chooser did not see it.
    c.panel.exportCollection (true);
    c.dialog.close (folder.getChildFile ("Pads"));
    // The question names the .zukaCol file that would be written, not the bare name chosen.
    ASSERT_EQ (c.askedAbout, juce::Array<juce::File> { written });
    EXPECT_TRUE (c.results.empty()) << "nothing written before the answer";
    EXPECT_EQ (written.loadFileAsString(), "an earlier export");

    // Refused: still no result and the earlier text unchanged.
    c.answer (false);
    EXPECT_TRUE (c.results.empty()) << "a refusal is a cancel";
    EXPECT_EQ (written.loadFileAsString(), "an earlier export");

    c.panel.exportCollection (true);
    c.dialog.close (folder.getChildFile ("Pads"));
    ASSERT_EQ (c.askedAbout.size(), 2);
    // Asked again and answered yes: the file is replaced.
    c.answer (true);
    ASSERT_EQ (c.results.size(), 1u);
    EXPECT_TRUE (c.results[0].wasOk());
    // Three children: Zeta, Mid and Alpha, all of whose files are present in this test.
    EXPECT_EQ (c.exported (written).getNumChildren(), 3);

    // No question when the chooser already warned about the very file, or
    // when nothing is in the way.
    for (const auto* chosen : { "Pads.zukaCol", "Fresh" })
    {
        c.panel.exportCollection (true);
        c.dialog.close (folder.getChildFile (chosen));
        // askedAbout stays at two, so neither name raised a new question.
        EXPECT_EQ (c.askedAbout.size(), 2) << chosen;
    }
    // Both writes succeeded without a question, giving three results in all.
    ASSERT_EQ (c.results.size(), 3u);
    EXPECT_TRUE (folder.getChildFile ("Fresh.zukaCol").existsAsFile());
}

TEST (CollectionExport, ReplaceQuestionIsAnInBrowserWarning)
{
    ulka::test::ScratchFolder scratch;
    KwJuce_ZUZ_MDL_Manager library (nullptr, {});
    juce::Array<juce::File> folders;
    juce::Component parent;
    KwJuce_ZUZ_AlertManager alerts (&parent);
    KwJuce_ZUZ_ImpExp_Collection panel (&library, {}, folders, alerts);

    std::vector<bool> answers;
    // Buttons 0 (Replace), 1 (Cancel) and -1, no known button; only 0 means replace.
    for (const int button : { 0, 1, -1 })
    {
        panel.askToReplace (scratch ("Pads.zukaCol"), [&answers] (bool replace) { answers.push_back (replace); });
        ASSERT_FALSE (alerts.openAlerts.empty());
        const auto& alert = *alerts.openAlerts.back();
        EXPECT_EQ (alert.title, "WARNING");
        EXPECT_EQ (alert.firstButton.getButtonText(), "Replace");
        EXPECT_EQ (alert.secondButton.getButtonText(), "Cancel");
        // onResult is called directly, the way a button press reports it.
        alert.onResult (button);
    }
    EXPECT_EQ (answers, (std::vector<bool> { true, false, false }));
}

TEST (CollectionExport, OpensTheChooserOnlyForANamedSelectedCollection)
{
    // skipSelectionCheck is passed to exportCollection, and opens says whether the dialog must
    // open.
    struct Case { const char* what; const char* collection; bool rowSelected; bool skipSelectionCheck; bool opens; };
    const Case cases[] = {
        { "no collection name", "", true, true, false },
        { "no row selected", "Pads", false, false, false },
        { "a row selected", "Pads", true, false, true },
        { "from the row menu", "Pads", false, true, true },
    };

    // An empty name never opens the chooser, even when the check is skipped; a name without a
    // selected row opens it only when the check is skipped.
    for (const auto& cs : cases)
    {
        // A new fixture per case, so dialog.opened starts at zero each time.
        Collections c;
        if (cs.rowSelected)
            c.click ("Pads");
        c.panel.selectedCollection = cs.collection;
        c.panel.exportCollection (cs.skipSelectionCheck);
        EXPECT_EQ (c.dialog.opened, cs.opens ? 1 : 0) << cs.what;
    }

    // A click on the empty list area takes the selection away.
    {
        Collections c;
        c.click ("Pads");
        c.panel.exportList.mouseDown (ulka::test::mouseOn (c.panel.exportList, 1.0f, 1.0f, ulka::test::leftButton));
        c.panel.exportCollection (false);
        EXPECT_EQ (c.dialog.opened, 0);
    }

    // A cancelled chooser writes and reports nothing.
    Collections c;
    c.panel.selectedCollection = "Pads";
    c.panel.exportCollection (true);
    c.dialog.close (juce::File());
    EXPECT_TRUE (c.results.empty());
    EXPECT_TRUE (c.panel.collectionFiles.isEmpty());
}

TEST (CollectionExport, ACollectionNameFromAFileProposesAFileOnTheDesktopOnly)
{
    const ulka::test::FreshHome home;
    const auto desktop = home ("Desktop");
    ASSERT_TRUE (desktop.createDirectory().wasOk());

    // Names with separators, parent references, only spaces or a leading dot: the chooser still
    // opens, but at the Desktop folder itself rather than at a file named after them.
    for (const auto* name : { "../../x", "a/b", "..", "   ", ".Intro" })
    {
        Collections c;
        c.panel.selectedCollection = name;
        c.panel.exportCollection (true);
        ASSERT_EQ (c.dialog.opened, 1) << name;
        // The full paths are compared, so a file under Desktop would fail the check.
        EXPECT_EQ (c.dialog.initialFile.getFullPathName(), desktop.getFullPathName()) << name;
    }
}

// An account made a moment ago has no desktop folder: the export proposes a
// file in a folder that exists, and accepting it exports there.
TEST (CollectionExport, OnANewAccountWithoutADesktopTheProposedFileIsExported)
{
    // documents is a folder to create and register as the user's documents folder, or null for
    // none; an empty expectedFolder means the home folder itself.
    struct Case { const char* what; const char* documents; const char* expectedFolder; };
    const Case cases[] { { "no folders at all", nullptr, "" },
                         { "a documents folder of the user dirs", "Dokumente", "Dokumente" } };

    for (const auto& cs : cases)
    {
        SCOPED_TRACE (cs.what);
        const ulka::test::FreshHome home;

        if (cs.documents != nullptr)
        {
            ASSERT_TRUE (home (cs.documents).createDirectory().wasOk());
            // nameUserDir records the folder under XDG_DOCUMENTS_DIR, the key used for the
            // documents folder in the user-dirs settings.
            home.nameUserDir ("XDG_DOCUMENTS_DIR", cs.documents);
        }

        // The folder the proposed file must sit in for this case.
        const auto folder = juce::String (cs.expectedFolder).isEmpty() ? home.folder() : home (cs.expectedFolder);

        Collections c;
        c.panel.selectedCollection = "Stuck Col";
        c.panel.exportCollection (true);
        ASSERT_EQ (c.dialog.opened, 1);
        EXPECT_EQ (c.dialog.initialFile.getFullPathName(), folder.getChildFile ("Stuck Col").getFullPathName());

        // Accepted as proposed.
        c.dialog.close (c.dialog.initialFile);
        ASSERT_EQ (c.results.size(), 1u);
        EXPECT_TRUE (c.results[0].wasOk()) << c.results[0].getErrorMessage();
        EXPECT_TRUE (c.alerts.openAlerts.empty());
        EXPECT_TRUE (c.exported (folder.getChildFile ("Stuck Col.zukaCol")).hasType ("KESTROW_COLLECTION"));
        // The export did not create a Desktop folder along the way.
        EXPECT_FALSE (home ("Desktop").exists());
    }
}

// A chosen folder that is gone, or that takes no files, is what the message
// names; a name that would hide the file, or is too long for a file name, is
// refused with its reason. Nothing is written.
TEST (CollectionExport, ExportsThatCannotBeWrittenAsChosenSaySoAndWriteNothing)
{
    const ulka::test::FreshHome home;
    Collections c;
    c.panel.selectedCollection = "Pads";

    const auto exports = c.scratch ("exports");
    ASSERT_TRUE (exports.createDirectory().wasOk());
    const juce::String hidden { "A collection file name cannot start with a dot: the file would be hidden." };
    // 247 letters, 255 minus the 8 bytes of ".zukaCol", so longest plus the extension is exactly
    // 255 bytes and one more letter makes 256.
    const auto longest = juce::String::repeatedString ("a", 255 - 8);

    struct Refused { juce::String chosen, message; };
    // ". Pad" starts with a dot even though a space follows; "....zukaCol" loses its extension and
    // leaves "...".
    const Refused refused[] {
        { ".Intro", hidden },
        { ".Intro.zukaCol", hidden },
        { ". Pad", hidden },
        { "....zukaCol", "\"...\" cannot be a collection file name." },
        { longest + "a", "The collection file name is too long: its file name \"" + longest + "a.zukaCol\" has 256 bytes, "
                                                                                              "and a file name can have at most 255." },
    };

    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.chosen);
        c.panel.exportCollection (true);
        c.dialog.close (exports.getChildFile (r.chosen));
        ASSERT_FALSE (c.results.empty());
        EXPECT_EQ (c.results.back().getErrorMessage(), r.message);
        // Shown too; an index out of range reads as an empty text.
        const auto shown = c.alertTexts();
        EXPECT_EQ (shown[shown.size() - 1], "ERROR: " + r.message);
    }

    // None of the refused names left a file or folder behind.
    EXPECT_EQ (exports.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // The folder the chooser opened in is deleted while it is open.
    ASSERT_TRUE (home ("Desktop").createDirectory().wasOk());
    c.panel.exportCollection (true);
    ASSERT_EQ (c.dialog.initialFile.getFullPathName(), home ("Desktop/Pads").getFullPathName());
    // Desktop is removed while the dialog is open, so the answer names a folder that no longer
    // exists.
    ASSERT_TRUE (home ("Desktop").deleteRecursively());
    c.dialog.close (c.dialog.initialFile);
    EXPECT_EQ (c.results.back().getErrorMessage(),
               "The folder \"" + home ("Desktop").getFullPathName() + "\" does not exist. Choose a folder that does.");
    // The export did not create the missing folder again.
    EXPECT_FALSE (home ("Desktop").exists());

    // A folder that takes no new files.
    const auto locked = c.scratch ("locked");
    ASSERT_TRUE (locked.createDirectory().wasOk());
    // ReadOnlyFolder makes the folder refuse new files while it lives; enforced says whether that
    // took effect, and the test stops if it did not.
    const ulka::test::ReadOnlyFolder readOnly (locked);
    ASSERT_TRUE (readOnly.enforced) << "the folder still takes new files";
    c.panel.exportCollection (true);
    c.dialog.close (locked.getChildFile ("Pads"));
    const auto message = c.results.back().getErrorMessage();
    // startsWith, because the rest of the message carries the system's reason, which is not fixed
    // here.
    EXPECT_TRUE (message.startsWith ("Could not save \"" + locked.getChildFile ("Pads.zukaCol").getFullPathName()
                                     + "\": no file can be created in \"" + locked.getFullPathName() + "\""))
        << message;
    EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Names at the edge of the rules are written as typed.
    for (const auto& name : { juce::String ("Pad "), juce::String (" Pad"), longest })
    {
        SCOPED_TRACE (name);
        c.panel.exportCollection (true);
        c.dialog.close (exports.getChildFile (name));
        EXPECT_TRUE (c.results.back().wasOk()) << c.results.back().getErrorMessage();
        EXPECT_TRUE (c.exported (exports.getChildFile (name + ".zukaCol")).hasType ("KESTROW_COLLECTION"));
    }

    // Three files, "Pad ", " Pad" and longest, each with .zukaCol, and nothing else in the folder.
    EXPECT_EQ (exports.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3) << "nothing beside them";
}

// The name chosen is the collection file's name as it stands, a
// leading "~" and dots inside included; only the collection extension comes
// off, in any letter case. The working folder, on another disk, is never
// where anything goes.
TEST (CollectionExport, ANameIsExportedAsTypedWhateverTheWorkingFolder)
{
    Collections c;
    const auto exports = c.scratch ("exports");
    ASSERT_TRUE (exports.createDirectory().wasOk());
    // ready and kind() report whether the working folder could be moved and how; entries() later
    // lists anything created there.
    const ulka::test::WorkingFolderElsewhere workingFolder (c.scratch ("cwd"));
    ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();

    int exported = 0;

    for (const juce::String name : { "~Col", "~", "a~b", "Pads v1.2", "v1.2.3", "~root" })
    {
        for (const juce::String extension : { "", ".zukaCol", ".ZUKACOL" })
        {
            SCOPED_TRACE (name + extension);
            // childOf joins the name to exports as a child, and the ASSERT checks that names such
            // as "~" and "~root" give a plain child path.
            const auto file = PatchFileName::childOf (exports, name + ".zukaCol");
            ASSERT_EQ (file.getFullPathName(), exports.getFullPathName() + "/" + name + ".zukaCol");
            // Deleted first, so each export writes a fresh file and never asks to replace one.
            file.deleteFile();

            c.click ("Pads");
            c.panel.exportCollection (false);
            // Each name is chosen bare, with the lower-case extension and with the upper-case one;
            // all three must write the same file.
            c.dialog.close (PatchFileName::childOf (exports, name + extension));

            ASSERT_FALSE (c.results.empty());
            EXPECT_TRUE (c.results.back().wasOk()) << c.results.back().getErrorMessage();
            EXPECT_TRUE (c.askedAbout.isEmpty());
            const auto tree = c.exported (file);
            EXPECT_TRUE (tree.hasType ("KESTROW_COLLECTION"));
            // The root's name is the chosen name without any spelling of the extension.
            EXPECT_EQ (tree["name"].toString(), name);
            EXPECT_EQ (tree.getNumChildren(), 3);
            ++exported;
        }
    }

    // Six names times three spellings makes 18 exports.
    EXPECT_EQ (exported, 18);
    // Only six files, one per name, because the three spellings wrote the same file.
    EXPECT_EQ (exports.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 6) << "one file per name";
    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
    EXPECT_TRUE (c.alerts.openAlerts.empty()) << c.alertTexts().joinIntoString ("\n");
}

// The user browsed from the start folder into a subfolder, which was removed
// before the answer came: the answer names that folder as gone, as it does
// for the start folder itself.
TEST (CollectionExport, AnAnswerInsideASubfolderThatWasRemovedSaysTheFolderDoesNotExist)
{
    const ulka::test::FreshHome home;
    ASSERT_TRUE (home ("Desktop/Sounds/Pads").createDirectory().wasOk());
    Collections c;
    c.panel.selectedCollection = "Pads";

    // First only the innermost folder is removed, then its parent with it; both times the message
    // names the innermost folder.
    for (const auto* removed : { "Desktop/Sounds/Pads", "Desktop/Sounds" })
    {
        SCOPED_TRACE (removed);
        // Created again on each pass, since the pass before deleted it.
        ASSERT_TRUE (home ("Desktop/Sounds/Pads").createDirectory().wasOk());
        c.panel.exportCollection (true);
        ASSERT_EQ (c.dialog.initialFile.getFullPathName(), home ("Desktop/Pads").getFullPathName());
        ASSERT_TRUE (home (removed).deleteRecursively());

        c.dialog.close (home ("Desktop/Sounds/Pads/My Pads v1.2"));
        EXPECT_EQ (c.results.back().getErrorMessage(),
                   "The folder \"" + home ("Desktop/Sounds/Pads").getFullPathName() + "\" does not exist. Choose a folder that does.");
        EXPECT_EQ (c.alertTexts()[c.alertTexts().size() - 1], "ERROR: " + c.results.back().getErrorMessage());
        EXPECT_FALSE (home ("Desktop/Sounds/Pads").exists());
    }

    // Nothing was written anywhere under Desktop, and the removed folders were not created again.
    EXPECT_EQ (home ("Desktop").findChildFiles (juce::File::findFilesAndDirectories, true), juce::Array<juce::File>());
}

TEST (CollectionExport, AFailedWriteShowsAnError)
{
    Collections c;
    c.panel.selectedCollection = "Pads";

    // A folder where the file would go: nothing can be written there.
    const auto blocker = c.scratch ("exports/Pads.zukaCol");
    ASSERT_TRUE (blocker.createDirectory().wasOk());
    c.panel.exportCollection (true);
    // Chosen with the extension already on it, so the file to write is the blocking directory's
    // own path.
    c.dialog.close (blocker);

    ASSERT_EQ (c.results.size(), 1u);
    EXPECT_TRUE (c.results[0].failed());
    EXPECT_TRUE (blocker.isDirectory());
    ASSERT_EQ (c.alerts.openAlerts.size(), 1u);
    EXPECT_EQ (c.alerts.openAlerts.back()->title, "ERROR");
    EXPECT_TRUE (c.alerts.openAlerts.back()->message.contains (blocker.getFullPathName()));

    // A blank name is refused rather than made a file of spaces, a name
    // typed with a separator rather than made a folder of its first part.
    struct Refused { const char* chosen; juce::String message; };
    // As a path, "AC/DC" names a folder AC, which does not exist. The backslash form keeps one
    // name component, which is refused for its separator.
    const Refused refused[] { { "exports/   .zukaCol", "A collection file needs a name." },
                              { "exports/AC/DC", "The folder \"" + c.scratch ("exports/AC").getFullPathName()
                                                     + "\" does not exist. Choose a folder that does." },
                              { "exports/AC\\DC", "A collection file name cannot contain / or \\." } };

    for (const auto& r : refused)
    {
        SCOPED_TRACE (r.chosen);
        const auto before = c.results.size();
        c.panel.exportCollection (true);
        c.dialog.close (c.scratch (r.chosen));
        ASSERT_EQ (c.results.size(), before + 1);
        EXPECT_EQ (c.results.back().getErrorMessage(), r.message);
    }

    // Only the blocking folder exists afterwards.
    EXPECT_EQ (c.scratch ("exports").findChildFiles (juce::File::findFilesAndDirectories, true), juce::Array<juce::File> { blocker });
    // Four alerts: the failed write plus one for each refused name.
    EXPECT_EQ (c.alerts.openAlerts.size(), 4u);
}

TEST (CollectionExport, IntoAReadOnlyFolderShowsAnErrorAndKeepsTheEarlierExport)
{
    Collections c;
    c.panel.selectedCollection = "Pads";

    const auto folder = c.scratch ("readonly");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto earlier = folder.getChildFile ("Pads.zukaCol");
    c.panel.exportCollection (true);
    c.dialog.close (earlier);
    ASSERT_EQ (c.results.size(), 1u);
    ASSERT_TRUE (c.results[0].wasOk());
    // Bytes of the first export, compared with the file after the second export fails.
    const auto bytes = fileBytes (earlier);

    ulka::test::ReadOnlyFolder locked (folder);
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

    c.panel.exportCollection (true);
    c.dialog.close (earlier);
    ASSERT_EQ (c.results.size(), 2u);
    EXPECT_TRUE (c.results[1].failed());
    // One alert only, since the first export succeeded without an alert.
    EXPECT_EQ (c.alertTexts().size(), 1);
    EXPECT_TRUE (c.alertTexts()[0].startsWith ("ERROR: "));
    // The earlier export is byte-for-byte unchanged after the failed write.
    EXPECT_EQ (fileBytes (earlier), bytes);
}

//==============================================================================
TEST (CollectionImport, RefusesWithAWarningAndWritesNothing)
{
    const auto collectionExists = juce::String ("A collection already exists with the name: Pads\nTo avoid overwriting "
                                                "patches, please rename or remove the existing collection and try importing again.");
    const auto corrupted = juce::String ("The imported file is corrupted and cannot be read.");
    const auto noUserFolder = juce::String ("Could not place the imported patches in User Directory.\n"
                                            "Please add a valid User Directory location and re-attempt the import.");

    struct Case
    {
        const char* what;
        std::function<juce::File (Collections&)> prepare;
        juce::String message;
    };

    // Each case prepares a file, or changes the folder list, on a new fixture before importFrom. A
    // plain-text file, an empty file, a missing file and a root of another type are all read as
    // corrupted. A missing instrument gives the instrument message with nothing after the colon,
    // and one that differs only in letter case is refused too.
    const std::vector<Case> cases = {
        { "plain XML", [] (Collections& c) { auto f = c.scratch ("in/plain.zukaCol"); f.getParentDirectory().createDirectory();
                                              // Plain XML that is not gzipped: read as corrupted.
                                              f.replaceWithText ("<KESTROW_COLLECTION name=\"X\" instrument=\"Ulka\"/>"); return f; },
          corrupted },
        { "empty file", [] (Collections& c) { auto f = c.scratch ("in/empty.zukaCol"); f.getParentDirectory().createDirectory();
                                               // A file of zero bytes.
                                               f.create(); return f; },
          corrupted },
        { "missing file", [] (Collections& c) { return c.scratch ("in/none.zukaCol"); }, corrupted },
        { "another root", [] (Collections& c) { return writeCollection (c.scratch ("in/root.zukaCol"), "X", "Ulka", { patchTree ("A") }, "patch"); },
          corrupted },
        { "no instrument", [] (Collections& c) { return writeCollection (c.scratch ("in/i.zukaCol"), "X", nullptr, { patchTree ("A") }); },
          "The imported file belongs to a different instrument: " },
        { "another instrument", [] (Collections& c) { return writeCollection (c.scratch ("in/o.zukaCol"), "X", "ulka", { patchTree ("A") }); },
          "The imported file belongs to a different instrument: ulka" },
        { "existing collection", [] (Collections& c) { return writeCollection (c.scratch ("in/p.zukaCol"), "Pads", "Ulka", { patchTree ("A") }); },
          collectionExists },
        { "user entry emptied", [] (Collections& c) { c.folders.set (1, juce::File());
                                                       // The user folder entry is emptied.
                                                       return writeCollection (c.scratch ("in/u.zukaCol"), "X", "Ulka", { patchTree ("A") }); },
          noUserFolder },
        { "user entry a file", [] (Collections& c) { c.folders.set (1, c.scratch ("in/u.zukaCol"));
                                                      // The user entry points at the import file itself, a
                                                      // file rather than a folder.
                                                      return writeCollection (c.scratch ("in/u.zukaCol"), "X", "Ulka", { patchTree ("A") }); },
          noUserFolder },
        { "no user entry", [] (Collections& c) { c.folders.removeLast();
                                                  // The user entry is removed, leaving only the
                                                  // factory folder.
                                                  return writeCollection (c.scratch ("in/v.zukaCol"), "X", "Ulka", { patchTree ("A") }); },
          noUserFolder },
    };

    for (const auto& cs : cases)
    {
        // A new fixture per case, since several cases change the folder list.
        Collections c;
        const auto file = cs.prepare (c);
        c.panel.importFrom (file);

        ASSERT_EQ (c.alerts.openAlerts.size(), 1u) << cs.what;
        const auto& alert = *c.alerts.openAlerts.back();
        EXPECT_EQ (alert.title, "WARNING") << cs.what;
        EXPECT_EQ (alert.message, cs.message) << cs.what;
        EXPECT_EQ (alert.firstButton.getButtonText(), "OK") << cs.what;
        EXPECT_TRUE (c.importResults.empty()) << cs.what;
        // Nothing in the user folder, and no patch file written next to the import file.
        EXPECT_TRUE (c.scratch ("user").findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty()) << cs.what;
        EXPECT_FALSE (c.scratch ("in/A.xml").exists()) << cs.what;
    }
}

TEST (CollectionImport, WritesNewValidPatchesIntoTheUserFolderAndCounts)
{
    Collections c;
    auto noParameters = patchTree ("Bare");
    // Bare loses its parameter data and so is invalid. The collection holds One, Bare, Lead
    // (already in the library), Two and Three.
    noParameters.removeChild (noParameters.getChildWithName (BI::paramDataID), nullptr);
    // "pads" differs from the library's "Pads" in letter case only.
    const auto file = writeCollection (c.scratch ("in/pads.zukaCol"), "pads", "Ulka",
                                       { patchTree ("One"), noParameters, patchTree ("Lead"), patchTree ("Two"), patchTree ("Three") });

    // Through the button and its chooser: a cancelled chooser does nothing.
    juce::File chosen;
    // openDialog answers at once with whatever chosen holds: an empty file the first time, a
    // cancel.
    c.panel.openDialog = [&chosen] (std::function<void (const juce::File&)> whenClosed) { whenClosed (chosen); };
    c.panel.importCollection();
    EXPECT_TRUE (c.importResults.empty());

    chosen = file;
    c.panel.importButton.triggerClick();
    ulka::test::pumpBrowserMessages();

    // {3,1,1}: One, Two and Three imported, Bare invalid, Lead a duplicate.
    ASSERT_EQ (c.importResults, (std::vector<std::vector<int>> { { 3, 1, 1 } }));
    EXPECT_EQ (c.panel.importedCount, 3);
    EXPECT_TRUE (c.alerts.openAlerts.empty());
    // Sorted by file name, so One, Three, Two.
    EXPECT_EQ (c.userFiles(), (juce::Array<juce::File> { c.folders[1].getChildFile ("One.xml"),
                                                          c.folders[1].getChildFile ("Three.xml"),
                                                          c.folders[1].getChildFile ("Two.xml") }));

    // Each file is its patch as XML text with CR LF line ends.
    const auto text = c.folders[1].getChildFile ("Two.xml").loadFileAsString();
    // The XML declaration and CR LF line end start each written file.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (juce::ValueTree::fromXml (text).isEquivalentTo (patchTree ("Two")));

    // The library learns of them only by the shell's rescan.
    EXPECT_EQ (c.library.getLibraryTree().getNumChildren(), 4);
}

TEST (CollectionImport, NeverWritesOutsideTheUserFolderNorOverAFile)
{
    Collections c;
    const auto keep = c.folders[1].getChildFile ("Keep.xml");
    // Keep.xml exists with text that is no patch; the imported patch named Keep must not overwrite
    // it.
    keep.replaceWithText ("<not a patch/>");
    const auto keepBytes = fileBytes (keep);

    auto firstTwin = patchTree ("Twin");
    // Two patches named Twin; only the first, marked by its author, may be written.
    firstTwin.getChildWithName (BI::metaDataID).setProperty (BI::authorID, "first", nullptr);

    // A child that is no patch, though it carries a patch's parts.
    juce::ValueTree notAPatch ("preset");
    for (const auto& part : patchTree ("Other"))
        notAPatch.appendChild (part.createCopy(), nullptr);

    // Seven children: "../x", "a/b" and "" are bad names, Keep would overwrite a file, the first
    // Twin is new, the second duplicates it, and notAPatch has the wrong type.
    const auto file = writeCollection (c.scratch ("in/x.zukaCol"), "X", "Ulka",
                                       { patchTree ("../x"), patchTree ("a/b"), patchTree (""), patchTree ("Keep"),
                                         firstTwin, patchTree ("Twin"), notAPatch });
    c.panel.importFrom (file);

    // {1,4,2}: the first Twin imported; "../x", "a/b", "" and notAPatch invalid; Keep and the
    // second Twin duplicates.
    ASSERT_EQ (c.importResults, (std::vector<std::vector<int>> { { 1, 4, 2 } }));
    EXPECT_EQ (c.userFiles(), (juce::Array<juce::File> { keep, c.folders[1].getChildFile ("Twin.xml") }));
    EXPECT_EQ (fileBytes (keep), keepBytes);
    // The first Twin wins: its author "first" is what was written.
    EXPECT_EQ (juce::ValueTree::fromXml (c.folders[1].getChildFile ("Twin.xml").loadFileAsString())
                   .getChildWithName (BI::metaDataID)[BI::authorID], juce::var ("first"));
    // "../x" was not written into the scratch root, nor was "a/b" made into a subfolder.
    EXPECT_FALSE (c.scratch ("x.xml").exists());
    EXPECT_FALSE (c.scratch ("user/a").exists());
}

// Each patch is written under its own name in the user folder,
// whatever the working folder; "~Pad" is no home folder, nor a file to move
// there from another disk.
TEST (CollectionImport, EveryPatchIsWrittenUnderItsNameWhateverTheWorkingFolder)
{
    Collections c;
    const juce::String names[] { "~Pad", "~", "a~b", "Pad v1.2", "v1.2.3", "~root" };
    std::vector<juce::ValueTree> patches;

    for (const auto& name : names)
        patches.push_back (patchTree (name));

    // The collection file's own name has a tilde and dots too.
    const auto file = writeCollection (c.scratch ("in/~Tilde v1.2.zukaCol"), "~Tilde", "Ulka", patches);
    const ulka::test::WorkingFolderElsewhere workingFolder (c.scratch ("cwd"));
    ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();

    // The working folder is already elsewhere when the import runs.
    c.panel.importFrom (file);

    // All six imported, none invalid or duplicated.
    ASSERT_EQ (c.importResults, (std::vector<std::vector<int>> { { 6, 0, 0 } }));
    EXPECT_TRUE (c.alerts.openAlerts.empty()) << c.alertTexts().joinIntoString ("\n");

    for (const auto& name : names)
    {
        // Read back through the same childOf join, so each name maps to one file in the user
        // folder.
        const auto written = PatchFileName::childOf (c.folders[1], name + ".xml");
        EXPECT_TRUE (juce::ValueTree::fromXml (written.loadFileAsString()).isEquivalentTo (patchTree (name))) << name;
    }

    EXPECT_EQ (c.userFiles().size(), 6);
    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
}

TEST (CollectionImport, AReadOnlyUserFolderImportsNothingAndSaysSo)
{
    Collections c;
    ulka::test::ReadOnlyFolder locked (c.folders[1]);
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

    c.panel.importFrom (writeCollection (c.scratch ("in/x.zukaCol"), "X", "Ulka", { patchTree ("One"), patchTree ("Two") }));

    // Nothing counted as imported, invalid or duplicate.
    ASSERT_EQ (c.importResults, (std::vector<std::vector<int>> { { 0, 0, 0 } }));
    EXPECT_TRUE (c.userFiles().isEmpty());
    ASSERT_EQ (c.alerts.openAlerts.size(), 1u);
    EXPECT_EQ (c.alerts.openAlerts[0]->title, "ERROR");
    // The error names a file the import tried to write, inside the user folder.
    EXPECT_TRUE (c.alerts.openAlerts[0]->message.contains (c.folders[1].getChildFile ("Two.xml").getFullPathName()));
}

//==============================================================================
namespace
{
// Records each node passed to nodeRemoved, so a test can count the library's removal reports and
// check what they carry.
struct RemovalWatcher : KwJuce_ZUZ_MDL_Manager::Listener
{
    void nodeRemoved (juce::ValueTree& node) override { removed.push_back (node); }
    std::vector<juce::ValueTree> removed;
};

juce::StringArray libraryNames (KwJuce_ZUZ_MDL_Manager& library)
{
    juce::StringArray names;
    for (const auto& node : library.getLibraryTree())
        names.add (node[BI::nameID].toString());
    return names;
}

// The trash of the test's own home folder.
juce::File trashFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Runs only in a home folder inside the temp folder's parent, so deletes never reach a real
    // trash.
    EXPECT_TRUE (home.isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory).getParentDirectory()))
        << "the tests must run in a home folder of their own";
    // The trash's files folder under .local/share.
    return home.getChildFile (".local/share/Trash/files");
}
}

TEST (CollectionDelete, NeedsAVisibleSelectionAndAsksNamingTheCollection)
{
    Collections c;
    int trashed = 0;
    // moveToTrash counts its calls and always fails, so any trash attempt shows in trashed.
    c.panel.moveToTrash = [&trashed] (const juce::File&) { ++trashed; return juce::Result::fail ("refused"); };

    // Clicked, then the selection was cleared by a rebuild or a click on the empty area.
    c.panel.selectedCollection = "Pads";
    // A name set but no row selected: no question.
    c.panel.deleteButton.triggerClick();
    ulka::test::pumpBrowserMessages();
    EXPECT_TRUE (c.alerts.openAlerts.empty());

    c.click ("Pads");
    c.panel.exportList.mouseDown (ulka::test::mouseOn (c.panel.exportList, 1.0f, 1.0f, ulka::test::leftButton));
    // The row was selected, then cleared by the click on the empty area: no question.
    c.panel.deleteSelectedCollection();
    EXPECT_TRUE (c.alerts.openAlerts.empty());

    c.click ("Pads");
    c.panel.deleteSelectedCollection();
    ASSERT_EQ (c.alerts.openAlerts.size(), 1u);
    const auto& alert = *c.alerts.openAlerts.back();
    EXPECT_EQ (alert.title, "WARNING");
    EXPECT_EQ (alert.message, "Move the collection \"Pads\" with its 3 patches to the trash?\nThis action cannot be undone.");
    EXPECT_EQ (alert.firstButton.getButtonText(), "Delete");
    EXPECT_EQ (alert.secondButton.getButtonText(), "Cancel");

    // Cancel (1) and no button (-1) both leave the files and the library alone.
    for (const int answer : { 1, -1 })
        alert.onResult (answer);
    EXPECT_EQ (trashed, 0);
    EXPECT_EQ (c.library.getLibraryTree().getNumChildren(), 4);
}

TEST (CollectionDelete, MovesOnlyThatCollectionsFilesToTheTrash)
{
    Collections c;
    const auto trash = trashFolder();
    ASSERT_TRUE (trash.createDirectory());
    RemovalWatcher watcher;
    c.library.addListener (&watcher);
    // Removed outside the program: its node stays.
    ASSERT_TRUE (c.scratch ("patches/Mid.xml").deleteFile());
    // selectPatch leaves an undo step, so the test can show that the delete clears the undo
    // history.
    c.library.selectPatch ("Zeta", false);
    ASSERT_TRUE (c.undo.canUndo());

    c.click ("Pads");
    c.panel.deleteSelectedCollection();
    ASSERT_EQ (c.alerts.openAlerts.size(), 1u);
    // 0 is Delete.
    c.alerts.openAlerts.back()->onResult (0);

    // Zeta and Alpha left the library; Lead is in another collection.
    EXPECT_EQ (libraryNames (c.library), juce::StringArray ("Lead", "Mid"));
    EXPECT_FALSE (c.scratch ("patches/Zeta.xml").exists());
    EXPECT_FALSE (c.scratch ("patches/Alpha.xml").exists());
    EXPECT_TRUE (c.scratch ("patches/Lead.xml").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("Zeta.xml").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("Alpha.xml").existsAsFile());
    EXPECT_FALSE (c.undo.canUndo());
    // One report, carrying a tree that is no longer valid, rather than one report per patch.
    ASSERT_EQ (watcher.removed.size(), 1u);
    EXPECT_FALSE (watcher.removed[0].isValid());
    // Pads stays a row, since Mid's node still names it.
    EXPECT_EQ (typesOf (c.panel.collectionsTree), juce::StringArray ("Leads", "Pads"));
    EXPECT_TRUE (c.panel.selectedCollection.isEmpty());
    EXPECT_EQ (c.alerts.openAlerts.size(), 1u) << "no error: the missing file is no failure";

    c.library.removeListener (&watcher);
    trash.getParentDirectory().deleteRecursively();
}

// A new account has never used the trash: the delete makes it, with a record
// for each file that lets a file manager put the file back.
TEST (CollectionDelete, OnAnAccountWithoutATrashMakesItAndRecordsWhereEachFileCameFrom)
{
    Collections c;
    const auto trash = trashFolder().getParentDirectory();
    // Both the .local/share trash and a .Trash folder in the home are removed, so the delete must
    // create the trash itself.
    trash.deleteRecursively();
    juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Trash").deleteRecursively();

    c.click ("Pads");
    // deleteCollection runs without the confirmation alert, so any alert open afterwards is an
    // error.
    c.panel.deleteCollection();

    EXPECT_TRUE (c.alerts.openAlerts.empty()) << c.alertTexts().joinIntoString ("\n");
    EXPECT_EQ (libraryNames (c.library), juce::StringArray ("Lead"));

    for (const auto* name : { "Zeta", "Mid", "Alpha" })
    {
        SCOPED_TRACE (name);
        const auto original = c.scratch (juce::String ("patches/") + name + ".xml");
        EXPECT_FALSE (original.exists());
        EXPECT_TRUE (trash.getChildFile ("files").getChildFile (original.getFileName()).existsAsFile());

        const auto info = trash.getChildFile ("info").getChildFile (original.getFileName() + ".trashinfo");
        juce::StringArray lines;
        lines.addLines (info.loadFileAsString());
        lines.removeEmptyStrings();
        // Three non-empty lines: the header, Path and DeletionDate.
        ASSERT_EQ (lines.size(), 3) << info.loadFileAsString();
        EXPECT_EQ (lines[0], "[Trash Info]");
        // The scratch folder's path has nothing that needs escaping.
        ASSERT_FALSE (original.getFullPathName().containsAnyOf (" %#?"));
        EXPECT_EQ (lines[1], "Path=" + original.getFullPathName());
        EXPECT_TRUE (lines[2].startsWith ("DeletionDate=")) << lines[2];
        const auto date = lines[2].fromFirstOccurrenceOf ("=", false, false);
        // Local time, YYYY-MM-DDThh:mm:ss.
        ASSERT_EQ (date.length(), 19) << date;
        const auto field = [&date] (int start, int length) { return date.substring (start, start + length).getIntValue(); };
        // juce::Time counts months from zero, hence the minus one; the last argument true reads
        // the fields as local time.
        const juce::Time parsed (field (0, 4), field (5, 2) - 1, field (8, 2), field (11, 2), field (14, 2), field (17, 2), 0, true);
        EXPECT_EQ (date.substring (4, 5) + date.substring (7, 8) + date.substring (10, 11) + date.substring (13, 14)
                       + date.substring (16, 17),
                   "--T::");
        // Within 600 seconds of now, so the stamp is current and in local time.
        EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - parsed).inSeconds()), 600.0) << date;
    }

    for (const auto& folder : { trash, trash.getChildFile ("files"), trash.getChildFile ("info") })
    {
        struct stat info {};
        ASSERT_EQ (stat (folder.getFullPathName().toRawUTF8(), &info), 0) << folder.getFullPathName();
        // Each trash folder is created with owner-only permissions, 0700.
        EXPECT_EQ (info.st_mode & 0777, 0700u) << folder.getFullPathName();
    }

    trash.deleteRecursively();
}

// Each file of the collection goes into the trash under its own
// name, with a record leading back to it, whatever the working folder.
TEST (CollectionDelete, EveryFileGoesIntoTheTrashUnderItsNameWhateverTheWorkingFolder)
{
    Collections c;
    const auto trash = trashFolder().getParentDirectory();
    trash.deleteRecursively();
    const juce::String names[] { "~Pad", "~", "a~b", "Pad v1.2", "v1.2.3", "~root" };

    // Patches of the collection "~Tilde v1.2" beside the others, in the
    // library file and the live library.
    for (const auto& name : names)
    {
        const auto file = PatchFileName::childOf (c.scratch ("patches"), name + ".xml");
        ASSERT_TRUE (file.replaceWithText (patchText (name, "~Tilde v1.2", "0.5")));
        c.library.getLibraryTree().appendChild (KwJuce_ZUZ_MDL_Manager::parsePatchMetadata (
            juce::ValueTree::fromXml (*juce::parseXML (file)), file.getFullPathName()), nullptr);
    }

    // The library file is rewritten from the live tree, so the new patches are members of their
    // collection.
    auto stored = c.library.getLibraryTree().createCopy();
    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (stored, c.libraryFile()).wasOk());

    const ulka::test::WorkingFolderElsewhere workingFolder (c.scratch ("cwd"));
    ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();

    c.click ("~Tilde v1.2");
    c.panel.deleteCollection();

    EXPECT_TRUE (c.alerts.openAlerts.empty()) << c.alertTexts().joinIntoString ("\n");
    // The four original patches remain.
    EXPECT_EQ (libraryNames (c.library), juce::StringArray ("Zeta", "Lead", "Mid", "Alpha"));

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto original = PatchFileName::childOf (c.scratch ("patches"), name + ".xml");
        EXPECT_FALSE (original.exists());
        EXPECT_TRUE (PatchFileName::childOf (trash.getChildFile ("files"), name + ".xml").existsAsFile());

        juce::StringArray record;
        record.addLines (PatchFileName::childOf (trash.getChildFile ("info"), name + ".xml.trashinfo").loadFileAsString());
        EXPECT_EQ (record[0], "[Trash Info]");
        // The Path value is URL-escaped; removing the escapes must give back the original path,
        // spaces and tildes included.
        EXPECT_EQ (juce::URL::removeEscapeChars (record[1].fromFirstOccurrenceOf ("Path=", false, false)), original.getFullPathName());
    }

    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
    trash.deleteRecursively();
}

TEST (CollectionDelete, FilesThatStayKeepTheirNodesAndAreReportedWithTheReason)
{
    Collections c;
    // A file where the trash would be: nothing can move, whoever runs this.
    const auto trash = trashFolder().getParentDirectory();
    trash.deleteRecursively();
    ASSERT_TRUE (trash.replaceWithText ("in the way"));

    RemovalWatcher watcher;
    c.library.addListener (&watcher);

    c.click ("Pads");
    c.panel.deleteCollection();

    c.library.removeListener (&watcher);
    // Nothing left the library, so no panel is told that something did.
    EXPECT_TRUE (watcher.removed.empty());

    // All four nodes stay, because no file could be moved.
    EXPECT_EQ (libraryNames (c.library), juce::StringArray ("Zeta", "Lead", "Mid", "Alpha"));
    for (const auto* name : { "Zeta", "Mid", "Alpha" })
        EXPECT_TRUE (c.scratch (juce::String ("patches/") + name + ".xml").existsAsFile()) << name;

    ASSERT_EQ (c.alerts.openAlerts.size(), 1u);
    const auto& message = c.alerts.openAlerts[0]->message;
    EXPECT_EQ (c.alerts.openAlerts[0]->title, "ERROR");
    EXPECT_TRUE (message.contains (c.scratch ("patches/Alpha.xml").getFullPathName())) << message;
    EXPECT_TRUE (message.contains (trash.getFullPathName())) << "names what is in the way: " << message;
    // Either system text is accepted, since the failing call may be creating the folder or a path
    // under it.
    EXPECT_TRUE (message.contains ("File exists") || message.contains ("Not a directory")) << "and why: " << message;

    // The blocking file is removed, so later tests find no file where the trash should be.
    trash.deleteFile();
}

// The trash on a disk of its own with less room than a patch: that patch
// stays whole with its node, nothing of it is left in the trash, and the
// error says why.
TEST (CollectionDelete, APatchTooBigForTheTrashsDiskStaysAndTheErrorSaysWhy)
{
    Collections c;
    const auto trash = trashFolder().getParentDirectory();
    trash.deleteRecursively();
    const auto zeta = c.scratch ("patches/Zeta.xml");
    // 12500 lines of 17 characters make Zeta about 212,500 bytes, larger than the 64 KiB disk.
    ASSERT_TRUE (zeta.appendText (juce::String::repeatedString ("<!-- padding -->\n", 12500)));
    const auto before = fileBytes (zeta);

    {
        // A 64 KiB disk at the trash path, for this block only.
        const ulka::test::SeparateDisk disk (ulka::test::SeparateDisk::best(), trash, 64 * 1024);
        ASSERT_TRUE (disk.ready) << ulka::test::SeparateDisk::name (disk.kind);

        c.click ("Pads");
        c.panel.deleteCollection();

        // Byte-for-byte unchanged: no part of the patch was moved.
        EXPECT_TRUE (fileBytes (zeta) == before);
        EXPECT_TRUE (libraryNames (c.library).contains ("Zeta"));
        EXPECT_FALSE (trash.getChildFile ("files/Zeta.xml").exists());
        EXPECT_FALSE (trash.getChildFile ("info/Zeta.xml.trashinfo").exists());

        ASSERT_EQ (c.alerts.openAlerts.size(), 1u);
        const auto& message = c.alerts.openAlerts[0]->message;
        EXPECT_EQ (c.alerts.openAlerts[0]->title, "ERROR");
        EXPECT_TRUE (message.contains (zeta.getFullPathName())) << message;
        // strerror(ENOSPC) is the system's text for a full device, so the message carries the
        // reason.
        EXPECT_TRUE (message.contains (std::strerror (ENOSPC))) << "and why: " << message;
    }

    trash.deleteRecursively();
}
