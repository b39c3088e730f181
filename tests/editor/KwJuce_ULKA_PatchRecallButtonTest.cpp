/*
 * Checks the patch slot button against a real processor. An Alt-click with the left button stores
 * the processor's current patch path in the button's slot of the "PresetBrowser" child of the
 * parameter state and writes the slot file. A plain click loads the mapped patch, flips the
 * button's value and calls valueCallback. The fixture's two factory patches differ only in the
 * lower module level (0.25 and 0.75), so a recall shows up as a host value. A store needs a
 * current patch, so each test calls load first; a store made before any load changes nothing.
 */
#include "controls/ControlsTestSupport.h"
#include "editor/strip/KwJuce_ULKA_PatchRecallButton.h"
#include "PatchFolderTestSupport.h"
#include "params/ParameterSuffix.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/PixelChecks.h"
#include "support/ReadOnlyFolder.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::mouseAt;
using ulka::test::renderComponent;

namespace
{
namespace BI = BrowserIdentifiers;

// The one parameter whose value tells the two fixture patches apart.
const auto& levelID = ParameterSuffix::Global::LowerModuleAmp;
const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
// The store gesture. The left button alone is the recall gesture.
const juce::ModifierKeys altLeftButton { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier };

// Two patches in a fresh factory folder, and no library, settings or slot
// file, so a processor starts with no current patch and finds both.
class PatchSlotFixture : public ::testing::Test
{
protected:
    // patches is declared before p, so the factory folder is built before the processor is made
    // and scans it.
    PatchSlotFixture()
    {
        EXPECT_TRUE (patches.allWritten);
        p = ulka::test::makeProcessor();
    }

    // The processor writes its slot file when it closes. Destroying it here, before the member
    // folder's destructor runs, lets that destructor remove the file it just wrote.
    ~PatchSlotFixture() override { p.reset(); }

    juce::File patchFile (const juce::String& name) const { return patches.patchFile (name); }
    static juce::File slotFile() { return ulka::test::FactoryPatchFolder::slotFile(); }

    // A failed ASSERT here ends only this helper, not the calling test.
    void load (const juce::String& name)
    {
        ASSERT_TRUE (p->getPatchManager().getLibrary().selectPatch (name, true));
        ASSERT_EQ (p->getPatchManager().currentPatchFile, patchFile (name).getFullPathName());
    }

    // slotPath finds the slot child whose name property matches and reads its path. A slot the
    // tree lacks gives an empty var, which becomes an empty string.
    juce::ValueTree slots() const { return p->getParameterState().state.getChildWithName ("PresetBrowser"); }
    juce::String slotPath (const juce::String& slot) const { return slots().getChildWithProperty (BI::nameID, slot)[BI::pathID]; }

    // Calls the handlers directly, with the same modifiers on press and release, so no message
    // loop is needed.
    static void click (KwJuce_ULKA_PatchRecallButton& button, juce::ModifierKeys mods)
    {
        button.mouseDown (mouseAt (button, 10, 10, mods));
        button.mouseUp (mouseAt (button, 10, 10, mods));
    }

    ulka::test::FactoryPatchFolder patches { { "Warm Brass", { { levelID, 0.25 } } }, { "Cold Strings", { { levelID, 0.75 } } } };
    std::unique_ptr<UlkaAudioProcessor> p;
};
}

