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

    // A restore still waiting for the message thread is the state.
    {
        const juce::ScopedLock lock (pendingRestoreLock);

        if (pendingRestoreNumber != 0)
        {
            destData = pendingRestore;
            return;
        }
    }

    juce::ValueTree patch (PatchTreeIds::patch);

    // Hosts save from any thread, also while a patch loads: the published
    // copy of the current patch is never changed under this reader.
    if (const auto current = patchManager.getPublishedPatch(); current.isValid())
        if (const auto metadata = current.getChildWithName (BrowserIdentifiers::metaDataID); metadata.isValid())
            patch.appendChild (metadata.createCopy(), nullptr);

    patch.appendChild (patchManager.getParameterDataFromTreeState(), nullptr);

    juce::ValueTree state (Constants::StateNodes::EntireStateNode);
    state.appendChild (patch, nullptr);

    if (const auto instance = patchManager.getPublishedInstanceState(); instance.isValid())
        state.appendChild (withCurrentModuleLocks (instance.createCopy()), nullptr);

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

    const auto size = static_cast<size_t> (sizeInBytes);

    // The chunk is read on the calling thread. The trees it goes into belong
    // to the message thread, where listeners and panels read them: applied
    // at once there or while the message thread is held; when it cannot be
    // held soon (it is busy, or waits for this very thread), the chunk is
    // applied there when it comes to it, and saves return the chunk until
    // then. Nothing here waits for the message thread longer than that.
    const auto apply = readStateChunk (data, size);

    if (apply == nullptr)
        return;

    const MessageThreadHold hold (MessageThreadHold::shortWaitMs);

    if (hold.isHeld())
    {
        dropPendingRestore();
        apply();
        return;
    }

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        pendingRestore.replaceAll (data, size);
        pendingRestoreNumber = ++restoreCount;
    }

    pendingRestoreTask.request();
}

std::function<void()> UlkaAudioProcessor::readStateChunk (const void* data, size_t size)
{
    switch (StateChunkFormat::identify (data, size))
    {
        case StateChunkFormat::Form::current:
            if (const auto xml = StateChunkFormat::readCurrent (data, size))
                return [this, state = juce::ValueTree::fromXml (*xml)] { restoreCurrentState (state); };

            // An older chunk's unread header may begin with the magic by chance.
            if (StateChunkFormat::legacyFormOfSize (size) != StateChunkFormat::Form::unknown)
                return [this, data, size] { restoreLegacyState (data, size); };

            return {};

        case StateChunkFormat::Form::shortLegacy:
        case StateChunkFormat::Form::longLegacy:
            return [this, data, size] { restoreLegacyState (data, size); };

        case StateChunkFormat::Form::unknown:
            break;
    }

    return {};
}

void UlkaAudioProcessor::applyPendingRestore()
{
    juce::MemoryBlock chunk;
    std::uint64_t number = 0;

    {
        const juce::ScopedLock lock (pendingRestoreLock);
        chunk = pendingRestore;
        number = pendingRestoreNumber;
    }

    if (number == 0)
        return;

    // Saves go on returning the chunk until it is applied, unless a newer
    // restore came meanwhile.
    if (const auto apply = readStateChunk (chunk.getData(), chunk.getSize()))
        apply();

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

void UlkaAudioProcessor::restoreCurrentState (const juce::ValueTree& state)
{
    // The locks in force while the values go in are this instance's; the
    // chunk's locks govern the loads that follow.
    if (auto patch = state.getChildWithName (PatchTreeIds::patch); patch.isValid())
        patchManager.restoreHostState (patch);

    replacePerInstanceState (state.getChildWithName (Constants::StateNodes::PerInstanceState));
}

void UlkaAudioProcessor::replacePerInstanceState (const juce::ValueTree& stored)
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

    // The redirect replays every lock to the audio thread.
    perInstanceState = restored;
}

void UlkaAudioProcessor::restoreLegacyState (const void* data, size_t size)
{
    // The earlier version's values, merged by ID into a patch that holds every
    // parameter at its default; what the records do not name stays there.
    const LegacyStateConverter converter (parameters);
    const auto legacy = converter.getValueTreeFromKeyValuePairs (StateChunkFormat::readLegacyRecords (data, size));

    auto patch = patchManager.createPatchTemplateWithDefaultParameters();
    auto parameterData = patch.getChildWithName (BrowserIdentifiers::paramDataID);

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
            midiCCHandler.replaceMappings (mappings);

        const auto legacyPatch = document.getChildWithName (legacyBrowserNode).getChildWithName (legacyPatchNode);

        if (legacyPatch.isValid())
            patch.getChildWithName (BrowserIdentifiers::metaDataID)
                .setProperty (BrowserIdentifiers::nameID, legacyPatch.getProperty (BrowserIdentifiers::nameID).toString(), nullptr);
    }

    patchManager.restoreHostState (patch);
}
