#pragma once

#include "browser/lists/KwJuce_ZUZ_List.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/UserTrash.h"

#include <functional>
#include <vector>

// The patch column of the library panel: one row per patch of the current
// filter, typed by the patch name, with "path", "favourite" and the optional
// "alpha". A click loads the patch through the metadata library; a selection
// reported by the library, from wherever the load came, only moves the
// highlight. In program-change mode clicks pick rows ("multidrag") instead,
// and picked rows are dragged onto the program-change slots. Message thread
// only.
class KwJuce_ZUZ_PatchList : public KwJuce_ZUZ_List,
                             public KwJuce_ZUZ_MDL_Manager::Listener
{
public:
    KwJuce_ZUZ_PatchList (juce::Identifier listType, std::shared_ptr<juce::ValueTree>& guiProperties,
                          juce::Identifier stateKey, KwJuce_UniversalPatchManager& patchManager,
                          KwJuce_ZUZ_MDL_Manager* mdlManager, KwJuce_ZUZ_AlertManager& alertManager);
    ~KwJuce_ZUZ_PatchList() override;

    void paintOverChildren (juce::Graphics&) override {}
    // Outside program-change mode Up and Down step through the patches;
    // in it they are passed on. Left and Right move the focus.
    bool keyPressed (const juce::KeyPress& key) override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRow) override;
    juce::Component* refreshComponentForRow (int row, bool isSelected, juce::Component* existing) override;

    // Loads the row's patch through the library (not while the highlight is
    // being moved by the list itself).
    void doRowSelected (int index) override;
    void handleAsyncUpdate() override;
    // Load the neighbour of the current patch; no wrap at either end, nothing
    // when the current patch is not listed. The flag has no effect.
    void selectPrev (bool extend) override;
    void selectNext (bool extend) override;
    // "Delete Patch" and "Show Patch File".
    void initListPopup() override;

    void nodeSelected (juce::ValueTree& node) override;

    // Appends a row unless one of that name exists; favourite and alpha are
    // set before the row joins the tree, so that they do not read as edits.
    // A negative alpha means none.
    void setPatchData (juce::String name, juce::String path, int favourite, int alpha);

    struct PatchData
    {
        juce::String name, path;
        int favourite = 0;
        int alpha = -1;
    };
    // Replaces every row as emptying the list, setPatchData for each patch
    // in order and sortPatchData (sortType) would, in one pass: thousands of
    // rows each checked against all rows before them would be too slow.
    void replacePatchData (const std::vector<PatchData>& patches);
    // 1 A to Z, 2 Z to A, 3 favourites first, 4 alpha order; then the
    // current patch is highlighted again at its new place.
    void sortPatchData (int type);
    // Highlights the row named name (the current patch when empty) without
    // loading it.
    void updatePaintedPatchRow (juce::String name);
    void setAllMultiDragFalse();
    // The picked rows, copied, in natural name order.
    juce::ValueTree getSortedMultiDragChildren() const;
    int getNumPicked() const;

    // Deletes the first selected row's patch after asking.
    void deleteSelectedPatch();

    int dragAnchorRow = -1;
    std::function<void()> onDoubleClick;
    juce::Random randomGenerator;
    bool progChangeMode = false;
    int lastClickedRow = -1;
    juce::ValueTree currentNode;

    // The user's trash and the system's file manager; replaceable so that
    // tests never open a file manager. moveToTrash says why a file stayed.
    std::function<juce::Result (const juce::File&)> moveToTrash = UserTrash::moveToTrash;
    std::function<void (const juce::File&)> revealFile = [] (const juce::File& f) { f.revealToUser(); };

    static inline const juce::Identifier multiDragTreeType { "multidragVT" };

private:
    void selectNeighbour (int offset);
    void removeFromLibrary (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_PatchList)
};