TEST_F (PatchSlotFixture, AltClickStoresTheCurrentPatchAndAPlainClickRecallsIt)
{
    // A current-patch record whose "init" flag must not reach the file.
    slots().appendChild (juce::ValueTree ("Patch", { { "init", 1 }, { "colour", "amber" } }), nullptr);

    // Taken before any edits, so the later check can show that a store touches only m2's slot.
    KwJuce_ULKA_PatchRecallButton m2 (p->getParameterState(), "m2");
    const auto m1Before = slotPath ("m1");

    load ("Warm Brass");
    click (m2, altLeftButton);

    const auto warm = patchFile ("Warm Brass").getFullPathName();
    EXPECT_EQ (m2.getMappedPatchPath(), warm);
    EXPECT_EQ (m2.getMappedPatchName(), "Warm Brass");
    EXPECT_EQ (slotPath ("m2"), warm);
    EXPECT_EQ (slotPath ("m1"), m1Before);
    EXPECT_EQ (m2.value, 0.0f) << "a store does not flip the button";

    // The file: the framework's default text format, every slot, no "init".
    const auto text = slotFile().loadFileAsString();
    // The file must use CRLF line endings throughout: once every "\r\n" pair is removed, no bare
    // '\n' may remain.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.contains ("init"));
    EXPECT_TRUE (text.contains ("colour=\"amber\""));
    EXPECT_TRUE (text.contains (warm));

    // A new instance reads the slot back.
    {
        // A second processor built after the store reads the slot file, so the stored path must
        // survive a restart.
        auto next = ulka::test::makeProcessor();
        EXPECT_EQ (next->getParameterState().state.getChildWithName ("PresetBrowser")
                       .getChildWithProperty (BI::nameID, "m2")[BI::pathID].toString(), warm);
        KwJuce_ULKA_PatchRecallButton again (next->getParameterState(), "m2");
        EXPECT_EQ (again.getMappedPatchName(), "Warm Brass");
    }

    // Another patch, then a plain click brings Warm Brass back.
    load ("Cold Strings");
    // Confirms the Cold Strings level first, so a 0.25 after the click can only come from the
    // recall.
    EXPECT_NEAR (ulka::test::hostValue (*p, levelID), 0.75f, 1.0e-4f);
    click (m2, leftButton);
    EXPECT_EQ (p->getPatchManager().currentPatchFile, warm);
    EXPECT_EQ (p->getPatchManager().currentMetadata[BI::nameID].toString(), "Warm Brass");
    EXPECT_NEAR (ulka::test::hostValue (*p, levelID), 0.25f, 1.0e-4f);
    // The value started at 0.0. This first plain click flips it to 1.0.
    EXPECT_EQ (m2.value, 1.0f);

    // Every plain click flips the value and runs the value callback.
    std::vector<float> seen;
    // The callback is installed only now. The next click flips 1.0 back to 0.0, so the callback
    // sees exactly one 0.0.
    m2.valueCallback = [&seen] (float v) { seen.push_back (v); };
    click (m2, leftButton);
    EXPECT_EQ (seen, std::vector<float> { 0.0f });
}

TEST_F (PatchSlotFixture, LearnModeOnlyStoresAndNoCurrentPatchStoresNothing)
{
    KwJuce_ULKA_PatchRecallButton m3 (p->getParameterState(), "m3");
    // No slot file exists, so m3 still holds its factory default mapping.
    const auto factorySlot = slotPath ("m3");
    ASSERT_TRUE (factorySlot.endsWith ("Distant Lights V2.xml"));
    EXPECT_EQ (m3.getMappedPatchName(), "Distant Lights V2");

    // No current patch yet: slot, button and file stay as they were.
    ASSERT_TRUE (p->getPatchManager().currentPatchFile.isEmpty());
    // currentPatchFile is empty, so this store must leave the slot, the button and the disk
    // untouched.
    click (m3, altLeftButton);
    EXPECT_EQ (slotPath ("m3"), factorySlot);
    EXPECT_EQ (m3.getMappedPatchPath(), factorySlot);
    EXPECT_FALSE (slotFile().exists());

    // In learn mode a plain click loads nothing and keeps the value ...
    load ("Cold Strings");
    // In learn mode a plain click changes neither the value, nor the pressed state, nor the loaded
    // patch.
    m3.learnMode = true;
    click (m3, leftButton);
    EXPECT_EQ (m3.value, 0.0f);
    EXPECT_FALSE (m3.pressed);
    EXPECT_EQ (p->getPatchManager().currentPatchFile, patchFile ("Cold Strings").getFullPathName());

    // ... while an Alt-click still stores.
    click (m3, altLeftButton);
    EXPECT_EQ (slotPath ("m3"), patchFile ("Cold Strings").getFullPathName());
    EXPECT_TRUE (slotFile().existsAsFile());

    // A slot the state does not hold changes the button only.
    const auto before = slots().createCopy();
    // m9 has no child in the slot tree. The store updates the button's own mapping, and the tree,
    // compared against a copy taken beforehand, stays the same.
    KwJuce_ULKA_PatchRecallButton stray (p->getParameterState(), "m9");
    EXPECT_TRUE (stray.getMappedPatchPath().isEmpty());
    click (stray, altLeftButton);
    EXPECT_EQ (stray.getMappedPatchName(), "Cold Strings");
    EXPECT_TRUE (slots().isEquivalentTo (before));
}

