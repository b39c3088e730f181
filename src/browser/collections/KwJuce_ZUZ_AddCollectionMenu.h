#pragma once

#include "browser/collections/AddCollectionListBox.h"
#include "browser/collections/KwJuce_ZUZ_ImpExp_Collection.h"
#include "browser/widgets/KwJuce_ZUZ_ListHeader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KwJuce_ZUZ_AlertManager;
class KwJuce_ZUZ_BottomBar;
class KwJuce_ZUZ_MDL_Manager;
class KwJuce_ZUZ_Saving;

// The folder and collection page of the browser. Left (70 %): the folders the
// library scans, "DIRECTORIES TO USE", edited in place in the patch manager's
// list, with close, add, remove and "RESET", and the save location at the
// bottom. Right (30 %): the collection import/export panel.
//
// Folders compare as the file system names them (letter case counts on
// Linux). A folder inside a listed one, or holding one, is refused: its
// patches would be scanned twice. Message thread only.
class KwJuce_ZUZ_AddCollectionMenu : public juce::Component
{
public:
    KwJuce_ZUZ_AddCollectionMenu (juce::Array<juce::File>& folders, juce::Array<juce::File>& defaultFolders,
                                  std::shared_ptr<juce::ValueTree>& guiState, KwJuce_ZUZ_MDL_Manager* library,
                                  juce::String libraryFilePath, KwJuce_ZUZ_AlertManager& alerts);
    ~KwJuce_ZUZ_AddCollectionMenu() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Remembers the folder list as it is when the page opens.
    void setOpened();
    // Appends folder unless it is listed (then silently nothing) or lies
    // inside or around a listed folder (then a "WARNING").
    void addDirectory (juce::File folder);
    // Puts folder in place of the selected entry, or appends it when none is
    // selected; refused like addDirectory, but with a "WARNING" for a listed
    // folder too.
    void insertDirectory (juce::File folder);
    // The add button: asks for a folder, then adds or inserts it.
    void chooseDirectoryToAdd();
    // The "RESET" button: asks, then restores the factory and user entries.
    void resetDirectories();

    // Opens the folder chooser; whenClosed gets the folder, or an empty File
    // when cancelled.
    std::function<void (std::function<void (const juce::File&)> whenClosed)> launchFolderChooser;

    // Draws the line between the folder list and the collection panel.
    class WhiteBorder : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override;
    };

    std::shared_ptr<juce::ValueTree>& guiState;
    juce::Array<juce::File>& folders;
    juce::Array<juce::File>& defaultFolders;
    juce::Array<juce::File> openedFolders;
    KwJuce_ZUZ_AlertManager& alerts;
    KwJuce_ZUZ_MDL_Manager* const library;
    AddCollectionListBox directoryList;
    juce::Label saveLocationLabel;
    juce::ImageButton saveLocationButton, closeButton, addDirectoryButton, removeDirectoryButton;
    juce::TextButton resetButton { "RESET" };
    KwJuce_ZUZ_ListHeader directoriesHeader { "DIRECTORIES TO USE" };
    KwJuce_ZUZ_ListHeader directoriesFooter { {} };
    std::unique_ptr<juce::FileChooser> folderChooser;
    juce::File pendingDirectory;
    WhiteBorder whiteBorder;
    KwJuce_ZUZ_ImpExp_Collection impExp;
    KwJuce_ZUZ_BottomBar* bottomBar = nullptr;
    KwJuce_ZUZ_Saving* savePanel = nullptr;

private:
    // Why folder may not join the list beside the listed ones (the entry it
    // would replace included), or an empty text.
    juce::String refusalFor (const juce::File& folder) const;
    void warn (const juce::String& message);

    std::shared_ptr<KwJuce_ZUZ_AddCollectionMenu*> aliveToken { std::make_shared<KwJuce_ZUZ_AddCollectionMenu*> (this) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_AddCollectionMenu)
};
