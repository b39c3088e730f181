/*
 * A list box that lists the collection folders and is its own model, holding a reference to the
 * caller's folder array. Rows 0 and 1 are the factory and user folders, and later rows are extra
 * folders. A right-click or Command-click builds a popup whose actions work on the selected row:
 * remove it, reveal it, or count its files in an alert. Removing a row edits the shared array and
 * refreshes the rows on the next message-loop turn.
 */
#include "browser/collections/AddCollectionListBox.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/collections/CollectionPageParts.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

AddCollectionListBox::AddCollectionListBox (KwJuce_ZUZ_AlertManager& alertManager, juce::Array<juce::File>& folderList)
    : alerts (alertManager), folders (folderList)
{
    // This default reveals the folder in the system file browser; callers may replace it.
    revealFolder = [] (const juce::File& folder) { folder.revealToUser(); };
    setModel (this);
    setMultipleSelectionEnabled (false);
    applyRowHeight();
}

AddCollectionListBox::~AddCollectionListBox()
{
    cancelPendingUpdate();
    setModel (nullptr);
}

void AddCollectionListBox::mouseDown (const juce::MouseEvent&)
{
    // Clears the selection when a press reaches the list box itself.
    deselectAllRows();
}

int AddCollectionListBox::getNumRows()
{
    return juce::jmax (0, folders.size());
}

juce::String AddCollectionListBox::getRowText (int row, bool isSelected) const
{
    juce::String text;

    if (row == 0)
        text = "Factory Directory   |  ";
    else if (row == 1)
        text = "User Directory       |  ";
    else
        text = "Extra Directory " + juce::String (row - 1) + "   |  ";

    // juce::Array's operator[] gives an empty File for an index out of range.
    text += folders[row].getFullPathName();
    return isSelected ? text + "   [EDIT]" : text;
}

void AddCollectionListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, folders.size()))
        return;

    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        lf->drawListboxRow (row, g, width, height, getRowText (row, rowIsSelected), rowIsSelected);
}

void AddCollectionListBox::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    // A Ctrl-click stays a plain click. Where Command is Ctrl (everywhere
    // but macOS) only the right button opens the menu.
    const auto commandClick = event.mods.isCommandDown() && ! event.mods.isCtrlDown();

    if (! (event.mods.isRightButtonDown() || commandClick))
        return;

    // Only extra folders (row 2 and up) get "Remove".
    initPopup (row >= 2);
    // The menu result is ignored because each item carries its own action.
    popup.showPopupMenu ([] (int) {}, this);
}

void AddCollectionListBox::initPopup (bool extraFolder)
{
    popup.clear();

    if (extraFolder)
        popup.addItem ("Remove", [this] { deleteSelection(); });

    popup.addItem ("Show Folder", [this]
    {
        // Uses the row selected when the item runs, not the clicked row.
        const auto folder = selectedFolder();

        if (folder.getFullPathName().isNotEmpty() && folder.exists() && revealFolder != nullptr)
            revealFolder (folder);
    });

    popup.addItem ("No. of Files", [this] { showNumFiles(); });
}

void AddCollectionListBox::showNumFiles()
{
    const auto folder = selectedFolder();
    int count = 0;

    // Files in sub-folders count too.
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        count = static_cast<int> (folder.findChildFiles (juce::File::findFiles, true, "*.xml").size());

    // The alert has only "OK" and its result is ignored.
    alerts.createAndShowAlert ([] (int) {}, "Compatible Files Found", juce::String (count), "OK", {}, {}, false, false);
}

void AddCollectionListBox::deleteSelection()
{
    const auto row = getSelectedRow();

    if (! juce::isPositiveAndBelow (row, folders.size()))
        return;

    folders.remove (row);

    // The factory and user positions stay; "RESET" fills them again.
    if (row < 2)
        folders.insert (row, juce::File());

    // The refresh is deferred until after the menu action has returned.
    triggerAsyncUpdate();
}

void AddCollectionListBox::handleAsyncUpdate()
{
    applyRowHeight();
    updateContent();
    repaint();
}

void AddCollectionListBox::applyRowHeight()
{
    const auto height = CollectionPageParts::rowHeight();
    setRowHeight (height);
    // A vertical scroll step is one row, and a horizontal step is 20 pixels.
    getViewport()->setSingleStepSizes (20, height);
}

juce::File AddCollectionListBox::selectedFolder() const
{
    const auto row = getSelectedRow();
    // Gives an empty File when no row is selected, since getSelectedRow is then -1.
    return juce::isPositiveAndBelow (row, folders.size()) ? folders[row] : juce::File();
}
