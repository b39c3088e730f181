/*
 * Runs the patch browser's filter columns: collection, category, types and timbres, then the patch
 * list and the program-change column. Filtering is a cascade in which the whole library narrows
 * into colFVT, then catFVT, then typeFVT, then timbreFVT, and the patch list is built from
 * timbreFVT. Each column's list tree reports selection changes here. refreshFilters recomputes
 * that column's step and every step below it, and refills the lower columns' tags from the new
 * result. Only a change that reaches the timbres step rebuilds the patch list, and while a
 * PatchListBatch is open that rebuild waits for the last batch to close. Selections, search text,
 * sort order and AND/OR modes are stored in guiProperties, patchSortState and andOrStates, and
 * they are read back at construction.
 */
#include "browser/library/KwJuce_ZUZ_PatchLibrary.h"

#include "browser/widgets/FractionPlacement.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/lists/StringHash.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/widgets/IconButtonImages.h"
#include "patchstore/BrowserIdentifiers.h"

#include <BinaryData.h>

#include <algorithm>

namespace
{
// Keys of the browser state: search text, program-change visibility and one stored row list per
// tag column.
const juce::Identifier searchBarTextKey { "searchBarText" };
const juce::Identifier showProgChangeKey { "showProgChange" };
const juce::Identifier colStateKey { "colLBState" };
const juce::Identifier catStateKey { "catLBState" };
const juce::Identifier typStateKey { "typLBState" };
const juce::Identifier timStateKey { "timLBState" };
// These AND/OR keys are written twice: as a bool into guiProperties and as "and" or "or" into
// andOrStates.
const juce::Identifier typeAndKey { "typeAndFilterState" };
const juce::Identifier timbreAndKey { "timbreAndFilterState" };
const juce::Identifier sortIdKey { "id" };
// Types and timbres hold several tags per patch, each in its own property named by the column's
// identifier followed by an index.
const juce::Identifier multiTagProperties[] { BrowserIdentifiers::typesID, BrowserIdentifiers::timbresID };
// One slot per MIDI program number; the clear button empties each of them.
constexpr int numProgramChangeSlots = 128;
// Indices below this come from a prebuilt table, and a removing filter checks only these indices.
constexpr int maxIndexedTags = 10;

bool isMultiTag (const juce::Identifier& column)
{
    return column == multiTagProperties[0] || column == multiTagProperties[1];
}

// Making an identifier looks its text up in a shared pool; the tag scans
// would do that for every patch, so the usual indices are made once.
juce::Identifier indexed (const juce::Identifier& column, int k)
{
    // Function-local statics are built once, on first use, so each table is made a single time per
    // process.
    static const auto makeTable = [] (const juce::Identifier& base)
    {
        std::array<juce::Identifier, maxIndexedTags> table;

        for (int i = 0; i < maxIndexedTags; ++i)
            table[(size_t) i] = base.toString() + juce::String (i);

        return table;
    };
    static const auto types = makeTable (BrowserIdentifiers::typesID);
    static const auto timbres = makeTable (BrowserIdentifiers::timbresID);

    // An index out of range, or a column that is neither types nor timbres, builds its identifier
    // on every call.
    if (k >= 0 && k < maxIndexedTags)
    {
        if (column == BrowserIdentifiers::typesID)
            return types[(size_t) k];

        if (column == BrowserIdentifiers::timbresID)
            return timbres[(size_t) k];
    }

    return column.toString() + juce::String (k);
}

// Appends every patch of source carrying tag: once per matching index for
// the indexed tags, read up to the first gap.
void appendMatching (const KwJuce_ZUZ_PatchLibrary::PatchSet& source, KwJuce_ZUZ_PatchLibrary::PatchSet& dest,
                     const juce::String& tag, const juce::Identifier& column)
{
    for (const auto& patch : source)
    {
        if (isMultiTag (column))
        {
            for (int k = 0; patch.hasProperty (indexed (column, k)); ++k)
                if (patch[indexed (column, k)].toString() == tag)
                    dest.push_back (patch);
        }
        else if (patch[column].toString() == tag)
        {
            // A single-tag column compares the property's text once, so a patch is appended at
            // most once here.
            dest.push_back (patch);
        }
    }
}

// Returns the first row whose type text equals tag, or -1 when none does.
int rowOfTag (const KwJuce_ZUZ_List& list, const juce::String& tag)
{
    for (int row = 0; row < list.listTree.getNumChildren(); ++row)
        if (list.listTree.getChild (row).getType().toString() == tag)
            return row;

    return -1;
}

void selectStoredRow (KwJuce_ZUZ_List& list, int row, bool exclusive)
{
    // Out-of-range rows are ignored; this includes the -1 from rowOfTag for a tag that has gone.
    if (row < 0 || row >= list.listTree.getNumChildren())
        return;

    list.setToValue (row, exclusive);
    list.scrollToEnsureRowIsOnscreen (row);
}
}

