#include "processor/PluginProcessor.h"

#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/LegacyStateConverter.h"
#include "processor/MessageThreadHold.h"
#include "processor/StateChunkFormat.h"

#include <algorithm>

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

    // The chunk is read on the calling thread; the trees it goes into are
    // changed while the message thread is held (MessageThreadHold.h), since
    // the listeners and panels there read them. A host restoring on the
    // message thread takes nothing.
    switch (StateChunkFormat::identify (data, size))
    {
        case StateChunkFormat::Form::current:
            if (const auto xml = StateChunkFormat::readCurrent (data, size))
            {
                const auto state = juce::ValueTree::fromXml (*xml);
                const MessageThreadHold::Scoped hold;
                restoreCurrentState (state);
            }
            // An older chunk's unread header may begin with the magic by chance.
            else if (StateChunkFormat::legacyFormOfSize (size) != StateChunkFormat::Form::unknown)
            {
                const MessageThreadHold::Scoped hold;
                restoreLegacyState (data, size);
            }
            break;

        case StateChunkFormat::Form::shortLegacy:
        case StateChunkFormat::Form::longLegacy:
        {
            const MessageThreadHold::Scoped hold;
            restoreLegacyState (data, size);
            break;
        }

        case StateChunkFormat::Form::unknown:
            break;
    }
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
