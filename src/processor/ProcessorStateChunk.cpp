#include "processor/PluginProcessor.h"

#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/LegacyStateConverter.h"
#include "processor/MessageThreadHold.h"
#include "processor/StateChunkFormat.h"

#include <algorithm>
#include <functional>

namespace
{
// Children of the earlier version's parameter document in the long legacy
// chunk.
const juce::Identifier legacyMappingsNode { "MidiCCMappings" };
const juce::Identifier legacyBrowserNode { "PresetBrowser" };
const juce::Identifier legacyPatchNode { "Patch" };
}

//==============================================================================
void UlkaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Every host save also keeps the user settings on disk.
    writeUserSettingsToFile();

    // A restore whose trees still wait for the message thread gives them;
    // its values are in the parameters already, unless they wait too.
    RestoredState pending;
    bool restorePending = false;

    {
        const juce::ScopedLock lock (pendingRestoreLock);

        if (pendingRestoreNumber != 0)
        {
            pending = pendingRestore;
            restorePending = true;
        }
    }

    juce::ValueTree patch (PatchTreeIds::patch);

    if (restorePending && pending.valuesPending && pending.patch.isValid())
    {
        patch = pending.patch.createCopy();
    }
    else
    {
        // Hosts save from any thread, also while a patch loads: the published
        // copy of the current patch is never changed under this reader.
        const auto current = restorePending && pending.patch.isValid() ? pending.patch : patchManager.getPublishedPatch();

        if (current.isValid())
            if (const auto metadata = current.getChildWithName (BrowserIdentifiers::metaDataID); metadata.isValid())
                patch.appendChild (metadata.createCopy(), nullptr);

        patch.appendChild (patchManager.getParameterDataFromTreeState(), nullptr);
    }

    juce::ValueTree state (Constants::StateNodes::EntireStateNode);
    state.appendChild (patch, nullptr);

    if (restorePending && pending.instance.isValid())
    {
        const auto instance = pending.instance.createCopy();
        state.appendChild (pending.valuesPending ? instance : withCurrentModuleLocks (instance), nullptr);
    }
    else if (const auto instance = patchManager.getPublishedInstanceState(); instance.isValid())
    {
        state.appendChild (withCurrentModuleLocks (instance.createCopy()), nullptr);
    }

    StateChunkFormat::write (state, destData);
}

juce::ValueTree UlkaAudioProcessor::withCurrentModuleLocks (juce::ValueTree instance) const
{
    // A module's host lock parameter is never older than its tree node: the
    // tree's changes set it at once, while the node follows the parameter's
    // own changes a little later. Saved from the parameters, the chunk holds
    // the locks the engine obeys even between the two.
    for (auto child : instance)
    {
        if (! child.hasType (Constants::StateNodes::VoiceNode) || ! child.hasProperty (Constants::StateNodes::TavoLock))
            continue;

        const int moduleNumber = child.getProperty (Constants::StateNodes::VoiceId);

        if (moduleNumber < 1 || moduleNumber > numModules)
            continue;

        if (const auto* lock = moduleLockParameters[static_cast<size_t> (moduleNumber - 1)])
        {
            const int locked = lock->getValue() >= 0.5f ? 1 : 0;

            if (static_cast<int> (child.getProperty (Constants::StateNodes::TavoLock)) != locked)
                child.setProperty (Constants::StateNodes::TavoLock, locked, nullptr);
        }
    }

    return instance;
}

void UlkaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The read-out keeps the patch name while the restored values arrive.
    showPatchName.exchange (true);

    if (data == nullptr || sizeInBytes <= 0)
        return;

    // The chunk is read on the calling thread, and its values go into the
    // parameters at once, as a host's automation may on any thread: the
    // audio thread plays them from its next block, and whatever the host
    // sets after this call returns wins over them. The trees belong to the
    // message thread, where listeners and panels read them: they change
    // there, or while it is held; when it cannot be held soon (it is busy,
    // or waits for this very thread), they change there when it comes to
    // it, and saves take them from the waiting restore until then. Nothing
    // here waits for the message thread longer than that.
    auto restored = readStateChunk (data, static_cast<size_t> (sizeInBytes));

    if (! restored)
        return;

    restored->valuesPending = ! applyRestoredValues (*restored, MessageThreadHold::shortWaitMs);

    if (! restored->valuesPending)
    {
        // While the message thread seems stuck the trees wait for it at once.
        const MessageThreadHold hold (MessageThreadHold::shortWaitMs, 0);

        if (hold.isHeld())
        {
            dropPendingRestore();
            applyRestoredTrees (*restored);
            return;
        }
    }

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        pendingRestore = *restored;
        pendingRestoreNumber = ++restoreCount;
    }

    pendingRestoreTask.request();
}

std::optional<UlkaAudioProcessor::RestoredState> UlkaAudioProcessor::readStateChunk (const void* data, size_t size)
{
    switch (StateChunkFormat::identify (data, size))
    {
        case StateChunkFormat::Form::current:
            if (const auto xml = StateChunkFormat::readCurrent (data, size))
            {
                const auto state = juce::ValueTree::fromXml (*xml);
                RestoredState restored;
                restored.patch = state.getChildWithName (PatchTreeIds::patch);
                restored.instance = completedInstanceState (state.getChildWithName (Constants::StateNodes::PerInstanceState));
                return restored;
            }

            // An older chunk's unread header may begin with the magic by chance.
            if (StateChunkFormat::legacyFormOfSize (size) != StateChunkFormat::Form::unknown)
                return readLegacyState (data, size);

            return std::nullopt;

        case StateChunkFormat::Form::shortLegacy:
        case StateChunkFormat::Form::longLegacy:
            return readLegacyState (data, size);

        case StateChunkFormat::Form::unknown:
            break;
    }

    return std::nullopt;
}

bool UlkaAudioProcessor::applyRestoredValues (const RestoredState& restored, int waitMs)
{
    // Each module's lock goes with the values, as its node in the restored
    // tree holds it (a node's lock sets its parameter): the engine has the
    // restored locks from the next block on. The locks in force while the
    // values go in are still this instance's; the restored ones govern the
    // loads that follow.
    juce::ValueTree locks (BrowserIdentifiers::paramDataID);

    if (restored.instance.isValid())
    {
        for (const auto& node : restored.instance)
        {
            const int moduleNumber = node.getProperty (Constants::StateNodes::VoiceId);

            if (! node.hasType (Constants::StateNodes::VoiceNode) || moduleNumber < 1 || moduleNumber > numModules)
                continue;

            if (const auto* lock = moduleLockParameters[static_cast<size_t> (moduleNumber - 1)])
            {
                const bool locked = node.getProperty (Constants::StateNodes::TavoLock);
                const auto plain = static_cast<double> (lock->convertFrom0to1 (locked ? 1.0f : 0.0f));
                locks.appendChild (juce::ValueTree (PatchTreeIds::param, { { PatchTreeIds::id, lock->paramID },
                                                                           { PatchTreeIds::value, plain } }),
                                   nullptr);
            }
        }
    }

    if (! restored.patch.isValid())
    {
        // No values to restore: the locks alone, as their nodes would set them.
        for (const auto& entry : locks)
            if (auto* lock = parameters.getParameter (entry.getProperty (PatchTreeIds::id).toString()))
                lock->setValueNotifyingHost (lock->convertTo0to1 (static_cast<float> (entry.getProperty (PatchTreeIds::value))));

        return true;
    }

    // Appended after the patch's own values: the last of a repeated id wins.
    auto values = restored.patch.getChildWithName (BrowserIdentifiers::paramDataID).createCopy();

    if (! values.isValid())
        values = juce::ValueTree (BrowserIdentifiers::paramDataID);

    for (const auto& entry : locks)
        values.appendChild (entry.createCopy(), nullptr);

    return patchManager.restoreHostParameters (values, *this, waitMs);
}

