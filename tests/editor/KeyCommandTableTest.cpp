/*
 * Checks the static table of key commands. appendAllCommandIDs must give ids 1 to 11 in order, and
 * fillCommandInfo must give each id its name, description, category, zero flags and exactly one
 * default key. For ids outside the table, fillCommandInfo must return false and leave the info
 * empty.
 */
#include "editor/commands/KeyCommandTable.h"

#include <gtest/gtest.h>

TEST (KeyCommandTable, ElevenCommandsWithTheirTextsAndDefaultKeys)
{
    // Modifiers are compared as raw flag integers, so each row stores the exact flags expected,
    // with no other bits.
    constexpr int alt = juce::ModifierKeys::altModifier;
    // The command modifier is Ctrl everywhere but macOS.
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    struct Row { int id; const char* name; const char* description; const char* category; int key; int mods; };
    // Row 11 shares ',' with row 8 but uses ctrl instead of alt, so the two defaults stay
    // distinct.
    const Row rows[] {
        { 1, "Grouped Amp Edit", "Edit all TAVO amps with a single gesture", "Edit", 'a', alt },
        { 2, "Offset Mode", "Toggles offset mode on/off", "Edit", 'o', alt },
        { 3, "Group Mode", "Toggles group mode on/off", "Edit", 'g', alt },
        { 4, "Midi Learn Mode", "Toggles midi learn mode on/off", "MIDI", 'm', alt },
        { 5, "Flip", "Flips all TAVOs", "Flip", 'f', alt },
        { 6, "Zoom", "Zooms into TAVO 4", "Zoom", 'z', alt },
        { 7, "Next Patch", "Loads the next patch in the list", "Patch", '.', alt },
        { 8, "Prev Patch", "Loads the previous patch in the list", "Patch", ',', alt },
        { 9, "Open Patch Browser", "Opens the patch browser", "Patch", 'l', alt },
        { 10, "Drum Mode", "Toggles drum mode", "Keyboard", 'd', alt },
        { 11, "Open Settings Window", "Opens the settings dialogue window", "Settings", ',', ctrl },
    };

    juce::Array<juce::CommandID> ids;
    KeyCommandTable::appendAllCommandIDs (ids);
    ASSERT_EQ (ids.size(), 11);

    // The rows are listed in id order, so row i must match ids[i].
    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        EXPECT_EQ (ids[(int) i], row.id);

        juce::ApplicationCommandInfo info (row.id);
        ASSERT_TRUE (KeyCommandTable::fillCommandInfo (row.id, info)) << row.id;
        EXPECT_EQ (info.shortName, juce::String (row.name)) << row.id;
        EXPECT_EQ (info.description, juce::String (row.description)) << row.id;
        EXPECT_EQ (info.categoryName, juce::String (row.category)) << row.id;
        EXPECT_EQ (info.flags, 0) << row.id;
        // This is an ASSERT so that a row with no default key stops here, before getReference (0)
        // is called on an empty array.
        ASSERT_EQ (info.defaultKeypresses.size(), 1) << row.id;

        const auto& key = info.defaultKeypresses.getReference (0);
        EXPECT_EQ (key.getKeyCode(), row.key) << row.id;
        EXPECT_EQ (key.getModifiers().getRawFlags(), row.mods) << row.id;
    }
}

TEST (KeyCommandTable, AnUnknownIdLeavesTheInfoAlone)
{
    // 0 and 12 lie just outside the range 1 to 11, while -1 and 1000 lie far outside it; none may
    // write a name, category or key.
    for (const int id : { 0, 12, -1, 1000 })
    {
        juce::ApplicationCommandInfo info (id);
        EXPECT_FALSE (KeyCommandTable::fillCommandInfo (id, info)) << id;
        EXPECT_TRUE (info.shortName.isEmpty()) << id;
        EXPECT_TRUE (info.categoryName.isEmpty()) << id;
        EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << id;
    }
}
