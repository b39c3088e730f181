/*
 * Holds the editor's keyboard commands in one static table, which both lookup functions walk.
 * appendAllCommandIDs copies the IDs out in table order. fillCommandInfo searches the table for
 * one ID and copies that entry's texts and default key press into the command info.
 */
#include "editor/commands/KeyCommandTable.h"

namespace
{
// Kept as plain ints so they fit the Command's modifiers field; fillCommandInfo wraps them back
// into ModifierKeys.
constexpr int alt = juce::ModifierKeys::altModifier;
constexpr int cmd = juce::ModifierKeys::commandModifier;
}

const std::array<KeyCommandTable::Command, KeyCommandTable::numCommands>& KeyCommandTable::getCommands()
{
    // A function-local static, built on the first call and shared by every later one. Entries
    // follow the enum order. ',' appears twice: with alt it is previous patch, with the command
    // modifier it opens settings.
    static const std::array<Command, numCommands> commands { {
        { groupedAmpEdit,     "Grouped Amp Edit",     "Edit all TAVO amps with a single gesture", "Edit",     'a', alt },
        { offsetMode,         "Offset Mode",          "Toggles offset mode on/off",               "Edit",     'o', alt },
        { groupMode,          "Group Mode",           "Toggles group mode on/off",                "Edit",     'g', alt },
        { midiLearnMode,      "Midi Learn Mode",      "Toggles midi learn mode on/off",           "MIDI",     'm', alt },
        { flip,               "Flip",                 "Flips all TAVOs",                          "Flip",     'f', alt },
        { zoom,               "Zoom",                 "Zooms into TAVO 4",                        "Zoom",     'z', alt },
        { nextPatch,          "Next Patch",           "Loads the next patch in the list",         "Patch",    '.', alt },
        { prevPatch,          "Prev Patch",           "Loads the previous patch in the list",     "Patch",    ',', alt },
        { openPatchBrowser,   "Open Patch Browser",   "Opens the patch browser",                  "Patch",    'l', alt },
        { drumMode,           "Drum Mode",            "Toggles drum mode",                        "Keyboard", 'd', alt },
        { openSettingsWindow, "Open Settings Window", "Opens the settings dialogue window",       "Settings", ',', cmd },
    } };

    return commands;
}

void KeyCommandTable::appendAllCommandIDs (juce::Array<juce::CommandID>& commands)
{
    for (const auto& command : getCommands())
        commands.add (command.id);
}

bool KeyCommandTable::fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    for (const auto& command : getCommands())
    {
        // A linear scan over eleven entries; the first entry with the ID is used.
        if (command.id != id)
            continue;

        // Flags are always 0, so no command is marked ticked, disabled or otherwise special.
        info.setInfo (command.shortName, command.description, command.category, 0);
        info.addDefaultKeypress ((int) command.key, juce::ModifierKeys (command.modifiers));
        return true;
    }

    // Reached only for an ID not in the table; info has not been touched.
    return false;
}