//==============================================================================
KwJuce_ZUZ_PatchLibrary::PatchListBatch::PatchListBatch (KwJuce_ZUZ_PatchLibrary& ownerToUse)
    : owner (ownerToUse)
{
    // Batches nest; only the count matters, so inner batches add nothing but a deeper count.
    ++owner.openBatches;
}

KwJuce_ZUZ_PatchLibrary::PatchListBatch::~PatchListBatch()
{
    // Only the outermost batch's end runs the deferred rebuild, and it runs once however many
    // timbre changes arrived inside.
    if (--owner.openBatches == 0 && owner.patchListPending)
    {
        owner.patchListPending = false;
        owner.populatePatchListbox (true);
    }
}

//==============================================================================
KwJuce_ZUZ_PatchLibrary::WhiteBorder::WhiteBorder()
{
    // The border only draws; clicks fall through to the list beneath it.
    setInterceptsMouseClicks (false, false);
}

void KwJuce_ZUZ_PatchLibrary::WhiteBorder::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    // A 2-pixel vertical line at x = width - 2, so it sits inside the component's right edge.
    g.drawLine ((float) getWidth() - 2.0f, 0.0f, (float) getWidth() - 2.0f, (float) getHeight(), 2.0f);
}

//==============================================================================
KwJuce_ZUZ_PatchLibrary::KwJuce_ZUZ_PatchLibrary (juce::Array<juce::File>& foldersToUse,
                                                  KwJuce_UniversalPatchManager& patchManagerToUse,
                                                  std::shared_ptr<juce::ValueTree>& guiPropertiesToUse,
                                                  KwJuce_ZUZ_AlertManager& alertManagerToUse)
    : patchManager (patchManagerToUse),
      alertManager (alertManagerToUse),
      mdlManager (&patchManagerToUse.getLibrary()),
      guiProperties (guiPropertiesToUse),
      collectionList (KwJuce_ZUZ_List::collectionListType, guiProperties, colStateKey, patchManager, mdlManager, alertManager),
      categoryList (KwJuce_ZUZ_List::categoryListType, guiProperties, catStateKey, patchManager, mdlManager, alertManager),
      typesList (KwJuce_ZUZ_List::typesListType, guiProperties, typStateKey, patchManager, mdlManager, alertManager),
      timbresList (KwJuce_ZUZ_List::timbresListType, guiProperties, timStateKey, patchManager, mdlManager, alertManager),
      patchList (KwJuce_ZUZ_List::patchListType, guiProperties, "patchLBState", patchManager, mdlManager, alertManager),
      progChangeSlots (patchManagerToUse.progChangeSlots),
      programChangeList (progChangeSlots, alertManager, patchManager),
      folders (foldersToUse),
      refreshPatchesTask (alertManager),
      scanLegacyTask (alertManager),
      andOrStates (patchManagerToUse.andOrStates)
{
    // The default width fraction; setUpPatchColumn replaces it from the stored program-change
    // visibility.
    columnWidthFraction = 0.2f;
    // The library's listener calls reach nodeRemoved, which rebuilds every column after a patch
    // node is removed.
    mdlManager->addListener (this);

    // The set-up steps come first and the listeners are added before restoreStoredSelections, so
    // the restored selections run through refreshFilters like clicks.
    setUpTagColumns();
    setUpPatchColumn();
    setUpSortMenu();
    setUpFolderAndClearButtons();
    setUpAndOrButtons();

    addAndMakeVisible (whiteBorder);

    patchManager.addListener (this);

    // Restores the columns after every list tree is heard, then hands the tasks their functions.
    restoreStoredSelections();
    installTaskFunctions();
}

// The collection, category, types and timbres columns: each header and
// list shown, the lists multi-select and heard by this panel.
void KwJuce_ZUZ_PatchLibrary::setUpTagColumns()
{
    addAndMakeVisible (collectionHeader);
    addAndMakeVisible (collectionList);
    // Only the collection column is given a popup; the other three columns are set up alike in the
    // loop below.
    collectionList.columnPosition = -1;
    collectionList.setMultipleSelectionEnabled (true);
    collectionList.initListPopup();
    collectionList.listTree.addListener (this);

    for (auto [header, list] : { std::pair<KwJuce_ZUZ_ListHeader*, KwJuce_ZUZ_List*> { &categoryHeader, &categoryList },
                                 { &typesHeader, &typesList },
                                 { &timbresHeader, &timbresList } })
    {
        addAndMakeVisible (*header);
        addAndMakeVisible (*list);
        list->setMultipleSelectionEnabled (true);
        list->listTree.addListener (this);
    }
}

