#pragma once

#include "engine/framework/EngineParameterQueue.h"
#include "params/ParameterLayout.h"
#include "engine/dsp/InterpDelay.h"
#include "engine/dsp/MatrixReverb.h"
#include "engine/dsp/SoftClip.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/framework/SimpleObject.h"
#include "engine/framework/SimpleParam.h"
#include "engine/framework/SimpleUndo.h"
#include "processor/AuditionNoteQueue.h"
#include "processor/DriftNoise.h"
#include "processor/MessageThreadGate.h"
#include "processor/MessageThreadPoll.h"
#include "processor/MessageThreadTask.h"
#include "processor/EffectsRack.h"
#include "processor/MidiCCHandler.h"
#include "processor/OutputStage.h"
#include "processor/ParameterState.h"
#include "processor/StepSequencer.h"
#include "processor/Stillness.h"
#include "engine/framework/LockFreeQueue.h"
#include "processor/ThreadSafeValue.h"
#include "patchstore/ULKA_PatchManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class SimpleParam;
class SimpleVoice;
class ulkavoice;

// The audio processor the plug-in client creates for each instance of Ulka. It
// builds and owns everything: the host parameter state, the voice engine (it
// is the engine tree's root node), the effects and output stage, and every
// hand-off between the audio thread and the other threads.
//
// Very large (queues, rings and drain buffer are held inline so that no
// hand-off allocates): always create it on the heap.
//
// Implementation: PluginProcessor.cpp (construction, destruction, host
// answers, hand-offs), ProcessorAudioBlock.cpp (prepareToPlay, the audio
// block), ProcessorMidiInput.cpp (MIDI input), ProcessorMidiCC.cpp
// (controller assignments), ProcessorUserSettings.cpp (the user settings
// and their file).
class UlkaAudioProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorParameter::Listener,
                          public juce::ActionBroadcaster,
                          public SimpleObject,
                          public KwJuce_UniversalPatchManager::Listener,
                          public juce::ValueTree::Listener,
                          public VoiceModuleHost,
                          public ParameterLayout
{
public:
    static constexpr int numModules = 8;
    static constexpr int queueCapacity = 8192;
    static constexpr int driftRingLength = 48000;

    UlkaAudioProcessor();
    ~UlkaAudioProcessor() override;

    //==============================================================================
    // Host-facing fixed answers.
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The processor listens to the eight module lock parameters ("voice" + N
    // + "lock"), on whatever thread changes them, and only marks a change:
    // the module's "lock" in the per-instance tree follows shortly after on
    // the message thread. Gestures do nothing.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    // Binds one global engine parameter: stores its sound callback and ID,
    // installs the change hook that queues it for the audio thread, queues it
    // once when queueNow is set, and appends it to this node's parameter list
    // (which owns it). param refers to the processor's member for it.
    void initialiseParameter (SimpleParam*& param, std::function<void (float)> callback,
                              juce::String id, bool queueNow) override;

    // Patch-manager listener (ProcessorPatchListener.cpp). A load holds the
    // engine-parameter drain from prePatchChange until the patch's values
    // are all set (patchApplied), so they reach the voices together.
    void prePatchChange (KwJuce_UniversalPatchManager*) override;
    void patchApplied (KwJuce_UniversalPatchManager*) override;
    void patchChanged (KwJuce_UniversalPatchManager*) override;
    // A patch whose "GlobalTempo" is 0 plays at 120 bpm: the parameter moves.
    void replaceZeroTempo();
    // Holds or releases the group and offset links of every module parameter.
    void holdModuleLinks (bool hold);

    // A user setting that acts on the engine (ProcessorUserSettings.cpp);
    // other properties are ignored. Message thread.
    void applyUserSetting (const juce::ValueTree& settings, const juce::Identifier& property);

    // Points userSettings at a new tree holding the default settings.
    void generateDefaultUserSettings();
    // Writes the user-settings file from the user tree, the patch folders and
    // the browser's trees. Those belong to the message thread: called on
    // another thread (a host saving its state), the write is handed to the
    // message thread and happens there shortly after.
    void writeUserSettingsToFile();
    // The tree the user-settings file holds, copied from the live trees.
    // Message thread.
    juce::ValueTree createUserSettingsFileTree() const;

    // Per-instance tree: a module's "lock" reaches the audio thread through
    // its hand-off slot, and its host lock parameter takes the same value.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    // A restored per-instance tree hands every module's lock over again.
    void valueTreeRedirected (juce::ValueTree& tree) override;

    // Installs the eight module-lock callbacks; called once by the constructor.
    void initTavoLockFlags();
    // Module 1-8's "lock" in the per-instance tree to what its host lock
    // parameter holds now, when they differ. Message thread.
    void followModuleLockParameter (int moduleNumber);
    // Every module whose host lock parameter changed since the last call.
    void followChangedModuleLockParameters();
    // A copy of the per-instance tree for the host state, each module's "lock"
    // as its host lock parameter holds it now. Any thread.
    juce::ValueTree withCurrentModuleLocks (juce::ValueTree instance) const;

    // Called by processBlock when the host tempo changes (and by the tempo
    // parameter's sound callback): the new tempo reaches the whole engine.
    void globalTempoCallback (float bpm);

    //==============================================================================
    // Module presets (ProcessorModulePresets.cpp) and preset import
    // (ProcessorPresetImport.cpp). Message thread.

    // Cross-module edit modes: an edit gives the other unlocked modules the
    // same value (group), nothing (single) or the same change (offset).
    enum EditMode : int { groupEditMode = 0, singleEditMode = 1, offsetEditMode = 2 };

    // Reads a module preset (".tavo" text or one of the two XML layouts) into
    // module 1-8. A file that is missing, a folder, or not a module preset
    // changes nothing. Looks at no lock; the caller selects single editing
    // first so that no link carries the values to other modules.
    void loadTAVOPreset (juce::File& file, int module);
    // The ".tavo" text of module 1-8 (its parameter state caught up first).
    juce::String createTAVOPresetText (int module);
    // Writes module 1-8 as a ".tavo" file, replacing it whole or not at all.
    bool saveTAVOPreset (const juce::File& file, int module);
    // Re-announces every parameter of the module whose value the parameter
    // state has not caught up with (links set other modules silently), as a
    // catch-up: the listeners take the value up, the engine and the other
    // modules stay as they are. Message thread.
    void flushTavoParamChangesToValueTreeState (int module);
    // The edit mode of the processor, the eight modules and their engine
    // parameters, except each module's amplitude.
    void setTAVOEditMode (EditMode mode);

    // Imports a whole-instrument preset of the earlier version: a "savedParams"
    // ".xml" document or an ".aupreset" file. Applied as a patch (locks
    // honoured); only then is the file recorded as the current preset.
    void loadPresetFromXml (juce::File& file);

    // Turns the block's MIDI into engine actions. Audio thread.
    void processMidi (juce::MidiBuffer& midiMessages, int numSamples);

    // After a patch change: while MIDI learn is armed, asks the editor to
    // refresh its learn display (action message "setLearnMode"). To be
    // called from patchChanged.
    void announceLearnModeAfterPatchChange();

    //==============================================================================
    // VoiceModuleHost
    EngineParameterQueue* getEngineParameterQueue() noexcept override { return &paramQueue; }
    SimpleVoice* getVoiceAllocator() noexcept override { return voiceAllocator; }
    double getEngineSampleRate() const noexcept override { return SimpleObject::sampleRate; }
    void setReferenceToneIncrement (float increment) noexcept override { referenceToneIncrement = increment; }
    bool isPatchNameToShow() const noexcept override { return showPatchName.load(); }
    // Module activity for the editor; dropped while no editor is open.
    void writeToTavoUpdatesQueue (std::pair<int, bool> update) noexcept override;

    //==============================================================================
    // Sets the host parameter of this suffix on modules 1-4 (lower) or 5-8
    // (upper) to a normalised value and notifies its listeners. A module
    // without such a parameter is skipped.
    void setParameterAcrossLowerModule (float value, const juce::String& suffix);
    void setParameterAcrossUpperModule (float value, const juce::String& suffix);

    //==============================================================================
    // What the editor, its panels and the browser reach. Message thread
    // unless a comment says otherwise.

    // The host parameters of the modules and the global controls.
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    // Records the editor's parameter changes.
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    ULKA_PatchManager& getPatchManager() noexcept { return patchManager; }
    MidiCCHandler& getMidiCCHandler() noexcept { return midiCCHandler; }
    // The on-screen keyboard's keys; the audio block plays them.
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    // The "user" settings tree. A holder keeps its own pointer: the file's
    // defaults replace the tree, not its contents.
    const std::shared_ptr<juce::ValueTree>& getUserSettings() const noexcept { return userSettings; }
    // The module locks of this instance. A restored host state replaces the
    // tree inside this member, so a holder keeps the member's address.
    juce::ValueTree& getPerInstanceState() noexcept { return perInstanceState; }

    // Modules 1-8 in order; not owning.
    const std::vector<ulkavoice*>& getVoices() const noexcept { return voices; }
    StepSequencer& getSequencer() noexcept { return sequencer; }

    // The editor's life: the audio thread feeds the editor's queues only while
    // it is open. Any thread.
    bool isEditorOpen() const noexcept { return editorOpen.load(); }
    void setEditorOpen (bool open) noexcept { editorOpen.exchange (open); }
    // The text display has shown the name of the patch that came in.
    void patchNameShown() noexcept { showPatchName.store (false); }

    // The module clipboard: the module editor's COPY fills it with suffix and
    // value pairs; null until something is copied.
    using ModuleClipboard = std::array<std::pair<std::string, float>, 68>;
    void copyToModuleClipboard (const ModuleClipboard& table) { moduleClipboard = table; clipboardFilled = true; }
    const ModuleClipboard* getModuleClipboard() const noexcept { return clipboardFilled ? &moduleClipboard : nullptr; }

    // The folders the preset choosers open at: the last module preset read,
    // the last sequencer preset chosen.
    const juce::String& getLastTavoPresetFolder() const noexcept { return lastTavoPresetFolder; }
    const juce::String& getLastSeqPresetFolder() const noexcept { return lastSeqPresetFolder; }
    void setLastSeqPresetFolder (const juce::String& folder) { lastSeqPresetFolder = folder; }

    // The note of the key pressed while no other key was down, -1 once no key
    // is down: the sequencer page writes it into a step. Written by MIDI input
    // on the audio thread; read on any thread.
    const std::atomic<int>& getHeldKey() const noexcept { return heldKey; }

    // Notes that module panels play on single modules: (module 1-8, message).
    // The editor pushes, the audio block pops.
    using ModuleNoteQueue = LockFreeQueue<std::pair<int, juce::MidiMessage>, queueCapacity>;
    ModuleNoteQueue& getModuleNoteQueue() noexcept { return tavoNoteQueue; }
    // Sequencer events (8 step started, 9 stopped by the host) and module
    // activity ((module index 0-7, on)) for the editor: the audio block
    // pushes while the editor is open, the editor's timer pops.
    using SequencerEventQueue = StepSequencer::EventQueue;
    using ModuleActivityQueue = LockFreeQueue<std::pair<int, bool>, queueCapacity>;
    SequencerEventQueue& getSequencerEvents() noexcept { return seqEventQueue; }
    ModuleActivityQueue& getModuleActivity() noexcept { return tavoUpdatesQueue; }

    //==============================================================================
    // State the audio thread acts on, for a caller that checks it. Read on
    // any thread; the atomics are read with their default ordering.

    // The edit mode that MIDI CC application follows.
    EditMode getEditMode() const noexcept { return static_cast<EditMode> (currentEditMode.load()); }
    // A patch is being applied: the audio block leaves the engine parameters
    // queued until it is done.
    bool isPatchLoading() const noexcept { return patchLoading.load(); }
    // The MIDI channel played (0: all), and whether a change of it is still
    // resetting the voices.
    int getActiveMidiChannel() const noexcept { return activeMidiChannel.load(); }
    bool isMidiChannelChanging() const noexcept { return midiChannelChanging.load(); }
    // A host transport stop releases every note.
    bool isTailOffOnTransportStop() const noexcept { return tailOffOnTransportStop.load(); }
    // Slot i carries the lock state of module i + 1 to the audio thread.
    const std::array<kestrow::ThreadSafeValue, numModules>& getModuleLockSlots() const noexcept { return tavoLockFlags; }
    // The sequencer's undo batches.
    const SimpleUndo& getSimpleUndo() const noexcept { return simpleUndo; }

    // The audio block's own state, for a caller that checks it between
    // blocks: the vibrato (table index 0..65536; the pitch factor the modules
    // follow while it runs, and the one they follow while it is off, each
    // read through its address), the group gain, the host position at the
    // last block (quarter notes), and the tables the vibrato and the
    // reference tone read.
    double getVibratoPhase() const noexcept { return vibratoPhase; }
    const float& getVibratoFactor() const noexcept { return vibratoFactor; }
    const float& getNeutralVibratoFactor() const noexcept { return neutralVibratoFactor; }
    float getGroupGain() const noexcept { return groupGain; }
    double getLastHostPosition() const noexcept { return lastHostPosition; }
    const float* getVibratoTable() const noexcept { return vibratoTable; }
    const float* getReferenceToneTable() const noexcept { return referenceToneTable; }

    //==============================================================================
    // Members, in construction order. Public: the audio block's state that
    // the engine tests set before a block (and the reference render seeds:
    // the drift noise). Private: the rest (two of them stand here only for
    // their place in the construction order).

private:
    // Engine parameters whose value changed or whose ramp still runs; fed by
    // any thread, drained by the audio block.
    EngineParameterQueue paramQueue;

    // The module clipboard holds a copied module.
    bool clipboardFilled = false;
    // The editor exists; the audio thread feeds the editor queues only then.
    std::atomic<bool> editorOpen { false };
    // A patch change waits to be shown by the text display.
    std::atomic<bool> showPatchName { false };
    // A patch is being applied: the audio block leaves paramQueue alone.
    std::atomic<bool> patchLoading { false };

    // Keeps this instance's own message-thread callbacks away from it until
    // it is built and once its teardown has begun (MessageThreadGate.h).
    MessageThreadGate messageThreadGate;
    static constexpr MessageThreadGate::Deferred noDeferral = 0, deferredPatchChange = 1, deferredSettingsWrite = 2,
                                                 deferredRestore = 4;

    // Parameter changes made by the editor are recorded here.
    juce::UndoManager undoManager { 30000, 30 };
    ParameterState parameters;

    // The "user" settings tree, shared with the editor; read from and written
    // to the user-settings file (ProcessorUserSettings.cpp).
    std::shared_ptr<juce::ValueTree> userSettings;

    // Writes the user-settings file on the message thread for a caller on
    // another thread.
    MessageThreadTask userSettingsWriteTask { [this]
    {
        if (const MessageThreadGate::Entry entry { messageThreadGate, deferredSettingsWrite }; entry)
            writeUserSettingsNow();
    } };

    // What a host chunk restores, read on the calling thread
    // (ProcessorStateChunk.cpp).
    struct RestoredState
    {
        // Its patch: "parameter_data" and metadata. Invalid: none.
        juce::ValueTree patch;
        // The per-instance tree, a node per module. Invalid: it stays.
        juce::ValueTree instance;
        // An older chunk's MIDI CC mappings. Invalid: they stay.
        juce::ValueTree mappings;
        // The values are still to be set (the trees always are, when pending).
        bool valuesPending = false;
    };

    // A host's restore whose trees wait for the message thread, which could
    // not be held: saves take the trees from here until it has applied them
    // (ProcessorStateChunk.cpp). Newer restores replace it.
    juce::CriticalSection pendingRestoreLock;
    RestoredState pendingRestore;
    // Counts the restores; 0 in pendingRestoreNumber: none is waiting.
    std::uint64_t restoreCount = 0, pendingRestoreNumber = 0;
    MessageThreadTask pendingRestoreTask { [this]
    {
        if (const MessageThreadGate::Entry entry { messageThreadGate, deferredRestore }; entry)
            applyPendingRestore();
    } };

    // Module locks of this instance; saved with the host state.
    juce::ValueTree perInstanceState;
    // Suffix and value pairs written by the module editor's COPY.
    ModuleClipboard moduleClipboard {};

    // Holds references to parameters and perInstanceState, declared above.
    ULKA_PatchManager patchManager;

    juce::String lastTavoPresetFolder;
    juce::String lastSeqPresetFolder;
    juce::MidiKeyboardState keyboardState;
    std::atomic<int> activeMidiChannel { 0 };
    // A MIDI channel change resets the voices; MIDI input waits meanwhile.
    std::atomic<bool> midiChannelChanging { false };
    // A host transport stop releases every note.
    std::atomic<bool> tailOffOnTransportStop { false };
    // The note of the key pressed while no other key was down, -1 once no key
    // is down: the sequencer page writes it into a step. Written by MIDI input
    // on the audio thread, read by the editor.
    std::atomic<int> heldKey { -1 };
    // Slot i carries the lock state of module i + 1 to the audio thread.
    std::array<kestrow::ThreadSafeValue, numModules> tavoLockFlags;
    // The host lock parameter of module i + 1, and whether it changed since
    // its tree node last followed it. Changes come on any thread, the audio
    // thread's among them (a group lock switch, a host's automation), which
    // only marks them: the poll brings the tree along.
    std::array<juce::RangedAudioParameter*, numModules> moduleLockParameters {};
    std::array<std::atomic<bool>, numModules> moduleLockParameterChanged {};
    // While the tree's locks are set from the host lock parameters: on the
    // message thread, or while it is held.
    std::atomic<bool> lockNodesFollowParameters { false };
    MessageThreadPoll moduleLockFollower { [this] { followChangedModuleLockParameters(); } };

    // MIDI controller assignments and MIDI learn (ProcessorMidiCC.cpp).
    MidiCCHandler midiCCHandler { parameters };

    // Notes that module panels play on single modules: (module 1-8, message).
    ModuleNoteQueue tavoNoteQueue;
    // Sequencer events for the editor: 8 step started, 9 stopped by the host.
    SequencerEventQueue seqEventQueue;
    // Module activity for the editor: (module index 0-7, on).
    ModuleActivityQueue tavoUpdatesQueue;

    // The edit mode (an EditMode) that MIDI CC application follows; written on
    // the message thread, read on the audio thread.
    std::atomic<int> currentEditMode { singleEditMode };
    SimpleUndo simpleUndo;

    // Owned as this node's only child; the allocator owns the modules.
    SimpleVoice* voiceAllocator = nullptr;
    // Modules 1-8 in order; not owning.
    std::vector<ulkavoice*> voices;

    //------------------------------------------------------------------------------
    // Global engine state read by the audio block. The global engine
    // parameters' callbacks write it; until a callback has run it keeps these
    // starting values.

public:
    float lowerVolume = 1.0f;
    float upperVolume = 1.0f;
private:
    double vibratoPhase = 0.0;                  // table index 0..65536
public:
    double vibratoRate = 5.0;                   // Hz
    double vibratoDepth = 0.0;                  // octaves at full table swing
private:
    const float* vibratoTable = nullptr;
    float vibratoFactor = 1.0f;                 // the modules' pitch multiplier
    float neutralVibratoFactor = 1.0f;
    float groupGain = 0.4f;

public:

    // The delay and reverbs with their parameters, routing and settings
    // (EffectsRack.h).
    EffectsRack effects { EffectsRack::Host { *this, currentTempo, SimpleObject::sampleRate } };

    // Drift noise: the last 48000 white and pink values, shared by all modules.
    std::array<double, driftRingLength> pinkNoiseRing {};
    std::array<double, driftRingLength> whiteNoiseRing {};
    int noiseRingIndex = 0;
    DriftNoise driftNoise;

    // The 440 Hz reference tone.
    bool referenceToneOn = false;
private:
    float referenceToneIncrement = 440.0f * static_cast<float> (WavetableHandler::TableLength) / 44100.0f;
    const float* referenceToneTable = nullptr;

public:
    // Transport as last seen from the host.
    double currentTempo = 120.0;
private:
    double lastHostPosition = 0.0;              // quarter notes

public:
    // The high-pass and clippers behind the mix (OutputStage.h).
    OutputStage outputStage;

private:
    //------------------------------------------------------------------------------
    // The step sequencer (StepSequencer.h): its parameters, pattern, clock
    // and keyboard functions. It plays through the engine root and module 8
    // and tells the editor of its steps through seqEventQueue.
    StepSequencer sequencer { StepSequencer::Host { *this, voiceAllocator, voices, simpleUndo, seqEventQueue,
                                                    editorOpen, currentTempo, SimpleObject::sampleRate,
                                                    patchManager } };
    static_assert (std::is_same_v<decltype (seqEventQueue), StepSequencer::EventQueue>, "the sequencer feeds this queue");

public:
    // Work skipped at rest: the effects' (EffectsRack.h) and the output
    // stage's (OutputStage.h). skipWorkAtRest false runs everything.
    using Stillness = ::Stillness;
    static constexpr double restTolerance = Stillness::restTolerance;
    bool skipWorkAtRest = true;
    // Whether the modules render. Tests that watch only the sequencer's
    // notes turn it off: the block runs as ever (the transport, the MIDI,
    // the runs of samples with the clock's ticks, the effects) but the
    // modules' sound stays silent. Always on in the plug-in.
    bool renderModules = true;

private:
    // The browser's audition notes, played like the on-screen keyboard's.
    AuditionNoteQueue auditionNotes { patchManager.auditionKeyboardState };
    // The audio block empties paramQueue into this, so the drain never allocates.
    EngineParameterDrainBuffer paramDrainBuffer {};
    // The process's shared bank (built by the first instance).
    WavetableHandler& wavetables = WavetableHandler::shared();

    //------------------------------------------------------------------------------
    // Global engine parameters (ProcessorGlobalParameters.cpp); the delay's
    // and reverbs' belong to the effects rack. Each parameter is owned by
    // this node's parameter list; the pointers are what the callbacks read.

    SimpleParam* portamentoSplitParam = nullptr;
    SimpleParam* lowerVolumeParam = nullptr;
    SimpleParam* upperVolumeParam = nullptr;
    SimpleParam* globalTempoParam = nullptr;
    SimpleParam* keyboardSplitParam = nullptr;
    SimpleParam* keyboardSplitNoteParam = nullptr;
    SimpleParam* detuneParam = nullptr;
    SimpleParam* vintageParam = nullptr;
    SimpleParam* vibratoRateParam = nullptr;
    SimpleParam* vibratoAmountParam = nullptr;
    SimpleParam* vibratoSplitParam = nullptr;
    SimpleParam* lowerSoloParam = nullptr;
    SimpleParam* lowerMuteParam = nullptr;
    SimpleParam* lowerLockParam = nullptr;
    SimpleParam* upperSoloParam = nullptr;
    SimpleParam* upperMuteParam = nullptr;
    SimpleParam* upperLockParam = nullptr;
    SimpleParam* drumModeParam = nullptr;
    SimpleParam* referenceToneParam = nullptr;

    // The module host parameters that the group solo, mute and lock switches
    // set, looked up once at construction.
    struct GroupSwitchTarget
    {
        const juce::String* suffix = nullptr;
        std::array<juce::RangedAudioParameter*, numModules> parameters {};
    };

    std::array<GroupSwitchTarget, 3> groupSwitchTargets {};

    // Engine state only the audio block reads.
    double vibratoIncrementPerHz = WavetableHandler::TableLength / 44100.0;
    float outputLevel = 1.0f;
    float referenceTonePhase = 0.0f;            // table index 0..65536
    bool hostPlaying = false;

    // The audio block's chunks: the modules' group sums (after the group
    // gain) and the reference tone, handed from the modules' pass to the
    // effects' pass (ProcessorAudioBlock.cpp).
    static constexpr int renderChunk = 256;
    static_assert (EffectsRack::maxSamples == renderChunk, "the effects take the processor's chunks");
    double lastVibratoExponent = 0.0;           // vibratoFactor is 2^ this
    std::array<double, renderChunk> chunkLowerLeft {}, chunkLowerRight {};
    std::array<double, renderChunk> chunkUpperLeft {}, chunkUpperRight {};
    std::array<double, renderChunk> chunkTone {};
    // A run of module samples: each sample's vibrato factor and what the
    // drift rings held before the run rewrote them.
    std::array<float, renderChunk> runVibrato {};
    std::array<double, renderChunk> runPinkBefore {}, runWhiteBefore {};
    VoiceSegmentInputs segmentInputs;

    static constexpr int restClipperWindow = OutputStage::restWindow;
    static_assert (restClipperWindow == 2 * renderChunk, "the clippers rest after two chunks");

    // The user-settings file's "user" tree, or null when the file holds none.
    static std::shared_ptr<juce::ValueTree> readStoredUserSettings();
    // The patch folders stored in the user-settings file, or the defaults.
    static juce::Array<juce::File> readPatchFolders();
    // Where the patch manager finds its folders and files.
    static ULKA_PatchManager::Locations patchManagerLocations();
    // Listens to the user tree and applies every stored setting.
    void replayUserSettings();
    // Writes the file on this thread; the message thread or the destructor.
    void writeUserSettingsNow();

    // Global engine parameters: creation and registration, in the order the
    // constructor calls them.
    void addGlobalEngineParameter (SimpleParam*& member, const char* engineName, float defaultValue,
                                   float minimum, float maximum, SimpleParamType type, bool smoothed,
                                   const char* unit, std::function<void (float)> callback,
                                   const juce::String& id, bool queueNow = true);
    void registerGlobalParameters();
    void registerDrumModeParameter();
    void registerReferenceToneParameter();

    // Callbacks too long for a line.
    void portamentoSplitChanged();
    void vibratoSplitChanged();

    void setParameterAcrossGroup (int firstModule, float value, const juce::String& suffix);
    juce::RangedAudioParameter* findModuleHostParameter (int moduleNumber, const juce::String& suffix);
    // Sets one module preset value (plain) on module 1-8, snapped to the
    // parameter's steps or not, with notification.
    void applyTavoPresetValue (int module, const juce::String& suffix, double plainValue, bool snapToSteps);

    static double vibratoDepthFor (float amount) noexcept;

    // Construction steps that set up engine state beside the parameters.
    void linkModuleParameters();
    void prefillDriftNoise();
    void createSectionLockNodes();
    void createModuleLockNodes();
    // A "voice" node of the per-instance tree, unlocked.
    static juce::ValueTree makeModuleLockNode (int moduleNumber);

    // Opens the instance to the message thread once it is built, and closes
    // it before it is taken down (PluginProcessor.cpp).
    void openToMessageThread();
    void closeToMessageThread();

    // Host state chunk (ProcessorStateChunk.cpp). A waiting restore, applied
    // on the message thread; forgotten when a newer one is applied first.
    void applyPendingRestore();
    void dropPendingRestore();
    // What a chunk restores; nothing for a chunk that is no state. A current
    // chunk's "STATE" gives its patch and its per-instance tree, completed
    // to a node per module; an older chunk's records give a patch (with the
    // long form's patch name) and the long form's mappings.
    std::optional<RestoredState> readStateChunk (const void* data, size_t size);
    RestoredState readLegacyState (const void* data, size_t size);
    static juce::ValueTree completedInstanceState (const juce::ValueTree& stored);
    // The values: the parameters, each module's lock among them, at once on
    // any thread. False when they could not be set within waitMs (see
    // ULKA_PatchManager::restoreHostParameters).
    bool applyRestoredValues (const RestoredState& restored, int waitMs);
    // The trees: the current patch's node, the mappings, the per-instance
    // tree (each module's lock as its parameter holds it by then). Message
    // thread, or while it is held.
    void applyRestoredTrees (const RestoredState& restored);
    // A patch load after a restore whose trees wait: the load's patch stays
    // the current one.
    void forgetPendingRestoredPatch();

    // Drift noise for the next samples into both rings, and what the rings
    // held there before, for the modules' run.
    void advanceDriftNoise (int samples) noexcept;
    void copyDriftRings (int samples) noexcept;

    // The audio block's steps (ProcessorAudioBlock.cpp), in order. First
    // the hand-offs from other threads (module locks, allocator requests,
    // engine parameters unless a patch is being applied), then the host
    // transport, tempo and the sequencer's start of block (true: its clock
    // runs in this block; numSamples is the host block's length).
    void applyHandOffs();
    bool followHostTransport (int numSamples);
    // The first pass of a chunk, one run of samples from runStart: drift
    // noise, the sequencer's ticks, vibrato, the reference tone and both
    // module groups into the chunk's group sums.
    void renderModuleRun (int runStart, int runSamples, bool sequencerRuns) noexcept;
    void advanceVibrato (int runSamples) noexcept;
    void renderReferenceTone (std::size_t first, int runSamples) noexcept;
    // The group levels and gain on the chunk's group sums.
    void applyGroupLevels (int chunkLength) noexcept;
    // The second pass of a chunk: effects, output high-pass and clippers,
    // from the chunk's group sums into the output (outRight null: mono).
    void renderEffectsAndOutput (int numSamples, float* outLeft, float* outRight) noexcept;

    // MIDI input, one kind of event each (ProcessorMidiInput.cpp). Channels
    // are 1-16; positions are sample offsets inside the block.
    void handleNoteOn (int channel, int noteNumber, int noteVelocity, int position);
    void handleNoteOff (int noteNumber, int position);
    // Keeps heldKey: the keys down, whatever plays them (audio thread).
    void trackHeldKey (int noteNumber, bool down) noexcept;
    void releaseHeldKeys() noexcept;
    std::array<bool, 128> keysDown {};
    int keysDownCount = 0;
    void handlePolyPressure (int channel, int noteNumber, int value);
    void handleChannelPressure (int channel, int value);
    void handlePitchBend (int channel, int value);
    void handleController (int channel, int controller, int value);
    void setSustainPedal (bool down);
    // Notes the module panels queued for single modules.
    void playEditorNotes();

    // Controllers other than 64 and 123: to MIDI learn while it is armed,
    // else to the parameters mapped to them (ProcessorMidiCC.cpp).
    void handleMappedController (int channel, int controller, int value);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UlkaAudioProcessor)
};