void UlkaAudioProcessor::applyRestoredTrees (const RestoredState& restored)
{
    if (restored.mappings.isValid())
        midiCCHandler.replaceMappings (restored.mappings.createCopy());

    if (restored.patch.isValid())
        patchManager.setCurrentPatch (restored.patch.createCopy());

    if (! restored.instance.isValid())
        return;

    // Each module's lock as its parameter holds it now: the restored one, or
    // a host's change made since, which wins. The redirect replays every
    // lock to the audio thread, and leaves the parameters as they are.
    lockNodesFollowParameters.store (true);
    perInstanceState = withCurrentModuleLocks (restored.instance.createCopy());
    lockNodesFollowParameters.store (false);
}

void UlkaAudioProcessor::applyPendingRestore()
{
    RestoredState restored;
    std::uint64_t number = 0;

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        restored = pendingRestore;
        number = pendingRestoreNumber;
    }

    if (number == 0)
        return;

    // Saves go on taking the waiting trees until they are applied, unless a
    // newer restore came meanwhile.
    if (restored.valuesPending)
        applyRestoredValues (restored, MessageThreadHold::shortWaitMs);

    applyRestoredTrees (restored);

    const juce::ScopedLock lock (pendingRestoreLock);

    if (pendingRestoreNumber == number)
        pendingRestoreNumber = 0;
}

void UlkaAudioProcessor::dropPendingRestore()
{
    const juce::ScopedLock lock (pendingRestoreLock);
    ++restoreCount;
    pendingRestoreNumber = 0;
}

void UlkaAudioProcessor::forgetPendingRestoredPatch()
{
    const juce::ScopedLock lock (pendingRestoreLock);

    if (pendingRestoreNumber != 0 && ! pendingRestore.valuesPending)
        pendingRestore.patch = {};
}

juce::ValueTree UlkaAudioProcessor::completedInstanceState (const juce::ValueTree& stored)
{
    auto restored = stored.isValid() ? stored.createCopy() : juce::ValueTree (Constants::StateNodes::PerInstanceState);

    // Every module keeps a node, so that its lock button goes on working
    // whatever the chunk held.
    for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
    {
        const auto hasNode = std::any_of (restored.begin(), restored.end(), [moduleNumber] (const juce::ValueTree& child)
        {
            return child.hasType (Constants::StateNodes::VoiceNode)
                && child.getProperty (Constants::StateNodes::VoiceId).toString() == juce::String (moduleNumber);
        });

        if (! hasNode)
            restored.appendChild (makeModuleLockNode (moduleNumber), nullptr);
    }

    return restored;
}

UlkaAudioProcessor::RestoredState UlkaAudioProcessor::readLegacyState (const void* data, size_t size)
{
    // The earlier version's values, merged by ID into a patch that holds every
    // parameter at its default; what the records do not name stays there.
    const LegacyStateConverter converter (parameters);
    const auto legacy = converter.getValueTreeFromKeyValuePairs (StateChunkFormat::readLegacyRecords (data, size));

    RestoredState restored;
    restored.patch = patchManager.createPatchTemplateWithDefaultParameters();
    auto parameterData = restored.patch.getChildWithName (BrowserIdentifiers::paramDataID);

    for (const auto& entry : legacy)
    {
        auto target = parameterData.getChildWithProperty (PatchTreeIds::id, entry.getProperty (PatchTreeIds::id));

        if (target.isValid())
            target.copyPropertiesFrom (entry, nullptr);
    }

    if (const auto xml = StateChunkFormat::readLegacyText (data, size))
    {
        const auto document = juce::ValueTree::fromXml (*xml);

        if (const auto mappings = document.getChildWithName (legacyMappingsNode); mappings.isValid())
            restored.mappings = mappings;

        const auto legacyPatch = document.getChildWithName (legacyBrowserNode).getChildWithName (legacyPatchNode);

        if (legacyPatch.isValid())
            restored.patch.getChildWithName (BrowserIdentifiers::metaDataID)
                .setProperty (BrowserIdentifiers::nameID, legacyPatch.getProperty (BrowserIdentifiers::nameID).toString(), nullptr);
    }

    return restored;
}
