#pragma once

#include "browser/shell/ULKA_PatchBrowser.h"
#include "editor/strip/KeyPatchBrowser.h"

// What the keyboard strip uses of Ulka's patch browser, forwarded to the
// browser itself: the browser component, its save panel and library panel,
// the switches between them, the quick save, and PREV and NEXT through the
// library's patch list. The browser must outlive this.
class ULKA_KeyPatchBrowser : public KeyPatchBrowser
{
public:
    explicit ULKA_KeyPatchBrowser (ULKA_PatchBrowser& browserToUse) : browser (browserToUse) {}

    juce::Component& browserComponent() override { return browser; }
    juce::Component& savePanel() override { return browser.savePanel; }
    juce::Component& libraryPanel() override { return browser.patchLibrary; }

    void showLoadMenu (bool hideAddCollectionMenu) override { browser.showLoadMenu (hideAddCollectionMenu); }
    void showSaveMenu() override { browser.showSaveMenu(); }
    void doQuickSave() override { browser.doQuickSave(); }
    void selectPrev (bool extend) override { browser.patchLibrary.patchList.selectPrev (extend); }
    void selectNext (bool extend) override { browser.patchLibrary.patchList.selectNext (extend); }

private:
    ULKA_PatchBrowser& browser;

    JUCE_DECLARE_NON_COPYABLE (ULKA_KeyPatchBrowser)
};
