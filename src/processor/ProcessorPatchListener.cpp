#include "processor/PluginProcessor.h"

#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"

namespace
{
constexpr float fallbackTempo = 120.0f;
}

void UlkaAudioProcessor::prePatchChange (KwJuce_UniversalPatchManager*)
{
    // The text display shows the new patch's name.
    showPatchName.exchange (true);
    // The audio block leaves the parameter queue alone from here on.
    patchLoading.exchange (true);
    // The patch sets every module's values: none of them is an edit for the
    // group or offset links to pass on (the editor may not be there to
    // switch to single mode, and a saved patch is loaded again in whatever
    // mode the user is in).
    holdModuleLinks (true);
    // The new patch plays its pattern untransposed.
    sequencer.seqTransposeKey.store (-1);

    // A load after a host's restore whose trees still wait: the loaded
    // patch is the current one, not the restored.
    if (! patchManager.isRestoringHostState())
        forgetPendingRestoredPatch();
}

void UlkaAudioProcessor::patchApplied (KwJuce_UniversalPatchManager*)
{
    // A host restore brings back the project exactly, a tempo of 0 included;
    // only a loaded patch has its missing tempo replaced. Every load passes
    // here on its own thread, so patchChanged, which may come later and for
    // either kind, leaves the tempo alone.
    if (! patchManager.isRestoringHostState())
        replaceZeroTempo();

    holdModuleLinks (false);

    // Released here, on the applying thread, not in patchChanged: after a
    // restore off the message thread patchChanged needs a message loop, and
    // an offline render has none.
    patchLoading.exchange (false);
}

void UlkaAudioProcessor::patchChanged (KwJuce_UniversalPatchManager*)
{
    // The start-up patch's notice may come while a host's thread still
    // builds the instance: it comes again once the instance is built.
    const MessageThreadGate::Entry entry (messageThreadGate, deferredPatchChange);

    if (! entry)
        return;

    announceLearnModeAfterPatchChange();

    patchLoading.exchange (false);
}

void UlkaAudioProcessor::holdModuleLinks (bool hold)
{
    for (auto* voice : voices)
        if (voice != nullptr)
            for (auto& [id, param] : voice->parametersById())
                if (param != nullptr)
                    param->linksHeld.store (hold);
}

void UlkaAudioProcessor::replaceZeroTempo()
{
    // Patches that never set a tempo store 0; they play at 120 bpm.
    auto* tempo = parameters.getParameter (ParameterSuffix::Global::GlobalTempo);

    if (tempo == nullptr || tempo->getValue() != 0.0f)
        return;

    const float normalised = tempo->convertTo0to1 (fallbackTempo);
    tempo->setValue (normalised);
    tempo->sendValueChangedMessageToListeners (normalised);
}
