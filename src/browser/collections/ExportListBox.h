#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The list of collections on the import/export panel: one row per child of
// the panel's collections tree, named by the child's type. Single selection;
// a click anywhere outside the rows clears it. Its look-and-feel must be a
// KwJuce_ZUZ_LookAndFeel. Message thread only.
class ExportListBox : public juce::ListBox,
                      private juce::ListBoxModel,
                      public juce::AsyncUpdater
{
public:
    explicit ExportListBox (juce::ValueTree* collections);
    ~ExportListBox() override;

    void mouseDown (const juce::MouseEvent& event) override;
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    // Takes up the font scale for the row height, then redraws the rows.
    void handleAsyncUpdate() override;

    // The name of a clicked row (any mouse button).
    std::function<void (juce::String)> onCollectionClicked;

private:
    void applyRowHeight();

    juce::ValueTree* const collectionsTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportListBox)
};
