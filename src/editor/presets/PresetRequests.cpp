#include "editor/presets/PresetRequests.h"

#include "params/ParameterSuffix.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/PatchFileName.h"
#include "processor/PluginProcessor.h"
#include "sequencer/presets/SequencerPresetFile.h"

namespace
{
bool namesModule (int module) noexcept
{
    return module >= 1 && module <= UlkaAudioProcessor::numModules;
}

// The load lists only files of the format's extension, so a name typed
// without it gets it.
juce::File withExtension (const juce::File& chosen, const juce::String& extension)
{
    if (chosen.hasFileExtension (extension))
        return chosen;

    return juce::File (chosen.getFullPathName() + extension);
}
}

PresetRequests::PresetRequests (UlkaAudioProcessor& p, std::unique_ptr<juce::FileChooser>& chooserSlotToUse,
                                std::function<void()> onModuleLoadFinished)
    : onModulePresetLoadFinished (std::move (onModuleLoadFinished)),
      chooserSlot (chooserSlotToUse),
      processor (p)
{
}

PresetChooserRequest PresetRequests::makeRequest (PresetChooserRequest::Kind kind) const
{
    return PresetChooserRequest::make (kind, processor.getLastTavoPresetFolder(), processor.getLastSeqPresetFolder());
}

void PresetRequests::setSingleModuleEditing()
{
    if (auto* editMode = processor.getParameterState().getParameter (ParameterSuffix::Global::EditMode))
        editMode->setValueNotifyingHost (editMode->convertTo0to1 ((float) UlkaAudioProcessor::singleEditMode));
}

void PresetRequests::report (const juce::Result& saved) const
{
    if (saved.failed() && onSaveFailed != nullptr)
        onSaveFailed (saved.getErrorMessage());
}

void PresetRequests::saveChosen (const juce::File& chosen, const juce::String& extension,
                                  std::function<juce::Result (const juce::File&)> write)
{
    if (chosen == juce::File())
        return;

    if (const auto named = PatchFileName::checkChosenFile (chosen, "preset"); named.failed())
    {
        report (named);
        return;
    }

    const auto target = withExtension (chosen, extension);

    if (! target.exists())
    {
        report (write (target));
        return;
    }

    // The question names the file that is really written, whatever the
    // user typed.
    if (askToReplace == nullptr)
        return;

    std::weak_ptr<int> alive = requestsAlive;

    askToReplace (target, [this, alive, target, write = std::move (write)] (bool replace)
    {
        if (replace && ! alive.expired())
            report (write (target));
    });
}

void PresetRequests::loadModulePreset (int module)
{
    if (! namesModule (module))
        return;

    setSingleModuleEditing();

    chooserSlot.open (makeRequest (PresetChooserRequest::Kind::loadModulePreset), [this, module] (const juce::File& chosen)
    {
        auto file = chosen;
        processor.loadTAVOPreset (file, module);

        if (onModulePresetLoadFinished != nullptr)
            onModulePresetLoadFinished();
    });
}

void PresetRequests::saveModulePreset (int module)
{
    if (! namesModule (module))
        return;

    chooserSlot.open (makeRequest (PresetChooserRequest::Kind::saveModulePreset), [this, module] (const juce::File& chosen)
    {
        // Written here rather than through the processor's own save, so that
        // a failure can say why; either way the file is replaced whole or
        // not at all.
        saveChosen (chosen, ".tavo", [this, module] (const juce::File& target)
                    { return AtomicFileWriter::tryWriteText (target, processor.createTAVOPresetText (module)); });
    });
}

void PresetRequests::loadSequencerPreset()
{
    chooserSlot.open (makeRequest (PresetChooserRequest::Kind::loadSequencerPreset), [this] (const juce::File& chosen)
    {
        if (SequencerPresetFile::load (processor.getParameterState(), chosen))
            processor.setLastSeqPresetFolder (chosen.getParentDirectory().getFullPathName());
    });
}

void PresetRequests::saveSequencerPreset()
{
    chooserSlot.open (makeRequest (PresetChooserRequest::Kind::saveSequencerPreset), [this] (const juce::File& chosen)
    {
        saveChosen (chosen, ".seq", [this] (const juce::File& target)
                    { return SequencerPresetFile::save (processor.getParameterState(), target); });
    });
}