// The patch column with its search field (a stored search comes back) and
// the program-change column beside it, shown or not as last time.
void KwJuce_ZUZ_PatchLibrary::setUpPatchColumn()
{
    // Reads a stored value, or a void var when there is no browser state; a void var reads as
    // empty text and false.
    const auto stored = [this] (const juce::Identifier& key) { return guiProperties != nullptr ? (*guiProperties)[key] : juce::var(); };

    patchHeader.showSearchBar = true;
    addAndMakeVisible (patchHeader);
    // The listener is added before setText, so the restored text reaches textEditorTextChanged.
    searchField().addListener (this);
    // The field reports this change asynchronously, so a stored search is
    // applied once the panel is complete.
    searchField().setText (stored (searchBarTextKey).toString(), true);
    addAndMakeVisible (patchList);
    patchList.columnPosition = 1;
    patchList.listTree.addListener (this);
    patchList.progChangeMode = (bool) stored (showProgChangeKey);

    addAndMakeVisible (progChangeHeader);
    addAndMakeVisible (programChangeList);
    // When the program-change column is shown, every column narrows from 0.2 to 0.1666 of the
    // width to make room for it.
    showProgChange = (bool) stored (showProgChangeKey);
    patchList.progChangeMode = showProgChange;
    columnWidthFraction = showProgChange ? 0.1666f : 0.2f;
    // Lays the columns out at once with the fraction just chosen.
    resized();
}

// The sort button and its menu, ticked and applied as stored.
void KwJuce_ZUZ_PatchLibrary::setUpSortMenu()
{
    addAndMakeVisible (sortButton);
    setIconButtonImages (sortButton, juce::ImageCache::getFromMemory (BinaryData::sort_icon_png, BinaryData::sort_icon_pngSize));
    sortPopup.itemHeight = 30.0f;
    const char* sortNames[] { "A - Z", "Z - A", "Favourites", "Alpha Patches" };

    // Menu IDs 1 to 4 match sortNames in order, and each item's action applies its own ID.
    for (int id = 1; id <= 4; ++id)
        sortPopup.addItem (juce::PopupMenu::Item (sortNames[id - 1]).setID (id).setAction ([this, id] { sortTypeChanged (id); }));

    // The stored sort is read as an int and applied at once, so the list opens in the stored order
    // with its menu item ticked.
    const int storedSort = patchManager.patchSortState[sortIdKey];
    sortPopup.tickedItemId = storedSort;
    sortTypeChanged (storedSort);

    sortButton.onClick = [this] { sortPopup.showPopupMenu ({}, this); };
}

// The folder, rescan and clear-program-change buttons; the last asks
// before clearing every slot.
void KwJuce_ZUZ_PatchLibrary::setUpFolderAndClearButtons()
{
    for (auto* button : { &folderButton, &refreshButton, &clearProgChangeButton })
        addAndMakeVisible (*button);

    setIconButtonImages (folderButton, juce::ImageCache::getFromMemory (BinaryData::folder_icon_png, BinaryData::folder_icon_pngSize));
    setIconButtonImages (refreshButton, juce::ImageCache::getFromMemory (BinaryData::refresh_icon_PNG, BinaryData::refresh_icon_PNGSize));
    setIconButtonImages (clearProgChangeButton, juce::ImageCache::getFromMemory (BinaryData::delete_icon_png, BinaryData::delete_icon_pngSize));

    clearProgChangeButton.onClick = [this]
    {
        // The panel may be gone by the time the alert is answered; the SafePointer then reads null
        // and nothing is cleared.
        juce::Component::SafePointer<KwJuce_ZUZ_PatchLibrary> self (this);
        alertManager.createAndShowAlert ([self] (int result)
        {
            // Only an answer of 0 clears; any other answer leaves the slots as they are.
            if (self == nullptr || result != 0)
                return;

            for (int slot = 0; slot < numProgramChangeSlots; ++slot)
                self->programChangeList.clearRow (slot);

            // A single asynchronous update after all 128 rows are cleared, instead of one per row.
            self->programChangeList.triggerAsyncUpdate();
        },
        "WARNING", "Clear all Program Change assignments?\nThis action cannot be undone.", "Clear", "Cancel", "", false, false);
    };
}

// The AND/OR switches of the types and timbres columns.
void KwJuce_ZUZ_PatchLibrary::setUpAndOrButtons()
{
    // Each button first takes its stored state and label, then gets a click handler bound to its
    // own mode, key and list.
    initAndOrButton (typeAndOrButton, typeAndMode, typeAndKey);
    typeAndOrButton.onClick = [this] { andOrClicked (typeAndOrButton, typeAndMode, typeAndKey, typesList); };
    initAndOrButton (timbreAndOrButton, timbreAndMode, timbreAndKey);
    timbreAndOrButton.onClick = [this] { andOrClicked (timbreAndOrButton, timbreAndMode, timbreAndKey, timbresList); };
}

