/*
 * Checks how ULKA_PatchManager handles the slot file named in its Locations. It reads the stored
 * "PresetBrowser" tree into the parameter state, or falls back to four factory buttons when the
 * file is missing or unusable. Each test builds an Instance inside its own scope, so the manager
 * is destroyed, and the slot file written, before the test reads the file back. Instance::slots
 * reads the manager's live tree, so edits made through it are what gets written.
 */
#include "patchstore/ULKA_PatchManager.h"
#include "patchstore/Paths.h"

#include "PatchStoreTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using ulka::test::ScratchFolder;
using ulka::test::SmallState;

// Entry i is the path below the master presets folder that factory button "m" + (i + 1) points to,
// so the order must match the slots.
const char* const factorySuffixes[] {
    "/Presets/Alpha Patches V2/Standing On The Shoulders Of Giants V2.xml",
    "/Presets/Alpha Patches V2/Valdrenic Poly V2.xml",
    "/Presets/Alpha Patches V2/Distant Lights V2.xml",
    "/Presets/Alpha Patches V2/Beauty Gongs in C V2.xml",
};

struct Instance
{
    // Only the slot file is redirected; every other location keeps its default.
    explicit Instance (const juce::File& slotFile)
    {
        ULKA_PatchManager::Locations locations;
        locations.patchSlotFile = slotFile;
        manager = std::make_unique<ULKA_PatchManager> (s.state, perInstance, locations);
    }

    // A ValueTree is a shared handle, so setting a property on the returned node changes the
    // manager's own tree.
    juce::ValueTree slots() const { return s.state.state.getChildWithName ("PresetBrowser"); }

    // Declared before manager, so the state outlives the manager's destructor, which still reads
    // it to write the file.
    SmallState s;
    juce::ValueTree perInstance { "perInstanceState" };
    std::unique_ptr<ULKA_PatchManager> manager;
};

// Asserts the exact shape: four Button children, each with only a name and a path, name first. An
// ASSERT failure returns from this helper only.
void expectFactorySlots (const juce::ValueTree& slots)
{
    ASSERT_TRUE (slots.hasType ("PresetBrowser"));
    ASSERT_EQ (slots.getNumChildren(), 4);

    for (int i = 0; i < 4; ++i)
    {
        const auto button = slots.getChild (i);
        EXPECT_TRUE (button.hasType ("Button"));
        // Exactly two properties, so any extra attribute the manager added would fail here.
        ASSERT_EQ (button.getNumProperties(), 2);
        EXPECT_EQ (button.getPropertyName (0).toString(), "name");
        EXPECT_EQ (button["name"].toString(), "m" + juce::String (i + 1));
        EXPECT_EQ (button["path"].toString(), Paths::getPathToMasterPresetsFolder() + factorySuffixes[i]);
    }
}

// An unparsable file gives an invalid tree, which fails the hasType check in expectFactorySlots
// instead of crashing.
juce::ValueTree readSlotFile (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}
}

TEST (PatchSlotFile, AFirstStartGetsTheFactorySlotsAndWritesThemOnClosing)
{
    ScratchFolder scratch;
    // The "settings" folder does not exist yet, so writing on close must create it.
    const auto file = scratch ("settings/presets.xml");

    {
        Instance instance (file);
        expectFactorySlots (instance.slots());
    }

    ASSERT_TRUE (file.existsAsFile());
    expectFactorySlots (readSlotFile (file));

    // The framework's default text form: declaration, CR LF line ends.
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n  <Button"));
}

TEST (PatchSlotFile, StoredSlotsRoundTripInTheirOrder)
{
    ScratchFolder scratch;
    const auto file = scratch ("presets.xml");
    // Four buttons plus a non-Button child, which the manager must carry through unchanged.
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<PresetBrowser>\n"
                          "  <Button name=\"m1\" path=\"/a/One.xml\"/>\n"
                          "  <Button name=\"m2\" path=\"/a/Two.xml\"/>\n"
                          "  <Button name=\"m3\" path=\"/a/Three.xml\"/>\n"
                          "  <Button name=\"m4\" path=\"/a/Four.xml\"/>\n"
                          "  <Patch name=\"Two\" path=\"/a/Two.xml\" init=\"1\"/>\n"
                          "</PresetBrowser>\n");
    const auto stored = readSlotFile (file);

    {
        Instance instance (file);
        // The whole tree must match, including the extra child and its place after the buttons.
        EXPECT_TRUE (instance.slots().isEquivalentTo (stored));

        // The user stores a patch in slot 3.
        instance.slots().getChild (2).setProperty ("path", "/b/New.xml", nullptr);
    }

    const auto written = readSlotFile (file);
    // Five children: the manager neither drops the extra child nor adds buttons.
    ASSERT_EQ (written.getNumChildren(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (written.getChild (i)["name"].toString(), "m" + juce::String (i + 1));
    EXPECT_EQ (written.getChild (2)["path"].toString(), "/b/New.xml");
    // An untouched slot keeps its stored path.
    EXPECT_EQ (written.getChild (1)["path"].toString(), "/a/Two.xml");
    // The pass-through child is kept as it was.
    EXPECT_TRUE (written.getChild (4).isEquivalentTo (stored.getChild (4)));
}

TEST (PatchSlotFile, AnUnusableFileGivesTheFactorySlotsAndIsRepairedOnClosing)
{
    struct Case
    {
        const char* what;
        const char* content;
    };

    // Every case must yield the factory slots on opening and a repaired file on closing.
    const Case cases[] {
        { "empty", "" },
        { "not XML", "<<< this is not a slot file" },
        { "truncated", "<?xml version=\"1.0\"?>\n<PresetBrowser>\n  <Button name=\"m1\" pa" },
        // Any other root would land in the parameter state and from there in
        // every saved patch.
        { "foreign root", "<savedParams><PARAM id=\"A\" value=\"1\"/></savedParams>" },
        { "other element", "<Other><Button name=\"m1\" path=\"/x.xml\"/></Other>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScratchFolder scratch;
        const auto file = scratch ("presets.xml");
        file.replaceWithText (c.content);

        {
            Instance instance (file);
            expectFactorySlots (instance.slots());

            int nonParameterChildren = 0;
            // Iterating a ValueTree visits its direct children; parameters appear as PARAM
            // children.
            for (const auto& child : instance.s.state.state)
                if (! child.hasType ("PARAM"))
                    ++nonParameterChildren;
            EXPECT_EQ (nonParameterChildren, 1) << "only the slot node joins the parameter state";
        }

        // The unusable content has been overwritten with a well-formed factory slot file.
        expectFactorySlots (readSlotFile (file));
    }
}

TEST (PatchSlotFile, AFolderInThePlaceOfTheFileIsLeftAlone)
{
    ScratchFolder scratch;
    const auto folder = scratch ("presets.xml");
    // A folder with content stands where the slot file should be; the manager must neither write
    // over it nor delete it.
    ASSERT_TRUE (folder.createDirectory());
    folder.getChildFile ("keep.txt").replaceWithText ("mine");

    {
        Instance instance (folder);
        expectFactorySlots (instance.slots());
    }

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (folder.getChildFile ("keep.txt").loadFileAsString(), "mine");
}