// Store failures reach onStoreFailed as a message naming the slot file. The file keeps its earlier
// bytes, while the in-memory slot still takes the new patch.
TEST_F (PatchSlotFixture, AStoreThatCannotBeWrittenSaysWhyAndKeepsTheFile)
{
    KwJuce_ULKA_PatchRecallButton m1 (p->getParameterState(), "m1");
    std::vector<juce::String> failures;
    m1.onStoreFailed = [&failures] (const juce::String& message) { failures.push_back (message); };

    load ("Warm Brass");
    // This first store succeeds, so the file's bytes can be kept for comparison after the failed
    // write.
    click (m1, altLeftButton);
    ASSERT_TRUE (failures.empty());
    const auto bytes = slotFile().loadFileAsString();

    {
        // enforced is false when the folder still accepts new files, and then the failure could
        // not be provoked.
        ulka::test::ReadOnlyFolder locked (slotFile().getParentDirectory());
        ASSERT_TRUE (locked.enforced) << "the folder still takes new files";
        load ("Cold Strings");
        click (m1, altLeftButton);
    }

    ASSERT_EQ (failures.size(), 1u);
    EXPECT_TRUE (failures[0].contains (slotFile().getFullPathName())) << failures[0];
    EXPECT_EQ (slotFile().loadFileAsString(), bytes);
    EXPECT_EQ (slotPath ("m1"), patchFile ("Cold Strings").getFullPathName()) << "the slot itself keeps the patch";
}

TEST_F (PatchSlotFixture, LitOnlyWhileTheMouseButtonIsDown)
{
    KwJuce_ULKA_PatchRecallButton m1 (p->getParameterState(), "m1");
    // A 60 by 60 box, so (30, 30) is the centre pixel that each render samples.
    m1.setBounds (0, 0, 60, 60);
    EXPECT_FALSE (m1.toggle);
    const auto centre = [&m1] { return renderComponent (m1).getPixelAt (30, 30); };

    const auto released = centre();
    m1.mouseDown (mouseAt (m1, 30, 30));
    EXPECT_TRUE (m1.pressed);
    const auto held = centre();
    EXPECT_NE (held, released);

    m1.mouseUp (mouseAt (m1, 30, 30));
    EXPECT_EQ (m1.value, 1.0f);
    // After release the value is 1.0, yet the centre pixel matches the unpressed render: only a
    // held mouse button changes the look.
    EXPECT_EQ (centre(), released) << "the value does not light the button";

    // Locked: no press at all.
    m1.locked = true;
    m1.mouseDown (mouseAt (m1, 30, 30));
    EXPECT_FALSE (m1.pressed);
}

TEST_F (PatchSlotFixture, Snapshots)
{
    // Four slot buttons as the strip shows them, the second one held.
    juce::Image sheet (juce::Image::ARGB, 4 * 80, 80, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff31322d));

    for (int i = 0; i < 4; ++i)
    {
        KwJuce_ULKA_PatchRecallButton button (p->getParameterState(), "m" + juce::String (i + 1));
        button.shadowSize = 4;
        button.setBounds (0, 0, 64, 64);

        if (i == 1)
            button.mouseDown (mouseAt (button, 30, 30));

        // Restores the origin after each button, so every offset is measured from the sheet's
        // corner.
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (8 + 80 * i, 8);
        button.paintEntireComponent (g, true);
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "patch_slot_buttons.png"));
}

// The expected names show how a name is derived. The ".xml" ending is removed regardless of case,
// and both endings of "Twice.xml.xml" go. A path without the ending keeps its whole file name, and
// a ".xml" in a directory name has no effect. An empty path gives an empty name.
TEST (KwJuceULKAPatchRecallButton, MappedNameIsTheFileNameBeforeItsXmlEnding)
{
    ulka::test::ProcessorWithDisplay p;
    KwJuce_ULKA_PatchRecallButton button (p.processor->getParameterState(), "m1");

    struct Case { const char* path; const char* name; };
    const Case cases[] {
        { "/home/a/Patches/Big Pad.xml", "Big Pad" },
        { "/home/a/X.XML", "X" },
        { "/home/a/Patches/Plain Name", "Plain Name" },
        { "No Slash.xml", "No Slash" },
        { "/home/a/Twice.xml.xml", "Twice" },
        { "/home/a.xml/Dir Named.xml", "Dir Named" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        button.setMappedPatch (c.path);
        // The path is kept exactly as given, whatever name is derived from it.
        EXPECT_EQ (button.getMappedPatchPath(), c.path);
        EXPECT_EQ (button.getMappedPatchName(), c.name) << c.path;
    }
}
