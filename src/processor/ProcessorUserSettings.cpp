#include "processor/PluginProcessor.h"

#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/StateIdentifiers.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/Paths.h"

namespace
{
const juce::Identifier settingsFileRootType { "props" };
const juce::Identifier directoryListType { "GlobalDirectoryList" };
const juce::String directoryPropertyPrefix { "Dir" };

juce::File userSettingsFile()
{
    return juce::File (Paths::getPathToUserSettingsFile());
}

// The settings file's tree; invalid when it is missing, a folder or damaged.
juce::ValueTree readUserSettingsFile()
{
    return Kw_GzipHandler::getValueTreeFromFile (userSettingsFile());
}
}

//==============================================================================
std::shared_ptr<juce::ValueTree> UlkaAudioProcessor::readStoredUserSettings()
{
    const auto stored = readUserSettingsFile().getChildWithName (Constants::StateNodes::UserStateNode);

    if (! stored.isValid())
        return nullptr;

    return std::make_shared<juce::ValueTree> (stored.createCopy());
}

void UlkaAudioProcessor::generateDefaultUserSettings()
{
    userSettings = std::make_shared<juce::ValueTree> (Constants::createDefaultUserSettings().createCopy());
}

juce::Array<juce::File> UlkaAudioProcessor::readPatchFolders()
{
    const auto list = readUserSettingsFile().getChildWithName (BrowserIdentifiers::ZUZPropsID)
                                            .getChildWithName (directoryListType);

    if (! list.isValid())
        return Paths::getDefaultGlobalDirectoryList();

    juce::Array<juce::File> folders;

    for (int i = 0; i < list.getNumProperties(); ++i)
    {
        const auto path = list.getProperty (directoryPropertyPrefix + juce::String (i)).toString();

        // A missing entry keeps its place as a folder without a path. So
        // does a relative path written by hand: it would otherwise be taken
        // relative to whatever the host's working folder happens to be.
        folders.add (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    }

    return folders;
}

ULKA_PatchManager::Locations UlkaAudioProcessor::patchManagerLocations()
{
    // The save panel offers the user patch folder from the first start; a
    // folder that cannot be made is reported when a save is tried there.
    if (const auto userPatches = Paths::getUserPatchFolder(); ! userPatches.isDirectory())
        AtomicFileWriter::createFolder (userPatches);

    ULKA_PatchManager::Locations locations;
    locations.patchFolders = readPatchFolders();
    locations.defaultPatchFolders = Paths::getDefaultGlobalDirectoryList();
    locations.userSettingsFile = userSettingsFile();
    locations.libraryFile = userSettingsFile().getSiblingFile ("ZUZ_md_lib.xml");
    locations.patchSlotFile = juce::File (Paths::getPathToMButtonPresetStateFile());
    return locations;
}

void UlkaAudioProcessor::replayUserSettings()
{
    userSettings->addListener (this);

    // Synchronous: the engine follows the stored settings before the
    // constructor returns.
    for (int i = 0; i < userSettings->getNumProperties(); ++i)
        userSettings->sendPropertyChangeMessage (userSettings->getPropertyName (i));

    // No audio block runs during construction: the reset that the stored
    // MIDI channel asked of the allocator is done here rather than at the
    // first block.
    voiceAllocator->applyPendingRequests();
}

//==============================================================================
juce::ValueTree UlkaAudioProcessor::createUserSettingsFileTree() const
{
    juce::ValueTree props (settingsFileRootType);

    // The browser is always closed when an instance opens.
    auto user = userSettings->createCopy();
    user.setProperty (Constants::StateNodes::BrowserVisibility, false, nullptr);
    props.appendChild (user, nullptr);

    juce::ValueTree browser (BrowserIdentifiers::ZUZPropsID);
    juce::ValueTree folders (directoryListType);

    for (int i = 0; i < patchManager.patchFolders.size(); ++i)
        folders.setProperty (directoryPropertyPrefix + juce::String (i),
                             patchManager.patchFolders.getReference (i).getFullPathName(), nullptr);

    browser.appendChild (folders, nullptr);

    for (const auto* tree : { &patchManager.progChangeSlots, &patchManager.andOrStates,
                              &patchManager.qsConfirmationState, &patchManager.progChangeOverwriteState,
                              &patchManager.patchSortState })
        browser.appendChild (tree->createCopy(), nullptr);

    props.appendChild (browser, nullptr);
    return props;
}

void UlkaAudioProcessor::writeUserSettingsNow()
{
    if (userSettings == nullptr)
        return;

    auto props = createUserSettingsFileTree();
    Kw_GzipHandler::writeValueTreeToFile (props, userSettingsFile());
}

void UlkaAudioProcessor::writeUserSettingsToFile()
{
    // The editor and the browser change these trees on the message thread,
    // so only that thread copies them. Without a message manager there is
    // no editor either, and the caller's thread is the only one.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        userSettingsWriteTask.cancel();
        writeUserSettingsNow();
        return;
    }

    userSettingsWriteTask.request();
}

void UlkaAudioProcessor::applyUserSetting (const juce::ValueTree& settings, const juce::Identifier& property)
{
    namespace SN = Constants::StateNodes;
    const auto& value = settings.getProperty (property);

    if (property == SN::TailOffOnTransportStop)
    {
        tailOffOnTransportStop.exchange (static_cast<bool> (value));
    }
    else if (property == SN::LegatoPortamentoState)
    {
        voiceAllocator->legatoPortamento.exchange (static_cast<bool> (value));
    }
    else if (property == SN::ActiveMIDIChannel)
    {
        // The allocator belongs to the audio thread: the voices are silenced
        // and the held notes emptied there, at the start of the next block,
        // before that block's MIDI.
        // Only a real change releases: the replay at construction and a
        // re-sent equal value leave the voices (and their random phases) alone.
        const int channel = static_cast<int> (value);
        midiChannelChanging.exchange (true);

        if (activeMidiChannel.exchange (channel) != channel)
            voiceAllocator->requestReset();

        midiChannelChanging.exchange (false);
    }
    else if (property == SN::FilterTracking)
    {
        // The next block recomputes each module's cutoff tracking.
        for (auto* voice : voices)
        {
            voice->switchKeyscaleCurve (static_cast<bool> (value));
        }
    }
}
