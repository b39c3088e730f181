#pragma once

#include "browser/lists/KwJuce_ZUZ_EditList.h"
#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"
#include "browser/widgets/TextBar.h"
#include "browser/widgets/TransformablePopup.h"
#include "browser/widgets/TriangleButton.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"

#include <functional>
#include <memory>
#include <vector>

class KwJuce_ZUZ_AlertManager;

// The browser page on which the user describes a patch before saving it:
// name, author, notes, four macro labels, one collection, one category and up
// to ten type and ten timbre tags. Everything entered lands in the record ivt
// ("IVT"), which the save action hands to the patch manager; the record starts
// from and goes back into the "IVT_State" child of the browser state, so the
// entries survive closing the editor. Selecting a library patch fills the
// page from it. Message thread only.
class KwJuce_ZUZ_Saving : public juce::Component,
                          public juce::ValueTree::Listener,
                          public KwJuce_UniversalPatchManager::Listener,
                          public juce::TextEditor::Listener,
                          public KwJuce_ZUZ_MDL_Manager::Listener
{
public:
    // A new-tag entry under a tag list.
    struct AddNewComp
    {
        TextBar textBar { false };
        juce::ImageButton addButton;
    };

    // The drop-down of known authors beside the author field.
    struct AutoFillComponent
    {
        ~AutoFillComponent();

        TriangleButton button;
        std::vector<juce::String> options;
        TransformablePopup popup;
    };

    // The line between the tag columns and the metadata column.
    class WhiteBorder : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    // Tab order over the tag entries and the metadata fields; a tag entry's
    // own add button is skipped on the way forward.
    class Kw_FocusTraverser : public juce::ComponentTraverser
    {
    public:
        explicit Kw_FocusTraverser (KwJuce_ZUZ_Saving* owner);
        ~Kw_FocusTraverser() override;

        juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
        juce::Component* getNextComponent (juce::Component* current) override;
        juce::Component* getPreviousComponent (juce::Component* current) override;
        std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

        KwJuce_ZUZ_Saving* owner = nullptr;
        std::vector<juce::Component*> order;

    private:
        juce::Component* step (juce::Component* current, int direction) const;
    };

    // folders is not used by the panel.
    KwJuce_ZUZ_Saving (juce::Array<juce::File>& folders, std::shared_ptr<juce::ValueTree>& guiProperties,
                       KwJuce_UniversalPatchManager& patchManager, KwJuce_ZUZ_AlertManager& alertManager);
    ~KwJuce_ZUZ_Saving() override;

    void lookAndFeelChanged() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override;
    void patchChanged (KwJuce_UniversalPatchManager*) override {}
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void nodeSelected (juce::ValueTree& node) override;
    void nodeRemoved (juce::ValueTree& node) override;

    // Fills the fields, the record and the tag choice from a library node.
    void patchSelected (juce::ValueTree& node);
    // Empties the seven text fields (the record follows through their callbacks).
    void clearTextBoxes();
    // Rebuilds the four lists and the author drop-down from the library.
    void setSaveMenuVTs();
    void refreshListboxes();
    // Asks for the save folder; a chosen one becomes saveLocation and
    // "lastDirectorySaved" and goes to onSaveLocationChosen.
    void chooseDirectory();
    void showInvalidLocationWarning();
    // The author drop-down's answer: the id of the chosen entry, 0 or less
    // when dismissed.
    void authorChosen (int itemId);

    std::function<void (juce::String)> onSaveLocationChosen;

private:
    KwJuce_ZUZ_AlertManager& alertManager;
    KwJuce_UniversalPatchManager& patchManager;
    KwJuce_ZUZ_MDL_Manager* mdlManager = nullptr;
    std::shared_ptr<juce::ValueTree>& guiProperties;

public:
    juce::ValueTree ivt;

    KwJuce_ZUZ_EditList colEditList;
    KwJuce_ZUZ_ListHeader collectionHeader { "Collection" };
    KwJuce_ZUZ_EditList catEditList;
    KwJuce_ZUZ_ListHeader categoryHeader { "Category" };
    KwJuce_ZUZ_EditList typeEditList;
    KwJuce_ZUZ_ListHeader typesHeader { "Types" };
    KwJuce_ZUZ_EditList timbreEditList;
    KwJuce_ZUZ_ListHeader timbresHeader { "Timbres" };
    KwJuce_ZUZ_ListHeader metadataHeader { "Metadata" };

    TextBar nameBar { false }, authorBar { false }, notesBar { false };
    TextBar macro1Bar { false }, macro2Bar { false }, macro3Bar { false }, macro4Bar { false };
    KwJuce_ZUZ_ListHeader nameHeader { "Name" }, authorHeader { "Author" }, notesHeader { "Notes" };
    KwJuce_ZUZ_ListHeader macro1Header { "Macro 1" }, macro2Header { "Macro 2" };
    KwJuce_ZUZ_ListHeader macro3Header { "Macro 3" }, macro4Header { "Macro 4" };

    AutoFillComponent authorAutoFill;
    AddNewComp colAddNew, catAddNew, typeAddNew, timbreAddNew;

    juce::File saveLocation;

private:
    std::unique_ptr<juce::FileChooser> folderChooser;

public:
    // Shows the folder chooser and calls back once with the folder chosen, or
    // an empty file when cancelled. Replaceable so that tests never open a
    // dialog.
    std::function<void (std::function<void (juce::File)>)> launchFolderChooser;

    juce::ImageButton refreshButton;
    juce::ImageButton folderButton;

private:
    WhiteBorder whiteBorder;

    // Construction, in the order the constructor runs them.
    void setUpTagColumns();
    void restoreSaveLocation();
    void setUpAddNewFields();
    void setUpMetadataFields();
    void setUpFolderButtons();
    void restoreSavedEntries();

    void listboxVTChanged (juce::ValueTree& row, const juce::Identifier& property);
    void setListboxState (bool multi, juce::String key, KwJuce_ZUZ_EditList& list, const juce::ValueTree& state);
    void initTextBar (TextBar& bar, juce::String placeholder, std::function<void()> onChange);
    void initAddNewComp (AddNewComp& comp, KwJuce_ZUZ_EditList& list, juce::String placeholder);
    void initAutoFillComponent (AutoFillComponent& autoFill, TextBar& bar);
    void addNewTag (AddNewComp& comp, KwJuce_ZUZ_EditList& list);
    void launchNativeFolderChooser (std::function<void (juce::File)> done);
    void folderChosen (const juce::File& folder);

    juce::ValueTree findSavedEntries() const;
    std::vector<KwJuce_ZUZ_EditList*> editLists();
    std::vector<TextBar*> fieldBars();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_Saving)
};
