#include "browser/panels/ULKA_PatchBrowser_BottomBar.h"

ULKA_PatchBrowser_BottomBar::ULKA_PatchBrowser_BottomBar()
{
    removeChildComponent (&initPatchButton);
}

ULKA_PatchBrowser_BottomBar::~ULKA_PatchBrowser_BottomBar() = default;

void ULKA_PatchBrowser_BottomBar::resized()
{
    place ({ { prevButton, 0.025, 0.0375 },
             { nextButton, 0.0625, 0.0375 },
             { closeButton, 0.4625, 0.075 },
             { auditionButton, 0.65, 0.075 },
             { midiNoteSlider, 0.725, 0.05 },
             { randomButton, 0.8, 0.075 },
             { clearBoxesButton, 0.8, 0.075 },
             { progChangeButton, 0.9, 0.075 },
             { saveButton, 0.9, 0.075 } });
}
