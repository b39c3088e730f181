#pragma once

#include "browser/library/KwJuce_ZUZ_PatchLibrary.h"

// Ulka's library panel: the shared library page, plus the product's own
// handling of legacy patches found by a rescan.
class ULKA_PatchLibraryComponent : public KwJuce_ZUZ_PatchLibrary
{
public:
    using KwJuce_ZUZ_PatchLibrary::KwJuce_ZUZ_PatchLibrary;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_PatchLibraryComponent)
};
