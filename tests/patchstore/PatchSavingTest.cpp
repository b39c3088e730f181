/*
 * Covers how patches and their file names are saved. It checks the merging of save-panel input
 * into metadata, turning a typed name into one file in a folder, and refusing names that are
 * unsafe or that the file system would hide or alter. It also covers the manager's save,
 * overwrite, metadata rewrite and save-over-current operations. The PatchSaving fixture gives each
 * test a fresh processor, its patch manager and an empty scratch folder. Announcements records
 * listener calls from its construction to its destruction, so one scope shows exactly what one
 * operation announced. Success is checked on disk through readTree and byte comparisons, and a
 * failure must leave the files, current patch, library tree and parameters unchanged.
 */
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/PatchFileName.h"
#include "processor/PluginProcessor.h"

#include "params/ParameterSuffix.h"

#include "PatchStoreTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
using ulka::test::fileBytes;
using ulka::test::plainValue;
using ulka::test::saveInput;
using ulka::test::ScratchFolder;
using ulka::test::setPlain;

std::unique_ptr<UlkaAudioProcessor> makeProcessor()
{
    return std::make_unique<UlkaAudioProcessor>();
}

// Records the patch manager's announcements in order.
struct Announcements : KwJuce_UniversalPatchManager::Listener
{
    // Registers in the constructor and unregisters in the destructor, so an instance declared
    // inside a loop body hears only that pass.
    explicit Announcements (KwJuce_UniversalPatchManager& m) : manager (m) { manager.addListener (this); }
    ~Announcements() override { manager.removeListener (this); }

    void prePatchChange (KwJuce_UniversalPatchManager*) override { events.push_back ("pre"); }
    void patchChanged (KwJuce_UniversalPatchManager*) override { events.push_back ("changed"); }
    void patchOverwritten (KwJuce_UniversalPatchManager*) override { events.push_back ("overwritten"); }
    void patchSaveFailed (KwJuce_UniversalPatchManager*) override { events.push_back ("failed"); }

    KwJuce_UniversalPatchManager& manager;
    std::vector<std::string> events;
};


// Returns an invalid tree when the file is missing or is not XML, so later getChildWithName calls
// give empty results instead of failing.
juce::ValueTree readTree (const juce::File& file)
{
    auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

// Gives the property names in stored order, because the tests check the order of the metadata as
// well as its values.
juce::StringArray propertyNames (const juce::ValueTree& tree)
{
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add (tree.getPropertyName (i).toString());
    return names;
}
}

//==============================================================================
TEST (PatchMetadataMerge, TheSavePanelInputBecomesTheMetadata)
{
    struct Case
    {
        const char* what;
        juce::NamedValueSet input;
        juce::StringArray expectedNames;
        juce::StringArray expectedValues;
    };

    const juce::StringArray templateNames { "name", "author", "collection", "notes", "category", "types", "timbres", "favourite", "instrument" };
    auto withExtra = templateNames;
    withExtra.add ("macro_label1");

    // Tag keys typesN and timbresN are gathered into one list ending in a comma, with empty
    // entries skipped. types0 Mono, an empty types1 and types2 Legato give "Mono,Legato,", and
    // timbres9 alone gives "Warm,". path is dropped, and other keys that are not in the template,
    // such as macro_label1, come after instrument.
    const std::vector<Case> cases {
        { "tags from places 0 and 2, place 1 empty, place 9 read too",
          { { "name", "P" }, { "types0", "Mono" }, { "types1", "" }, { "types2", "Legato" }, { "timbres9", "Warm" } },
          templateNames, { "P", "", "", "", "", "Mono,Legato,", "Warm,", "0", "Ulka" } },
        { "no tags at all; an empty author and a path are not written",
          { { "name", "P" }, { "author", "" }, { "path", "/tmp/elsewhere/P.xml" } },
          templateNames, { "P", "", "", "", "", "", "", "0", "Ulka" } },
        { "an extra property follows instrument",
          { { "name", "P" }, { "collection", "User" }, { "macro_label1", "Cutoff" } },
          withExtra, { "P", "", "User", "", "", "", "", "0", "Ulka", "Cutoff" } },
    };

    auto p = makeProcessor();

    for (const auto& c : cases)
    {
        juce::ValueTree input ("IVT");
        for (const auto& property : c.input)
            input.setProperty (property.name, property.value, nullptr);

        // A fresh template for each case, so no property from an earlier case carries over.
        auto patch = p->getPatchManager().createPatchTemplate();
        p->getPatchManager().parseUserInputtedMetadata (patch, input.createCopy());

        const auto metadata = patch.getChildWithName ("metadata");
        ASSERT_EQ (propertyNames (metadata), c.expectedNames) << c.what;
        for (int i = 0; i < c.expectedValues.size(); ++i)
        {
            EXPECT_EQ (metadata[metadata.getPropertyName (i)].toString(), c.expectedValues[i]) << c.what << ", " << i;
            // Every value must be a string, including favourite's "0".
            EXPECT_TRUE (metadata[metadata.getPropertyName (i)].isString()) << c.what << ", " << i;
        }
    }
}

//==============================================================================
TEST (PatchFileName, RefusesNamesThatCouldWriteOutsideTheFolder)
{
    ScratchFolder scratch;
    const auto folder = scratch.folder.getFullPathName();

    // Each of these names climbs out of the folder, holds a separator, is empty or blank, is a dot
    // name, holds a control character or is absolute. resolve must fail and leave the output file
    // empty, and check must fail as well.
    for (const auto* name : { "../x", "a/b", "a\\b", "", "  ", ".", "..", "tab\there", "line\nbreak", "/abs" })
    {
        juce::File file;
        EXPECT_TRUE (PatchFileName::resolve (folder, name, file).failed()) << "\"" << name << "\"";
        EXPECT_EQ (file, juce::File()) << name;
        EXPECT_TRUE (PatchFileName::check (name).failed()) << name;
    }

    // A relative folder is refused whatever the name.
    juce::File file;
    EXPECT_TRUE (PatchFileName::resolve ("relative/folder", "Pad", file).failed());

    // Names that merely look unusual stay what they are, right in the folder.
    for (const auto* name : { "~Pad", "Pad 1 (dark)", "Grand Piano.", "Ümlaut" })
    {
        juce::File resolved;
        // CharPointer_UTF8, so that the umlaut name is read as UTF-8.
        ASSERT_TRUE (PatchFileName::resolve (folder, juce::CharPointer_UTF8 (name), resolved).wasOk()) << name;
        EXPECT_EQ (resolved.getParentDirectory(), scratch.folder) << name;
        EXPECT_EQ (resolved.getFileName(), juce::String (juce::CharPointer_UTF8 (name)) + ".xml") << name;
    }
}

