#pragma once

#include <juce_core/juce_core.h>

// Every folder and file location of the instrument, built from the operating
// system's per-user and machine-wide application-data folders.
class Paths
{
public:
    Paths() = delete;

    // The user-settings file "data.kestrow", shared by every instance.
    static juce::String getPathToUserSettingsFile();
    // The patch folders used when the settings hold none: the factory patch
    // folder, then the user patch folder.
    static juce::Array<juce::File> getDefaultGlobalDirectoryList();
    // The name of the patch selected at start-up.
    static juce::String getDefaultPatchName();
    // The machine-wide product folder, home of the factory content.
    static juce::String getPathToMasterPresetsFolder();
    // The factory patch folder.
    static juce::String getPathToPresetsFolder();
    // The user patch folder, the second default patch folder and the save
    // panel's first save location.
    static juce::File getUserPatchFolder();
    // The per-user counterpart of the factory patch folder: module and
    // sequencer presets go below it when the machine-wide folders are not
    // the user's to write.
    static juce::String getPathToUserPresetsFolder();
    // The MIDI controller mapping file "midicc.xml", shared by every instance.
    static juce::String getPathToMidiCCXML();
    // The patch-slot file "presets.xml".
    static juce::String getPathToMButtonPresetStateFile();
    // The marker ".scan" in the per-user product folder: while it exists, the
    // next browser to be shown rescans the patch folders first.
    static juce::File getRescanMarkerFile();
    // Where choosers of the user's own files and folders start (export,
    // import, backup, save location): the desktop, else the documents folder
    // (both as the XDG user dirs name them), else the home folder, whichever
    // exists first. A new account may have no desktop folder, and a chooser
    // opened in a folder that does not exist offers nowhere to save.
    static juce::File getUserFilesChooserFolder();

    // The two roots everything above is built on.
    static juce::File getUserApplicationDataFolder();
    static juce::File getCommonApplicationDataFolder();

    // Tests point the machine-wide root at a folder of their own; an empty
    // File restores the system's folder. The per-user root already follows
    // HOME and XDG_CONFIG_HOME, which JUCE reads afresh on every request.
    static void setCommonApplicationDataFolderForTesting (const juce::File& folder);
};
