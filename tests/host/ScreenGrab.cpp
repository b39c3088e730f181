/*
 * Copies a rectangle of the X root window into an opaque juce::Image. grabScreenArea opens its own
 * display connection, rejects empty areas and areas outside the root window, syncs, and fetches
 * the area as a ZPixmap image. It then converts every pixel through one Channel per colour mask,
 * which scales a channel of any width to eight bits. Any failure returns a null image.
 */
#include "host/ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace ulka::test
{
namespace
{
// Position of a channel mask's lowest bit, and its width.
struct Channel
{
    // shift counts the mask's trailing zero bits and bits the run of ones above them: mask 0xf800
    // gives shift 11 and bits 5. A zero mask leaves both at zero.
    explicit Channel (unsigned long mask)
    {
        for (; mask != 0 && (mask & 1) == 0; mask >>= 1)
            ++shift;
        for (; (mask & 1) != 0; mask >>= 1)
            ++bits;
    }

    juce::uint8 of (unsigned long pixel) const
    {
        if (bits == 0)
            return 0;

        const auto value = (pixel >> shift) & ((1ul << bits) - 1);
        // A channel of eight or more bits keeps its top eight. A narrower one is scaled so its
        // maximum maps to 255: a 5-bit value of 31 gives 255, and 16 gives 131.
        return static_cast<juce::uint8> (bits >= 8 ? value >> (bits - 8) : (value * 255) / ((1ul << bits) - 1));
    }

    int shift = 0, bits = 0;
};
}

juce::Image grabScreenArea (juce::Rectangle<int> area)
{
    // The deleter closes the connection on every return below, including the early null returns.
    const std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr || area.isEmpty())
        return {};

    const auto root = DefaultRootWindow (display.get());
    XWindowAttributes rootAttributes {};
    XGetWindowAttributes (display.get(), root, &rootAttributes);

    // An area reaching past the root window is rejected here, before XGetImage is asked for it.
    if (! juce::Rectangle<int> (rootAttributes.width, rootAttributes.height).contains (area))
        return {};

    // Everything drawn so far, by every client, reaches the server first.
    XSync (display.get(), False);

    auto* ximage = XGetImage (display.get(), root, area.getX(), area.getY(),
                              static_cast<unsigned int> (area.getWidth()), static_cast<unsigned int> (area.getHeight()),
                              AllPlanes, ZPixmap);

    if (ximage == nullptr)
        return {};

    const Channel red (ximage->red_mask), green (ximage->green_mask), blue (ximage->blue_mask);
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (ximage, x, y);
                pixels.setPixelColour (x, y, juce::Colour (red.of (pixel), green.of (pixel), blue.of (pixel)));
            }
    }

    XDestroyImage (ximage);
    return image;
}
}