// A name becomes one plain file name in its folder: nothing in it is path
// syntax, whatever the working folder or the users on the machine.
TEST (PatchFileName, AChildIsOnePlainFileNameInItsFolder)
{
    ScratchFolder scratch;
    const auto& folder = scratch.folder;
    // The expected path: the folder's full path, a slash, then the name unchanged.
    const auto in = [&folder] (const juce::String& name) { return folder.getFullPathName() + "/" + name; };

    // "~root" would be root's home folder to juce::File::getChildFile, and
    // "~Pad" a path relative to the working folder.
    for (const auto* name : { "~Pad", "~", "~root", "~/x.xml", "a~b", "Pad v1.2", "v1.2.3", "~Pad.xml", "...x", "Pad " })
    {
        const juce::String typed (name);
        const auto child = PatchFileName::childOf (folder, typed);

        // A slash means the name is not a single file name, so childOf gives an empty file. In
        // this list only "~/x.xml" takes that branch.
        if (typed.containsChar ('/'))
        {
            EXPECT_EQ (child, juce::File()) << name;
            continue;
        }

        EXPECT_EQ (child.getFullPathName(), in (typed)) << name;
        EXPECT_EQ (child.getParentDirectory(), folder) << name;
        EXPECT_EQ (child.getFileName(), typed) << name;
    }

    // Empty names, dot names and anything containing a slash have no child.
    for (const auto* name : { "", ".", "..", "a/b", "/abs" })
        EXPECT_EQ (PatchFileName::childOf (folder, name), juce::File()) << "\"" << name << "\"";

    // Only a folder with a full path has children.
    EXPECT_EQ (PatchFileName::childOf (juce::File(), "Pad"), juce::File());
    // The root folder counts as having a full path, and "/~Pad" shows that the tilde is kept as a
    // plain character.
    EXPECT_EQ (PatchFileName::childOf (juce::File ("/"), "~Pad").getFullPathName(), "/~Pad");

    // The resolved patch file is the same plain child, ".xml" added.
    for (const auto* name : { "~Pad", "~", "~root", "a~b", "Pad v1.2", "v1.2.3" })
    {
        juce::File resolved;
        // resolve appends ".xml" and places the result directly in the folder, with the tilde and
        // the dots kept.
        ASSERT_TRUE (PatchFileName::resolve (folder.getFullPathName(), name, resolved).wasOk()) << name;
        EXPECT_EQ (resolved.getFullPathName(), in (juce::String (name) + ".xml")) << name;
    }
}

