#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class KwJuce_UniversalPatchManager;
class KwJuce_ZUZ_AlertManager;
class KwJuce_ZUZ_PatchList;

// The program-change column: 128 slots of the patch manager's
// "ProgChangeSlots", each naming a patch ("assigned_patch", "path") or
// "Empty". Patch rows dropped on a slot fill it (a picked group fills the
// following slots), a slot dragged onto another moves there, and a slot's
// menu frees it. Overwriting an occupied slot asks first while the
// "ProgChangeOverwriteState" setting says so. Message thread only.
class KwJuce_ZUZ_ProgramChangeList : public juce::ListBox,
                                     private juce::ListBoxModel,
                                     public juce::AsyncUpdater
{
public:
    KwJuce_ZUZ_ProgramChangeList (juce::ValueTree& slots, KwJuce_ZUZ_AlertManager& alerts,
                                  KwJuce_UniversalPatchManager& patchManager);
    ~KwJuce_ZUZ_ProgramChangeList() override;

    void resized() override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void handleAsyncUpdate() override;
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

    void clearRow (int i);
    bool testForRowOverwritten (int i) const;

    // What a drop carries, taken when it arrives: an overwrite question
    // answered later must not reach for the source component, which a
    // rebuild of the patch list may have deleted meanwhile.
    struct CapturedDrop
    {
        struct Patch
        {
            juce::String name, path;
        };

        juce::String description;
        std::vector<Patch> patches;
        int sourceSlot = -1;
        juce::Component::SafePointer<KwJuce_ZUZ_PatchList> patchList;
    };

    // The three drops; each asks first when it would overwrite.
    void assignToSlot (const juce::DragAndDropTarget::SourceDetails& details, int row);
    void assignToMultipleSlots (const juce::DragAndDropTarget::SourceDetails& details, int row);
    void reorderSlots (const juce::DragAndDropTarget::SourceDetails& details, int row);

    // The menu item height: the y of (50, 50) under shellTransform, times
    // the font-size multiplier.
    float getMenuItemHeight() const;

    juce::ValueTree& slots;
    KwJuce_ZUZ_AlertManager& alerts;
    KwJuce_UniversalPatchManager& patchManager;
    juce::AffineTransform shellTransform;
    int dropRow = -1;
    juce::DragAndDropTarget::SourceDetails lastDrop { juce::var (0), nullptr, {} };
    CapturedDrop lastCapture;

private:
    static CapturedDrop capture (const juce::DragAndDropTarget::SourceDetails& details);
    // Remembers a drop's row, its details and what it carries.
    void takeDrop (const juce::DragAndDropTarget::SourceDetails& details, int row);
    bool asksBeforeOverwriting() const;
    void ask (const juce::String& message, const juce::String& yes, const juce::String& yesAndHide,
              void (KwJuce_ZUZ_ProgramChangeList::*step) (const CapturedDrop&, int));
    void assignStep (const CapturedDrop& drop, int row);
    void assignMultipleStep (const CapturedDrop& drop, int row);
    void moveStep (const CapturedDrop& drop, int row);
    void setSlot (int row, const juce::String& name, const juce::String& path);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_ProgramChangeList)
};
