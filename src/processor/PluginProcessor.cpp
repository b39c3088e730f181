#include "processor/PluginProcessor.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/MessageThreadHold.h"

#include <memory>

namespace
{
// "voice" + one digit: what precedes the suffix in every module parameter ID.
constexpr int modulePrefixLength = 6;

// How soon a host's change of a module lock parameter reaches the module's
// LOCK lamp and the instance's saved locks; the engine has it at the next
// block already.
constexpr int moduleLockFollowIntervalMs = 30;

// Each module's start positions in the drift-noise rings: its LFO noise, then
// the drift of its first and second oscillator. Spread apart so that no two
// modules drift alike.
struct DriftPositions
{
    int noise, vco1, vco2;
};

constexpr std::array<DriftPositions, UlkaAudioProcessor::numModules> driftStartPositions {{
    { 23, 5289, 27750 },
    { 2371, 15289, 7750 },
    { 4396, 1, 9999 },
    { 7323, 2891, 43750 },
    { 11077, 28943, 1753 },
    { 23499, 18333, 31088 },
    { 35761, 400, 19203 },
    { 40065, 906, 29150 },
}};
}

//==============================================================================
UlkaAudioProcessor::UlkaAudioProcessor()
    // Members are built in declaration order; the user settings, the patch
    // manager and the MIDI CC handler take their places in that order.
    //
    // A host may build the processor on a thread other than the message
    // thread, which meanwhile goes on with its work (or waits for this
    // thread). Nothing of this instance acts there until the constructor
    // ends: the parameter state's timer is off (ParameterState.h) and the
    // instance's own callbacks wait at its gate (MessageThreadGate.h).
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, juce::Identifier ("savedParams"), createParameterList()),
      userSettings (readStoredUserSettings()),
      perInstanceState (Constants::StateNodes::PerInstanceState),
      patchManager (parameters, perInstanceState, patchManagerLocations())
{
    if (userSettings == nullptr)
        generateDefaultUserSettings();

    // Every module reads the bank, which is complete once shared() returned.

    // The allocator creates and binds its own parameters.
    auto allocator = std::make_unique<SimpleVoice> (numModules, &parameters, &paramQueue);
    voiceAllocator = allocator.get();

    voices.reserve (numModules);

    for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
    {
        auto module = std::make_unique<ulkavoice> (&wavetables, moduleNumber, parameters, this);

        if (! allocator->appendChild (module.get()))
        {
            jassertfalse; // the allocator was made for eight modules
            continue;
        }

        voices.push_back (module.release());
    }

    // The allocator is the engine root's only child and owns the modules.
    SimpleObject::appendChild (allocator.release());

    // Every module parameter follows the same parameter of the others.
    linkModuleParameters();

    // Global engine parameters and the engine state beside them.
    registerGlobalParameters();
    sequencer.registerParameters();
    effects.registerDelayParameters();
    sequencer.registerScaleParameter();
    registerDrumModeParameter();
    effects.registerReverbParameters();

    outputStage.setSampleRate (SimpleObject::sampleRate);

    prefillDriftNoise();
    outputLevel = 1.0f;

    registerReferenceToneParameter();

    patchManager.addListener (this);

    // Binding runs no callback: the first block's drain brings the values in.
    SimpleObject::attachJuceParameters (parameters);

    // Needs the host parameters bound: each assignment holds its parameter.
    midiCCHandler.loadMappings();

    createSectionLockNodes();

    // AAX hosts get it when the editor first opens. Selecting the patch loads
    // it, so the patch listener runs during construction.
    if (wrapperType != wrapperType_AAX)
        patchManager.getLibrary().selectPatch (Paths::getDefaultPatchName(), true);

    replayUserSettings();

    initTavoLockFlags();

    // One "voice" node per module, then listen to the per-instance tree.
    createModuleLockNodes();

    openToMessageThread();
}

UlkaAudioProcessor::~UlkaAudioProcessor()
{
    closeToMessageThread();

    // Holds the message thread through the teardown below when it comes
    // soon; when it does not, nothing of this instance runs there anyway.
    // JUCE's VST3 client holds the message thread while the members go too.
    const MessageThreadHold hold (MessageThreadHold::shortWaitMs);

    // The global engine parameters belong to this node's list. Their host
    // parameters outlive them (the audio-processor base goes last), so each
    // stops listening before it goes.
    for (auto* param : SimpleObject::parameters)
    {
        if (param == nullptr)
            continue;

        if (param->hostParameter != nullptr)
            param->hostParameter->removeListener (param);

        delete param;
    }

    SimpleObject::parameters.clear();

    patchManager.removeListener (this);

    if (userSettings != nullptr)
        userSettings->removeListener (this);

    perInstanceState.removeListener (this);

    for (auto* lock : moduleLockParameters)
        if (lock != nullptr)
            lock->removeListener (this);

    // Written here, whatever the thread: no editor is left to change the
    // trees, and a write handed to the message thread would come too late.
    userSettingsWriteTask.cancel();
    writeUserSettingsNow();

    // Members go in reverse order, then the engine root deletes the
    // allocator and with it the modules.
}