// Only the kind's own extension comes off a chosen file's name, in any
// letter case; every other dot is part of the name.
TEST (PatchFileName, OnlyTheKindsOwnExtensionIsTakenOffAChosenName)
{
    struct Case { const char* fileName; const char* extension; const char* name; };
    // Only a trailing match of the given extension is removed, compared without regard to letter
    // case, and only once. "Pad.xml.xml" keeps "Pad.xml", "Pad.txt" and "Padxml" stay whole, and
    // ".xml" alone becomes an empty name.
    const Case cases[] {
        { "Pad v1.2", ".xml", "Pad v1.2" },
        { "Pad v1.2.xml", ".xml", "Pad v1.2" },
        { "Pad v1.2.XML", ".xml", "Pad v1.2" },
        { "Pad v1.2.Xml", ".xml", "Pad v1.2" },
        { "v1.2.3", ".xml", "v1.2.3" },
        { "~Pad.xml", ".xml", "~Pad" },
        { "Pad.txt", ".xml", "Pad.txt" },
        { "Pad.xml.xml", ".xml", "Pad.xml" },
        { "Padxml", ".xml", "Padxml" },
        { ".xml", ".xml", "" },
        { "Pads v1.2", ".zukaCol", "Pads v1.2" },
        { "Pads v1.2.zukaCol", ".zukaCol", "Pads v1.2" },
        { "Pads v1.2.ZUKACOL", ".zukaCol", "Pads v1.2" },
        { "Pads.xml", ".zukaCol", "Pads.xml" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PatchFileName::withoutExtension (c.fileName, c.extension), juce::String (c.name)) << c.fileName;

    EXPECT_EQ (PatchFileName::withoutExtension ("Pad v1.2.xml"), "Pad v1.2") << "\".xml\" unless told otherwise";
}

// A chooser answer in a folder that is not there says so, wherever that
// folder is; a "\\" in the name and an answer with no full path are refused.
TEST (PatchFileName, AChosenFileInAFolderThatIsGoneSaysTheFolderDoesNotExist)
{
    ScratchFolder scratch;
    // Creates a nested folder and then deletes it, so its parent exists while it does not.
    const auto gone = scratch ("browsed/into");
    ASSERT_TRUE (gone.createDirectory().wasOk());
    ASSERT_TRUE (gone.deleteRecursively());

    for (const juce::String what : { "patch", "preset", "collection file" })
    {
        // A file in an existing folder passes, even though the file itself does not exist yet.
        EXPECT_TRUE (PatchFileName::checkChosenFile (scratch ("Pad v1.2"), what).wasOk());
        // The message names the missing folder by its full path, whatever the kind of file.
        EXPECT_EQ (PatchFileName::checkChosenFile (gone.getChildFile ("Pad"), what).getErrorMessage(),
                   "The folder \"" + gone.getFullPathName() + "\" does not exist. Choose a folder that does.");
        // The kind word goes into the message, giving for example "A patch name cannot contain /
        // or \.".
        EXPECT_EQ (PatchFileName::checkChosenFile (scratch ("AC\\DC"), what).getErrorMessage(),
                   "A " + what + " name cannot contain / or \\.");

        // What the framework's own chooser gives back for a typed "~Pad"
        // when no user is called "Pad".
        const auto bare = PatchFileName::checkChosenFile (juce::File ("~NoSuchUserHere"), what);
        EXPECT_TRUE (bare.failed());
        // Only checks that the name appears in the message, not the wording.
        EXPECT_TRUE (bare.getErrorMessage().contains ("~NoSuchUserHere")) << bare.getErrorMessage();
    }
}

// A name the file system would hide or could not keep as typed is refused
// with its reason, for each kind of file the user names; what works on Linux
// (a trailing dot or space, a dot or space inside) stays accepted.
TEST (PatchFileName, RefusesNamesThatWouldHideTheFileOrCannotBeKeptAsTyped)
{
    // Repeats a UTF-8 sequence, for building names whose length is measured in bytes.
    const auto repeated = [] (const char* utf8, int times)
    {
        return juce::String::repeatedString (juce::CharPointer_UTF8 (utf8), times);
    };

    struct Kind { const char* what; const char* extension; };
    // preset appears twice with different extensions, so the byte limit is checked against each
    // extension's own length.
    const Kind kinds[] { { "patch", ".xml" }, { "preset", ".tavo" }, { "preset", ".seq" }, { "collection file", ".zukaCol" } };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.extension);
        const juce::String what (kind.what), extension (kind.extension);
        // The longest name that fits is 255 bytes less the extension: 251 for ".xml" and ".seq",
        // 250 for ".tavo", and 247 for ".zukaCol".
        const auto longest = 255 - (int) extension.length();

        struct Refused { juce::String name, message; };
        // Leading dots, names made only of dots and spaces, control characters including DEL and
        // U+0085, and names over the limit are each refused with the exact message given.
        const Refused refused[] {
            { ".Intro", "A " + what + " name cannot start with a dot: the file would be hidden." },
            { ". Pad", "A " + what + " name cannot start with a dot: the file would be hidden." },
            { "...", "\"...\" cannot be a " + what + " name." },
            { " . ", "\" . \" cannot be a " + what + " name." },
            { "..", "\"..\" cannot be a " + what + " name." },
            { "Pad\x01", "A " + what + " name cannot contain control characters." },
            { "Pad\x7f", "A " + what + " name cannot contain control characters." },
            { juce::String (juce::CharPointer_UTF8 ("Next\xc2\x85Line")), "A " + what + " name cannot contain control characters." },
            { repeated ("a", longest + 1), "The " + what + " name is too long: its file name \"" + repeated ("a", longest + 1) + extension
                                               + "\" has 256 bytes, and a file name can have at most 255." },
            // Bytes count, not letters: two bytes each in UTF-8.
            { repeated ("\xc3\xbc", 126), "The " + what + " name is too long: its file name \"" + repeated ("\xc3\xbc", 126) + extension
                                                + "\" has " + juce::String (252 + extension.length()) + " bytes, and a file name can have at most 255." },
        };

        // 126 two-byte letters make 252 bytes, so with any of these extensions the file name goes
        // over 255. With ".xml" that is 256.
        for (const auto& r : refused)
            EXPECT_EQ (PatchFileName::check (r.name, what, extension).getErrorMessage(), r.message) << r.name;

        // The accepted edge cases are a trailing dot or space, a leading space, inner dots,
        // exactly the longest name, and two-byte letters topped up with a's to reach the limit
        // exactly. For ".xml", (251 - 1) / 2 = 125 letters make 250 bytes, and one a brings it to
        // 251.
        for (const auto& name : { juce::String ("Grand Piano."), juce::String ("Pad "), juce::String (" Pad"), juce::String ("Pad..."),
                                  juce::String ("a.b"), juce::String ("Pad.Intro"), repeated ("a", longest),
                                  repeated ("\xc3\xbc", (longest - 1) / 2) + repeated ("a", 1 + (longest - 1) % 2) })
        {
            const auto checked = PatchFileName::check (name, what, extension);
            EXPECT_TRUE (checked.wasOk()) << name << ": " << checked.getErrorMessage();
        }
    }

    // The patch's own check, used by every patch save, is the ".xml" one.
    EXPECT_TRUE (PatchFileName::check (repeated ("a", 251)).wasOk());
    // 252 a's with ".xml" make 256 bytes. The default check must refuse with the same message as
    // the patch check for ".xml".
    EXPECT_EQ (PatchFileName::check (repeated ("a", 252)).getErrorMessage(), PatchFileName::check (repeated ("a", 252), "patch", ".xml").getErrorMessage());
}

//==============================================================================
// A fresh instrument and an empty folder to save into.
class PatchSaving : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so scratch exists before folder reads its
    // path, and p exists before manager takes a reference into it.
    ScratchFolder scratch;
    std::unique_ptr<UlkaAudioProcessor> p = makeProcessor();
    KwJuce_UniversalPatchManager& manager = p->getPatchManager();
    const juce::String folder = scratch.folder.getFullPathName();
};

