/*
 * Exercises the patch manager against a small parameter state: its settings trees on first start
 * and when read from a gzip settings file, loading patch files and restoring patch trees with the
 * announcements that follow, the order in which listeners are called, selection through the
 * library, and the program-change receiver. Each test builds a fresh manager through makeManager,
 * which passes empty file arrays and an empty last file, so the settings file is the only optional
 * input. Patch files come from patchTree and writePatchFile, which put one metadata child and one
 * parameter-data child holding parameter A under a patch root. Every test that adds a listener
 * removes it again before the manager is destroyed.
 */
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/Kw_GzipHandler.h"

#include "PatchStoreTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using ulka::test::ScratchFolder;
using ulka::test::SmallState;

// Records every announcement with what parameter A held at that moment.
struct Recorder : KwJuce_UniversalPatchManager::Listener
{
    // A non-empty name is put in front of each event, so the logs of several recorders can be told
    // apart; the default empty name gives bare entries such as "pre", which is what the tests
    // compare against.
    explicit Recorder (SmallState& s, std::string nameToUse = "") : state (s), name (std::move (nameToUse)) {}

    // Each hook appends one entry to events, so the vector records the order in which the manager
    // announced.
    void prePatchChange (KwJuce_UniversalPatchManager*) override { events.push_back (name + "pre"); }
    void patchApplied (KwJuce_UniversalPatchManager*) override { events.push_back (name + "applied"); }
    void patchChanged (KwJuce_UniversalPatchManager*) override
    {
        events.push_back (name + "changed");
        // Reading A at this point shows whether the parameter values were already set when
        // patchChanged fired; tests compare it with the value of the patch just loaded.
        valueAtChange = state.value ("A");
    }

    SmallState& state;
    std::string name;
    std::vector<std::string> events;
    // -1 is never a value the tests load, so it still reading -1 means patchChanged was not heard.
    float valueAtChange = -1.0f;
};

// Builds the smallest tree the manager takes as a patch: a "patch" root with a metadata child
// holding the name and a parameter-data child holding one PARAM entry for A.
// FilesThatAreNotPatchesChangeNothing shows that a file without the data child is refused.
juce::ValueTree patchTree (float a, const juce::String& name = "Test")
{
    juce::ValueTree patch ("patch");
    juce::ValueTree metadata (BrowserIdentifiers::metaDataID);
    metadata.setProperty (BrowserIdentifiers::nameID, name, nullptr);
    patch.appendChild (metadata, nullptr);
    juce::ValueTree data (BrowserIdentifiers::paramDataID);
    juce::ValueTree param ("PARAM");
    param.setProperty ("id", "A", nullptr);
    param.setProperty ("value", a, nullptr);
    data.appendChild (param, nullptr);
    patch.appendChild (data, nullptr);
    return patch;
}

juce::File writePatchFile (const juce::File& file, float a, const juce::String& name = "Test")
{
    // Writes the tree as XML text, the form handlePatchLoad reads in these tests, and returns the
    // file so callers can chain getFullPathName.
    file.replaceWithText (patchTree (a, name).toXmlString());
    return file;
}

// The settings file defaults to an empty file, which gives the first-start defaults that
// FirstStartGivesTheDefaultTrees checks.
std::unique_ptr<KwJuce_UniversalPatchManager> makeManager (SmallState& s, const juce::File& settings = {})
{
    return std::make_unique<KwJuce_UniversalPatchManager> (s.state, juce::Array<juce::File>(), juce::Array<juce::File>(),
                                                           settings, juce::File());
}

void runMessageLoopBriefly()
{
    // Runs the message loop for 50 ms so that an announcement posted from another thread is
    // delivered; tests compare the event log before and after this call.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}
}

