#pragma once

#include "browser/lists/KwJuce_ZUZ_List.h"
#include "browser/lists/KwJuce_ZUZ_PatchList.h"
#include "browser/lists/progchange/KwJuce_ZUZ_ProgramChangeList.h"
#include "browser/tasks/ThreadTasks.h"
#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"
#include "browser/widgets/TransformablePopup.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/UserTrash.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class KwJuce_ZUZ_AddCollectionMenu;
class KwJuce_ZUZ_Saving;
class KwJuce_ZUZ_PatchInfo;
class KwJuce_ZUZ_AlertManager;

// The browser's page for finding patches: four tag columns (Collection,
// Category, Types, Timbres) narrow the library step by step down to the patch
// list, whose header carries the search field; the program-change column sits
// to the right when shown. Each column keeps a result set of the patches that
// pass it, computed from the column above; a change in one column resets the
// columns below it to "ALL". Message thread only.
class KwJuce_ZUZ_PatchLibrary : public juce::Component,
                                public juce::ValueTree::Listener,
                                public juce::TextEditor::Listener,
                                public KwJuce_UniversalPatchManager::Listener,
                                public KwJuce_ZUZ_MDL_Manager::Listener
{
public:
    KwJuce_ZUZ_PatchLibrary (juce::Array<juce::File>& folders, KwJuce_UniversalPatchManager& patchManager,
                             std::shared_ptr<juce::ValueTree>& guiProperties, KwJuce_ZUZ_AlertManager& alertManager);
    ~KwJuce_ZUZ_PatchLibrary() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorTextChanged (juce::TextEditor& editor) override;
    void nodeRemoved (juce::ValueTree& node) override;
    void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override;
    void patchChanged (KwJuce_UniversalPatchManager*) override {}

    // Background tasks and what the library's rescans found.

    // Asks whether to convert the legacy patches the last rescan found, when
    // it found any; "Yes" starts the conversion. Returns whether it asked.
    virtual bool launchLegacyPatchesDialogue();
    // Reports the duplicate patches the last rescan left out, then offers to
    // move the invalid patch files to the trash (the alert in front). Only
    // files with a "patch" root outside the factory folder are offered: a
    // scanned folder may hold any other XML file, which is not ours to move.
    void launchInvalidPatchesDialogue();
    // Starts the conversion task into the save panel's save location (the
    // user folder when there is none).
    void launchLegacyConversion();
    // "a, b, c, " of up to eleven file names without extension, then "..."
    // when there are more.
    static juce::String listFileNames (const std::vector<juce::File>& files);
    // The invalid files launchInvalidPatchesDialogue offers to the trash.
    std::vector<juce::File> invalidPatchFilesToOffer() const;

    // When the last rescan found legacy files: "WARNING" with their number
    // followed by question, "Yes" and "No"; "Yes" calls onYes. Returns
    // whether it asked.
    bool askAboutLegacyFiles (const juce::String& question, std::function<void()> onYes);

    // Moves a file to the user's trash, or says why it stayed. Replaceable
    // so that tests can refuse some files.
    std::function<juce::Result (const juce::File&)> moveToTrash = UserTrash::moveToTrash;

    // 1 "A - Z", 2 "Z - A", 3 favourites first, 4 alpha patches first.
    void sortTypeChanged (int sortType);
    void setAndOrButtonText (juce::TextButton& button, bool& mode, juce::String key);

    // Filtering. A column's result is a set of the library's own patch nodes,
    // shared rather than copied, in library order; a patch carrying a tag at
    // two indices is held twice, and every consumer drops the repeats.
    using PatchSet = std::vector<juce::ValueTree>;

    void listboxVTChanged (juce::ValueTree& row, const juce::Identifier& property);
    void populateCurrentTagArrays();
    void refreshFilters (juce::Identifier column, juce::Identifier tag, bool add);
    static void filter (const PatchSet& source, PatchSet& dest, juce::Identifier tag, bool add, juce::Identifier column);
    static void doAndOrFiltering (bool isAnd, const PatchSet& source, PatchSet& dest, juce::Identifier tag, bool add,
                                  juce::Identifier column, const juce::ValueTree& listTree);
    void populateFilterListboxes (const juce::ValueTree& patch);
    void populateFilterListboxes (const PatchSet& patches);
    void populatePatchListbox (bool filtered);

    // Rebuilds the tag lists from the whole library; the caller then selects
    // Collection "ALL" or restores earlier selections.
    void updatePatches();
    void setListboxState (KwJuce_ZUZ_List& list, juce::Identifier key, bool exclusive);
    // Puts back the selections of the four tag lists after a rebuild. Rows
    // are found by the tags they showed before the rebuild, so that a tag
    // sorted in above does not move a selection onto its neighbour; positions
    // from guiState serve only when no tags were recorded.
    void updateListboxesAfterSave (juce::ValueTree guiState);
    // Between a rebuild and updateListboxesAfterSave: the collection named
    // name is chosen afterwards in place of those chosen before the rebuild,
    // when the rebuilt collection list has it (a renamed collection).
    void chooseCollectionAfterRebuild (const juce::String& name);

    // A separator at the right edge of the Timbres column.
    class WhiteBorder : public juce::Component
    {
    public:
        WhiteBorder();
        void paint (juce::Graphics& g) override;
    };

    std::function<void (bool, juce::ValueTree&)> onFavouriteChanged;
    std::function<void (int, juce::ValueTree&)> onAlphaChanged;

    KwJuce_UniversalPatchManager& patchManager;
    KwJuce_ZUZ_AlertManager& alertManager;
    KwJuce_ZUZ_MDL_Manager* mdlManager = nullptr;
    KwJuce_ZUZ_AddCollectionMenu* addCollectionMenu = nullptr;
    KwJuce_ZUZ_Saving* savingPanel = nullptr;
    KwJuce_ZUZ_PatchInfo* patchInfo = nullptr;
    std::shared_ptr<juce::ValueTree>& guiProperties;

    PatchSet colFVT, catFVT, typeFVT, timbreFVT;
    juce::Identifier currentCollectionTag, currentCategoryTag, currentTypeTag, currentTimbreTag;
    juce::Array<juce::Identifier> selectedTypeTags, selectedTimbreTags;

    KwJuce_ZUZ_ListHeader collectionHeader { "Collection" };
    KwJuce_ZUZ_List collectionList;
    KwJuce_ZUZ_ListHeader categoryHeader { "Category" };
    KwJuce_ZUZ_List categoryList;
    KwJuce_ZUZ_ListHeader typesHeader { "Types" };
    KwJuce_ZUZ_List typesList;
    KwJuce_ZUZ_ListHeader timbresHeader { "Timbres" };
    KwJuce_ZUZ_List timbresList;
    KwJuce_ZUZ_ListHeader patchHeader { "Patch" };
    KwJuce_ZUZ_PatchList patchList;
    KwJuce_ZUZ_ListHeader progChangeHeader { "Program Change" };
    juce::ValueTree& progChangeSlots;
    KwJuce_ZUZ_ProgramChangeList programChangeList;
    bool showProgChange = false;
    juce::Array<juce::File>& folders;

    juce::Array<juce::String> categoryTagList, typeTagList, timbreTagList;
    juce::String searchText;
    bool searchActive = false;

    TransformablePopup sortPopup;
    juce::ImageButton sortButton, refreshButton, folderButton, clearProgChangeButton;
    float columnWidthFraction = 0.2f;

    ThreadTasks::RefreshPatchesClass refreshPatchesTask;
    ThreadTasks::ScanLegacyPatchesClass scanLegacyTask;
    // Set by the rescan's worker when it was asked to stop, cleared when its
    // run has been dealt with. A rescan that stops short leaves the library
    // holding only part of the patches, so the rescan marker is written.
    std::atomic<bool> rescanStoppedShort { false };
    // Where the conversion writes; taken at launch, read by its worker.
    juce::String conversionFolder;

    bool typeAndMode = false;
    juce::TextButton typeAndOrButton;
    bool timbreAndMode = false;
    juce::TextButton timbreAndOrButton;
    juce::ValueTree& andOrStates;

    WhiteBorder whiteBorder;

private:
    // Construction, in the order the constructor runs them.
    void setUpTagColumns();
    void setUpPatchColumn();
    void setUpSortMenu();
    void setUpFolderAndClearButtons();
    void setUpAndOrButtons();
    // The stored selections of the four tag lists, restored after the patch
    // list is first filled.
    void restoreStoredSelections();

    juce::TextEditor& searchField() noexcept { return patchHeader.searchBar; }
    void restoreListboxState (KwJuce_ZUZ_List& list, const juce::var& storedRows, bool exclusive);
    void andOrClicked (juce::TextButton& button, bool& mode, const juce::Identifier& key, KwJuce_ZUZ_List& list);
    void initAndOrButton (juce::TextButton& button, bool& mode, const juce::Identifier& key);
    std::array<KwJuce_ZUZ_List*, 4> tagLists() noexcept { return { &collectionList, &categoryList, &typesList, &timbresList }; }

    // Installs the workers and completions of the two tasks.
    void installTaskFunctions();
    // What both completions do first: the library, save and folder panels
    // rebuild their lists from the library the task left.
    void refreshListsAfterScan();
    // Asks the task workers to stop and waits for them, before any member
    // they use goes; a rescan cut short leaves the rescan marker.
    void stopTasks();
    // Called once a rescan's run is over: writes the rescan marker when its
    // worker was stopped before the end.
    void noteRescanEnded();
    void reportFilesNotTrashed (const std::vector<juce::File>& files, const juce::String& firstReason);

    // One change of a column resets every column below it, and each reset
    // would rebuild the patch list; while a batch is open the rebuild waits
    // and runs once when the outermost batch closes.
    struct PatchListBatch
    {
        explicit PatchListBatch (KwJuce_ZUZ_PatchLibrary& owner);
        ~PatchListBatch();
        KwJuce_ZUZ_PatchLibrary& owner;
    };
    int openBatches = 0;
    bool patchListPending = false;

    // The selected tags of each tag list, taken when a rebuild starts.
    std::array<juce::StringArray, 4> tagsBeforeRebuild;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_PatchLibrary)
};
