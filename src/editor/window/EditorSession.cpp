#include "editor/window/EditorSession.h"

#include "patchstore/Paths.h"
#include "processor/PluginProcessor.h"

void EditorSession::markOpen() noexcept
{
    processor.editorOpen.exchange (true);
}

void EditorSession::selectStartUpPatchIfNeeded()
{
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AAX
        && ! processor.patchManager.currentPatch.isValid())
        processor.patchManager.getLibrary().selectPatch (Paths::getDefaultPatchName(), true);
}

void EditorSession::replayUserSettings()
{
    auto& settings = *processor.userSettings;

    for (int i = 0; i < settings.getNumProperties(); ++i)
        settings.sendPropertyChangeMessage (settings.getPropertyName (i));
}

void EditorSession::close (EditorSizeRules::Size windowSize)
{
    processor.midiCCHandler.clearLearnTargetControl();

    // A folder standing where the file belongs is left alone.
    const juce::File settingsFile (Paths::getPathToUserSettingsFile());

    if (! settingsFile.exists())
        settingsFile.create();

    EditorSizeRules::store (*processor.userSettings, windowSize);
    processor.editorOpen.exchange (false);
}
