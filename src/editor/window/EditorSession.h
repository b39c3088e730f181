#pragma once

#include "editor/window/EditorSizeRules.h"

class UlkaAudioProcessor;

// What the editor window does to its processor when it opens and closes,
// apart from building components. The processor outlives every editor: the
// learn state, the controller map and all settings stay with it. Message thread.
class EditorSession
{
public:
    explicit EditorSession (UlkaAudioProcessor& processorToEdit) noexcept : processor (processorToEdit) {}

    // From now on the audio thread feeds the editor's event queues.
    void markOpen() noexcept;
    // AAX hosts create the processor before the library can be used, so its
    // constructor leaves the start-up patch to the first editor; every other
    // wrapper has selected it already. Selects it only while no patch is current.
    void selectStartUpPatchIfNeeded();
    // One property-changed message per user setting, in property order, to
    // every listener of the settings tree: the panels just built (and the
    // processor) take up the stored values.
    void replayUserSettings();
    // The window's teardown: forgets the learn target control (it is about
    // to be destroyed), creates a missing settings file (empty; the processor
    // writes its contents), stores the closing size and clears the open flag.
    void close (EditorSizeRules::Size windowSize);

private:
    UlkaAudioProcessor& processor;
};