TEST_F (PatchSaving, TheSavedFileMatchesTheGoldenFileByteForByte)
{
    // Tags with gaps, an extra macro property and a path that must not reach the file make the
    // saved bytes depend on the whole merge.
    juce::ValueTree input ("IVT", { { "name", "Golden Pad" }, { "author", "Kestrow" }, { "collection", "User" },
                                    { "notes", "" }, { "category", "Pad" }, { "types0", "Mono" }, { "types1", "" },
                                    { "types2", "Legato" }, { "timbres0", "Warm" }, { "macro_label1", "Cutoff" },
                                    { "path", "/nowhere/Golden Pad.xml" } });

    ASSERT_TRUE (manager.savePatch (input, folder).wasOk());

    // The expected file lives under the test data folder named by ULKA_TEST_DATA_DIR.
    const juce::File golden (juce::String (ULKA_TEST_DATA_DIR) + "/patchstore/golden/saved_patch.xml");
    ASSERT_TRUE (golden.existsAsFile());
    const auto saved = scratch ("Golden Pad.xml");
    ASSERT_TRUE (saved.existsAsFile());

    // On a mismatch the first differing line is reported. FAIL returns from the test, so the last
    // line runs only when every line matches and the bytes differ elsewhere, for example in line
    // endings.
    if (fileBytes (saved) != fileBytes (golden))
    {
        juce::StringArray savedLines, goldenLines;
        savedLines.addLines (saved.loadFileAsString());
        goldenLines.addLines (golden.loadFileAsString());
        for (int i = 0; i < juce::jmax (savedLines.size(), goldenLines.size()); ++i)
            if (savedLines[i] != goldenLines[i])
                FAIL() << "first difference at line " << i + 1 << ":\n  saved:  " << savedLines[i] << "\n  golden: " << goldenLines[i];
        FAIL() << "same lines, different bytes (line ends?)";
    }
}

