/*
 * Builds the patch browser's default GUI state and keeps it in the patch manager, so the state
 * outlives any one browser. getOrCreate makes the tree only when the manager holds none, then
 * returns the same shared pointer on every later call. The tree holds panel flags, search text,
 * the last save folder, a row array for each list box, and one child of save-panel entries.
 */
#include "browser/state/BrowserGuiState.h"

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"

namespace BrowserGuiState
{
namespace
{
// The list-box state properties hold arrays of rows, so a single row is wrapped as a one-element
// array.
juce::var rows (int row) { return juce::Array<juce::var> { row }; }

juce::ValueTree makeSaveEntries()
{
    juce::ValueTree entries (saveEntriesID);
    entries.setProperty (BrowserIdentifiers::nameID, "Untitled", nullptr);
    entries.setProperty (BrowserIdentifiers::authorID, "", nullptr);
    entries.setProperty (BrowserIdentifiers::collectionID, BrowserIdentifiers::InitID.toString(), nullptr);
    entries.setProperty (BrowserIdentifiers::categoryID, "", nullptr);

    // Ten numbered slots each for types and timbres, named by the identifier's text followed by 0
    // to 9.
    for (int i = 0; i < 10; ++i)
    {
        entries.setProperty (BrowserIdentifiers::typesID.toString() + juce::String (i), "", nullptr);
        entries.setProperty (BrowserIdentifiers::timbresID.toString() + juce::String (i), "", nullptr);
    }

    return entries;
}

juce::ValueTree makeTree (const juce::Array<juce::File>& folders)
{
    juce::ValueTree tree (rootID);
    tree.setProperty (addCollectionVisibleID, false, nullptr);
    tree.setProperty (saveMenuVisibleID, false, nullptr);
    tree.setProperty (searchBarTextID, "", nullptr);
    tree.setProperty (showProgChangeID, false, nullptr);
    // Entry 1 is the user folder; with the factory folder alone there is no
    // save location until the user picks one.
    tree.setProperty (lastDirectorySavedID, folders.size() >= 2 ? folders[1].getFullPathName() : juce::String(), nullptr);
    tree.setProperty (colLBStateID, rows (0), nullptr);
    tree.setProperty (catLBStateID, rows (0), nullptr);
    tree.setProperty (typLBStateID, rows (0), nullptr);
    tree.setProperty (timLBStateID, rows (0), nullptr);
    // The patch list starts at -1 where the other lists start at row 0.
    tree.setProperty (patchLBStateID, rows (-1), nullptr);
    tree.appendChild (makeSaveEntries(), nullptr);
    return tree;
}
}

// The reference is to the manager's own pointer, so a caller who resets it makes the next call
// build a fresh default tree.
std::shared_ptr<juce::ValueTree>& getOrCreate (KwJuce_UniversalPatchManager& patchManager)
{
    auto& state = patchManager.browserGuiState;

    if (state == nullptr)
        state = std::make_shared<juce::ValueTree> (makeTree (patchManager.patchFolders));

    return state;
}
}
