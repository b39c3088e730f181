#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The maker's two web addresses and the one way the editor opens an address
// in the user's web browser. Tests put their own opener in place, so that no
// test ever starts a browser.
class WebLinks
{
public:
    using Opener = std::function<void (const juce::URL&)>;

    static const juce::String makerAddress;
    // The product's manual: the maker's manual pages followed by the product name.
    static const juce::String manualAddress;

    // Opens the address with the current opener (the default web browser).
    static void open (const juce::URL& url);

    // Replaces the opener; returns the one it replaced. An empty opener
    // brings back the default browser.
    static Opener replaceOpener (Opener newOpener);
};
