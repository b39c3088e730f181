#pragma once

#include "browser/lists/ListboxSorter.h"
#include "browser/widgets/TransformablePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KwJuce_UniversalPatchManager;
class KwJuce_ZUZ_MDL_Manager;
class KwJuce_ZUZ_AlertManager;

// A tag column of the library panel (Collection, Category, Types, Timbres) and
// the base of the patch list. It shows the children of its own tree, one row
// per child named by the child's type, "ALL" first. Three records of the
// selection are kept in step: the list box's highlight, the rows' "selected"
// flags (which the library panel filters by) and the row numbers stored under
// stateKey in the browser's GUI state (which a rebuilt browser restores).
// An empty selection falls back to "ALL". Message thread only; the list's
// look-and-feel must be a KwJuce_ZUZ_LookAndFeel.
class KwJuce_ZUZ_List : public juce::ListBox,
                        private juce::ListBoxModel,
                        public juce::AsyncUpdater
{
public:
    KwJuce_ZUZ_List (juce::Identifier listType, std::shared_ptr<juce::ValueTree>& guiProperties, juce::Identifier stateKey,
                     KwJuce_UniversalPatchManager& patchManager, KwJuce_ZUZ_MDL_Manager* mdlManager,
                     KwJuce_ZUZ_AlertManager& alertManager);
    ~KwJuce_ZUZ_List() override;

    // Arrow keys are always consumed; Up and Down move the selection, Left and
    // Right the keyboard focus to the neighbouring column.
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRow) override;

    // Writes the rows' "selected" flags after a selection change.
    virtual void doRowSelected (int index);
    // Falls back to "ALL" when nothing is selected, takes up a new font scale
    // and repaints.
    void handleAsyncUpdate() override;
    virtual void selectPrev (bool extend);
    virtual void selectNext (bool extend);
    // Adds the Collection column's "Export" and "Rename" entries.
    virtual void initListPopup();

    // Rebuilds the rows: "ALL", then the tags except "Init", sorted, "ALL" selected.
    void setDataList (juce::Array<juce::String> tags);
    // Appends a row unless one of that name exists.
    void setData (juce::String tag);
    // 1 A to Z, 2 Z to A. The Collection column always sorts in the factory
    // collection order and keeps its sort type.
    void sortData (int type);
    // Selects a row as a program would (not as a click); the last flag is unused.
    void setToValue (int row, bool deselectOthersFirst, bool = false);
    juce::Array<juce::var> getSelectedRowsAsInts() const;

    // The type name of a row; empty for a row that does not exist.
    juce::String getRowName (int row) const;

    // Types of the lists' trees; the Collection column sorts its own way.
    static inline const juce::Identifier collectionListType { "Col_VT" };
    static inline const juce::Identifier categoryListType { "Cat_VT" };
    static inline const juce::Identifier typesListType { "Type_VT" };
    static inline const juce::Identifier timbresListType { "Timbre_VT" };
    static inline const juce::Identifier patchListType { "Patch_VT" };

    std::function<void (juce::String)> onExportCollection;
    // (new name, old name); called only with a usable new name.
    std::function<void (juce::Identifier, juce::Identifier)> onRenameCollection;
    juce::String pendingCollectionName;

protected:
    // Opens the rename alert for the first selected row.
    void showRenameAlert();
    // Checks a confirmed name, warns or asks about a merge, then calls the hook.
    void renameConfirmed (const juce::String& newName, const juce::String& oldName);

    std::shared_ptr<juce::ValueTree>& guiProperties;
    juce::Identifier stateKey;

public:
    juce::ValueTree listTree;

protected:
    KwJuce_UniversalPatchManager& patchManager;
    KwJuce_ZUZ_AlertManager& alertManager;
    KwJuce_ZUZ_MDL_Manager* mdlManager = nullptr;

public:
    int sortType = 1;
    // -1 leftmost column, 1 rightmost, 0 between.
    int columnPosition = 0;
    bool ignoreSelectionChanges = false;

protected:
    ListboxSorter::AtoZ atoZSorter;
    ListboxSorter::ZtoA ztoASorter;
    ListboxSorter::Collection collectionSorter;

public:
    TransformablePopup rowPopup;

private:
    void selectAlone (int row);
    void updateRowHeight();
    void setRowSelected (int row, bool isSelected);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_List)
};
