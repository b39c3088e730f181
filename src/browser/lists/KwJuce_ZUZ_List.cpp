/*
 * Runs a library-panel tag column, also the base of the patch list, over the children of listTree.
 * A change of selection goes to selectedRowsChanged, which stores the chosen row numbers under
 * stateKey in the GUI state and drops "ALL" when a tag is chosen. It then passes to doRowSelected,
 * which enables the popup's Rename entry and writes each row's "selected" flag. Rebuilds and
 * programmatic choices post an async update that recounts the rows, falls back to "ALL" and
 * repaints. Renaming runs an alert with a text field, checks the name, and asks before merging
 * into an existing collection.
 */
#include "browser/lists/KwJuce_ZUZ_List.h"

#include "browser/lists/TagListRows.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "browser/widgets/TextBar.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"

namespace
{
// The item's text is also the key that doRowSelected searches for when it enables or disables
// Rename.
const juce::String renameEntry { "Rename" };
constexpr int exportItemId = 1;
constexpr int renameItemId = 2;
}

KwJuce_ZUZ_List::KwJuce_ZUZ_List (juce::Identifier listType, std::shared_ptr<juce::ValueTree>& guiPropertiesToUse,
                                  juce::Identifier stateKeyToUse, KwJuce_UniversalPatchManager& patchManagerToUse,
                                  KwJuce_ZUZ_MDL_Manager* mdlManagerToUse, KwJuce_ZUZ_AlertManager& alertManagerToUse)
    : juce::ListBox ({}, nullptr),
      guiProperties (guiPropertiesToUse),
      stateKey (stateKeyToUse),
      listTree (listType),
      patchManager (patchManagerToUse),
      alertManager (alertManagerToUse),
      mdlManager (mdlManagerToUse)
{
    setModel (this);
    setWantsKeyboardFocus (true);
    updateRowHeight();
    updateContent();
}

KwJuce_ZUZ_List::~KwJuce_ZUZ_List()
{
    // Cancelling first keeps a posted update from running on a destroyed list.
    cancelPendingUpdate();
    setModel (nullptr);
}

//==============================================================================
juce::String KwJuce_ZUZ_List::getRowName (int row) const
{
    return TagListRows::rowName (listTree, row);
}

void KwJuce_ZUZ_List::setRowSelected (int row, bool isSelected)
{
    TagListRows::setRowFlag (listTree, row, isSelected);
}

void KwJuce_ZUZ_List::updateRowHeight()
{
    setRowHeight (TagListRows::rowHeight());
}

juce::Array<juce::var> KwJuce_ZUZ_List::getSelectedRowsAsInts() const
{
    return TagListRows::selectedRows (*this);
}

//==============================================================================
int KwJuce_ZUZ_List::getNumRows()
{
    return listTree.getNumChildren();
}

void KwJuce_ZUZ_List::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // The last argument tells the look-and-feel whether the scroll bar is hidden; any other
    // look-and-feel paints nothing.
    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        lf->drawListboxRow (row, g, width, height, getRowName (row), rowIsSelected, ! getVerticalScrollBar().isVisible());
}

void KwJuce_ZUZ_List::resized()
{
    juce::ListBox::resized();
    TagListRows::fitScrollBar (*this);
}

//==============================================================================
void KwJuce_ZUZ_List::listBoxItemClicked (int, const juce::MouseEvent& event)
{
    // Command-deselecting the last tag leaves no filter: show everything.
    if (event.mods.isCommandDown() && getNumSelectedRows() == 0)
        setToValue (0, true);

    // The popup concerns the first selected row, which need not be the one
    // under the mouse.
    const auto name = getRowName (getSelectedRow (0));

    // The popup opens only on a right or Command click, only for a real tag, and only after
    // initListPopup has given it entries.
    if ((event.mods.isRightButtonDown() || event.mods.isCommandDown())
        && name.isNotEmpty() && name != BrowserIdentifiers::noFilterID.toString()
        && rowPopup.getNumItems() > 0)
        rowPopup.showPopupMenu ({}, this);
}

void KwJuce_ZUZ_List::selectedRowsChanged (int lastRow)
{
    // Row numbers are stored only for a non-empty selection, so emptying the selection leaves the
    // last stored choice for a rebuilt browser. With no GUI state, nothing is stored.
    if (getNumSelectedRows() > 0 && getSelectedRow (0) >= 0 && guiProperties != nullptr)
        guiProperties->setProperty (stateKey, getSelectedRowsAsInts(), nullptr);

    // Choosing any tag drops "ALL"; this comes back here with the same row.
    if (isRowSelected (0) && lastRow > 0)
        deselectRow (0);

    doRowSelected (lastRow);
}