//==============================================================================
void UlkaAudioProcessor::openToMessageThread()
{
    // Built: the message thread may act on the instance from now on, and
    // gets the callbacks that came too early.
    const auto deferred = messageThreadGate.open();
    parameters.startFlushing();

    // The start-up patch's change notice, taken here by this instance alone:
    // asking the patch manager again would tell every listener of a change
    // that was announced already.
    if ((deferred & deferredPatchChange) != 0)
        patchChanged (&patchManager);

    if ((deferred & deferredSettingsWrite) != 0)
        userSettingsWriteTask.request();

    if ((deferred & deferredRestore) != 0)
        pendingRestoreTask.request();
}

void UlkaAudioProcessor::closeToMessageThread()
{
    // Waits only for a callback of this instance that is running already.
    messageThreadGate.close();

    // What JUCE calls on the message thread without the gate: started no
    // more. One already picked there finishes under the destructor's hold.
    parameters.stopFlushing();
    moduleLockFollower.stop();
    midiCCHandler.stopTimer();
    patchManager.cancelPendingUpdate();
    patchManager.progChangeReceiver.cancelPendingUpdate();
    userSettingsWriteTask.cancel();
    pendingRestoreTask.cancel();
}

//==============================================================================
void UlkaAudioProcessor::linkModuleParameters()
{
    for (auto* module : voices)
    {
        for (auto& [key, param] : module->parametersById())
        {
            if (param == nullptr)
                continue;

            const auto suffix = key.substring (modulePrefixLength);

            for (auto* other : voices)
            {
                if (other == module)
                    continue;

                if (auto* linked = other->parameterFor ("voice" + juce::String (other->moduleNumber()) + suffix))
                    param->links.push_back (linked);
            }
        }
    }
}

void UlkaAudioProcessor::prefillDriftNoise()
{
    // A different seed per instance, so instances do not drift in step.
    driftNoise.seed (static_cast<std::uint32_t> (juce::Time::getHighResolutionTicks()));
    driftNoise.mean = 0.0;
    driftNoise.deviation = 0.1;
    driftNoise.hasCachedValue = false;
    driftNoise.b0 = driftNoise.b1 = driftNoise.b2 = driftNoise.b3 = 0.0;
    driftNoise.b4 = driftNoise.b5 = driftNoise.b6 = 0.0;

    noiseRingIndex = 0;

    advanceDriftNoise (driftRingLength);

    for (size_t i = 0; i < voices.size(); ++i)
    {
        auto* voice = voices[i];
        const auto& start = driftStartPositions[i];
        voice->useNoiseRings (pinkNoiseRing.data(), whiteNoiseRing.data(), start.noise, start.vco1, start.vco2);
    }
}

void UlkaAudioProcessor::createSectionLockNodes()
{
    for (const auto& type : { Constants::StateNodes::SequencerLockState, Constants::StateNodes::FXLockState })
    {
        auto node = parameters.state.getOrCreateChildWithName (type, nullptr);
        node.setProperty (Constants::StateNodes::LockState, 0, nullptr);
    }
}

void UlkaAudioProcessor::createModuleLockNodes()
{
    // Appended before listening, so creating them raises no slot.
    for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
        perInstanceState.appendChild (makeModuleLockNode (moduleNumber), nullptr);

    perInstanceState.addListener (this);

    // A host's lock automation reaches the tree, and so the LOCK lamps and
    // the saved state, as the tree's locks reach the host parameters.
    for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
    {
        auto* lock = parameters.getParameter (ParameterSuffix::moduleParameterId (moduleNumber, ParameterSuffix::TAVO::lock));
        moduleLockParameters[static_cast<size_t> (moduleNumber - 1)] = lock;

        if (lock != nullptr)
            lock->addListener (this);
    }

    moduleLockFollower.start (moduleLockFollowIntervalMs);
}

juce::ValueTree UlkaAudioProcessor::makeModuleLockNode (int moduleNumber)
{
    juce::ValueTree node (Constants::StateNodes::VoiceNode);
    node.setProperty (Constants::StateNodes::VoiceId, juce::String (moduleNumber), nullptr);
    node.setProperty (Constants::StateNodes::TavoLock, 0, nullptr);
    return node;
}

void UlkaAudioProcessor::initTavoLockFlags()
{
    for (size_t i = 0; i < tavoLockFlags.size(); ++i)
    {
        auto& slot = tavoLockFlags[i];
        slot.callback = [this, i] (int locked)
        {
            if (i < voices.size())
                voices[i]->setLocked (locked != 0);
        };
        slot.flag.exchange (false);
        slot.value.exchange (0);
    }
}

//==============================================================================
void UlkaAudioProcessor::initialiseParameter (SimpleParam*& param, std::function<void (float)> callback,
                                              juce::String id, bool queueNow)
{
    // The hook pushes into paramQueue, which any thread may do at once.
    initialiseQueuedParameter (param, std::move (callback), std::move (id), queueNow, &paramQueue);
}