void KwJuce_ZUZ_PatchLibrary::restoreStoredSelections()
{
    // Each list writes its selection into the browser state as it changes,
    // and restoring one column resets those below it to "ALL": the stored
    // selections are read from a copy taken before any of that happens.
    const auto storedState = guiProperties != nullptr ? guiProperties->createCopy() : juce::ValueTree();
    // All four restores happen inside one batch, so the patch list is rebuilt once at the end
    // instead of after each column.
    const PatchListBatch batch (*this);
    // The lists are refilled from the library first, so the stored row indices point at existing
    // rows.
    updatePatches();
    // Collection and category restore exclusively, one row each, while types and timbres keep
    // every stored row.
    restoreListboxState (collectionList, storedState[colStateKey], true);
    restoreListboxState (categoryList, storedState[catStateKey], true);
    restoreListboxState (typesList, storedState[typStateKey], false);
    restoreListboxState (timbresList, storedState[timStateKey], false);
}

KwJuce_ZUZ_PatchLibrary::~KwJuce_ZUZ_PatchLibrary()
{
    // Stops the tasks, then detaches this panel from the managers, list trees and search field it
    // listened to.
    stopTasks();
    mdlManager->removeListener (this);
    patchManager.removeListener (this);

    for (auto* list : tagLists())
        list->listTree.removeListener (this);

    patchList.listTree.removeListener (this);
    searchField().removeListener (this);
}

void KwJuce_ZUZ_PatchLibrary::initAndOrButton (juce::TextButton& button, bool& mode, const juce::Identifier& key)
{
    addAndMakeVisible (button);
    button.setClickingTogglesState (true);
    // Only "and" or "or" changes the toggle; any other stored value leaves the button's default
    // state.
    const auto stored = andOrStates[key].toString();

    if (stored == "and")
        button.setToggleState (true, juce::dontSendNotification);
    else if (stored == "or")
        button.setToggleState (false, juce::dontSendNotification);

    // An empty key syncs the mode and label without writing the browser state back.
    setAndOrButtonText (button, mode, {});
}

//==============================================================================
void KwJuce_ZUZ_PatchLibrary::lookAndFeelChanged()
{
    // The search font changes only under this browser's own look-and-feel; any other leaves it as
    // it was.
    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        searchField().applyFontToAllText (lf->getStyleSheet().getCustomFont(), true);
}

