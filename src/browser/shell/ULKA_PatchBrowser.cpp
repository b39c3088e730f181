#include "browser/shell/ULKA_PatchBrowser.h"

#include "patchstore/Paths.h"

template class KwJuce_UniversalPatchBrowser<ULKA_PatchLibraryComponent, ULKA_PatchBrowser_BottomBar,
                                            ULKA_PatchBrowser_PatchInfoDisplay, KwJuce_ZUZ_AddCollectionMenu,
                                            KwJuce_ZUZ_Saving>;

ULKA_PatchBrowser::ULKA_PatchBrowser (KwJuce_UniversalPatchManager& manager, std::unique_ptr<ZUZ_StyleSheet> styleSheet)
    : ULKA_PatchBrowserBase (manager, std::move (styleSheet))
{
}

ULKA_PatchBrowser::~ULKA_PatchBrowser() = default;

void ULKA_PatchBrowser::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    logo.setBounds (logoArea (w, h));
    patchLibrary.setBounds (panelArea (w, h));

    // The rest of the header right of the logo, from the logo's top down to
    // the panels; an edge never crosses the one opposite it.
    patchInfo.setBounds (juce::Rectangle<int> (logo.getRight(), logo.getY(), 0, 0)
                             .withRight (getRight())
                             .withBottom (patchLibrary.getY()));

    bottomBar.setBounds (footerArea (w, h));
    savePanel.setBounds (panelArea (w, h));
    addCollectionMenu.setBounds (panelArea (w, h));
    border.setBounds (0, 0, w, h);
    stretchOpenAlerts();
}

void ULKA_PatchBrowser::visibilityChanged()
{
    if (! isVisible() || hasBeenShown)
        return;

    // Once per browser, that is once per opening of the editor.
    hasBeenShown = true;

    // Left by whoever wants the library rebuilt (an installer, say); a
    // folder of that name is not ours to delete. A marker that cannot be
    // deleted still gets its rescan.
    const auto marker = Paths::getRescanMarkerFile();

    if (marker.existsAsFile())
    {
        marker.deleteFile();
        launchLibraryRescan();
    }
}
