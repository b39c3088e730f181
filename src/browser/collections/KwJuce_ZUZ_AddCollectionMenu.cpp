/*
 * Builds the folder and collection page: the editable folder list on the left, the import/export
 * panel on the right, and buttons that edit the shared folder array. A chosen folder passes
 * refusalFor, which checks it against every non-empty entry, before it is appended or replaces the
 * selected entry. Each change ends with triggerAsyncUpdate on the list. Async callbacks hold a
 * weak pointer to aliveToken, which the destructor resets, so a chooser or alert that closes after
 * the page is gone does nothing.
 */
#include "browser/collections/KwJuce_ZUZ_AddCollectionMenu.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/collections/CollectionPageParts.h"
#include "browser/saving/KwJuce_ZUZ_Saving.h"

#include <BinaryData.h>

namespace
{
const juce::String insideListedFolder { "This directory already exists in the list or as a subfolder in a existing directory\n"
                                        "Cannot add it to the Directory list again." };
const juce::String holdsListedFolder { "This directory contains a directory that is already in the list.\n"
                                       "Its patches would be listed twice: cannot add it to the Directory list." };

// The overlay colours are tokens the browser look-and-feel draws white,
// light grey and its accent.
void setIcon (juce::ImageButton& button, const char* data, int size)
{
    const auto image = juce::ImageCache::getFromMemory (data, size);
    button.setImages (false, true, true,
                      image, 1.0f, juce::Colours::red,
                      image, 1.0f, juce::Colours::green,
                      image, 1.0f, juce::Colours::blue, 0.0f);
}

// An empty entry, left where a factory or user row was removed, is skipped by both checks in
// refusalFor.
bool isListed (const juce::File& entry)
{
    return entry.getFullPathName().isNotEmpty();
}
}

KwJuce_ZUZ_AddCollectionMenu::KwJuce_ZUZ_AddCollectionMenu (juce::Array<juce::File>& patchFolders,
                                                            juce::Array<juce::File>& defaults,
                                                            std::shared_ptr<juce::ValueTree>& guiProperties,
                                                            KwJuce_ZUZ_MDL_Manager* mdlManager, juce::String libraryFilePath,
                                                            KwJuce_ZUZ_AlertManager& alertManager)
    : guiState (guiProperties),
      folders (patchFolders),
      defaultFolders (defaults),
      alerts (alertManager),
      library (mdlManager),
      directoryList (alertManager, patchFolders),
      impExp (mdlManager, std::move (libraryFilePath), patchFolders, alertManager)
{
    // By default this opens the shared open chooser in directory mode; the field can be reassigned
    // to open some other dialog.
    launchFolderChooser = [this] (std::function<void (const juce::File&)> whenClosed)
    {
        CollectionPageParts::launchOpenChooser (folderChooser, "Select a directory to add to the browser", {},
                                                juce::FileBrowserComponent::canSelectDirectories, std::move (whenClosed));
    };

    setIcon (saveLocationButton, BinaryData::folder_icon_png, BinaryData::folder_icon_pngSize);
    setIcon (closeButton, BinaryData::exit_icon_png, BinaryData::exit_icon_pngSize);
    setIcon (addDirectoryButton, BinaryData::plus_icon_PNG, BinaryData::plus_icon_PNGSize);
    setIcon (removeDirectoryButton, BinaryData::minus_icon_png, BinaryData::minus_icon_pngSize);

    addDirectoryButton.onClick = [this] { chooseDirectoryToAdd(); };
    removeDirectoryButton.onClick = [this] { directoryList.deleteSelection(); };
    resetButton.onClick = [this] { resetDirectories(); };
    saveLocationButton.onClick = [this]
    {
        if (savePanel != nullptr)
            savePanel->chooseDirectory();
    };

    // With no GUI state, the label shows only the prefix.
    const auto lastSaved = guiState != nullptr ? (*guiState)["lastDirectorySaved"].toString() : juce::String();
    saveLocationLabel.setText ("Save Location: " + lastSaved, juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &directoriesHeader, &directoriesFooter, &directoryList,
                                                                 &closeButton, &addDirectoryButton, &removeDirectoryButton,
                                                                 &resetButton, &saveLocationButton, &saveLocationLabel,
                                                                 &impExp, &whiteBorder })
        addAndMakeVisible (child);

    // The border covers the whole left 70 %, on top of the list and the buttons, so it must pass
    // every click through to them.
    whiteBorder.setInterceptsMouseClicks (false, false);
    // Applies the row height for the current font scale.
    directoryList.triggerAsyncUpdate();
}

KwJuce_ZUZ_AddCollectionMenu::~KwJuce_ZUZ_AddCollectionMenu()
{
    // Expiring the token before any member is destroyed makes every pending callback's lock()
    // fail.
    aliveToken.reset();
}

void KwJuce_ZUZ_AddCollectionMenu::paint (juce::Graphics& g)
{
    CollectionPageParts::paintBackground (g, *this);
}

void KwJuce_ZUZ_AddCollectionMenu::WhiteBorder::paint (juce::Graphics& g)
{
    // A 2-pixel line centred on width − 2 spans from width − 3 to width − 1; at width 700 it is
    // drawn at x = 698.
    const auto x = static_cast<float> (getWidth() - 2);
    g.setColour (juce::Colours::white);
    g.drawLine (x, 0.0f, x, static_cast<float> (getHeight()), 2.0f);
}

