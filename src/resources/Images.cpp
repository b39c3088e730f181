/*
 * Fills the five shared pictures from the embedded image data, choosing the whole set by the width
 * of a user area: the large set from largeSetMinimumWidth up, else the small set. Each picture is
 * fetched through the framework's image cache, so repeated constructions reuse the decoded copies.
 */
#include "resources/Images.h"

#include "resources/PrimaryDisplay.h"

#include <BinaryData.h>

namespace
{
// Decodes the data on its first request and hands back the cached image after that.
juce::Image cached (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}
}

Images::Images() : Images (PrimaryDisplay::userArea()) {}

Images::Images (juce::Rectangle<int> displayUserArea)
{
    assignRelativeImages (displayUserArea);
}

void Images::assignRelativeImages (juce::Rectangle<int> displayUserArea)
{
    // A width of exactly 1920, which is also the fallback width when there is no display, picks
    // the large set; 1919 picks the small one.
    if (displayUserArea.getWidth() >= largeSetMinimumWidth)
    {
        led = cached (BinaryData::ULKA_LED_LG_png, BinaryData::ULKA_LED_LG_pngSize);
        productLogo = cached (BinaryData::ULKA_LOGO_LG_png, BinaryData::ULKA_LOGO_LG_pngSize);
        brandLogo = cached (BinaryData::VALDREN_LOGO_LG_png, BinaryData::VALDREN_LOGO_LG_pngSize);
        // One full-size graphic serves both module sizes; its holders fit it.
        logoGraphic = cached (BinaryData::VALDREN_LOGO_GRAPHIC_LG_png, BinaryData::VALDREN_LOGO_GRAPHIC_LG_pngSize);
        zoomLogoGraphic = cached (BinaryData::VALDREN_LOGO_GRAPHIC_LG_png, BinaryData::VALDREN_LOGO_GRAPHIC_LG_pngSize);
    }
    else
    {
        led = cached (BinaryData::ULKA_LED_SM_png, BinaryData::ULKA_LED_SM_pngSize);
        productLogo = cached (BinaryData::ULKA_LOGO_SM_png, BinaryData::ULKA_LOGO_SM_pngSize);
        brandLogo = cached (BinaryData::VALDREN_LOGO_SM_png, BinaryData::VALDREN_LOGO_SM_pngSize);
        logoGraphic = cached (BinaryData::small_8tavo_nolines_png, BinaryData::small_8tavo_nolines_pngSize);
        zoomLogoGraphic = cached (BinaryData::Small_Zoom_png, BinaryData::Small_Zoom_pngSize);
    }
}
