#pragma once

#include "browser/lists/ListboxSorter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KwJuce_UniversalPatchManager;
class KwJuce_ZUZ_MDL_Manager;

// A tag column of the save panel: every distinct value the library's patches
// carry under one key, sorted, after a first row "NO TAG" that stands for no
// tag. Collection and category lists take one row; types and timbres up to
// ten. The rows' "selected" flags follow the list box's choice, and the owner
// listens to listTree to learn what the user chose. Message thread only; the
// list's look-and-feel must be a KwJuce_ZUZ_LookAndFeel to paint its rows.
class KwJuce_ZUZ_EditList : public juce::ListBox,
                            private juce::ListBoxModel,
                            public juce::AsyncUpdater,
                            private juce::ValueTree::Listener
{
public:
    KwJuce_ZUZ_EditList (juce::Identifier listType, KwJuce_UniversalPatchManager& patchManager,
                         KwJuce_ZUZ_MDL_Manager* mdlManager);
    ~KwJuce_ZUZ_EditList() override;

    // The four arrows are always consumed: Up and Down move a single choice,
    // Left and Right the keyboard focus to the neighbouring component.
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRow) override;

    // Falls back to "NO TAG" when nothing is chosen, takes up a new font
    // scale and repaints.
    void handleAsyncUpdate() override;

    // Rebuilds the rows from the library's patches: the property key, or with
    // indexed the ten properties key0 .. key9. "Init" is never a row. The
    // list box's choice stays as it was; call updatePaintedRows to choose the
    // remembered tags in the new rows.
    void setDataList (const juce::ValueTree& library, juce::String key, bool indexed);
    // "NO TAG" alone.
    void setToNoTag();
    void doRowSelected (int lastRow);
    // A to Z; the collection list puts the factory collections first.
    void sortData();
    // Chooses row as a click would (adding to the choice unless
    // deselectOthersFirst) and flags it "selected".
    void setToValue (int row, bool deselectOthersFirst);
    juce::Array<juce::var> getSelectedRowsAsInts() const;
    // Chooses again the rows named by the tags chosen before the last rebuild,
    // without rewriting the "selected" flags.
    void updatePaintedRows();

    static inline const juce::Identifier noTagID { "NO TAG" };
    static inline const juce::Identifier collectionListType { "Edit_Col_VT" };
    static inline const juce::Identifier categoryListType { "Edit_Cat_VT" };
    static inline const juce::Identifier typesListType { "Edit_Type_VT" };
    static inline const juce::Identifier timbresListType { "Edit_Timbre_VT" };
    static constexpr int maxChosenTags = 10;

    // -1 leftmost list, 0 inner, 1 rightmost.
    int listPosition = 0;

private:
    KwJuce_UniversalPatchManager& patchManager;
    KwJuce_ZUZ_MDL_Manager* mdlManager = nullptr;

public:
    bool multiSelect = false;
    juce::ValueTree listTree;
    bool isRestoringSelection = false;

private:
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

    juce::String getRowName (int row) const;
    void setRowFlag (int row, bool isSelected);
    void updateRowHeight();

    ListboxSorter::AtoZ atoZSorter;
    ListboxSorter::Collection collectionSorter;
    // The empty first entry is never matched.
    juce::Array<juce::String> selectedTags { juce::String() };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_EditList)
};