//==============================================================================
TEST (PatchManagerSettings, FirstStartGivesTheDefaultTrees)
{
    SmallState s;
    auto manager = makeManager (s);

    // With no settings file every settings tree must hold its default, so changing any default in
    // the manager makes one of these checks fail.
    EXPECT_EQ (manager->andOrStates["typeAndFilterState"].toString(), "or");
    EXPECT_EQ (manager->andOrStates["timbreAndFilterState"].toString(), "or");
    EXPECT_TRUE (static_cast<bool> (manager->qsConfirmationState["state"]));
    EXPECT_TRUE (static_cast<bool> (manager->progChangeOverwriteState["state"]));
    EXPECT_EQ (static_cast<int> (manager->patchSortState["id"]), 4);

    const auto& slots = manager->progChangeSlots;
    EXPECT_TRUE (slots.hasType ("ProgChangeSlots"));
    // ASSERT so the loop below never reads past the end. The slots are named Slot1 to Slot128,
    // numbered from one, and each holds exactly two properties in the order assigned_patch, then
    // path.
    ASSERT_EQ (slots.getNumChildren(), 128);
    for (int i = 0; i < 128; ++i)
    {
        const auto slot = slots.getChild (i);
        EXPECT_EQ (slot.getType().toString(), "Slot" + juce::String (i + 1));
        ASSERT_EQ (slot.getNumProperties(), 2);
        EXPECT_EQ (slot.getPropertyName (0).toString(), "assigned_patch");
        EXPECT_EQ (slot["assigned_patch"].toString(), "Empty");
        EXPECT_EQ (slot.getPropertyName (1).toString(), "path");
        EXPECT_EQ (slot["path"].toString(), "");
    }

    // Nothing has been loaded yet, so the current patch tree is invalid and its file path is
    // empty.
    EXPECT_FALSE (manager->currentPatch.isValid());
    EXPECT_TRUE (manager->currentPatchFile.isEmpty());
    EXPECT_EQ (manager->getLibrary().getWildcard(), "*.xml");
    EXPECT_EQ (manager->getFactoryCollectionOrder(), juce::StringArray ("Init"));
}

TEST (PatchManagerSettings, TreesInTheSettingsFileAreTakenAsTheyAre)
{
    ScratchFolder scratch;
    const auto settingsFile = scratch ("data.kestrow");

    // The file holds a root with one props child that gives only the sort state and three slots,
    // assigned P1 to P3; the other trees are left out on purpose.
    juce::ValueTree root ("ULKA");
    juce::ValueTree props (BrowserIdentifiers::ZUZPropsID);
    juce::ValueTree sort ("PatchSortState");
    sort.setProperty ("id", 2, nullptr);
    props.appendChild (sort, nullptr);
    juce::ValueTree slots ("ProgChangeSlots");
    for (int i = 1; i <= 3; ++i)
        slots.appendChild (juce::ValueTree ("Slot" + juce::String (i), { { "assigned_patch", "P" + juce::String (i) }, { "path", "" } }), nullptr);
    props.appendChild (slots, nullptr);
    root.appendChild (props, nullptr);
    // Written through the gzip handler, the same format the manager reads its settings file in.
    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (root, settingsFile));

    SmallState s;
    auto manager = makeManager (s, settingsFile);

    EXPECT_EQ (static_cast<int> (manager->patchSortState["id"]), 2);
    ASSERT_EQ (manager->progChangeSlots.getNumChildren(), 3); // no default slots added
    EXPECT_EQ (manager->progChangeSlots.getChild (2)["assigned_patch"].toString(), "P3");
    // The trees the file lacks keep their defaults.
    EXPECT_EQ (manager->andOrStates["typeAndFilterState"].toString(), "or");
    EXPECT_TRUE (static_cast<bool> (manager->qsConfirmationState["state"]));
    EXPECT_TRUE (static_cast<bool> (manager->progChangeOverwriteState["state"]));

    // A copy: the manager's tree is not the file's tree in memory.
    manager->patchSortState.setProperty ("id", 3, nullptr);
    EXPECT_EQ (static_cast<int> (sort["id"]), 2);
}

