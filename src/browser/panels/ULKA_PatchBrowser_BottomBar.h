#pragma once

#include "browser/panels/KwJuce_ZUZ_BottomBar.h"

// Ulka's bottom bar: the library bar without "Init Patch", with "Prev" and
// "Next" moved to the far left.
class ULKA_PatchBrowser_BottomBar : public KwJuce_ZUZ_BottomBar
{
public:
    ULKA_PatchBrowser_BottomBar();
    ~ULKA_PatchBrowser_BottomBar() override;

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_PatchBrowser_BottomBar)
};
