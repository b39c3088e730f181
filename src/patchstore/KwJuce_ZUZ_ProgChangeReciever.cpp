/*
 * Hands the patch name assigned to the current slot to the patch callback each time an async
 * update fires; the destructor cancels any pending update, so none arrives afterwards.
 */
#include "patchstore/KwJuce_ZUZ_ProgChangeReciever.h"

#include "patchstore/BrowserIdentifiers.h"

KwJuce_ZUZ_ProgChangeReciever::KwJuce_ZUZ_ProgChangeReciever (juce::ValueTree& slots)
    : programChangeSlots (slots),
      patchCallback ([] (juce::String) {})
{
}

KwJuce_ZUZ_ProgChangeReciever::~KwJuce_ZUZ_ProgChangeReciever()
{
    cancelPendingUpdate();
}

void KwJuce_ZUZ_ProgChangeReciever::handleAsyncUpdate()
{
    // An invalid slot reads as empty text, which the manager ignores.
    const auto name = currentSlot.getProperty (BrowserIdentifiers::assignedPatchID).toString();

    if (patchCallback)
        patchCallback (name);
}
