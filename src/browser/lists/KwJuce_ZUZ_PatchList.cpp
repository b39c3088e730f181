/*
 * Shows the patches of the current filter as a list box whose rows are the children of listTree,
 * each row's type being the patch name. Rows arrive through setPatchData or, in bulk,
 * replacePatchData, and are ordered with ListboxSorter. The look and feel paints each row and a
 * PatchListboxRowComponent lies over it. A user selection asks the metadata library to load the
 * patch. The library's own selection reports come back through nodeSelected and only move the
 * highlight, with ignoreSelectionChanges stopping them from loading again. Most changes end in an
 * async update that refreshes the list box.
 */
#include "browser/lists/KwJuce_ZUZ_PatchList.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/lists/PatchListboxRowComponent.h"
#include "browser/lists/StringHash.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "patchstore/BrowserIdentifiers.h"

#include <optional>

namespace BI = BrowserIdentifiers;

namespace
{
// The bulk order of a patch sort type; none for a type that leaves the order.
std::optional<ListboxSorter::Order> orderOfSortType (int type)
{
    // Types 1 to 4 are sortPatchData's types. Any other value leaves the rows in place, so
    // replacePatchData keeps the input order.
    switch (type)
    {
        case 1: return ListboxSorter::Order::AtoZ;
        case 2: return ListboxSorter::Order::ZtoA;
        case 3: return ListboxSorter::Order::Fav;
        case 4: return ListboxSorter::Order::Alpha;
        default: return std::nullopt;
    }
}

// The name becomes the row's type. Alpha is stored only when it is 0 or more, so a row without it
// is found with hasProperty, both when painting and when sorting by alpha.
juce::ValueTree makeRow (const juce::String& name, const juce::String& path, int favourite, int alpha)
{
    juce::ValueTree row (name);
    row.setProperty (BI::pathID, path, nullptr);
    row.setProperty (BI::favID, favourite, nullptr);

    if (alpha >= 0)
        row.setProperty (BI::alphaID, alpha, nullptr);

    return row;
}
}

KwJuce_ZUZ_PatchList::KwJuce_ZUZ_PatchList (juce::Identifier listType, std::shared_ptr<juce::ValueTree>& guiPropertiesToUse,
                                            juce::Identifier stateKeyToUse, KwJuce_UniversalPatchManager& patchManagerToUse,
                                            KwJuce_ZUZ_MDL_Manager* mdlManagerToUse, KwJuce_ZUZ_AlertManager& alertManagerToUse)
    : KwJuce_ZUZ_List (listType, guiPropertiesToUse, stateKeyToUse, patchManagerToUse, mdlManagerToUse, alertManagerToUse)
{
    // The popup is built once here and shown later by listBoxItemClicked.
    initListPopup();

    // Registering makes the library's selections reach nodeSelected; the destructor unregisters.
    if (mdlManager != nullptr)
        mdlManager->addListener (this);
}

KwJuce_ZUZ_PatchList::~KwJuce_ZUZ_PatchList()
{
    if (mdlManager != nullptr)
        mdlManager->removeListener (this);

    // Dropping any queued update keeps handleAsyncUpdate from running on a list that is being
    // destroyed.
    cancelPendingUpdate();
    // The row components call back into this list while they go.
    setModel (nullptr);
}

//==============================================================================
void KwJuce_ZUZ_PatchList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Without this look and feel nothing is drawn for the row.
    auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel());

    if (lf == nullptr)
        return;

    // In program-change mode the row component draws the name above its outline.
    if (progChangeMode)
    {
        lf->drawPatchListboxRow (row, g, width, height, width, {}, rowIsSelected);
        return;
    }

    const auto hasAlpha = listTree.getChild (row).hasProperty (BI::alphaID);
    // The text stops where the row component's marks start: for a width of 400 it is 300 when the
    // alpha marker shows and 340 when only the heart does.
    const auto textWidth = (int) ((float) width * (hasAlpha ? 0.75f : 0.85f));
    lf->drawPatchListboxRow (row, g, width, height, textWidth, getRowName (row), rowIsSelected);
}

juce::Component* KwJuce_ZUZ_PatchList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // The list box keeps whatever is returned here. A row component is rebound to its new row,
    // another kind of component is replaced, and rows past the end get none.
    if (row < getNumRows())
    {
        if (auto* rowComponent = dynamic_cast<PatchListboxRowComponent*> (existing))
        {
            rowComponent->update (row);
            return rowComponent;
        }

        delete existing;
        return new PatchListboxRowComponent (*this, row);
    }

    delete existing;
    return nullptr;
}

//==============================================================================
void KwJuce_ZUZ_PatchList::selectedRowsChanged (int lastRow)
{
    // The selection is saved only while a real row is selected, so deselecting keeps the last
    // saved one.
    if (getNumSelectedRows() > 0 && getSelectedRow (0) >= 0 && guiProperties != nullptr)
        guiProperties->setProperty (stateKey, getSelectedRowsAsInts(), nullptr);

    if (lastRow >= 0)
        doRowSelected (lastRow);
}

