// The action messages that reach KwJuce_ULKA_GUI from its panels and the
// processor, and the work they ask for: reverb presets, the learn display,
// module and sequencer preset files, the MIDI file drag and flipping every
// module at once.

#include "editor/main/KwJuce_ULKA_GUI.h"

#include "params/ParameterSuffix.h"
#include "sequencer/presets/ReverbPresetFile.h"

namespace
{
// The module number after "loadTavoPreset," or "saveTavoPreset,": its
// leading digits; none, or too many to be a module, give 0.
int moduleNumberIn (const juce::String& message)
{
    const auto digits = message.fromFirstOccurrenceOf (",", false, false).initialSectionContainingOnly ("0123456789");
    return digits.isEmpty() || digits.length() > 3 ? 0 : digits.getIntValue();
}
}

void KwJuce_ULKA_GUI::actionListenerCallback (const juce::String& message)
{
    if (message.isEmpty())
        return;

    const auto word = message.upToFirstOccurrenceOf (",", false, false);
    const auto argument = message.fromFirstOccurrenceOf (",", false, false);

    if (word == "lrp")
        ReverbPresetFile::load (*parameters, ReverbPresetFile::readIndex (message));
    else if (word == "setLearnMode")
        setMidiLearnModeAcrossAllComponents (true);
    else if (word == "loadTavoPreset")
        presetRequests.loadModulePreset (moduleNumberIn (message));
    else if (word == "loadSeqPreset")
        presetRequests.loadSequencerPreset();
    else if (word == "saveTavoPreset")
        presetRequests.saveModulePreset (moduleNumberIn (message));
    else if (word == "saveSeqPreset")
        presetRequests.saveSequencerPreset();
    else if (word == "midiDrag")
        createMidiFromSeq();
    else if (word == "global flip")
        flipAllModules (argument.upToFirstOccurrenceOf (",", false, false));
    else if (word == "lp")
        importPatchFile (argument);
    else if (message == "all tavos are flipped")
        showAllModulesFlipped (true);
    else if (message == "not all tavos are flipped")
        showAllModulesFlipped (false);
}

void KwJuce_ULKA_GUI::createMidiFromSeq()
{
    const auto exported = SequencerMidiExport::exportAndDrag (*parameters, juce::Random::getSystemRandom(), midiFileDragStarter);

    // A drag sends many of these: one message is enough.
    if (exported.failed() && alertManager.openAlerts.empty())
        showSaveError (exported.getErrorMessage());
}

void KwJuce_ULKA_GUI::flipAllModules (const juce::String& side)
{
    if (side != "1" && side != "0")
        return;

    const bool rear = side == "1";
    const float buttonValue = rear ? 1.0f : 0.0f;

    for (int m = 1; m <= 8; ++m)
    {
        auto& tavo = module (m);
        tavo.setCurrentTabIndex (rear ? 1 : 0, true);

        if (tavo.flipButton.value != buttonValue)
            tavo.flipButton.setValue (buttonValue);
    }

    // Selecting a module's side took its panel back from the zoom page:
    // show the zoomed module again, now from its new side.
    if (mainView.getCurrentTabIndex() == 1)
    {
        mainView.zoomView.setTavo (mainView.zoomView.frontTabs.getCurrentTabIndex() + 1);
        mainView.setCurrentTabIndex (1, true);
    }
}

void KwJuce_ULKA_GUI::showAllModulesFlipped (bool flipped)
{
    const float value = flipped ? 1.0f : 0.0f;
    auto& button = globalView.flipButton;

    if (button.value != value)
        button.setValue (value);
}

void KwJuce_ULKA_GUI::importPatchFile (const juce::String& path)
{
    // A path that is not absolute names no file; the processor refuses files
    // it cannot read.
    if (! juce::File::isAbsolutePath (path))
        return;

    setPlainValue (ParameterSuffix::Global::EditMode, (float) UlkaAudioProcessor::singleEditMode);

    juce::File file (path);
    processor.loadPresetFromXml (file);
}

void KwJuce_ULKA_GUI::refreshPressureRings()
{
    for (int m = 1; m <= 8; ++m)
        module (m).rearPanel.refreshPolyPressureCoronas();
}