//==============================================================================
TEST (PatchManagerLoad, AMessageThreadLoadAnnouncesOnceAfterTheValuesAreSet)
{
    // The test must run on the message thread, where a load announces all three events before it
    // returns; it stops here otherwise.
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
    ScratchFolder scratch;
    SmallState s;
    auto manager = makeManager (s);
    Recorder recorder (s);
    manager->addListener (&recorder);

    const auto file = writePatchFile (scratch ("First.xml"), 0.25f, "First");
    manager->handlePatchLoad (file.getFullPathName());

    // pre comes before the values change, applied after they are set, and changed last, by which
    // time A already reads 0.25.
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "pre", "applied", "changed" }));
    EXPECT_FLOAT_EQ (recorder.valueAtChange, 0.25f);
    EXPECT_EQ (manager->currentPatchFile, file.getFullPathName());
    // currentMetadata is looked up by its name property, which patchTree filled with "First".
    EXPECT_EQ (manager->currentMetadata["name"].toString(), "First");

    // The second load reuses the same current-patch node.
    auto heldPatch = manager->currentPatch;
    manager->handlePatchLoad (writePatchFile (scratch ("Second.xml"), 0.75f, "Second").getFullPathName());
    // Three more events, six in all: the second load announces in full again.
    EXPECT_EQ (recorder.events.size(), 6u);
    EXPECT_EQ (heldPatch, manager->currentPatch);
    // The copy taken before the load now shows the new name, because ValueTree copies share one
    // node; the contents were replaced inside that node and no new tree was assigned.
    EXPECT_EQ (heldPatch.getChildWithName ("metadata")["name"].toString(), "Second");

    runMessageLoopBriefly();
    EXPECT_EQ (recorder.events.size(), 6u); // nothing was left pending
    manager->removeListener (&recorder);
}

TEST (PatchManagerLoad, FilesThatAreNotPatchesChangeNothing)
{
    ScratchFolder scratch;
    SmallState s;
    auto manager = makeManager (s);
    Recorder recorder (s);
    manager->addListener (&recorder);

    const auto loaded = writePatchFile (scratch ("Loaded.xml"), 0.25f);
    manager->handlePatchLoad (loaded.getFullPathName());
    // Cleared after a good load, so each refused path below can be checked on its own for silence.
    recorder.events.clear();

    const auto malformed = scratch ("Malformed.xml");
    // The tags are never closed, so the XML does not parse.
    malformed.replaceWithText ("<patch><parameter_data>");
    const auto notAPatch = scratch ("Other.xml");
    // Well-formed XML whose root is not "patch".
    notAPatch.replaceWithText ("<savedParams><PARAM id=\"A\" value=\"0.9\"/></savedParams>");
    const auto patchWithoutData = scratch ("NoData.xml");
    // A patch root with metadata but no parameter-data child.
    patchWithoutData.replaceWithText ("<patch><metadata name=\"x\"/></patch>");
    const auto folder = scratch ("Folder.xml");
    // A directory carrying a patch file's name.
    folder.createDirectory();

    // Also a path that was never created, an empty string and a relative path. Each must leave A,
    // the current file and the log exactly as the first load left them.
    for (const auto& path : { malformed.getFullPathName(), notAPatch.getFullPathName(),
                              patchWithoutData.getFullPathName(), folder.getFullPathName(),
                              scratch ("Deleted.xml").getFullPathName(), juce::String(), juce::String ("relative.xml") })
    {
        manager->handlePatchLoad (path);
        EXPECT_TRUE (recorder.events.empty()) << path;
        EXPECT_EQ (manager->currentPatchFile, loaded.getFullPathName()) << path;
        EXPECT_FLOAT_EQ (s.value ("A"), 0.25f) << path;
    }

    manager->removeListener (&recorder);
}