void KwJuce_ZUZ_PatchLibrary::paint (juce::Graphics& g)
{
    g.setColour (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    // Fills one pixel past each edge so no unpainted seam shows at the border.
    g.fillRect (-1, -1, getWidth() + 2, getHeight() + 2);
}

void KwJuce_ZUZ_PatchLibrary::resized()
{
    // Worked example for width 1200 with f = 0.2: c = 222, p = 312 and progW = 240, so the program
    // column starts at 1200, off the panel's width. With f = 0.1666: c = 184, p = 259 and progW =
    // 199, which ends at 1194.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto f = columnWidthFraction;
    const auto headerH = (int) (0.1f * h);
    const auto listH = (int) (h - 0.1f * h);
    const auto c = (int) (w * f * 0.925f);
    const auto p = (int) (w * f * 1.3f);
    const auto progW = (int) (w * f);

    collectionHeader.setBounds (0, 0, c, headerH);
    collectionList.setBounds (0, headerH, c, listH);
    categoryHeader.setBounds (collectionHeader.getRight(), 0, c, headerH);
    categoryList.setBounds (c, headerH, c, listH);
    typesHeader.setBounds (categoryHeader.getRight(), 0, c, headerH);
    typesList.setBounds (2 * c, headerH, c, listH);
    timbresHeader.setBounds (typesHeader.getRight(), 0, c, headerH);
    timbresList.setBounds (3 * c, headerH, c, listH);
    patchHeader.setBounds (timbresHeader.getRight(), 0, p, headerH);
    patchList.setBounds (4 * c, headerH, p, listH);
    progChangeHeader.setBounds (patchHeader.getRight(), 0, progW, headerH);
    programChangeList.setBounds (4 * c + p, headerH, progW, listH);
    // The border lies over the timbres column, so its line marks the edge between timbres and the
    // patch list.
    whiteBorder.setBounds (3 * c, headerH, c, listH);

    // The buttons are placed by fractions handed to place together with the panel's width and
    // height; each layout has its own set.
    const FractionPlacement<float> place { w, h };

    if (showProgChange)
    {
        place (sortButton, 0.7958015f, 0.025f, 0.0416f, 0.05f);
        place (folderButton, 0.007708025f, 0.025f, 0.04f, 0.05f);
        place (refreshButton, 0.10405834f, 0.025f, 0.04f, 0.05f);
        place (typeAndOrButton, 0.4046713f, 0.025f, 0.0208f, 0.05f);
        place (timbreAndOrButton, 0.56268585f, 0.025f, 0.0208f, 0.05f);
        place (clearProgChangeButton, 0.97f, 0.025f, 0.025f, 0.05f);
    }
    else
    {
        place (sortButton, 0.955f, 0.025f, 0.04f, 0.05f);
        place (folderButton, 0.00925f, 0.025f, 0.05f, 0.05f);
        place (refreshButton, 0.124875f, 0.025f, 0.05f, 0.05f);
        place (typeAndOrButton, 0.485625f, 0.025f, 0.025f, 0.05f);
        place (timbreAndOrButton, 0.67525f, 0.025f, 0.025f, 0.05f);
        // With the program-change column hidden, the clear button gets empty bounds and so cannot
        // be seen or clicked.
        clearProgChangeButton.setBounds ({});
    }

    // The AND/OR buttons lie over their headers' right ends; the titles keep
    // clear of them at every font scale.
    for (auto [header, button] : { std::pair (&typesHeader, &typeAndOrButton), std::pair (&timbresHeader, &timbreAndOrButton) })
        header->setReservedRight (button->getBounds().intersects (header->getBounds()) ? header->getRight() - button->getX() : 0);
}

//==============================================================================
void KwJuce_ZUZ_PatchLibrary::textEditorTextChanged (juce::TextEditor& editor)
{
    const auto text = editor.getText();
    // A leading "~" searches the whole library: "~bass" matches "bass" in every patch, while
    // "bass" searches only the filtered patches. Empty text lists every patch of the source.
    const auto wholeLibrary = text.startsWith ("~");
    searchText = wholeLibrary ? text.substring (1) : text;
    searchActive = searchText.isNotEmpty();
    populatePatchListbox (! wholeLibrary);

    // The text is stored without the "~", so a restored search applies to the filtered patches.
    if (guiProperties != nullptr)
        guiProperties->setProperty (searchBarTextKey, searchText, nullptr);
}

void KwJuce_ZUZ_PatchLibrary::sortTypeChanged (int sortType)
{
    // Sorts the patch list, ticks the chosen item and stores the choice for the next session.
    patchList.sortPatchData (sortType);
    sortPopup.tickedItemId = sortType;
    patchManager.patchSortState.setProperty (sortIdKey, sortType, nullptr);
    patchList.updatePaintedPatchRow ({});
}

void KwJuce_ZUZ_PatchLibrary::setAndOrButtonText (juce::TextButton& button, bool& mode, juce::String key)
{
    // The mode always follows the toggle, and the label is changed and repainted only when it
    // differs.
    mode = button.getToggleState();
    const juce::String text = mode ? "AND" : "OR";

    if (button.getButtonText() != text)
    {
        button.setButtonText (text);
        button.repaint();
    }

    if (key.isNotEmpty() && guiProperties != nullptr)
        guiProperties->setProperty (key, mode, nullptr);
}

void KwJuce_ZUZ_PatchLibrary::andOrClicked (juce::TextButton& button, bool& mode, const juce::Identifier& key,
                                            KwJuce_ZUZ_List& list)
{
    // Stores the bool in the browser state and the text "and" or "or" in andOrStates, which is
    // what initAndOrButton reads.
    setAndOrButtonText (button, mode, key.toString());
    andOrStates.setProperty (key, mode ? "and" : "or", nullptr);

    // Selecting "ALL" and then the same rows again recomputes the column in
    // the new mode.
    const PatchListBatch batch (*this);
    // The rows are copied before row 0 is selected exclusively, since that exclusive select drops
    // them. Example: rows {2, 5} are reselected one at a time without exclusivity.
    const auto rows = list.getSelectedRowsAsInts();
    list.setToValue (0, true);

    for (const auto& row : rows)
        list.setToValue ((int) row, false);
}

//==============================================================================
void KwJuce_ZUZ_PatchLibrary::nodeRemoved (juce::ValueTree&)
{
    // The browser state is copied first because updatePatches and the collection reset rewrite the
    // stored selections.
    const auto stateCopy = guiProperties != nullptr ? guiProperties->createCopy() : juce::ValueTree();
    // Writes the library to its file and reads it back, so the in-memory tree matches the file
    // before the columns rebuild.
    mdlManager->writeToFile();
    mdlManager->populateVTFromFile();
    const PatchListBatch batch (*this);
    updatePatches();
    // The collection column goes back to its first row; updateListboxesAfterSave then reapplies
    // the recorded names or the copied indices.
    collectionList.setToValue (0, true);
    updateListboxesAfterSave (stateCopy);
}

void KwJuce_ZUZ_PatchLibrary::valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    listboxVTChanged (row, property);
}

