/*
 * Takes the init button out of the base bar, then lays Prev and Next at the left before the base
 * bar's shared controls.
 */
#include "browser/panels/ULKA_PatchBrowser_BottomBar.h"

ULKA_PatchBrowser_BottomBar::ULKA_PatchBrowser_BottomBar()
{
    removeChildComponent (&initPatchButton);
}

ULKA_PatchBrowser_BottomBar::~ULKA_PatchBrowser_BottomBar() = default;

void ULKA_PatchBrowser_BottomBar::resized()
{
    place ({ { prevButton, 0.025, 0.0375 },
             { nextButton, 0.0625, 0.0375 } });
    placeSharedControls();
}