void KwJuce_ZUZ_List::doRowSelected (int index)
{
    // Rename is enabled or disabled before the ignore check, so the menu, submenus included,
    // matches the row even while flag writes are switched off.
    const auto canRename = getRowName (index) != BrowserIdentifiers::InitID.toString();

    for (juce::PopupMenu::MenuItemIterator it (rowPopup, true); it.next();)
        if (it.getItem().text == renameEntry)
            it.getItem().isEnabled = canRename;

    if (ignoreSelectionChanges)
        return;

    const auto numRows = getNumRows();

    if (index == 0)
    {
        // "ALL" alone in the tree, whatever else stays highlighted.
        for (int row = 0; row < numRows; ++row)
            setRowSelected (row, false);

        setRowSelected (0, true);
        return;
    }

    // Example: with rows 1 and 3 of four chosen, rows 0 and 2 read false and rows 1 and 3 read
    // true.
    for (int row = 0; row < numRows; ++row)
        if (! isRowSelected (row))
            setRowSelected (row, false);

    for (int i = 0; i < getNumSelectedRows(); ++i)
    {
        const auto row = getSelectedRow (i);

        // A chosen row past the end of the tree stops the loop and flags "ALL" instead, so that
        // number falls back to showing everything.
        if (row >= numRows)
        {
            setRowSelected (0, true);
            break;
        }

        setRowSelected (row, true);
    }
}

void KwJuce_ZUZ_List::setToValue (int row, bool deselectOthersFirst, bool)
{
    selectRow (row, false, deselectOthersFirst);
    setRowSelected (row, true);
    triggerAsyncUpdate();
}

void KwJuce_ZUZ_List::handleAsyncUpdate()
{
    // The list box learns of rows added or removed since the last update
    // before it is asked to select one of them.
    updateContent();

    // An empty list has no "ALL" to fall back to; asking again would only
    // repeat this update on every message-loop turn.
    if (getNumSelectedRows() == 0 && getNumRows() > 0)
        setToValue (0, true);

    updateRowHeight();
    updateContent();
    updateContent();
    repaint();
}

//==============================================================================
bool KwJuce_ZUZ_List::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::upKey)
        selectPrev (false);
    else if (code == juce::KeyPress::downKey)
        selectNext (false);
    else if (code == juce::KeyPress::leftKey)
    {
        // The leftmost column (-1) ignores Left and the rightmost (1) ignores Right, though the
        // key still counts as handled.
        if (columnPosition >= 0)
            moveKeyboardFocusToSibling (false);
    }
    else if (code == juce::KeyPress::rightKey)
    {
        if (columnPosition <= 0)
            moveKeyboardFocusToSibling (true);
    }
    else
    {
        return false;
    }

    return true;
}

void KwJuce_ZUZ_List::selectAlone (int row)
{
    selectRow (row, false, true);
}

void KwJuce_ZUZ_List::selectPrev (bool extend)
{
    const auto last = getLastRowSelected();

    if (! extend)
    {
        // From row 1, or with nothing chosen (-1), Up lands on row 0; from row 3 it lands on 2.
        // With extend set, the choice grows one row upward and never past row 0.
        selectAlone (last < 2 ? 0 : last - 1);
        return;
    }

    if (last > 0)
        selectRangeOfRows (last, last - 1);
}

void KwJuce_ZUZ_List::selectNext (bool extend)
{
    const auto last = getLastRowSelected();
    const auto lastRow = getNumRows() - 1;

    if (! extend)
    {
        // An empty list ignores Down. With nothing chosen it picks row 0; otherwise it picks the
        // next row, clamped: with four rows and row 3 chosen last, it stays on 3.
        if (lastRow >= 0)
            selectAlone (getNumSelectedRows() == 0 || last < 0 ? 0 : juce::jmin (last + 1, lastRow));

        return;
    }

    // With extend set, the choice grows one row down unless the last chosen row is already the
    // end.
    if (last >= 0 && last < lastRow)
        selectRangeOfRows (last, last + 1);
}

//==============================================================================
void KwJuce_ZUZ_List::setDataList (juce::Array<juce::String> tags)
{
    listTree.removeAllChildren (nullptr);
    triggerAsyncUpdate();

    listTree.appendChild (juce::ValueTree (BrowserIdentifiers::noFilterID, { { BrowserIdentifiers::selectedID, false } }), nullptr);

    for (const auto& tag : tags)
        if (tag.isNotEmpty() && tag != BrowserIdentifiers::InitID.toString())
            listTree.appendChild (juce::ValueTree (tag, { { BrowserIdentifiers::selectedID, false } }), nullptr);

    sortData (sortType);
    // The list box counts the new rows before row 0 is chosen, and that choice stores the
    // selection state and writes the flags.
    updateContent();
    setToValue (0, true);
}

