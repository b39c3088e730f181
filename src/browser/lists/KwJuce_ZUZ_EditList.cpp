/*
 * Keeps a save-panel tag column whose rows are the children of listTree, with "NO TAG" held at row
 * 0. It keeps three records in step: the list box's choice, each row's "selected" flag, and
 * selectedTags, the names last chosen. A change of choice runs through selectedRowsChanged into
 * doRowSelected, which rewrites the flags and selectedTags. Row changes and programmatic choices
 * post an async update that recounts the rows, falls back to "NO TAG" and repaints. A rebuild
 * calls setDataList, which remembers the chosen names, then updatePaintedRows, which chooses them
 * again.
 */
#include "browser/lists/KwJuce_ZUZ_EditList.h"

#include "browser/lists/TagListRows.h"

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"

KwJuce_ZUZ_EditList::KwJuce_ZUZ_EditList (juce::Identifier listType, KwJuce_UniversalPatchManager& patchManagerToUse,
                                          KwJuce_ZUZ_MDL_Manager* mdlManagerToUse)
    : juce::ListBox ({}, nullptr),
      patchManager (patchManagerToUse),
      mdlManager (mdlManagerToUse),
      listTree (listType)
{
    juce::ignoreUnused (mdlManager);
    setModel (this);
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    updateRowHeight();
    updateContent();
    // From here, each row added to or removed from listTree posts an async update through the
    // listener overrides below.
    listTree.addListener (this);
}

KwJuce_ZUZ_EditList::~KwJuce_ZUZ_EditList()
{
    listTree.removeListener (this);
    // Cancelling first keeps a posted update from running on a destroyed list.
    cancelPendingUpdate();
    setModel (nullptr);
}

//==============================================================================
juce::String KwJuce_ZUZ_EditList::getRowName (int row) const
{
    return TagListRows::rowName (listTree, row);
}

void KwJuce_ZUZ_EditList::setRowFlag (int row, bool isSelected)
{
    TagListRows::setRowFlag (listTree, row, isSelected);
}

void KwJuce_ZUZ_EditList::updateRowHeight()
{
    setRowHeight (TagListRows::rowHeight());
}

juce::Array<juce::var> KwJuce_ZUZ_EditList::getSelectedRowsAsInts() const
{
    return TagListRows::selectedRows (*this);
}

//==============================================================================
int KwJuce_ZUZ_EditList::getNumRows()
{
    return listTree.getNumChildren();
}

void KwJuce_ZUZ_EditList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const auto text = row == 0 ? noTagID.toString() : getRowName (row);

    // With any other look-and-feel the rows are left unpainted.
    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        lf->drawListboxRow (row, g, width, height, text, rowIsSelected);
}

void KwJuce_ZUZ_EditList::resized()
{
    juce::ListBox::resized();
    TagListRows::fitScrollBar (*this);
}

//==============================================================================
void KwJuce_ZUZ_EditList::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    // Command-unchoosing the last tag falls back to "NO TAG" at once; a plain
    // toggling click waits for the next refresh.
    if (event.mods.isCommandDown() && getNumSelectedRows() == 0)
        setToNoTag();
}

void KwJuce_ZUZ_EditList::selectedRowsChanged (int lastRow)
{
    // Picking a real tag drops "NO TAG"; this comes back here with the same row.
    if (isRowSelected (0) && lastRow > 0)
        deselectRow (0);

    doRowSelected (lastRow);
}

void KwJuce_ZUZ_EditList::doRowSelected (int lastRow)
{
    // updatePaintedRows sets this while it clears and replays the choice. Otherwise each
    // selectedRowsChanged there would rebuild the flags and selectedTags from a half-restored
    // choice, and selectedTags would be emptied before its loop reads it.
    if (isRestoringSelection)
        return;

    const auto numRows = getNumRows();

    // Choosing "NO TAG" clears the flag of every real tag, and setToNoTag then makes row 0 the
    // only choice.
    if (lastRow == 0)
    {
        for (int row = 1; row < numRows; ++row)
            setRowFlag (row, false);

        setToNoTag();
        return;
    }

    // Example: with multiSelect and ten tags chosen, an eleventh click makes eleven, so that row
    // is unchosen. The callback then returns here with ten chosen and rewrites the flags and
    // selectedTags for those ten.
    if (multiSelect && getNumSelectedRows() > maxChosenTags)
    {
        // Unchoosing comes back here with the topmost row as the last one, so
        // an oversized choice shrinks until ten remain.
        if (isRowSelected (lastRow))
            deselectRow (lastRow);

        return;
    }

    // With rows 2 and 4 of five chosen, rows 0, 1 and 3 read false, rows 2 and 4 read true, and
    // selectedTags holds those two names.
    for (int row = 0; row < numRows; ++row)
        if (! isRowSelected (row))
            setRowFlag (row, false);

    selectedTags.clearQuick();

    for (const auto& row : getSelectedRowsAsInts())
    {
        setRowFlag ((int) row, true);

        // Chosen row numbers that the tree no longer holds are kept out of selectedTags.
        if (juce::isPositiveAndBelow ((int) row, numRows))
            selectedTags.add (getRowName ((int) row));
    }
}

void KwJuce_ZUZ_EditList::setToNoTag()
{
    selectRow (0, false, true);
    // The flag is written here as well, since selectRow sends no selectedRowsChanged when row 0 is
    // already the only choice.
    setRowFlag (0, true);
    triggerAsyncUpdate();
}

