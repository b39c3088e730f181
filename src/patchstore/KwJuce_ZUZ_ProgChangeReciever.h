#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

// Connects the 128 program-change slots of the browser's "ProgChangeSlots"
// tree to patch loading: an update passes the current slot's assigned patch
// name to the patch callback. MIDI input does not handle program changes, so
// nothing points the receiver at a slot yet; its slot stays invalid and its
// program number -1 unless set by hand.
class KwJuce_ZUZ_ProgChangeReciever : public juce::AsyncUpdater
{
public:
    // slots must outlive the receiver; reassigning it is seen here.
    explicit KwJuce_ZUZ_ProgChangeReciever (juce::ValueTree& slots);
    ~KwJuce_ZUZ_ProgChangeReciever() override;

    // Calls the patch callback with the current slot's "assigned_patch"
    // (empty text for an invalid slot). Message thread.
    void handleAsyncUpdate() override;

    juce::ValueTree& programChangeSlots;
    juce::ValueTree currentSlot;
    int programNumber = -1;
    // Receives a patch name; ignores it until the manager installs its own.
    std::function<void (juce::String)> patchCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_ProgChangeReciever)
};
