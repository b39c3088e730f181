#pragma once

#include "controls/KwJuce_ULKA_ImageButton.h"

#include <functional>

class ULKA_PatchManager;

// One of the strip's four patch-slot buttons ("m1" to "m4"). A plain click
// recalls the slot's patch by selecting its name in the metadata library;
// an Alt-click stores the current patch's file in the slot and writes every
// slot to the patch-slot file. Lit only while the mouse button is down.
class KwJuce_ULKA_PatchRecallButton : public KwJuce_ULKA_ImageButton
{
public:
    KwJuce_ULKA_PatchRecallButton (juce::AudioProcessorValueTreeState& state, juce::String slotID);
    ~KwJuce_ULKA_PatchRecallButton() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    // Stores the path; the name to recall is the file name after the last
    // "/", cut before the first ".xml" in any letter case.
    void setMappedPatch (juce::String path);

    const juce::String& getMappedPatchPath() const noexcept { return mappedPatchPath; }
    const juce::String& getMappedPatchName() const noexcept { return mappedPatchName; }
    const juce::String& getSlotID() const noexcept { return slotID; }

    // Told why the patch-slot file could not be written after a store (the
    // slot keeps the patch; the file keeps its earlier content).
    std::function<void (const juce::String& message)> onStoreFailed;

private:
    void storeCurrentPatch();
    juce::Result writePatchSlotFile() const;

    juce::String mappedPatchPath;
    juce::String mappedPatchName;
    juce::AudioProcessorValueTreeState& parameterState;
    ULKA_PatchManager* patchManager;
    juce::String slotID;
    juce::ValueTree slotNode;
    juce::ValueTree slotsNode;
    juce::ValueTree stateTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_PatchRecallButton)
};
