#pragma once

#include "browser/widgets/TransformablePopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KwJuce_ZUZ_AlertManager;

// The folder list of the folder and collection page: one row per entry of the
// patch manager's folder list, which it edits in place. Rows 0 and 1, the
// factory and user folders, keep their positions: removing one leaves an
// empty entry. A right-click (or Command-click) on a row opens its menu.
// Single selection; its look-and-feel must be a KwJuce_ZUZ_LookAndFeel.
// Message thread only.
class AddCollectionListBox : public juce::ListBox,
                             private juce::ListBoxModel,
                             public juce::AsyncUpdater
{
public:
    AddCollectionListBox (KwJuce_ZUZ_AlertManager& alerts, juce::Array<juce::File>& folders);
    ~AddCollectionListBox() override;

    void mouseDown (const juce::MouseEvent& event) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    // Takes up the font scale for the row height, then redraws the rows.
    void handleAsyncUpdate() override;

    // Removes the selected entry; the factory and user entries become empty.
    void deleteSelection();
    // Fills the row menu; "Remove" only for an extra folder.
    void initPopup (bool extraFolder);
    // Shows how many patch files lie anywhere below the selected folder.
    void showNumFiles();

    // "Factory Directory   |  <path>" and so on, "   [EDIT]" when selected.
    juce::String getRowText (int row, bool isSelected) const;

    // Shows a folder in the file manager.
    std::function<void (const juce::File&)> revealFolder;

    KwJuce_ZUZ_AlertManager& alerts;
    juce::Array<juce::File>& folders;
    TransformablePopup popup;

private:
    void applyRowHeight();
    juce::File selectedFolder() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddCollectionListBox)
};
