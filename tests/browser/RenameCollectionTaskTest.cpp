/*
 * Tests a task that renames a collection in the patch files and the library. `rename` wires the
 * task: `runFunction` calls `rewriteFiles`, and `completionFunction` calls `applyToLibrary`, which
 * returns the paths it could not rewrite. `start` is given the library, the GUI properties and the
 * two names, and `pumpUntil` runs the message loop until the completion has run. The fixture
 * writes four patch files and library nodes: two in "Pads", one in "pads" (differing only in case)
 * and one in "Leads". The tests check which files and nodes change, on which thread, and what the
 * run reads once it has started.
 */
#include "browser/AlertTestSupport.h"
#include "browser/tasks/ThreadTasks.h"
#include "patchstore/PatchStoreTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

using ulka::test::AlertStage;
using ulka::test::fileBytes;
using ulka::test::pumpUntil;
using ulka::test::ScratchFolder;

namespace
{
// The text of a patch file whose metadata holds the given name and collection; every other
// attribute and the single parameter are fixed.
juce::String patchText (const juce::String& name, const juce::String& collection)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<patch><metadata name=\"" + name + "\" author=\"A\" collection=\""
           + collection + "\" notes=\"\" category=\"Pad\" types=\"\" timbres=\"\" favourite=\"0\" instrument=\"Ulka\"/>"
           + "<parameter_data><PARAM id=\"voice1vcfcutoff\" value=\"0.699999988079071\"/></parameter_data></patch>";
}

// Yields an invalid tree when the file is missing or is not XML, so reading a property of the
// result gives an empty string instead of failing.
juce::ValueTree metadataOf (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml).getChildWithName ("metadata") : juce::ValueTree();
}

// Notes the thread of every change of the library's nodes.
struct ChangeWatcher : juce::ValueTree::Listener
{
    // Registers on construction and unregisters on destruction, so the watcher must not outlive
    // the tree it refers to.
    explicit ChangeWatcher (juce::ValueTree& t) : tree (t) { tree.addListener (this); }
    ~ChangeWatcher() override { tree.removeListener (this); }

    // Counts property changes only; the counters are atomic because this callback may run on
    // whatever thread changes the tree.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
    {
        ++changes;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }

    juce::ValueTree& tree;
    std::atomic<int> changes { 0 }, offMessageThread { 0 };
};

struct RenameCollection : ::testing::Test
{
    RenameCollection()
    {
        // "pad_b_v2.xml" holds patch "Pad B" under a file name unlike its own, and "Soft" sits in
        // "pads", which differs from "Pads" only in letter case.
        for (const auto& [file, name, collection] : { std::tuple { "Pad A.xml", "Pad A", "Pads" },
                                                       std::tuple { "pad_b_v2.xml", "Pad B", "Pads" },
                                                       std::tuple { "Soft.xml", "Soft", "pads" },
                                                       std::tuple { "Lead.xml", "Lead", "Leads" } })
        {
            scratch (file).replaceWithText (patchText (name, collection));
            addNode (name, scratch (file).getFullPathName(), collection);
        }
    }

    void addNode (const juce::String& name, const juce::String& path, const juce::String& collection)
    {
        library.appendChild (juce::ValueTree ("Patch", { { "name", name }, { "path", path }, { "collection", collection } }), nullptr);
    }

    // Yields an invalid tree when no node has that name, so its "collection" reads as empty.
    juce::ValueTree node (const juce::String& name) { return library.getChildWithProperty ("name", name); }

    // Renames and waits for the completion, which hands over what it reported.
    juce::StringArray rename (const juce::String& newName, const juce::String& oldName)
    {
        // Both locals are written by the completion and read by the polling lambda; the function
        // returns only after `done` is set, so the list holds what `applyToLibrary` reported.
        juce::StringArray failed;
        bool done = false;
        task.runFunction = [this] { task.rewriteFiles(); };
        task.completionFunction = [&] { failed = task.applyToLibrary(); done = true; };
        EXPECT_TRUE (task.start (library, guiProperties, newName, oldName));
        EXPECT_TRUE (pumpUntil ([&] { return done; }));
        return failed;
    }

    ScratchFolder scratch;
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    AlertStage stage { lf };
    juce::ValueTree library { "MD_LIB" };
    // "1" is the value that WhatTheRunReadsIsTakenAtItsStart expects the task's copy to keep after
    // the live tree changes.
    juce::ValueTree guiProperties { "GUIProperties", { { "colLBState", "1" } } };
    ThreadTasks::RenameCollectionTask task { stage.manager };
};
}