void KwJuce_ZUZ_EditList::setToValue (int row, bool deselectOthersFirst)
{
    selectRow (row, false, deselectOthersFirst);
    setRowFlag (row, true);
    triggerAsyncUpdate();
}

void KwJuce_ZUZ_EditList::handleAsyncUpdate()
{
    // The list box learns of rows added or removed before it is asked to
    // choose one of them.
    updateContent();

    // A list without rows has no "NO TAG" to fall back to; asking would only
    // schedule this update again on every message-loop turn.
    if (getNumSelectedRows() == 0 && getNumRows() > 0)
        setToNoTag();

    updateRowHeight();
    updateContent();
    repaint();
}

void KwJuce_ZUZ_EditList::updatePaintedRows()
{
    // The rebuild left the old row numbers chosen; in the new rows they may
    // name tags the user never picked.
    isRestoringSelection = true;
    deselectAllRows();
    isRestoringSelection = false;

    for (const auto& tag : selectedTags)
    {
        if (tag.isEmpty())
            continue;

        // A remembered tag that the new rows no longer hold gives index -1 and is skipped.
        const auto index = listTree.indexOf (listTree.getChildWithName (tag));

        // A pending update runs first, on the message thread only, so the list box has counted the
        // rebuilt rows before one is chosen. That update may fall back to "NO TAG", which choosing
        // a real row then drops.
        if (isUpdatePending() && juce::MessageManager::getInstance()->isThisTheMessageThread())
            handleUpdateNowIfNeeded();

        if (index >= 0)
        {
            isRestoringSelection = true;
            selectRow (index, false, false);
            isRestoringSelection = false;
        }
    }

    // If no remembered tag matched, this update falls back to "NO TAG".
    triggerAsyncUpdate();
}

//==============================================================================
bool KwJuce_ZUZ_EditList::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto last = getLastRowSelected();

    // Up and Down make a single choice one step from the last chosen row, clamped to the list, or
    // row 0 when nothing is chosen. Example: with five rows and row 4 chosen, Down stays on 4.
    if (code == juce::KeyPress::upKey)
        selectRow (isRowSelected (last) ? juce::jmax (0, last - 1) : 0, false, true);
    else if (code == juce::KeyPress::downKey)
        selectRow (isRowSelected (last) ? juce::jmin (last + 1, getNumRows() - 1) : 0, false, true);
    else if (code == juce::KeyPress::leftKey)
    {
        // The leftmost list (-1) keeps the focus on Left and the rightmost (1) on Right, yet both
        // keys still count as handled.
        if (listPosition != -1)
            moveKeyboardFocusToSibling (false);
    }
    else if (code == juce::KeyPress::rightKey)
    {
        if (listPosition != 1)
            moveKeyboardFocusToSibling (true);
    }
    else
    {
        return false;
    }

    return true;
}

//==============================================================================
void KwJuce_ZUZ_EditList::setDataList (const juce::ValueTree& library, juce::String key, bool indexed)
{
    // The chosen names are read before the rows go, so that updatePaintedRows can choose them
    // again in the new rows.
    selectedTags.clearQuick();

    for (const auto& row : getSelectedRowsAsInts())
        selectedTags.add (getRowName ((int) row));

    for (int i = listTree.getNumChildren(); --i >= 0;)
        listTree.removeChild (i, nullptr);

    triggerAsyncUpdate();
    listTree.addChild (juce::ValueTree (noTagID), 0, nullptr);

    const auto addTag = [this] (const juce::var& value)
    {
        const auto tag = value.toString();

        // Empty values, "Init" and names already present are skipped, so each tag appears once.
        if (tag.isNotEmpty() && tag != BrowserIdentifiers::InitID.toString() && ! listTree.getChildWithName (tag).isValid())
            listTree.appendChild (juce::ValueTree (tag), nullptr);
    };

    for (const auto& patch : library)
    {
        if (! indexed)
            addTag (patch[juce::Identifier (key)]);
        else
            for (int i = 0; i < 10; ++i)
                addTag (patch[juce::Identifier (key + juce::String (i))]);
    }

    sortData();
    triggerAsyncUpdate();
}

void KwJuce_ZUZ_EditList::sortData()
{
    if (listTree.getType() != collectionListType)
    {
        listTree.sort (atoZSorter, nullptr, false);
    }
    else
    {
        // Collections found in the factory order get their position as colOrderID for
        // collectionSorter; other collections get no such property.
        const auto order = patchManager.getFactoryCollectionOrder();

        for (auto child : listTree)
        {
            const auto position = order.indexOf (child.getType().toString());

            if (position >= 0)
                child.setProperty (BrowserIdentifiers::colOrderID, position, nullptr);
        }

        listTree.sort (collectionSorter, nullptr, false);
    }

    // Wherever the sort placed it, "NO TAG" returns to row 0, which painting and doRowSelected
    // treat as the no-tag row.
    const auto noTag = listTree.getChildWithName (noTagID);

    if (noTag.isValid())
        listTree.moveChild (listTree.indexOf (noTag), 0, nullptr);

    triggerAsyncUpdate();
}

//==============================================================================
void KwJuce_ZUZ_EditList::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    triggerAsyncUpdate();
}

void KwJuce_ZUZ_EditList::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    triggerAsyncUpdate();
}
