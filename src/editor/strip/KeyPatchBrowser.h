#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the keyboard strip needs of the patch browser: its three components
// whose visibility BROWSE and SAVE follow, and the few operations its patch
// row calls. The editor's main component hands the strip an implementation
// that forwards to the browser it owns; it must outlive the strip.
class KeyPatchBrowser
{
public:
    virtual ~KeyPatchBrowser() = default;

    virtual juce::Component& browserComponent() = 0;
    virtual juce::Component& savePanel() = 0;
    virtual juce::Component& libraryPanel() = 0;

    // Hides the save panel (and with true the add-collection menu); leaves
    // the browser's own visibility alone.
    virtual void showLoadMenu (bool hideAddCollectionMenu) = 0;
    virtual void showSaveMenu() = 0;
    // Saves the current patch over its file, after the browser's own checks.
    virtual void doQuickSave() = 0;
    // Loads the patch before or after the selected row of the library list;
    // nothing happens past either end.
    virtual void selectPrev (bool) = 0;
    virtual void selectNext (bool) = 0;
};
