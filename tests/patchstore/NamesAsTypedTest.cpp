// A patch is saved, listed, loaded and thrown away under exactly the name
// typed, whatever the process's working folder: a name is one plain file
// name inside its folder, never a path of its own ("~Pad" is no home folder
// and no file in the working folder).

#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/UserTrash.h"
#include "processor/PluginProcessor.h"

#include "PatchStoreTestSupport.h"
#include "support/WorkingFolderElsewhere.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using ulka::test::plainValue;
using ulka::test::saveInput;
using ulka::test::ScratchFolder;
using ulka::test::setPlain;
using ulka::test::WorkingFolderElsewhere;

// Names that paths would misread: a leading "~" (alone too), one inside,
// and dots that are no extension.
const juce::String typedNames[] { "~Pad", "~", "a~b", "Pad v1.2", "v1.2.3", "~root" };

// A trash of the test's own (XDG_DATA_HOME), put back afterwards.
class OwnTrash
{
public:
    OwnTrash()
    {
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
            previous = old, hadOne = true;

        ::setenv ("XDG_DATA_HOME", scratch ("data").getFullPathName().toRawUTF8(), 1);
    }

    ~OwnTrash()
    {
        if (hadOne)
            ::setenv ("XDG_DATA_HOME", previous.c_str(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    juce::File files() const { return UserTrash::getTrashFolder().getChildFile ("files"); }
    juce::File info() const { return UserTrash::getTrashFolder().getChildFile ("info"); }
    juce::File trashed (const juce::String& name) const { return PatchFileName::childOf (files(), name); }
    juce::File record (const juce::String& name) const { return PatchFileName::childOf (info(), name + ".trashinfo"); }

    // The original path a file manager puts a trashed file back to, as the
    // freedesktop trash rules read the record.
    juce::String restoresTo (const juce::String& name) const
    {
        juce::StringArray lines;
        lines.addLines (record (name).loadFileAsString());

        if (lines[0] != "[Trash Info]" || ! lines[1].startsWith ("Path=") || ! lines[2].startsWith ("DeletionDate="))
            return "(no record: " + lines.joinIntoString ("|") + ")";

        return juce::URL::removeEscapeChars (lines[1].fromFirstOccurrenceOf ("Path=", false, false));
    }

    juce::StringArray namesIn (const juce::File& folder) const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    ScratchFolder scratch;

private:
    std::string previous;
    bool hadOne = false;
};

bool somethingAt (const juce::File& file)
{
    struct stat entry {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &entry) == 0;
}
}

// Saved through the patch manager, found by a rescan, loaded from the list
// and moved to the trash from where a file manager can put it back, with
// the working folder on another disk, as a DAW may have it.
TEST (PatchNamesAsTyped, AreSavedListedLoadedAndTrashedAsTypedWhateverTheWorkingFolder)
{
    OwnTrash t;
    const auto folder = t.scratch ("User");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    auto processor = std::make_unique<UlkaAudioProcessor>();
    auto& manager = processor->getPatchManager();
    auto& library = manager.getLibrary();

    const WorkingFolderElsewhere workingFolder (t.scratch ("cwd"));
    ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto homeBefore = t.namesIn (home);

    float cutoff = 0.2f;

    for (const auto& name : typedNames)
    {
        SCOPED_TRACE (name);
        const auto file = PatchFileName::childOf (folder, name + ".xml");
        ASSERT_EQ (file.getFullPathName(), folder.getFullPathName() + "/" + name + ".xml");

        setPlain (*processor, "voice1vcfcutoff", cutoff);
        const auto saved = manager.savePatch (saveInput (name), folder.getFullPathName());
        ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (manager.currentPatchFile, file.getFullPathName());
        cutoff += 0.1f;
    }

    EXPECT_EQ (t.namesIn (folder).size(), (int) std::size (typedNames)) << t.namesIn (folder).joinIntoString (", ");
    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";

    // Listed under the names typed, each with its own file.
    juce::Array<juce::File> scanList;
    library.rescanFromPatchFiles (nullptr, { folder }, scanList, manager.isLegacyFile);
    ASSERT_EQ (library.getLibraryTree().getNumChildren(), (int) std::size (typedNames));

    cutoff = 0.2f;

    for (const auto& name : typedNames)
    {
        SCOPED_TRACE (name);
        const auto file = PatchFileName::childOf (folder, name + ".xml");
        const auto node = library.getLibraryTree().getChildWithProperty (BrowserIdentifiers::nameID, name);
        ASSERT_TRUE (node.isValid());
        EXPECT_EQ (node[BrowserIdentifiers::pathID].toString(), file.getFullPathName());

        // Loaded from the list, with the values saved.
        setPlain (*processor, "voice1vcfcutoff", 0.95f);
        ASSERT_TRUE (library.selectPatch (name, true));
        EXPECT_EQ (manager.currentPatchFile, file.getFullPathName());
        EXPECT_NEAR (plainValue (*processor, "voice1vcfcutoff"), cutoff, 1.0e-4f);
        cutoff += 0.1f;

        // Thrown away: under its own name in the trash's files, with a record
        // that leads back to where it was.
        const auto moved = UserTrash::moveToTrash (file);
        ASSERT_TRUE (moved.wasOk()) << moved.getErrorMessage();
        EXPECT_FALSE (somethingAt (file));
        EXPECT_TRUE (t.trashed (name + ".xml").existsAsFile());
        EXPECT_EQ (t.restoresTo (name + ".xml"), file.getFullPathName());
    }

    EXPECT_EQ (t.namesIn (folder), juce::StringArray());
    EXPECT_EQ (t.namesIn (t.info()).size(), (int) std::size (typedNames)) << t.namesIn (t.info()).joinIntoString (", ");
    EXPECT_EQ (t.namesIn (t.files()).size(), (int) std::size (typedNames)) << t.namesIn (t.files()).joinIntoString (", ");
    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
    EXPECT_EQ (t.namesIn (home), homeBefore) << "nothing in the home folder";

    // Put back by the record, as a file manager does: the same file again.
    for (const auto& name : typedNames)
    {
        const juce::File original (t.restoresTo (name + ".xml"));
        ASSERT_EQ (::rename (t.trashed (name + ".xml").getFullPathName().toRawUTF8(), original.getFullPathName().toRawUTF8()), 0) << name;
        EXPECT_TRUE (t.record (name + ".xml").deleteFile());
    }

    library.rescanFromPatchFiles (nullptr, { folder }, scanList, manager.isLegacyFile);
    EXPECT_EQ (library.getLibraryTree().getNumChildren(), (int) std::size (typedNames));
}

// The trash's own names are plain names too, for files and folders alike,
// and the numbered names a second file of one name gets.
TEST (PatchNamesAsTyped, EveryNameLandsInTheTrashUnderItselfWhateverTheWorkingFolder)
{
    OwnTrash t;
    const WorkingFolderElsewhere workingFolder (t.scratch ("cwd"));
    ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto homeBefore = t.namesIn (home);

    for (const juce::String name : { "~Pad.xml", "~.xml", "a~b.xml", "Pad v1.2.xml", "v1.2.3.xml", "~Collection", "~", "~root" })
    {
        SCOPED_TRACE (name);

        // Twice: the second one takes a numbered name beside the first.
        for (const auto* where : { "one", "two" })
        {
            const auto source = PatchFileName::childOf (t.scratch (where), name);
            ASSERT_TRUE (source.getParentDirectory().createDirectory().wasOk());

            if (name.endsWith (".xml"))
            {
                ASSERT_TRUE (source.replaceWithText (where));
            }
            else
            {
                ASSERT_TRUE (source.createDirectory().wasOk());
                ASSERT_TRUE (PatchFileName::childOf (source, "inside.xml").replaceWithText (where));
            }

            const auto moved = UserTrash::moveToTrash (source);
            ASSERT_TRUE (moved.wasOk()) << moved.getErrorMessage();
            EXPECT_FALSE (somethingAt (source));
        }

        const auto second = name.endsWith (".xml") ? name.dropLastCharacters (4) + ".2.xml" : name + ".2";

        for (const auto& [trashedName, where] : { std::pair<juce::String, const char*> { name, "one" }, { second, "two" } })
        {
            const auto trashed = t.trashed (trashedName);
            const auto content = name.endsWith (".xml") ? trashed : PatchFileName::childOf (trashed, "inside.xml");
            EXPECT_EQ (content.loadFileAsString(), where) << trashedName;
            EXPECT_EQ (t.restoresTo (trashedName), PatchFileName::childOf (t.scratch (where), name).getFullPathName());
        }
    }

    EXPECT_EQ (t.namesIn (t.files()).size(), 16);
    EXPECT_EQ (t.namesIn (t.info()).size(), 16);
    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
    EXPECT_EQ (t.namesIn (home), homeBefore) << "nothing in the home folder";
}

// A link in the trash's files whose target is gone, with no record: some
// other program's, or left over. It holds its name like any file, and stays
// exactly as it was.
TEST (PatchNamesAsTyped, ADanglingLinkInTheTrashWithoutARecordIsLeftAsItWas)
{
    OwnTrash t;
    ASSERT_TRUE (t.files().createDirectory().wasOk());
    ASSERT_TRUE (t.info().createDirectory().wasOk());

    const auto link = t.trashed ("Pad.xml");
    const juce::String target { "/nowhere/Pad.xml" };
    ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_FALSE (link.exists()) << "the link leads nowhere";

    const auto file = t.scratch ("User/Pad.xml");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("mine"));

    const auto moved = UserTrash::moveToTrash (file);
    ASSERT_TRUE (moved.wasOk()) << moved.getErrorMessage();
    EXPECT_FALSE (file.exists());

    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getNativeLinkedTarget(), target);
    EXPECT_FALSE (t.record ("Pad.xml").exists()) << "no record for what this move did not put there";
    EXPECT_EQ (t.trashed ("Pad.2.xml").loadFileAsString(), "mine");
    EXPECT_EQ (t.restoresTo ("Pad.2.xml"), file.getFullPathName());
}

// A file is replaced through a temporary file beside it, named after it as
// one plain name: with the working folder on another disk, a temporary file
// placed there could never take the target's place.
TEST (PatchNamesAsTyped, AReplacedFilesTemporaryFileLiesBesideItWhateverItsName)
{
    ScratchFolder scratch;
    const WorkingFolderElsewhere workingFolder (scratch ("cwd"));
    ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();
    const auto folder = scratch ("User");

    for (const juce::String name : { "~Lead.xml", "~", "~.xml", "a~b.xml", "Pad v1.2.xml", "v1.2.3", "~root" })
    {
        SCOPED_TRACE (name);
        const auto target = PatchFileName::childOf (folder, name);

        for (const auto* text : { "first", "second" })
        {
            const auto written = AtomicFileWriter::tryWriteText (target, text);
            ASSERT_TRUE (written.wasOk()) << written.getErrorMessage();
            EXPECT_EQ (target.loadFileAsString(), text);
        }
    }

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 7) << "no temporary file left";
    EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
}
