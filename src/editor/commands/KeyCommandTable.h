#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The editor's eleven keyboard shortcuts: what the command manager shows
// for each and the key press that invokes it. Alt is the framework's alt
// modifier (Option on macOS); the settings command uses its command
// modifier, which is Ctrl on Linux and Windows.
class KeyCommandTable
{
public:
    enum CommandID : int
    {
        groupedAmpEdit = 1,
        offsetMode,
        groupMode,
        midiLearnMode,
        flip,
        zoom,
        nextPatch,
        prevPatch,
        openPatchBrowser,
        drumMode,
        openSettingsWindow
    };

    struct Command
    {
        CommandID id;
        const char* shortName;
        const char* description;
        const char* category;
        juce::juce_wchar key;
        int modifiers;
    };

    static constexpr int numCommands = 11;

    // In ID order, 1 to 11.
    static const std::array<Command, numCommands>& getCommands();

    // The IDs in order, as the command target lists them.
    static void appendAllCommandIDs (juce::Array<juce::CommandID>& commands);

    // Fills name, description, category, flags 0 and the default key press;
    // an unknown ID leaves info untouched and gives false.
    static bool fillCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info);

    KeyCommandTable() = delete;
};