void KwJuce_ZUZ_PatchList::doRowSelected (int index)
{
    // updatePaintedPatchRow sets the flag while it moves the highlight, so a selection reported by
    // the library is not loaded a second time.
    if (! ignoreSelectionChanges && mdlManager != nullptr)
        mdlManager->selectPatch (getRowName (index), true);
}

void KwJuce_ZUZ_PatchList::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // The second click of a double click neither reloads nor opens the menu.
    if (event.getNumberOfClicks() > 1)
        return;

    // A left click on the row clicked last loads that patch again.
    if (row == lastClickedRow && event.mods.isLeftButtonDown())
        doRowSelected (row);

    // Right or command click opens the Delete/Show menu, except in program-change mode.
    if (! progChangeMode && (event.mods.isRightButtonDown() || event.mods.isCommandDown()))
        rowPopup.showPopupMenu ({}, this);

    lastClickedRow = row;
    triggerAsyncUpdate();
}

void KwJuce_ZUZ_PatchList::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    if (! progChangeMode && onDoubleClick)
        onDoubleClick();
}

void KwJuce_ZUZ_PatchList::handleAsyncUpdate()
{
    // Unlike a tag list there is no "ALL" to fall back to: no selection is fine.
    setRowHeight (juce::jmax (1, (int) (35.0f * ZUZ_StyleSheet::fontSizeMultiplier)));
    updateContent();
    updateContent();
    repaint();
}

bool KwJuce_ZUZ_PatchList::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Returning false lets a parent handle the arrows while rows are being picked.
    if (progChangeMode && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
        return false;

    return KwJuce_ZUZ_List::keyPressed (key);
}

//==============================================================================
void KwJuce_ZUZ_PatchList::selectNeighbour (int offset)
{
    // The current patch is taken from currentNode. Without a name or a library nothing happens.
    const auto name = currentNode[BI::nameID].toString();

    if (name.isEmpty() || mdlManager == nullptr)
        return;

    const auto current = listTree.getChildWithName (name);

    if (! current.isValid())
        return;

    // On the first row an offset of -1 asks for child -1, which is invalid, so nothing is loaded;
    // the last row behaves the same way.
    const auto neighbour = listTree.getChild (listTree.indexOf (current) + offset);

    if (neighbour.isValid())
        mdlManager->selectPatch (neighbour.getType().toString(), true);
}

void KwJuce_ZUZ_PatchList::selectPrev (bool)
{
    selectNeighbour (-1);
}

void KwJuce_ZUZ_PatchList::selectNext (bool)
{
    selectNeighbour (1);
}

void KwJuce_ZUZ_PatchList::nodeSelected (juce::ValueTree& node)
{
    // Only nodes flagged as selected move the highlight.
    if ((bool) node[BI::selectedID])
    {
        currentNode = node;
        updatePaintedPatchRow ({});
    }
}

void KwJuce_ZUZ_PatchList::updatePaintedPatchRow (juce::String name)
{
    if (! currentNode.isValid())
        return;

    // A name that is not listed gives an invalid child and an index of -1, which deselects every
    // row.
    const auto wanted = name.isNotEmpty() ? name : currentNode[BI::nameID].toString();
    const auto row = wanted.isNotEmpty() ? listTree.indexOf (listTree.getChildWithName (wanted)) : -1;

    // Handling a pending update first lets the list box know the current rows before selectRow
    // runs. This is done only on the message thread.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        handleUpdateNowIfNeeded();

    // The flag brackets the selection change so doRowSelected does not load the patch.
    ignoreSelectionChanges = true;

    if (row >= 0)
        selectRow (row, true, true);
    else
        deselectAllRows();

    ignoreSelectionChanges = false;

    triggerAsyncUpdate();

    // Scrolling happens only when the row is found.
    if (row >= 0)
        scrollToEnsureRowIsOnscreen (row);
}

//==============================================================================
void KwJuce_ZUZ_PatchList::setPatchData (juce::String name, juce::String path, int favourite, int alpha)
{
    // A row's type is the patch name, which cannot be empty.
    if (name.isEmpty() || listTree.getChildWithName (name).isValid())
        return;

    listTree.appendChild (makeRow (name, path, favourite, alpha), nullptr);
}

void KwJuce_ZUZ_PatchList::replacePatchData (const std::vector<PatchData>& patches)
{
    // The set makes each duplicate check a single lookup. Of repeated names the first is kept, and
    // empty names are skipped.
    StringHashSet names;
    std::vector<juce::ValueTree> rows;
    rows.reserve (patches.size());

    for (const auto& p : patches)
        if (p.name.isNotEmpty() && names.insert (p.name).second)
            rows.push_back (makeRow (p.name, p.path, p.favourite, p.alpha));

    if (const auto order = orderOfSortType (sortType))
        ListboxSorter::sortRows (rows, *order);

    // The tree is rebuilt only after the rows are sorted, so the list box never sees a half-sorted
    // list.
    listTree.removeAllChildren (nullptr);

    for (const auto& row : rows)
        listTree.appendChild (row, nullptr);

    triggerAsyncUpdate();
    // The current patch is highlighted again at its new index.
    updatePaintedPatchRow ({});
}