void KwJuce_ZUZ_List::setData (juce::String tag)
{
    // Empty and duplicate names are skipped, and the new row is not sorted into place.
    if (tag.isNotEmpty() && ! listTree.getChildWithName (tag).isValid())
        listTree.appendChild (juce::ValueTree (tag, { { BrowserIdentifiers::selectedID, false } }), nullptr);

    triggerAsyncUpdate();
}

void KwJuce_ZUZ_List::sortData (int type)
{
    if (listTree.getType() != collectionListType)
    {
        // Only the tag columns store sortType; a type other than 1 or 2 is stored but sorts
        // nothing.
        sortType = type;

        if (type == 2)
            listTree.sort (ztoASorter, nullptr, false);
        else if (type == 1)
            listTree.sort (atoZSorter, nullptr, false);
    }
    else
    {
        // Collections listed in the factory order get their position as colOrderID for
        // collectionSorter; other collections get none.
        const auto order = patchManager.getFactoryCollectionOrder();

        for (auto child : listTree)
        {
            const auto position = order.indexOf (child.getType().toString());

            if (position >= 0)
                child.setProperty (BrowserIdentifiers::colOrderID, position, nullptr);
        }

        listTree.sort (collectionSorter, nullptr, false);
    }

    triggerAsyncUpdate();
}

//==============================================================================
void KwJuce_ZUZ_List::initListPopup()
{
    rowPopup.addItem (juce::PopupMenu::Item ("Export").setID (exportItemId).setAction ([this]
    {
        // Export names the first selected row, and does nothing when no row is chosen, when that
        // row is out of range, or when no hook is set.
        const auto first = getSelectedRow (0);

        if (first >= 0 && first < getNumRows() && onExportCollection)
            onExportCollection (getRowName (first));
    }));

    rowPopup.addItem (juce::PopupMenu::Item (renameEntry).setID (renameItemId).setAction ([this] { showRenameAlert(); }));
}

void KwJuce_ZUZ_List::showRenameAlert()
{
    // The SafePointer makes the alert's callbacks do nothing once the list is gone.
    juce::Component::SafePointer<KwJuce_ZUZ_List> self (this);

    alertManager.createAndShowAlert ([self] (int result)
    {
        // On result 0, the old name is the first selected row at the moment the alert closes, and
        // the new name is pendingCollectionName, which the text field fills.
        if (self != nullptr && result == 0)
            self->renameConfirmed (self->pendingCollectionName, self->getRowName (self->getSelectedRow (0)));
    },
    "RENAME COLLECTION", "Enter a new name.", "Confirm", "Cancel", "", false, true);

    // The text field goes into the newest open alert, taken to be the one just created; with no
    // alert open, the rename ends here.
    if (alertManager.openAlerts.empty())
        return;

    auto& alert = *alertManager.openAlerts.back();
    alert.textInputMode = true;
    alert.textEditor = std::make_unique<TextBar> (false);
    alert.addAndMakeVisible (*alert.textEditor);
    alert.textEditor->setFont (ZUZ_StyleSheet::getRegularFont());
    alert.textEditor->setText (getRowName (getSelectedRow (0)), true);
    alert.resized();
    alert.onTextEntered = [self] (juce::String text)
    {
        if (self != nullptr)
            self->pendingCollectionName = text;
    };
}

void KwJuce_ZUZ_List::renameConfirmed (const juce::String& enteredName, const juce::String& oldName)
{
    // Names are checked trimmed, so "  Pads " is treated as "Pads".
    const auto newName = enteredName.trim();
    const auto warn = [this] (const juce::String& message)
    {
        alertManager.createAndShowAlert ({}, "WARNING", message, "OK", "", "", false, false);
    };

    // An identifier cannot be empty, "ALL" is the no-filter row, and an
    // unchanged name would rewrite every patch of the collection for nothing.
    if (newName.isEmpty())
        return warn ("Please enter a name for the collection.");

    if (newName == BrowserIdentifiers::noFilterID.toString())
        return warn ("\"ALL\" cannot be used as a collection name.");

    if (newName == oldName)
        return warn ("The collection already has this name.");

    // With no old name or no hook, the rename ends silently.
    if (oldName.isEmpty() || ! onRenameCollection)
        return;

    // A name that no row holds is a plain rename. A name already listed, such as renaming "Keys"
    // to an existing "Pads", asks first and merges only on result 0.
    if (! listTree.getChildWithName (newName).isValid())
    {
        onRenameCollection (newName, oldName);
        return;
    }

    juce::Component::SafePointer<KwJuce_ZUZ_List> self (this);
    // The names are captured by value, since the alert outlives this call.
    alertManager.createAndShowAlert ([self, newName, oldName] (int result)
    {
        if (self != nullptr && result == 0 && self->onRenameCollection)
            self->onRenameCollection (newName, oldName);
    },
    "WARNING", "A collection named \"" + newName + "\" already exists. Merge the two collections?",
    "Merge", "Cancel", "", false, false);
}