TEST (PatchManagerLoad, ARestoreOffTheMessageThreadIsAnnouncedLaterOrCancelledByTheNextLoad)
{
    ScratchFolder scratch;
    SmallState s;
    auto manager = makeManager (s);
    Recorder recorder (s);
    manager->addListener (&recorder);

    // Runs the restore on a separate thread and joins it, so the restore has finished but anything
    // it posted is still waiting for the message loop.
    auto restoreOnAnotherThread = [&] (float a)
    {
        std::thread host ([&] { auto patch = patchTree (a); manager->restoreState (patch); });
        host.join();
    };

    // Applied on the host's thread, announced when the message loop runs.
    restoreOnAnotherThread (0.1f);
    // Off the message thread, pre and applied are called at once and A is already 0.1, while
    // changed waits for the loop.
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "pre", "applied" }));
    EXPECT_FLOAT_EQ (s.value ("A"), 0.1f);
    runMessageLoopBriefly();
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "pre", "applied", "changed" }));

    // A load before the loop runs cancels the pending announcement.
    recorder.events.clear();
    restoreOnAnotherThread (0.2f);
    manager->handlePatchLoad (writePatchFile (scratch ("Later.xml"), 0.3f).getFullPathName());
    runMessageLoopBriefly();
    // Expected log: pre and applied from the 0.2 restore, then pre, applied and changed from the
    // load. There is a single changed, heard with A at 0.3 and never at 0.2.
    EXPECT_EQ (recorder.events, (std::vector<std::string> { "pre", "applied", "pre", "applied", "changed" }));
    EXPECT_FLOAT_EQ (recorder.valueAtChange, 0.3f);

    manager->removeListener (&recorder);
}

TEST (PatchManagerLoad, ListenersAreCalledLastAddedFirstAndMayLeaveDuringACall)
{
    SmallState s;
    auto manager = makeManager (s);
    std::vector<std::string> order;

    // Records only patchChanged; with leaveOnCall set it removes itself from inside the
    // announcement.
    struct Named : KwJuce_UniversalPatchManager::Listener
    {
        Named (std::string n, std::vector<std::string>& o) : name (std::move (n)), order (o) {}
        void patchChanged (KwJuce_UniversalPatchManager* m) override
        {
            order.push_back (name);
            if (leaveOnCall)
                m->removeListener (this);
        }
        std::string name;
        std::vector<std::string>& order;
        bool leaveOnCall = false;
    };

    Named first ("first", order), second ("second", order), third ("third", order);
    manager->addListener (&first);
    manager->addListener (&second);
    manager->addListener (&second); // no second registration
    manager->addListener (&third);
    // Only third leaves, during the first restore, so the second restore must reach second and
    // first and must not call the listener that left.
    third.leaveOnCall = true;

    auto patch = patchTree (0.4f);
    // No message loop runs in this test, so both restores must announce patchChanged before they
    // return.
    manager->restoreState (patch);
    manager->restoreState (patch);

    // The last listener added is called first: third, second, first on the first restore. Third
    // has left before the second restore, which gives second, first. The duplicate add of second
    // adds no extra entry.
    EXPECT_EQ (order, (std::vector<std::string> { "third", "second", "first", "second", "first" }));
    manager->removeListener (&first);
    manager->removeListener (&second);
}

TEST (PatchManagerLoad, SelectingALibraryNodeLoadsItsFile)
{
    ScratchFolder scratch;
    SmallState s;
    auto manager = makeManager (s);
    Recorder recorder (s);
    manager->addListener (&recorder);

    // A browser panel registered after the manager hears first.
    struct Panel : PatchLibrary::Listener
    {
        // Records A at the moment the library announces the selection.
        void nodeSelected (juce::ValueTree&) override { valueSeen = state->value ("A"); }
        SmallState* state = nullptr;
        float valueSeen = -1.0f;
    } panel;
    panel.state = &s;
    manager->getLibrary().addListener (&panel);

    const auto file = writePatchFile (scratch ("Pad.xml"), 0.8f, "Pad");
    // A library node with the name that selectPatch looks up and the full path of the file to
    // load.
    juce::ValueTree node (BrowserIdentifiers::MdlChildID);
    node.setProperty (BrowserIdentifiers::nameID, "Pad", nullptr);
    node.setProperty (BrowserIdentifiers::pathID, file.getFullPathName(), nullptr);
    manager->getLibrary().getLibraryTree().appendChild (node, nullptr);

    // An unknown name selects nothing and returns false.
    EXPECT_FALSE (manager->getLibrary().selectPatch ("Unknown", true));
    EXPECT_TRUE (manager->getLibrary().selectPatch ("Pad", true));

    // The panel was called before the load and saw A at 0.5, its value before any patch. After
    // selectPatch returns, A holds the file's 0.8 and the recorder has heard one full three-event
    // load.
    EXPECT_FLOAT_EQ (panel.valueSeen, 0.5f); // before the load
    EXPECT_FLOAT_EQ (s.value ("A"), 0.8f);
    EXPECT_EQ (recorder.events.size(), 3u);
    EXPECT_EQ (manager->currentPatchFile, file.getFullPathName());

    manager->getLibrary().removeListener (&panel);
    manager->removeListener (&recorder);
}