TEST_F (RenameCollection, RewritesTheFilesOfExactlyThatCollectionAndChangesTheLibraryOnTheMessageThread)
{
    const auto softBefore = fileBytes (scratch ("Soft.xml"));
    const auto leadBefore = fileBytes (scratch ("Lead.xml"));
    ChangeWatcher watcher (library);

    // Only "Pad A" and "Pad B" are in "Pads" exactly, so two node property changes are expected.
    const auto failed = rename ("Warm Pads", "Pads");

    EXPECT_TRUE (failed.isEmpty()) << failed.joinIntoString ("\n");
    EXPECT_EQ (watcher.offMessageThread.load(), 0);
    EXPECT_EQ (watcher.changes.load(), 2);

    // In place, also the file named unlike its patch: no second file.
    EXPECT_EQ (metadataOf (scratch ("Pad A.xml"))["collection"].toString(), "Warm Pads");
    EXPECT_EQ (metadataOf (scratch ("pad_b_v2.xml"))["collection"].toString(), "Warm Pads");
    EXPECT_EQ (metadataOf (scratch ("pad_b_v2.xml"))["name"].toString(), "Pad B");
    EXPECT_FALSE (scratch ("Pad B.xml").exists());
    // The four original files and nothing else: each rewrite went to the existing file.
    EXPECT_EQ (scratch.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);

    // Another letter case is another collection.
    EXPECT_EQ (fileBytes (scratch ("Soft.xml")), softBefore);
    EXPECT_EQ (fileBytes (scratch ("Lead.xml")), leadBefore);

    EXPECT_EQ (node ("Pad A")["collection"].toString(), "Warm Pads");
    EXPECT_EQ (node ("Pad B")["collection"].toString(), "Warm Pads");
    EXPECT_EQ (node ("Soft")["collection"].toString(), "pads");
    EXPECT_EQ (node ("Lead")["collection"].toString(), "Leads");
    // The progress counter ends at exactly 1.0 once every file of the run is handled.
    EXPECT_EQ (task.progress.load(), 1.0);
}

TEST_F (RenameCollection, FilesThatCannotBeRewrittenAreReportedAndTheirNodesKeepTheOldName)
{
    // Three kinds of failure: a path with no file, an XML file with no patch metadata, and a
    // relative path.
    addNode ("Gone", scratch ("Gone.xml").getFullPathName(), "Pads");
    scratch ("Notes.xml").replaceWithText ("<notes>mine</notes>");
    addNode ("Notes", scratch ("Notes.xml").getFullPathName(), "Pads");
    addNode ("Relative", "Relative.xml", "Pads");

    const auto failed = rename ("Warm Pads", "Pads");

    // The failed paths come back in library order, each as stored in its node.
    EXPECT_EQ (failed, (juce::StringArray { scratch ("Gone.xml").getFullPathName(), scratch ("Notes.xml").getFullPathName(), "Relative.xml" }));
    for (const auto* name : { "Gone", "Notes", "Relative" })
        EXPECT_EQ (node (name)["collection"].toString(), "Pads") << name;
    EXPECT_EQ (node ("Pad A")["collection"].toString(), "Warm Pads");
    EXPECT_FALSE (scratch ("Gone.xml").exists());
    EXPECT_EQ (scratch ("Notes.xml").loadFileAsString(), "<notes>mine</notes>");
}

TEST_F (RenameCollection, WhatTheRunReadsIsTakenAtItsStart)
{
    juce::StringArray failed;
    bool done = false;
    juce::WaitableEvent release;
    // The run blocks on `release` for up to 3 s, which leaves the test time to change state while
    // the task is in flight.
    task.runFunction = [&] { release.wait (3000); task.rewriteFiles(); };
    task.completionFunction = [&] { failed = task.applyToLibrary(); done = true; };

    ASSERT_TRUE (task.start (library, guiProperties, "Warm Pads", "Pads"));
    // While it runs: another start is refused, and later changes of the
    // browser state or the library do not reach the run.
    EXPECT_FALSE (task.start (library, guiProperties, "Other", "Leads"));
    // Both changes come after `start`, so the run must not see them.
    guiProperties.setProperty ("colLBState", "3", nullptr);
    addNode ("Late", scratch ("Late.xml").getFullPathName(), "Pads");
    release.signal();
    ASSERT_TRUE (pumpUntil ([&] { return done; }));

    EXPECT_TRUE (failed.isEmpty()) << failed.joinIntoString ("\n");
    EXPECT_EQ (task.treeCopy["colLBState"].toString(), "1");
    EXPECT_EQ (task.newName, "Warm Pads");
    // The node added after the start keeps its old collection even though it is in "Pads".
    EXPECT_EQ (node ("Late")["collection"].toString(), "Pads");
    // The refused second start would have renamed "Leads", so "Lead.xml" must be unchanged.
    EXPECT_EQ (metadataOf (scratch ("Lead.xml"))["collection"].toString(), "Leads");

    // No node of that name: nothing to rewrite, and the completion still runs.
    EXPECT_TRUE (rename ("New", "Nothing").isEmpty());
}
