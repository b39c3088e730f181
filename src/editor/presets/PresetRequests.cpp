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

    return PatchFileName::childOf (chosen.getParentDirectory(), chosen.getFileName() + extension);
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

    // Nothing is written into a folder that is gone, whether the chooser
    // opened there or the user browsed into it.
    if (const auto inFolder = PatchFileName::checkChosenFile (chosen, "preset"); inFolder.failed())
    {
        report (inFolder);
        return;
    }

    const auto target = withExtension (chosen, extension);

    // A hidden file would be missing from the load chooser, and a name too
    // long for a file name cannot be written as typed.
    if (const auto named = PatchFileName::check (target.getFileNameWithoutExtension(), "preset", extension); named.failed())
    {
        report (named);
        return;
    }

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

    const auto request = makeRequest (PresetChooserRequest::Kind::saveModulePreset);

    chooserSlot.open (request, [this, module] (const juce::File& chosen)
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
    const auto request = makeRequest (PresetChooserRequest::Kind::saveSequencerPreset);

    chooserSlot.open (request, [this] (const juce::File& chosen)
    {
        saveChosen (chosen, ".seq", [this] (const juce::File& target)
                    { return SequencerPresetFile::save (processor.getParameterState(), target); });
    });
}
