#pragma once

#include "browser/collections/KwJuce_ZUZ_AddCollectionMenu.h"
#include "browser/library/ULKA_PatchLibraryComponent.h"
#include "browser/panels/ULKA_PatchBrowser_BottomBar.h"
#include "browser/panels/ULKA_PatchBrowser_PatchInfoDisplay.h"
#include "browser/saving/KwJuce_ZUZ_Saving.h"
#include "browser/shell/KwJuce_UniversalPatchBrowser.h"

using ULKA_PatchBrowserBase = KwJuce_UniversalPatchBrowser<ULKA_PatchLibraryComponent, ULKA_PatchBrowser_BottomBar,
                                                           ULKA_PatchBrowser_PatchInfoDisplay,
                                                           KwJuce_ZUZ_AddCollectionMenu, KwJuce_ZUZ_Saving>;

// Built once, in ULKA_PatchBrowser.cpp.
extern template class KwJuce_UniversalPatchBrowser<ULKA_PatchLibraryComponent, ULKA_PatchBrowser_BottomBar,
                                                   ULKA_PatchBrowser_PatchInfoDisplay, KwJuce_ZUZ_AddCollectionMenu,
                                                   KwJuce_ZUZ_Saving>;

// Ulka's patch browser: the patch info fills the header beside the logo (the
// macro labels follow the patch but are not shown), and the first time a
// browser is shown a rescan marker left in the user's product folder starts
// a rescan of the patch folders.
class ULKA_PatchBrowser : public ULKA_PatchBrowserBase
{
public:
    // The editor passes the processor's patch manager.
    ULKA_PatchBrowser (KwJuce_UniversalPatchManager& manager, std::unique_ptr<ZUZ_StyleSheet> styleSheet);
    ~ULKA_PatchBrowser() override;

    void resized() override;
    // The first time this browser becomes visible, a rescan marker file in
    // the user's product folder is deleted and the patch folders rescanned.
    void visibilityChanged() override;

    // Set once this browser has been visible.
    bool hasBeenShown = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_PatchBrowser)
};
