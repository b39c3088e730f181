#pragma once

#include "browser/widgets/TransformablePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KwJuce_ZUZ_ProgramChangeList;

// Laid over a slot row: the drop target for patch rows and slots, the drag
// source that moves an occupied slot, and the slot's "Clear" menu.
class ProgramChangeListRowComponent : public juce::Component,
                                      public juce::DragAndDropTarget,
                                      public juce::AsyncUpdater
{
public:
    explicit ProgramChangeListRowComponent (KwJuce_ZUZ_ProgramChangeList& owner);
    ~ProgramChangeListRowComponent() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails&) override {}
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    void handleAsyncUpdate() override;

    KwJuce_ZUZ_ProgramChangeList& list;
    TransformablePopup popup;
    bool highlighted = false;
    int row = -1;
    juce::String dragDescription { "Reorder" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramChangeListRowComponent)
};