TEST_F (PatchSaving, ANewPatchIsWrittenEnteredSelectedAndLoaded)
{
    setPlain (*p, "voice1vcfcutoff", 0.25f);

    // Something undoable from before the save.
    p->getUndoManager().beginNewTransaction();
    // A library change recorded with the undo manager, so canUndo is true before the save.
    manager.getLibrary().getLibraryTree().setProperty ("probe", 1, &p->getUndoManager());
    ASSERT_TRUE (p->getUndoManager().canUndo());

    Announcements heard (manager);
    ASSERT_TRUE (manager.savePatch (saveInput ("Bright"), scratch.folder.getFullPathName()).wasOk());

    const auto file = scratch ("Bright.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (manager.currentPatchFile, file.getFullPathName());
    EXPECT_EQ (manager.currentMetadata["name"].toString(), "Bright");
    // After the save the undo history is empty, so the earlier library change can no longer be
    // undone.
    EXPECT_FALSE (p->getUndoManager().canUndo());

    // Set as the current patch, then loaded again from the file: never a
    // patchOverwritten for a new file.
    EXPECT_EQ (heard.events, (std::vector<std::string> { "changed", "pre", "changed" }));

    const auto& libraryTree = manager.getLibrary().getLibraryTree();
    ASSERT_EQ (libraryTree.getNumChildren(), 1);
    const auto node = libraryTree.getChild (0);
    EXPECT_EQ (node["name"].toString(), "Bright");
    EXPECT_EQ (node["path"].toString(), file.getFullPathName());
    // The new library node carries the name and the file's full path, and it is marked selected.
    EXPECT_TRUE (static_cast<bool> (node["selected"]));

    EXPECT_FLOAT_EQ (plainValue (*p, "voice1vcfcutoff"), 0.25f);
    // Written as the plain 0.25 set before the save.
    EXPECT_EQ (readTree (file).getChildWithName ("parameter_data").getChildWithProperty ("id", "voice1vcfcutoff")["value"].toString(), "0.25");
}

TEST_F (PatchSaving, AQuickSaveRewritesTheFileAndAnnouncesTheOverwriteOnceAfterTheReload)
{

    // The first save creates Bright.xml. The second, with the same name and folder but a new
    // collection, rewrites that same file.
    ASSERT_TRUE (manager.savePatch (saveInput ("Bright"), folder).wasOk());
    setPlain (*p, "voice1vcfcutoff", 0.5f);

    Announcements heard (manager);
    ASSERT_TRUE (manager.savePatch (saveInput ("Bright", "Leads"), folder).wasOk());

    // Only the second save is heard: changed, then the reload's pre and changed, then overwritten
    // once at the end because the file already existed.
    EXPECT_EQ (heard.events, (std::vector<std::string> { "changed", "pre", "changed", "overwritten" }));

    const auto saved = readTree (scratch ("Bright.xml"));
    EXPECT_EQ (saved.getChildWithName ("metadata")["collection"].toString(), "Leads");
    EXPECT_EQ (saved.getChildWithName ("parameter_data").getChildWithProperty ("id", "voice1vcfcutoff")["value"].toString(), "0.5");

    const auto& libraryTree = manager.getLibrary().getLibraryTree();
    ASSERT_EQ (libraryTree.getNumChildren(), 1);
    // The library still has one node for Bright, now updated with the new collection.
    EXPECT_EQ (libraryTree.getChild (0)["collection"].toString(), "Leads");
    EXPECT_EQ (manager.currentPatchFile, scratch ("Bright.xml").getFullPathName());
}

TEST_F (PatchSaving, ASaveTakesTheLibraryPlaceOfTheSameNameInAnotherFolder)
{
    scratch ("a").createDirectory();
    scratch ("b").createDirectory();

    ASSERT_TRUE (manager.savePatch (saveInput ("Bright"), scratch ("a").getFullPathName()).wasOk());
    ASSERT_TRUE (manager.savePatch (saveInput ("Other"), scratch ("a").getFullPathName()).wasOk());
    // Bright in b takes over the library entry of Bright in a, so the library holds Other first
    // and then the new Bright.
    ASSERT_TRUE (manager.savePatch (saveInput ("Bright"), scratch ("b").getFullPathName()).wasOk());

    const auto& libraryTree = manager.getLibrary().getLibraryTree();
    ASSERT_EQ (libraryTree.getNumChildren(), 2);
    EXPECT_EQ (libraryTree.getChild (0)["name"].toString(), "Other");
    EXPECT_EQ (libraryTree.getChild (1)["path"].toString(), scratch ("b/Bright.xml").getFullPathName());
    // The other file stays on disk.
    EXPECT_TRUE (scratch ("a/Bright.xml").existsAsFile());
}

// Whatever stops a save, nothing changes: no file, no current patch, no
// library entry, no announcement; the caller gets the reason.
TEST_F (PatchSaving, ARefusedOrFailedSaveChangesNothing)
{
    // A plain file, so no folder can exist below it.
    const auto blocker = scratch ("not a folder");
    blocker.replaceWithText ("x");
    scratch ("locked").createDirectory();
    scratch ("taken").createDirectory();
    // taken holds another patch, a file that is not a patch and a directory, each named like a
    // patch file.
    scratch ("taken/Other.xml").replaceWithText ("<patch><metadata name=\"Other\"/><parameter_data/></patch>");
    scratch ("taken/Notes.xml").replaceWithText ("<notes>not a patch</notes>");
    scratch ("taken/Sub.xml").createDirectory();

    ASSERT_TRUE (manager.savePatch (saveInput ("Before"), scratch.folder.getFullPathName()).wasOk());
    // Copies of the state after a good save, compared after each refused save below.
    const auto before = manager.currentPatch.createCopy();
    const auto fileBefore = manager.currentPatchFile;
    const auto libraryBefore = manager.getLibrary().getLibraryTree().createCopy();
    // Changed after the save, so a refused save that still loaded a patch would show up in this
    // value.
    setPlain (*p, "voice1vcfcutoff", 0.125f);

    ulka::test::ReadOnlyFolder locked (scratch ("locked"));
    // The test stops if the platform still lets the folder take new files, because the read-only
    // case would then not fail.
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

    struct Case
    {
        const char* what;
        juce::String name;
        juce::String folder;
        // Asks to replace a patch of the same name; the save must still fail when the target is
        // not a patch or is a folder.
        bool replaceSamePatch = false;
    };

    const std::vector<Case> cases {
        { "climbs out", "../x", scratch ("taken").getFullPathName() },
        { "holds a separator", "a/b", scratch ("taken").getFullPathName() },
        { "empty", "", scratch ("taken").getFullPathName() },
        { "blank", "  ", scratch ("taken").getFullPathName() },
        { "relative folder", "Pad", "relative" },
        { "folder below a file", "Pad", blocker.getChildFile ("sub").getFullPathName() },
        { "another patch's file", "Other", scratch ("taken").getFullPathName() },
        { "a file that is no patch, even on request", "Notes", scratch ("taken").getFullPathName(), true },
        { "a folder of that name", "Sub", scratch ("taken").getFullPathName(), true },
        { "read-only folder", "Pad", scratch ("locked").getFullPathName() },
        // Files the library scan would never find again, or that no file
        // system keeps.
        { "a hidden file", ".Intro", scratch ("taken").getFullPathName() },
        { "only dots", "...", scratch ("taken").getFullPathName() },
        { "a dot and a space first", ". Pad", scratch ("taken").getFullPathName() },
        { "a file name longer than 255 bytes", juce::String::repeatedString ("a", 252), scratch ("taken").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        Announcements heard (manager);
        // Each pass takes its own Announcements and its own copy of Other.xml's bytes.
        const auto takenBefore = fileBytes (scratch ("taken/Other.xml"));

        const auto result = manager.savePatch (saveInput (c.name), c.folder, c.replaceSamePatch);

        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << c.what;
        // A refused name is the save panel's to report; a write that failed
        // is announced, so the read-out can say the patch was not saved.
        const bool writeFailed = juce::String (c.what) == "folder below a file" || juce::String (c.what) == "read-only folder";
        EXPECT_EQ (heard.events, writeFailed ? std::vector<std::string> { "failed" } : std::vector<std::string> {}) << c.what;

        if (writeFailed)
        {
            EXPECT_TRUE (result.getErrorMessage().contains (juce::File (c.folder).getChildFile ("Pad.xml").getFullPathName()))
                << c.what << ": " << result.getErrorMessage();
        }
        // The current patch, its file, the library, Other.xml, Notes.xml and the cutoff all stay
        // as they were before the loop.
        EXPECT_TRUE (manager.currentPatch.isEquivalentTo (before)) << c.what;
        EXPECT_EQ (manager.currentPatchFile, fileBefore) << c.what;
        EXPECT_TRUE (manager.getLibrary().getLibraryTree().isEquivalentTo (libraryBefore)) << c.what;
        EXPECT_EQ (fileBytes (scratch ("taken/Other.xml")), takenBefore) << c.what;
        EXPECT_EQ (scratch ("taken/Notes.xml").loadFileAsString(), "<notes>not a patch</notes>") << c.what;
        EXPECT_FLOAT_EQ (plainValue (*p, "voice1vcfcutoff"), 0.125f) << c.what;
    }

    // Only the files set up above exist.
    EXPECT_EQ (scratch ("taken").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);
    // Nothing was written into the read-only folder.
    EXPECT_EQ (scratch ("locked").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // "../x" from taken would be x.xml in the scratch folder itself.
    EXPECT_FALSE (scratch ("x.xml").exists());
}

// Names at the edge of what is accepted are written as typed, and the
// library finds them again when it rescans the folder.
TEST_F (PatchSaving, NamesAtTheEdgeOfTheRulesAreSavedAsTypedAndFoundAgain)
{
    // 251 a's plus ".xml" make exactly 255 bytes; 125 two-byte letters plus one a make 251 bytes
    // as well.
    const juce::String longest = juce::String::repeatedString ("a", 251);
    const juce::String longestInUmlauts = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xbc"), 125) + "a";
    const juce::String names[] { "Grand Piano.", "Pad ", " Pad", "Pad.Intro", longest, longestInUmlauts };

    for (const auto& name : names)
    {
        const auto saved = manager.savePatch (saveInput (name), folder);
        ASSERT_TRUE (saved.wasOk()) << name << ": " << saved.getErrorMessage();
        EXPECT_TRUE (scratch (name + ".xml").existsAsFile()) << name;
    }

    // One file per name and nothing else in the folder.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) std::size (names))
        << "nothing left beside them";

    juce::Array<juce::File> scanList;
    // After rescanning the folder, each name must be found again on a node whose path is that
    // name's file.
    manager.getLibrary().rescanFromPatchFiles (nullptr, { scratch.folder }, scanList, manager.isLegacyFile);

    for (const auto& name : names)
    {
        const auto node = manager.getLibrary().getLibraryTree().getChildWithProperty ("name", name);
        EXPECT_EQ (node["path"].toString(), scratch (name + ".xml").getFullPathName()) << name;
    }
}

TEST_F (PatchSaving, AnExplicitReplaceOverwritesTheFileOfThePatchOfThatName)
{

    // Other is saved first and Current second, so Current is the current patch when Other is
    // replaced.
    ASSERT_TRUE (manager.savePatch (saveInput ("Other"), folder).wasOk());
    ASSERT_TRUE (manager.savePatch (saveInput ("Current"), folder).wasOk());

    setPlain (*p, "voice1vcfcutoff", 0.5f);
    // The third argument asks to replace the file of the patch named Other. Without it the same
    // kind of save is refused, as the "another patch's file" case above shows.
    ASSERT_TRUE (manager.savePatch (saveInput ("Other", "Replaced"), folder, true).wasOk());

    EXPECT_EQ (readTree (scratch ("Other.xml")).getChildWithName ("metadata")["collection"].toString(), "Replaced");
    // Replacing makes Other the current patch.
    EXPECT_EQ (manager.currentPatchFile, scratch ("Other.xml").getFullPathName());
}

//==============================================================================
TEST_F (PatchSaving, ASavedPatchLoadsBackIntoAFreshInstrumentWithEveryValueEqual)
{
    auto& first = p;

    // Everything a patch carries gets a value of its own.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
    namespace G = ParameterSuffix::Global;
    for (auto* param : first->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        // Meta parameters, the tuning and the two module locks are left out. Every other parameter
        // gets a random normalised value from a fixed seed, so each run sets the same values.
        if (ranged == nullptr || ranged->isMetaParameter()
            || ranged->paramID == G::GlobalTune || ranged->paramID == G::UpperModuleLock || ranged->paramID == G::LowerModuleLock)
            continue;
        ranged->setValueNotifyingHost (anyValue (random));
    }

    ASSERT_TRUE (first->getPatchManager().savePatch (saveInput ("Round Trip"), scratch.folder.getFullPathName()).wasOk());
    // Taken after the save, from the same state the file was written from.
    const auto saved = first->getPatchManager().getParameterDataFromTreeState();

    auto second = makeProcessor();
    // The second processor starts at its defaults, so every value that matches must have come from
    // the file.
    second->getPatchManager().handlePatchLoad (scratch ("Round Trip.xml").getFullPathName());
    const auto loaded = second->getPatchManager().getParameterDataFromTreeState();

    ASSERT_EQ (loaded.getNumChildren(), saved.getNumChildren());
    int different = 0;
    for (int i = 0; i < saved.getNumChildren(); ++i)
    {
        const auto a = saved.getChild (i), b = loaded.getChild (i);
        ASSERT_EQ (a["id"].toString(), b["id"].toString());
        // The stored doubles are compared exactly. Each mismatch is reported by id before the
        // total is checked.
        if (static_cast<double> (a["value"]) != static_cast<double> (b["value"]))
        {
            ADD_FAILURE() << a["id"].toString() << ": saved " << a["value"].toString() << ", loaded " << b["value"].toString();
            ++different;
        }
    }
    EXPECT_EQ (different, 0);
}

//==============================================================================
TEST (PatchOverwrite, RewritesTheMetadataAndKeepsTheParameterTextsAndTheCurrentPatch)
{
    ScratchFolder scratch;
    const auto file = scratch ("Old.xml");
    // An existing file with an extra alpha property, values in varied text forms such as "440" and
    // "1.0e0", and a child that is not a PARAM entry.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<patch><metadata name=\"Old\" author=\"A\" collection=\"Alpha\" notes=\"\" category=\"Bass\""
                          " types=\"Mono,\" timbres=\"\" favourite=\"1\" instrument=\"Ulka\" alpha=\"3\"/>"
                          "<parameter_data><PARAM id=\"voice1vcfcutoff\" value=\"0.699999988079071\"/>"
                          "<PARAM id=\"GlobalTune\" value=\"440\"/><PARAM id=\"KeyboardUnison\" value=\"1.0e0\"/>"
                          "<SequencerLockState State=\"1\"/></parameter_data></patch>");

    auto p = makeProcessor();
    auto& manager = p->getPatchManager();
    // Current is saved first, so the checks below can show that overwriting a different file
    // leaves the current patch alone.
    ASSERT_TRUE (manager.savePatch (saveInput ("Current"), scratch.folder.getFullPathName()).wasOk());
    const auto before = manager.currentPatch.createCopy();
    const auto libraryBefore = manager.getLibrary().getLibraryTree().createCopy();
    Announcements heard (manager);

    auto input = saveInput ("Old", "Beta");
    input.setProperty ("path", file.getFullPathName(), nullptr);
    input.setProperty ("types0", "Poly", nullptr);
    input.setProperty ("selected", true, nullptr); // a library node's own flags
    input.setProperty ("multidrag", false, nullptr);
    // The input names the file to overwrite through path; selected and multidrag must not reach
    // the file.
    ASSERT_TRUE (manager.overwritePatch (input, scratch.folder.getFullPathName()).wasOk());

    const auto rewritten = readTree (file);
    const auto metadata = rewritten.getChildWithName ("metadata");
    EXPECT_EQ (metadata["collection"].toString(), "Beta");
    EXPECT_EQ (metadata["types"].toString(), "Poly,");
    // favourite keeps the old file's 1, and alpha keeps its 3.
    EXPECT_EQ (metadata["favourite"].toString(), "1");
    EXPECT_EQ (metadata["alpha"].toString(), "3");
    EXPECT_FALSE (metadata.hasProperty ("path"));
    EXPECT_FALSE (metadata.hasProperty ("selected"));
    EXPECT_FALSE (metadata.hasProperty ("multidrag"));

    const auto data = rewritten.getChildWithName ("parameter_data");
    // The parameter data is kept as text: four children, with value strings unchanged, so "440"
    // does not become "440.0".
    ASSERT_EQ (data.getNumChildren(), 4);
    EXPECT_EQ (data.getChild (0)["value"].toString(), "0.699999988079071");
    EXPECT_EQ (data.getChild (1)["value"].toString(), "440");
    EXPECT_EQ (data.getChild (2)["value"].toString(), "1.0e0");
    EXPECT_TRUE (data.getChild (3).hasType ("SequencerLockState"));

    // Overwriting another file announces nothing and changes neither the current patch nor the
    // library tree.
    EXPECT_TRUE (heard.events.empty());
    EXPECT_TRUE (manager.currentPatch.isEquivalentTo (before));
    EXPECT_EQ (manager.currentPatchFile, scratch ("Current.xml").getFullPathName());
    EXPECT_TRUE (manager.getLibrary().getLibraryTree().isEquivalentTo (libraryBefore));
}

TEST (PatchOverwrite, NeverWritesOverAnotherFileOrFromSomethingThatIsNoPatch)
{
    ScratchFolder scratch;
    scratch ("One.xml").replaceWithText ("<patch><metadata name=\"One\" collection=\"C\"/><parameter_data/></patch>");
    scratch ("Two.xml").replaceWithText ("<patch><metadata name=\"Two\" collection=\"C\"/><parameter_data/></patch>");
    scratch ("Text.xml").replaceWithText ("not xml at all");
    scratch ("Other.xml").replaceWithText ("<notes name=\"Other\"/>");
    const auto one = fileBytes (scratch ("One.xml")), two = fileBytes (scratch ("Two.xml"));

    auto p = makeProcessor();
    const auto folder = scratch.folder.getFullPathName();

    // Overwrites the file given by path with collection D and returns the result.
    const auto overwrite = [&] (const juce::String& path, const juce::String& name)
    {
        auto input = saveInput (name, "D");
        input.setProperty ("path", path, nullptr);
        return p->getPatchManager().overwritePatch (input, folder);
    };

    EXPECT_TRUE (overwrite (scratch ("One.xml").getFullPathName(), "Two").failed());   // renamed onto another patch
    EXPECT_TRUE (overwrite (scratch ("One.xml").getFullPathName(), "../One").failed()); // out of the folder
    // An empty path, a missing file, the folder itself, text that is not XML, and XML that is not
    // a patch are each refused.
    EXPECT_TRUE (overwrite ("", "One").failed());
    EXPECT_TRUE (overwrite (scratch ("Missing.xml").getFullPathName(), "Missing").failed());
    EXPECT_TRUE (overwrite (scratch.folder.getFullPathName(), "One").failed());
    EXPECT_TRUE (overwrite (scratch ("Text.xml").getFullPathName(), "Text").failed());
    EXPECT_TRUE (overwrite (scratch ("Other.xml").getFullPathName(), "Other").failed());

    EXPECT_EQ (fileBytes (scratch ("One.xml")), one);
    EXPECT_EQ (fileBytes (scratch ("Two.xml")), two);
    EXPECT_EQ (scratch ("Text.xml").loadFileAsString(), "not xml at all");
    EXPECT_EQ (scratch ("Other.xml").loadFileAsString(), "<notes name=\"Other\"/>");
    // Still exactly the four files written above.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);

    // A rename to a free name writes the new file and leaves the old one.
    ASSERT_TRUE (overwrite (scratch ("One.xml").getFullPathName(), "Three").wasOk());
    EXPECT_EQ (readTree (scratch ("Three.xml")).getChildWithName ("metadata")["collection"].toString(), "D");
    // One.xml keeps its bytes after the rename.
    EXPECT_EQ (fileBytes (scratch ("One.xml")), one);
}

//==============================================================================
namespace
{
// The file name differs from the patch name inside it, so tests can tell writes to this file apart
// from a file named after the patch.
const char* const fileNamedUnlikeItsPatch =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<patch><metadata name=\"Bass\" author=\"A\" collection=\"Alpha\" notes=\"\" category=\"Bass\""
    " types=\"Mono,\" timbres=\"\" favourite=\"0\" instrument=\"Ulka\"/>"
    "<parameter_data><PARAM id=\"voice1vcfcutoff\" value=\"0.699999988079071\"/>"
    "<SequencerLockState State=\"1\"/></parameter_data></patch>";
}

TEST (PatchMetadataRewrite, ChangesOnlyTheMetadataOfThatOneFile)
{
    ScratchFolder scratch;
    const auto file = scratch ("bass_v2.xml");
    file.replaceWithText (fileNamedUnlikeItsPatch);
    scratch ("Other.xml").replaceWithText (fileNamedUnlikeItsPatch);
    const auto other = fileBytes (scratch ("Other.xml"));

    // A static call: the callback gets the file's metadata tree to edit, and the edited result is
    // written back to the file.
    const auto result = KwJuce_UniversalPatchManager::rewritePatchMetadata (file, [] (juce::ValueTree& metadata)
    {
        metadata.setProperty ("favourite", true, nullptr);
        metadata.setProperty ("alpha", 4, nullptr);
    });
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto rewritten = readTree (file);
    const auto metadata = rewritten.getChildWithName ("metadata");
    // The bool true is written as "1", alpha is added, and the other properties and the parameter
    // data stay.
    EXPECT_EQ (metadata["favourite"].toString(), "1");
    EXPECT_EQ (metadata["alpha"].toString(), "4");
    EXPECT_EQ (metadata["name"].toString(), "Bass");
    EXPECT_EQ (metadata["types"].toString(), "Mono,");
    const auto data = rewritten.getChildWithName ("parameter_data");
    ASSERT_EQ (data.getNumChildren(), 2);
    EXPECT_EQ (data.getChild (0)["value"].toString(), "0.699999988079071");
    EXPECT_TRUE (data.getChild (1).hasType ("SequencerLockState"));

    // The patch file text form, in place: no second file, the other untouched.
    const auto text = file.loadFileAsString();
    // The rewritten file starts with the XML declaration followed by a CRLF line end.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    EXPECT_EQ (fileBytes (scratch ("Other.xml")), other);
}

TEST (PatchMetadataRewrite, RefusesWhatIsNoPatchAndKeepsTheFileWhenTheWriteFails)
{
    ScratchFolder scratch;
    scratch ("Text.xml").replaceWithText ("not xml at all");
    scratch ("Other.xml").replaceWithText ("<notes name=\"Other\"/>");
    scratch ("Bare.xml").replaceWithText ("<patch><parameter_data/></patch>");
    scratch ("Sub.xml").createDirectory();

    // Text, XML that is not a patch, a patch without metadata, a directory and a missing file are
    // all refused before the callback runs, and none of them is created, deleted or changed.
    for (const auto* name : { "Text.xml", "Other.xml", "Bare.xml", "Sub.xml", "Missing.xml" })
    {
        const auto file = scratch (name);
        const bool existed = file.existsAsFile();
        const auto before = existed ? file.loadFileAsString() : juce::String();
        bool edited = false;
        const auto result = KwJuce_UniversalPatchManager::rewritePatchMetadata (file, [&] (juce::ValueTree&) { edited = true; });
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().isNotEmpty()) << name;
        EXPECT_FALSE (edited) << name;
        EXPECT_EQ (file.existsAsFile(), existed) << name;
        EXPECT_EQ (file.isDirectory(), juce::String (name) == "Sub.xml") << name;
        EXPECT_EQ (existed ? file.loadFileAsString() : juce::String(), before) << name;
    }
    // An empty file path is refused too.
    EXPECT_TRUE (KwJuce_UniversalPatchManager::rewritePatchMetadata ({}, [] (juce::ValueTree&) {}).failed());

    // A factory folder the user may not write to.
    scratch ("factory").createDirectory();
    const auto locked = scratch ("factory/Bass.xml");
    locked.replaceWithText (fileNamedUnlikeItsPatch);
    const auto lockedBytes = fileBytes (locked);
    ulka::test::ReadOnlyFolder readOnly (scratch ("factory"));
    ASSERT_TRUE (readOnly.enforced) << "the folder still takes new files";

    const auto result = KwJuce_UniversalPatchManager::rewritePatchMetadata (locked, [] (juce::ValueTree& metadata)
    {
        metadata.setProperty ("favourite", true, nullptr);
    });
    EXPECT_TRUE (result.failed());
    // The failed write is reported with the file's full path, and the file's bytes are unchanged.
    EXPECT_TRUE (result.getErrorMessage().contains (locked.getFullPathName())) << result.getErrorMessage();
    EXPECT_EQ (fileBytes (locked), lockedBytes);
}

TEST_F (PatchSaving, SavingOverTheCurrentPatchRewritesItsOwnFileWhateverItsFileName)
{
    // The file is named bass_v2 but holds the patch Bass.
    const auto file = scratch ("bass_v2.xml");
    file.replaceWithText (fileNamedUnlikeItsPatch);
    manager.handlePatchLoad (file.getFullPathName());
    ASSERT_EQ (manager.currentPatchFile, file.getFullPathName());
    setPlain (*p, "voice1vcfcutoff", 0.5f);

    Announcements heard (manager);
    // Takes no folder: the patch is written to the current patch's own file.
    const auto result = manager.saveOverCurrentPatch (saveInput ("Bass", "Leads"));
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    // No Bass.xml is created; the one file in the folder is the rewritten bass_v2.xml.
    EXPECT_FALSE (scratch ("Bass.xml").exists());
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    const auto saved = readTree (file);
    EXPECT_EQ (saved.getChildWithName ("metadata")["collection"].toString(), "Leads");
    EXPECT_EQ (saved.getChildWithName ("parameter_data").getChildWithProperty ("id", "voice1vcfcutoff")["value"].toString(), "0.5");

    EXPECT_EQ (manager.currentPatchFile, file.getFullPathName());
    ASSERT_FALSE (heard.events.empty());
    // Only the last event is checked: overwritten ends the sequence.
    EXPECT_EQ (heard.events.back(), "overwritten");
    const auto node = manager.getLibrary().getLibraryTree().getChildWithProperty ("name", "Bass");
    EXPECT_EQ (node["path"].toString(), file.getFullPathName());
    EXPECT_EQ (node["collection"].toString(), "Leads");
    // The library node named Bass points at bass_v2.xml and is selected.
    EXPECT_TRUE (static_cast<bool> (node["selected"]));
}

TEST_F (PatchSaving, SavingOverTheCurrentPatchIsRefusedWithoutItsFileOrUnderAnotherName)
{
    // No patch loaded from a file yet.
    EXPECT_TRUE (manager.saveOverCurrentPatch (saveInput ("Init")).failed());

    const auto file = scratch ("bass_v2.xml");
    file.replaceWithText (fileNamedUnlikeItsPatch);
    manager.handlePatchLoad (file.getFullPathName());
    const auto before = fileBytes (file);

    // Another name, the name in other letter case, no name.
    for (const auto* name : { "Lead", "bass", "" })
    {
        Announcements heard (manager);
        // The name must match exactly, letter case included. Each refusal announces nothing,
        // leaves the file's bytes unchanged and creates no new file.
        EXPECT_TRUE (manager.saveOverCurrentPatch (saveInput (name)).failed()) << name;
        EXPECT_TRUE (heard.events.empty()) << name;
        EXPECT_EQ (fileBytes (file), before) << name;
        EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << name;
    }

    // The file was replaced by something that is no patch: it stays.
    file.replaceWithText ("<notes>mine</notes>");
    // A current file that no longer holds a patch is not written over.
    EXPECT_TRUE (manager.saveOverCurrentPatch (saveInput ("Bass")).failed());
    EXPECT_EQ (file.loadFileAsString(), "<notes>mine</notes>");

    // The file is gone: nothing is written in its place.
    file.deleteFile();
    // A current file that was deleted is not created again.
    EXPECT_TRUE (manager.saveOverCurrentPatch (saveInput ("Bass")).failed());
    EXPECT_FALSE (file.exists());
}