void KwJuce_ZUZ_PatchList::sortPatchData (int type)
{
    // The type is kept so that later replacePatchData calls use the same order.
    sortType = type;

    if (const auto order = orderOfSortType (type))
        ListboxSorter::sortChildren (listTree, *order);

    // Before the first load there is no current patch to highlight, but the
    // list box must still learn of the new rows.
    triggerAsyncUpdate();
    updatePaintedPatchRow ({});
}

int KwJuce_ZUZ_PatchList::getNumPicked() const
{
    int picked = 0;

    for (const auto& row : listTree)
        if ((bool) row[BI::multidragID])
            ++picked;

    return picked;
}

void KwJuce_ZUZ_PatchList::setAllMultiDragFalse()
{
    for (auto row : listTree)
        row.setProperty (BI::multidragID, false, nullptr);

    // With the anchor reset, the next shift-click starts its range from the clicked row.
    dragAnchorRow = -1;
    triggerAsyncUpdate();
}

juce::ValueTree KwJuce_ZUZ_PatchList::getSortedMultiDragChildren() const
{
    // The copies can be changed without touching listTree.
    juce::ValueTree picked (multiDragTreeType);

    for (const auto& row : listTree)
        if ((bool) row[BI::multidragID])
            picked.appendChild (row.createCopy(), nullptr);

    // In natural order, with case ignored, "a9" comes before "A10".
    ListboxSorter::AtoZ natural;
    picked.sort (natural, nullptr, false);
    return picked;
}

//==============================================================================
void KwJuce_ZUZ_PatchList::initListPopup()
{
    // IDs 1 and 2 only need to be distinct; the actions do the work.
    rowPopup.addItem (juce::PopupMenu::Item ("Delete Patch").setID (1).setAction ([this] { deleteSelectedPatch(); }));
    rowPopup.addItem (juce::PopupMenu::Item ("Show Patch File").setID (2).setAction ([this]
    {
        // With nothing selected, child -1 is invalid and its path is empty. An empty path is not
        // absolute, so nothing is revealed.
        const juce::String path = listTree.getChild (getSelectedRow (0))[BI::pathID];

        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile() && revealFile)
            revealFile (juce::File (path));
    }));
}

void KwJuce_ZUZ_PatchList::deleteSelectedPatch()
{
    if (mdlManager == nullptr)
        return;

    // The undo history is cleared before any other check.
    if (auto* undo = mdlManager->getUndoManager())
        undo->clearUndoHistory();

    const auto name = getRowName (getSelectedRow (0));
    // The library node is found by its name property, which matches the row's type.
    const auto node = mdlManager->getLibraryTree().getChildWithProperty (BI::nameID, name);
    const auto path = node[BI::pathID].toString();

    // A patch whose file went outside the browser stays listed, silently.
    if (name.isEmpty() || ! node.isValid() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
        return;

    const juce::File file (path);

    // The alert answers later; SafePointer turns null if the list is gone by then.
    juce::Component::SafePointer<KwJuce_ZUZ_PatchList> self (this);

    alertManager.createAndShowAlert ([self, name, file] (int result)
    {
        // Only result 0 goes on to the deletion.
        if (self == nullptr || result != 0)
            return;

        // Without a moveToTrash function the result counts as a failure with no message.
        const auto moved = self->moveToTrash != nullptr ? self->moveToTrash (file) : juce::Result::fail ({});

        // The library forgets the patch only once its file is really gone.
        if (moved.wasOk() && ! file.exists())
        {
            self->removeFromLibrary (name);
            return;
        }

        // The trash's own error is shown when it gives one; otherwise a message naming the path is
        // shown.
        const auto message = moved.failed() && moved.getErrorMessage().isNotEmpty()
                                 ? moved.getErrorMessage()
                                 : "The file \"" + file.getFullPathName() + "\" could not be moved to the trash.";
        self->alertManager.createAndShowAlert ({}, "ERROR", message, "OK", "", "", false, false);
    },
    "WARNING", "Delete the patch \"" + name + "\"? Its file will be moved to the trash.", "Delete", "Cancel", "", false, false);
}

void KwJuce_ZUZ_PatchList::removeFromLibrary (const juce::String& name)
{
    auto& library = mdlManager->getLibraryTree();
    auto node = library.getChildWithProperty (BI::nameID, name);

    if (! node.isValid())
        return;

    library.removeChild (node, nullptr);
    // Removing the node comes before the announcement, so listeners see a library without it.
    mdlManager->announceNodeRemoved (node);
}
