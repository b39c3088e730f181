#include "editor/presets/PresetChooserRequest.h"

#include "patchstore/AtomicFileWriter.h"
#include "patchstore/Paths.h"

namespace
{
// A remembered folder counts while it names something on disk; a path that
// is empty or not absolute names nothing.
bool stillThere (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) && juce::File (path).exists();
}

// The machine-wide "User" folder while this user may write there (it is
// installed read-only for everyone but its owner); otherwise the user's own
// folder of the same name, made when missing.
juce::File saveFolder (const juce::String& belowPresetsFolder)
{
    const juce::File shared (Paths::getPathToPresetsFolder() + belowPresetsFolder);

    if (AtomicFileWriter::canWriteInto (shared))
        return shared;

    const juce::File own (Paths::getPathToUserPresetsFolder() + belowPresetsFolder);
    AtomicFileWriter::createFolder (own);
    return own;
}

// Until a preset was loaded, a load starts where this user's saves of the
// same kind go, so that what was saved is found again.
juce::File rememberedOrSaveFolder (const juce::String& remembered, const juce::String& belowPresetsFolder)
{
    return stillThere (remembered) ? juce::File (remembered) : saveFolder (belowPresetsFolder);
}
}

int PresetChooserRequest::getBrowserFlags() const noexcept
{
    using Flags = juce::FileBrowserComponent::FileChooserFlags;

    return isSave() ? (Flags::saveMode | Flags::canSelectFiles) : (Flags::openMode | Flags::canSelectFiles);
}

PresetChooserRequest PresetChooserRequest::make (Kind kind, const juce::String& lastModulePresetFolder,
                                                 const juce::String& lastSequencerPresetFolder)
{
    PresetChooserRequest request;
    request.kind = kind;

    switch (kind)
    {
        case Kind::loadModulePreset:
            request.title = "Select a TAVO preset to load";
            request.startLocation = rememberedOrSaveFolder (lastModulePresetFolder, "/TAVOPresets/User");
            request.patterns = "*.tavo;*.xml";
            break;

        case Kind::saveModulePreset:
            request.title = "Select a directory to save your tavo preset...";
            request.startLocation = saveFolder ("/TAVOPresets/User");
            request.patterns = "*.tavo";
            break;

        case Kind::loadSequencerPreset:
            request.title = "Select a sequencer preset to load";
            request.startLocation = rememberedOrSaveFolder (lastSequencerPresetFolder, "/SEQPresets/User");
            request.patterns = "*.seq";
            break;

        case Kind::saveSequencerPreset:
            request.title = "Select a directory to save your sequencer preset...";
            request.startLocation = saveFolder ("/SEQPresets/User");
            request.patterns = "*.seq";
            break;
    }

    return request;
}
