#pragma once

#include "editor/presets/PresetChooserSlot.h"

#include <functional>
#include <memory>

class UlkaAudioProcessor;

// The four preset requests of the module rear panels and the sequencer
// page: each opens the one chooser and, when a file comes back, saves or
// loads a module preset (".tavo", through the processor) or the sequencer
// preset (".seq"). Message thread only.
class PresetRequests
{
public:
    // The chooser lives in chooserSlot, which must outlive these requests.
    // onModuleLoadFinished runs after every module preset load completes, a
    // cancelled one too, so that the panels can show the module's aftertouch
    // destination.
    PresetRequests (UlkaAudioProcessor& processor, std::unique_ptr<juce::FileChooser>& chooserSlot,
                    std::function<void()> onModuleLoadFinished = nullptr);

    // Module 1-8; any other number opens nothing and changes nothing.
    // Loading first selects single-module editing, so that no link carries
    // the loaded values to other modules, chosen or not.
    void loadModulePreset (int module);
    void saveModulePreset (int module);
    void loadSequencerPreset();
    void saveSequencerPreset();

    std::function<void()> onModulePresetLoadFinished;
    // Told why a module or sequencer preset save failed (the message names
    // the file); the earlier file, if any, is untouched.
    std::function<void (const juce::String& message)> onSaveFailed;
    // Asked before a save replaces an existing preset file; answered(true)
    // replaces it. Without a question, no file is replaced.
    using ReplaceQuestion = std::function<void (const juce::File& existing, std::function<void (bool replace)> answered)>;
    ReplaceQuestion askToReplace;

    PresetChooserSlot chooserSlot;

private:
    PresetChooserRequest makeRequest (PresetChooserRequest::Kind kind) const;
    void setSingleModuleEditing();
    void report (const juce::Result& saved) const;
    // Turns the chooser's answer into the file a save writes, asks before an
    // existing one is replaced, then calls write with it.
    void saveChosen (const juce::File& chosen, const juce::String& extension,
                     std::function<juce::Result (const juce::File&)> write);

    UlkaAudioProcessor& processor;
    // Lets a replace question answered after these requests are gone do nothing.
    std::shared_ptr<int> requestsAlive = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetRequests)
};
