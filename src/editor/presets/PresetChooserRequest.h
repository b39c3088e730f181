#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the editor's file chooser shows for each of the four preset requests
// of the module rear panels and the sequencer page: title, start folder,
// file patterns and whether it opens or saves.
struct PresetChooserRequest
{
    enum class Kind
    {
        loadModulePreset,
        saveModulePreset,
        loadSequencerPreset,
        saveSequencerPreset
    };

    Kind kind = Kind::loadModulePreset;
    juce::String title;
    juce::File startLocation;
    juce::String patterns;

    bool isSave() const noexcept { return kind == Kind::saveModulePreset || kind == Kind::saveSequencerPreset; }

    // Files only, to open or to save. A save asks about replacing a file
    // itself, once the extension is added, so that the question names the
    // file that will be written.
    int getBrowserFlags() const noexcept;

    // Loads start in the folder the last preset of their kind came from, as
    // long as it still exists, else where a save of that kind would start.
    // Saves start in the "User" folder inside the factory patch folder when
    // this user may write there, else in the same folder below the user's
    // own presets folder, which is created when missing.
    static PresetChooserRequest make (Kind kind, const juce::String& lastModulePresetFolder,
                                      const juce::String& lastSequencerPresetFolder);
};