void KwJuce_ZUZ_PatchLibrary::listboxVTChanged (juce::ValueTree& row, const juce::Identifier& property)
{
    // Favourite and alpha changes go to their callbacks and never touch the filters; a favourite
    // is true only for the text "1".
    if (property == BrowserIdentifiers::favID)
    {
        if (onFavouriteChanged)
            onFavouriteChanged (row[property].toString() == "1", row);
        return;
    }

    if (property == BrowserIdentifiers::alphaID)
    {
        // A row without an alpha property reports -1, as populatePatchListbox also does.
        if (onAlphaChanged)
            onAlphaChanged (row.hasProperty (property) ? (int) row[property] : -1, row);
        return;
    }

    // Any other property change is ignored; only a selection change refilters.
    if (property != BrowserIdentifiers::selectedID)
        return;

    const PatchListBatch batch (*this);
    // The selected tags are gathered after the change has landed, so a just-deselected tag is no
    // longer among them.
    populateCurrentTagArrays();
    const bool isSelected = row[property];
    // The row's parent tree type tells which column changed, and the row's own type is the tag.
    const auto column = row.getParent().getType();
    const auto tag = row.getType();

    // A deselected Types or Timbres row while others stay selected: rebuild
    // the column from the tags that remain, so a patch carrying a remaining
    // tag stays listed.
    const auto rebuildFrom = [this] (const juce::Identifier& col, const juce::Array<juce::Identifier> tags)
    {
        refreshFilters (col, BrowserIdentifiers::noFilterID, false);

        for (const auto& t : tags)
            refreshFilters (col, t, true);
    };

    // Rebuild only for a deselection that leaves others selected; a deselection that leaves none
    // removes just that tag's patches.
    if (column == KwJuce_ZUZ_List::typesListType && ! isSelected && ! selectedTypeTags.isEmpty())
        rebuildFrom (column, selectedTypeTags);
    else if (column == KwJuce_ZUZ_List::timbresListType && ! isSelected && ! selectedTimbreTags.isEmpty())
        rebuildFrom (column, selectedTimbreTags);
    else
        refreshFilters (column, tag, isSelected);
}

void KwJuce_ZUZ_PatchLibrary::populateCurrentTagArrays()
{
    for (auto [list, tags] : { std::pair<KwJuce_ZUZ_List*, juce::Array<juce::Identifier>*> { &typesList, &selectedTypeTags },
                               { &timbresList, &selectedTimbreTags } })
    {
        tags->clear();

        for (const auto& row : list->getSelectedRowsAsInts())
        {
            const auto child = list->listTree.getChild ((int) row);
            // A row index without a child gives an empty identifier, which keeps both arrays the
            // same length as the selection.
            tags->add (child.isValid() ? child.getType() : juce::Identifier());
        }
    }
}

void KwJuce_ZUZ_PatchLibrary::refreshFilters (juce::Identifier column, juce::Identifier tag, bool add)
{
    // The lower steps reuse this call's add flag with their own current tags; types read catFVT
    // into typeFVT, and timbres read typeFVT into timbreFVT.
    const auto typesStep = [this, add]
    {
        doAndOrFiltering (typeAndMode, catFVT, typeFVT, currentTypeTag, add, BrowserIdentifiers::typesID, typesList.listTree);
    };
    const auto timbresStep = [this, add]
    {
        doAndOrFiltering (timbreAndMode, typeFVT, timbreFVT, currentTimbreTag, add, BrowserIdentifiers::timbresID,
                          timbresList.listTree);
    };

    // A collection change restarts from the whole library, then runs every lower step and refills
    // the lower columns' tags from colFVT.
    if (column == collectionList.listTree.getType())
    {
        currentCollectionTag = tag;
        const auto& library = mdlManager->getLibraryTree();
        filter (PatchSet (library.begin(), library.end()), colFVT, currentCollectionTag, add, BrowserIdentifiers::collectionID);
        filter (colFVT, catFVT, currentCategoryTag, add, BrowserIdentifiers::categoryID);
        typesStep();
        timbresStep();
        categoryTagList.clear();
        typeTagList.clear();
        timbreTagList.clear();

        // New collection names are appended to the collection list itself; the three tag arrays
        // are pushed to their columns just below.
        populateFilterListboxes (colFVT);

        collectionList.sortData (-1);
        categoryList.setDataList (categoryTagList);
        typesList.setDataList (typeTagList);
        timbresList.setDataList (timbreTagList);
    }
    else if (column == categoryList.listTree.getType())
    {
        // Category starts at colFVT and refills only the types and timbres tags.
        currentCategoryTag = tag;
        filter (colFVT, catFVT, currentCategoryTag, add, BrowserIdentifiers::categoryID);
        typesStep();
        timbresStep();
        typeTagList.clear();
        timbreTagList.clear();

        populateFilterListboxes (catFVT);

        typesList.setDataList (typeTagList);
        timbresList.setDataList (timbreTagList);
    }
    else if (column == typesList.listTree.getType())
    {
        // Types refills only the timbres tags, from typeFVT.
        currentTypeTag = tag;
        typesStep();
        timbresStep();
        timbreTagList.clear();

        populateFilterListboxes (typeFVT);

        timbresList.setDataList (timbreTagList);
    }
    else if (column == timbresList.listTree.getType())
    {
        currentTimbreTag = tag;
        timbresStep();

        // Inside a batch the patch rebuild is only flagged; the last batch's destructor runs it.
        if (openBatches > 0)
            patchListPending = true;
        else
            populatePatchListbox (true);
    }
}

