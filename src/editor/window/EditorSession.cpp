/*
 * Forwards the editor window's opening and closing steps to the processor: the open flag, the
 * start-up patch under AAX, a replay of every user setting, and at close the learn target, the
 * settings file and the window size.
 */
#include "editor/window/EditorSession.h"

#include "patchstore/Paths.h"
#include "processor/PluginProcessor.h"

void EditorSession::markOpen() noexcept
{
    processor.setEditorOpen (true);
}

void EditorSession::selectStartUpPatchIfNeeded()
{
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_AAX
        && ! processor.getPatchManager().currentPatch.isValid())
        processor.getPatchManager().getLibrary().selectPatch (Paths::getDefaultPatchName(), true);
}

void EditorSession::replayUserSettings()
{
    auto& settings = *processor.getUserSettings();

    // Properties go out in index order; an empty settings tree sends nothing.
    for (int i = 0; i < settings.getNumProperties(); ++i)
        settings.sendPropertyChangeMessage (settings.getPropertyName (i));
}

void EditorSession::close (EditorSizeRules::Size windowSize)
{
    processor.getMidiCCHandler().clearLearnTargetControl();

    // A folder standing where the file belongs is left alone.
    const juce::File settingsFile (Paths::getPathToUserSettingsFile());

    if (! settingsFile.exists())
        settingsFile.create();

    EditorSizeRules::store (*processor.getUserSettings(), windowSize);
    processor.setEditorOpen (false);
}
