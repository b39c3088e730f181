#include "processor/PluginProcessor.h"

void UlkaAudioProcessor::prePatchChange (KwJuce_UniversalPatchManager*)
{
    // The text display shows the new patch's name.
    showPatchName.exchange (true);
    // The audio block leaves the parameter queue alone from here on.
    patchLoading.exchange (true);
    // (The sequencer forgets its transpose key here.)
}

void UlkaAudioProcessor::patchApplied (KwJuce_UniversalPatchManager*)
{
    // Released here, on the applying thread, not in patchChanged: after a
    // restore off the message thread patchChanged needs a message loop, and
    // an offline render has none.
    patchLoading.exchange (false);
}

void UlkaAudioProcessor::patchChanged (KwJuce_UniversalPatchManager*)
{
    patchLoading.exchange (false);
}