void KwJuce_ZUZ_PatchLibrary::filter (const PatchSet& source, PatchSet& dest, juce::Identifier tag, bool add,
                                      juce::Identifier column)
{
    // With no filter, add copies the whole source and removal empties dest.
    if (tag == BrowserIdentifiers::noFilterID)
    {
        if (add)
            dest = source;
        else
            dest.clear();

        return;
    }

    if (add)
    {
        // Adding appends to what dest already holds, so repeated adds widen the result (OR).
        appendMatching (source, dest, tag.toString(), column);
        return;
    }

    const auto carries = [&] (const juce::ValueTree& patch)
    {
        if (! isMultiTag (column))
            return patch[column].toString() == tag.toString();

        // Removal checks every index below maxIndexedTags, unlike appendMatching, which stops at
        // the first missing index.
        for (int k = 0; k < maxIndexedTags; ++k)
            if (patch[indexed (column, k)].toString() == tag.toString())
                return true;

        return false;
    };

    dest.erase (std::remove_if (dest.begin(), dest.end(), carries), dest.end());
}

void KwJuce_ZUZ_PatchLibrary::doAndOrFiltering (bool isAnd, const PatchSet& source, PatchSet& dest,
                                                juce::Identifier tag, bool add, juce::Identifier column,
                                                const juce::ValueTree& listTree)
{
    // OR mode and the no-filter row both fall back to the plain filter.
    if (! isAnd || tag == BrowserIdentifiers::noFilterID)
    {
        filter (source, dest, tag, add, column);
        return;
    }

    juce::StringArray wanted;

    for (const auto& row : listTree)
        if ((bool) row.getProperty (BrowserIdentifiers::selectedID, true) && row.getType() != BrowserIdentifiers::noFilterID)
            wanted.add (row.getType().toString());

    // With no tag selected in AND mode, dest keeps its previous contents.
    if (wanted.isEmpty())
        return;

    auto work = source;

    // Each tag narrows the previous result: for {A, B}, dest ends up holding the patches of source
    // that carry A and also carry B.
    for (const auto& w : wanted)
    {
        dest.clear();
        appendMatching (work, dest, w, column);
        work = dest;
    }
}

void KwJuce_ZUZ_PatchLibrary::populateFilterListboxes (const juce::ValueTree& patch)
{
    // Wraps one patch so the same de-duplicating pass can add its tags.
    populateFilterListboxes (PatchSet { patch });
}

void KwJuce_ZUZ_PatchLibrary::populateFilterListboxes (const PatchSet& patches)
{
    // Each text is checked against those gathered so far through a hash
    // set: over thousands of patches, comparing it with every listed tag
    // adds up.
    StringHashSet collections, categories (categoryTagList.begin(), categoryTagList.end()),
                  types (typeTagList.begin(), typeTagList.end()), timbres (timbreTagList.begin(), timbreTagList.end());

    for (const auto& row : collectionList.listTree)
        collections.insert (row.getType().toString());

    const auto gather = [] (const juce::String& text, StringHashSet& seen, const auto& add)
    {
        // Empty texts are skipped, and insert's second member is true only the first time a text
        // is seen.
        if (text.isNotEmpty() && seen.insert (text).second)
            add (text);
    };
    const auto addTo = [] (juce::Array<juce::String>& tags) { return [&tags] (const juce::String& t) { tags.add (t); }; };

    for (const auto& patch : patches)
    {
        // Collections go straight into the collection list, while the other tags collect in arrays
        // for their columns.
        gather (patch[BrowserIdentifiers::collectionID].toString(), collections, [this] (const juce::String& t) { collectionList.setData (t); });
        gather (patch[BrowserIdentifiers::categoryID].toString(), categories, addTo (categoryTagList));

        for (int k = 0; patch.hasProperty (indexed (BrowserIdentifiers::typesID, k)); ++k)
            gather (patch[indexed (BrowserIdentifiers::typesID, k)].toString(), types, addTo (typeTagList));

        for (int k = 0; patch.hasProperty (indexed (BrowserIdentifiers::timbresID, k)); ++k)
            gather (patch[indexed (BrowserIdentifiers::timbresID, k)].toString(), timbres, addTo (timbreTagList));
    }
}

