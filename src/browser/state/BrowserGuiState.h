#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

class KwJuce_UniversalPatchManager;

// The browser's arrangement (open panel, search text, list selections, save
// folder, unsaved save-panel entries) in one "GUIProperties" tree that the
// patch manager keeps for the life of the plug-in instance, so that a reopened
// editor shows the browser as the user left it. Never written to a file.
// Message thread only.
namespace BrowserGuiState
{
inline const juce::Identifier rootID { "GUIProperties" };
inline const juce::Identifier addCollectionVisibleID { "addCollectionVisible" };
inline const juce::Identifier saveMenuVisibleID { "saveMenuVisible" };
inline const juce::Identifier searchBarTextID { "searchBarText" };
inline const juce::Identifier showProgChangeID { "showProgChange" };
inline const juce::Identifier lastDirectorySavedID { "lastDirectorySaved" };
inline const juce::Identifier colLBStateID { "colLBState" };
inline const juce::Identifier catLBStateID { "catLBState" };
inline const juce::Identifier typLBStateID { "typLBState" };
inline const juce::Identifier timLBStateID { "timLBState" };
inline const juce::Identifier patchLBStateID { "patchLBState" };
// Added by the library panel at the first AND/OR click.
inline const juce::Identifier typeAndFilterStateID { "typeAndFilterState" };
inline const juce::Identifier timbreAndFilterStateID { "timbreAndFilterState" };
// The save panel's unsaved entries.
inline const juce::Identifier saveEntriesID { "IVT_State" };

// The manager's tree, made on the first call for this manager and returned
// unchanged on every later one. The reference is to the manager's own pointer,
// which panels share and read through at each use.
std::shared_ptr<juce::ValueTree>& getOrCreate (KwJuce_UniversalPatchManager& patchManager);
}