void KwJuce_ZUZ_AddCollectionMenu::resized()
{
    const auto place = [this] (juce::Component& c, float x, float y, float width, float height)
    {
        CollectionPageParts::placeByFraction (c, *this, x, y, width, height);
    };
    // w and h serve only the list's truncated bounds: at height 601 the list is 480 tall, where
    // rounding would give 481.
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());

    place (directoriesHeader, 0.0f, 0.0f, 0.7f, 0.1f);
    place (closeButton, 0.01f, 0.025f, 0.05f, 0.05f);
    place (addDirectoryButton, 0.15f, 0.025f, 0.05f, 0.05f);
    place (removeDirectoryButton, 0.2f, 0.025f, 0.05f, 0.05f);
    place (resetButton, 0.45f, 0.025f, 0.05f, 0.05f);
    // The folder list alone is truncated.
    directoryList.setBounds (0, static_cast<int> (0.1f * h), static_cast<int> (0.7f * w), static_cast<int> (0.8f * h));
    place (impExp, 0.7f, 0.0f, 0.3f, 1.0f);
    place (whiteBorder, 0.0f, 0.0f, 0.7f, 1.0f);
    place (directoriesFooter, 0.0f, 0.9f, 0.7f, 0.1f);
    place (saveLocationButton, 0.01f, 0.92f, 0.05f, 0.06f);
    place (saveLocationLabel, 0.065f, 0.91f, 0.625f, 0.08f);
}

void KwJuce_ZUZ_AddCollectionMenu::setOpened()
{
    openedFolders = folders;
}

juce::String KwJuce_ZUZ_AddCollectionMenu::refusalFor (const juce::File& folder) const
{
    // Two cases are refused. With /a/b listed, the first loop refuses /a/b itself or /a/b/c inside
    // it, and the second loop refuses /a, which holds /a/b.
    for (const auto& entry : folders)
        if (isListed (entry) && (entry == folder || folder.isAChildOf (entry)))
            return insideListedFolder;

    for (const auto& entry : folders)
        if (isListed (entry) && entry.isAChildOf (folder))
            return holdsListedFolder;

    return {};
}

void KwJuce_ZUZ_AddCollectionMenu::addDirectory (juce::File folder)
{
    // An exact duplicate is dropped silently, before refusalFor could warn about it.
    if (folders.contains (folder))
        return;

    if (const auto refusal = refusalFor (folder); refusal.isNotEmpty())
    {
        warn (refusal);
        return;
    }

    // Records the most recently accepted folder.
    pendingDirectory = folder;
    folders.add (folder);
    directoryList.triggerAsyncUpdate();
}

void KwJuce_ZUZ_AddCollectionMenu::insertDirectory (juce::File folder)
{
    if (const auto refusal = refusalFor (folder); refusal.isNotEmpty())
    {
        warn (refusal);
        return;
    }

    pendingDirectory = folder;
    const auto row = directoryList.getSelectedRow();

    // With no selection the row is −1, so the folder is appended instead.
    if (juce::isPositiveAndBelow (row, folders.size()))
        folders.set (row, folder);
    else
        folders.add (folder);

    directoryList.triggerAsyncUpdate();
}

void KwJuce_ZUZ_AddCollectionMenu::chooseDirectoryToAdd()
{
    if (launchFolderChooser == nullptr)
        return;

    // The callback captures only this weak pointer, so it never touches a destroyed page.
    std::weak_ptr<KwJuce_ZUZ_AddCollectionMenu*> alive = aliveToken;

    launchFolderChooser ([alive] (const juce::File& chosen)
    {
        auto owner = alive.lock();

        // A cancelled chooser returns an empty File, whose file name is empty.
        if (owner == nullptr || chosen.getFileName().isEmpty())
            return;

        auto& menu = **owner;

        // Rows 0 and 1, or no selection, go to insertDirectory: selecting row 1 replaces the user
        // folder, and −1 appends. Selecting row 3 appends through addDirectory.
        if (menu.directoryList.getSelectedRow() >= 2)
            menu.addDirectory (chosen);
        else
            menu.insertDirectory (chosen);
    });
}

void KwJuce_ZUZ_AddCollectionMenu::resetDirectories()
{
    std::weak_ptr<KwJuce_ZUZ_AddCollectionMenu*> alive = aliveToken;

    alerts.createAndShowAlert ([alive] (int answer)
                               {
                                   auto owner = alive.lock();

                                   // Answer 0 is the first button, "Yes".
                                   if (owner == nullptr || answer != 0)
                                       return;

                                   auto& menu = **owner;

                                   // Pads the array so that entries 0 and 1 exist before they are
                                   // set.
                                   while (menu.folders.size() < 2)
                                       menu.folders.add (juce::File());

                                   // When a default is missing, its entry is set to an empty File.
                                   menu.folders.set (0, menu.defaultFolders.size() > 0 ? menu.defaultFolders[0] : juce::File());
                                   menu.folders.set (1, menu.defaultFolders.size() > 1 ? menu.defaultFolders[1] : juce::File());
                                   menu.directoryList.triggerAsyncUpdate();
                               },
                               "WARNING",
                               "This will reset the Factory and User Directory back to their default locations.\n"
                               "Do you want to continue?",
                               "Yes", "No", {}, false, false);
}

void KwJuce_ZUZ_AddCollectionMenu::warn (const juce::String& message)
{
    // The alert is informational only, so its callback ignores the answer.
    alerts.createAndShowAlert ([] (int) {}, "WARNING", message, "OK", {}, {}, false, false);
}