void KwJuce_ZUZ_PatchLibrary::populatePatchListbox (bool filtered)
{
    PatchSet wholeLibrary;

    // Unfiltered, the list reads a copy of every library patch; filtered, it reads timbreFVT.
    if (! filtered)
        wholeLibrary.assign (mdlManager->getLibraryTree().begin(), mdlManager->getLibraryTree().end());

    const auto& source = filtered ? timbreFVT : wholeLibrary;
    std::vector<KwJuce_ZUZ_PatchList::PatchData> patches;
    patches.reserve (source.size());

    for (const auto& patch : source)
    {
        auto name = patch[BrowserIdentifiers::nameID].toString();

        if (searchActive && ! name.containsIgnoreCase (searchText))
            continue;

        // Each entry holds name, path, favourite flag and alpha, with -1 when the patch has no
        // alpha.
        patches.push_back ({ std::move (name), patch[BrowserIdentifiers::pathID].toString(), (int) patch[BrowserIdentifiers::favID],
                             patch.hasProperty (BrowserIdentifiers::alphaID) ? (int) patch[BrowserIdentifiers::alphaID] : -1 });
    }

    patchList.replacePatchData (patches);
}

//==============================================================================
void KwJuce_ZUZ_PatchLibrary::updatePatches()
{
    auto lists = tagLists();

    // Before the lists are emptied, the selected row names of each tag column are recorded for
    // updateListboxesAfterSave; index 0 is the collection column.
    for (size_t i = 0; i < lists.size(); ++i)
    {
        tagsBeforeRebuild[i].clear();

        for (const auto& row : lists[i]->getSelectedRowsAsInts())
        {
            const auto name = lists[i]->getRowName ((int) row);

            if (name.isNotEmpty())
                tagsBeforeRebuild[i].add (name);
        }
    }

    // All five lists are emptied, the patch list included, and each gets an asynchronous update.
    for (auto* list : { &collectionList, &categoryList, &typesList, &timbresList, static_cast<KwJuce_ZUZ_List*> (&patchList) })
    {
        list->listTree.removeAllChildren (nullptr);
        list->triggerAsyncUpdate();
    }

    // The collection column's first row is always the no-filter row, added before any collection
    // name.
    collectionList.setData (BrowserIdentifiers::noFilterID.toString());

    const auto& library = mdlManager->getLibraryTree();
    populateFilterListboxes (PatchSet (library.begin(), library.end()));
}

void KwJuce_ZUZ_PatchLibrary::setListboxState (KwJuce_ZUZ_List& list, juce::Identifier key, bool exclusive)
{
    // Reads the stored row indices for key, or nothing when there is no browser state.
    restoreListboxState (list, guiProperties != nullptr ? (*guiProperties)[key] : juce::var(), exclusive);
}

void KwJuce_ZUZ_PatchLibrary::restoreListboxState (KwJuce_ZUZ_List& list, const juce::var& storedRows, bool exclusive)
{
    // On the message thread, pending list updates are applied first, so the rows being selected
    // already exist.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr
        && juce::MessageManager::getInstanceWithoutCreating()->isThisTheMessageThread())
        list.handleUpdateNowIfNeeded();

    // Clears both the list's selection and each row's selected property, so stale flags cannot
    // survive the restore.
    list.deselectAllRows();

    for (auto row : list.listTree)
        row.setProperty (BrowserIdentifiers::selectedID, false, nullptr);

    list.triggerAsyncUpdate();

    // Only an array of row indices selects anything, and indices out of range are skipped.
    if (const auto* rows = storedRows.getArray())
        for (const auto& row : *rows)
            selectStoredRow (list, (int) row, exclusive);
}

void KwJuce_ZUZ_PatchLibrary::chooseCollectionAfterRebuild (const juce::String& name)
{
    // Replaces the recorded collection selection only when the named row exists in the list as it
    // is now.
    if (rowOfTag (collectionList, name) >= 0)
        tagsBeforeRebuild[0] = juce::StringArray { name };
}

void KwJuce_ZUZ_PatchLibrary::updateListboxesAfterSave (juce::ValueTree guiState)
{
    const juce::Identifier keys[] { colStateKey, catStateKey, typStateKey, timStateKey };
    const PatchListBatch batch (*this);
    auto lists = tagLists();
    // The recorded names are copied and then cleared, so a later rebuild cannot reapply them.
    auto recorded = tagsBeforeRebuild;

    for (auto& tags : tagsBeforeRebuild)
        tags.clear();

    for (size_t i = 0; i < lists.size(); ++i)
    {
        auto& list = *lists[i];

        // Names are preferred because rows move in a rebuild. Example: with "Bass" and "Lead"
        // recorded and "Lead" gone, only Bass is reselected, found at its new row.
        if (! recorded[i].isEmpty())
        {
            for (const auto& tag : recorded[i])
                selectStoredRow (list, rowOfTag (list, tag), false);
        }
        else if (const auto* rows = guiState[keys[i]].getArray())
        {
            for (const auto& row : *rows)
                selectStoredRow (list, (int) row, false);
        }
    }
}