//==============================================================================
TEST (PatchManagerProgramChange, TheReceiverLoadsOnlyANamedPatchThatIsNotCurrent)
{
    ScratchFolder scratch;
    SmallState s;
    auto manager = makeManager (s);
    Recorder recorder (s);
    manager->addListener (&recorder);

    auto& receiver = manager->progChangeReceiver;
    // Before any program change the receiver has no slot and its program number is -1.
    EXPECT_FALSE (receiver.currentSlot.isValid());
    EXPECT_EQ (receiver.programNumber, -1);
    // The receiver sees the slots the settings gave, not an empty stand-in.
    EXPECT_EQ (receiver.programChangeSlots.getNumChildren(), 128);

    auto& libraryTree = manager->getLibrary().getLibraryTree();
    // Two library entries, Pad and one literally named Empty, each with its own file and its own
    // value for A.
    for (const auto& [name, value] : { std::pair<const char*, float> { "Pad", 0.8f }, { "Empty", 0.2f } })
    {
        juce::ValueTree node (BrowserIdentifiers::MdlChildID);
        node.setProperty (BrowserIdentifiers::nameID, name, nullptr);
        node.setProperty (BrowserIdentifiers::pathID,
                          writePatchFile (scratch (juce::String (name) + ".xml"), value, name).getFullPathName(), nullptr);
        libraryTree.appendChild (node, nullptr);
    }

    // No slot: nothing happens.
    receiver.handleAsyncUpdate();
    EXPECT_TRUE (recorder.events.empty());

    // Sets the slot's assigned patch, points the receiver at that slot and runs its update
    // directly, without the message loop. slotNumber counts from one, so slot 3 is child 2.
    const auto pointAt = [&receiver] (int slotNumber, const juce::String& assigned)
    {
        auto slot = receiver.programChangeSlots.getChild (slotNumber - 1);
        slot.setProperty (BrowserIdentifiers::assignedPatchID, assigned, nullptr);
        receiver.currentSlot = slot;
        receiver.handleAsyncUpdate();
    };

    pointAt (3, "Pad");
    EXPECT_FLOAT_EQ (s.value ("A"), 0.8f);
    // The receiver loaded Pad's file: A is 0.8 and the recorder heard one full load.
    ASSERT_EQ (recorder.events.size(), 3u);

    // The current patch is not loaded again.
    s.state.getParameter ("A")->setValueNotifyingHost (0.4f);
    pointAt (5, "Pad");
    EXPECT_FLOAT_EQ (s.value ("A"), 0.4f);
    EXPECT_EQ (recorder.events.size(), 3u);

    // A free slot's "Empty" is passed on like any name; an empty name is not.
    pointAt (1, "Empty");
    EXPECT_FLOAT_EQ (s.value ("A"), 0.2f);
    EXPECT_EQ (recorder.events.size(), 6u);
    // An empty assigned name loads nothing, so the count stays at six.
    pointAt (2, "");
    EXPECT_EQ (recorder.events.size(), 6u);

    manager->removeListener (&recorder);
}