void UlkaAudioProcessor::writeToTavoUpdatesQueue (std::pair<int, bool> update) noexcept
{
    // Nothing drains the queue while no editor exists.
    if (! editorOpen.load())
        return;

    tavoUpdatesQueue.push (update);
}

void UlkaAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (Constants::StateNodes::UserStateNode))
    {
        applyUserSetting (tree, property);
        return;
    }

    if (tree.hasType (Constants::StateNodes::VoiceNode) && property == Constants::StateNodes::TavoLock)
    {
        // A restored state may carry any id; only 1-8 name a module.
        const int moduleNumber = tree.getProperty (Constants::StateNodes::VoiceId);

        if (moduleNumber < 1 || moduleNumber > numModules)
            return;

        const bool locked = tree.getProperty (Constants::StateNodes::TavoLock);
        tavoLockFlags[static_cast<size_t> (moduleNumber - 1)].set (locked ? 1 : 0);

        // The host parameter agrees, so that its value (which the first
        // block's drain also carries) never undoes the lock, and the host
        // shows it. Whichever of the two changes last is obeyed. A node
        // that takes its lock from the parameter (the follower, a restored
        // tree) leaves the parameter alone: a host's thread may have set it
        // again since it was read, and the node follows that in turn.
        if (lockNodesFollowParameters.load())
            return;

        if (auto* lock = moduleLockParameters[static_cast<size_t> (moduleNumber - 1)])
        {
            const float normalised = locked ? 1.0f : 0.0f;

            if (lock->getValue() != normalised)
            {
                lock->setValue (normalised);
                lock->sendValueChangedMessageToListeners (normalised);
            }
        }
    }
}

void UlkaAudioProcessor::followModuleLockParameter (int moduleNumber)
{
    auto* lock = moduleLockParameters[static_cast<size_t> (moduleNumber - 1)];

    if (lock == nullptr)
        return;

    // The value now, not the one announced: the newest change wins.
    const int locked = lock->getValue() >= 0.5f ? 1 : 0;
    auto node = perInstanceState.getChildWithProperty (Constants::StateNodes::VoiceId, juce::String (moduleNumber));

    if (node.isValid() && static_cast<int> (node.getProperty (Constants::StateNodes::TavoLock)) != locked)
    {
        lockNodesFollowParameters.store (true);
        node.setProperty (Constants::StateNodes::TavoLock, locked, nullptr);
        lockNodesFollowParameters.store (false);
    }
}

void UlkaAudioProcessor::followChangedModuleLockParameters()
{
    // Not while the instance is built or taken down on another thread; the
    // marks wait for the next turn.
    const MessageThreadGate::Entry entry (messageThreadGate, noDeferral);

    if (! entry)
        return;

    for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
        if (moduleLockParameterChanged[static_cast<size_t> (moduleNumber - 1)].exchange (false))
            followModuleLockParameter (moduleNumber);
}

void UlkaAudioProcessor::valueTreeRedirected (juce::ValueTree& tree)
{
    if (! tree.hasType (Constants::StateNodes::PerInstanceState))
        return;

    // Announced to every listener of the tree, this processor among them:
    // the panels ignore redirects and learn the restored locks from these.
    for (int i = 0; i < tree.getNumProperties(); ++i)
        tree.sendPropertyChangeMessage (tree.getPropertyName (i));

    for (auto child : tree)
        for (int i = 0; i < child.getNumProperties(); ++i)
            child.sendPropertyChangeMessage (child.getPropertyName (i));
}

void UlkaAudioProcessor::parameterValueChanged (int parameterIndex, float)
{
    for (size_t i = 0; i < moduleLockParameters.size(); ++i)
    {
        auto* lock = moduleLockParameters[i];

        if (lock != nullptr && lock->getParameterIndex() == parameterIndex)
        {
            // Only marked, whatever the thread: the audio thread may not
            // post, and a tree may not change under a restore on the
            // message thread. The follower reads the value then current.
            moduleLockParameterChanged[i].store (true);
            return;
        }
    }
}
void UlkaAudioProcessor::parameterGestureChanged (int, bool) {}

//==============================================================================
const juce::String UlkaAudioProcessor::getName() const { return "Ulka"; }
double UlkaAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool UlkaAudioProcessor::acceptsMidi() const { return true; }
bool UlkaAudioProcessor::producesMidi() const { return false; }
bool UlkaAudioProcessor::isMidiEffect() const { return false; }

void UlkaAudioProcessor::releaseResources() {}

// createEditor is defined by the editor (src/editor/window), above this layer.

bool UlkaAudioProcessor::hasEditor() const { return true; }

int UlkaAudioProcessor::getNumPrograms() { return 1; }
int UlkaAudioProcessor::getCurrentProgram() { return 0; }
void UlkaAudioProcessor::setCurrentProgram (int) {}

// A nameless program is rejected by VST3 validators and shows as a blank entry
// in hosts, so the single program carries a name.
const juce::String UlkaAudioProcessor::getProgramName (int) { return "Default"; }
void UlkaAudioProcessor::changeProgramName (int, const juce::String&) {}

bool UlkaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;

    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new UlkaAudioProcessor();
}
