/*
 * Keeps one shared opener in a function-local static; replaceOpener swaps it and returns the old
 * one so it can be put back.
 */
#include "editor/links/WebLinks.h"

#include <utility>

const juce::String WebLinks::makerAddress { "https://www.kestrow.com" };
const juce::String WebLinks::manualAddress { "https://www.kestrow.com/manuals/Ulka" };

namespace
{
WebLinks::Opener& currentOpener()
{
    static WebLinks::Opener opener;
    return opener;
}
}

void WebLinks::open (const juce::URL& url)
{
    // An empty opener tests false; with no opener, a malformed URL is dropped without any message.
    if (const auto& opener = currentOpener())
        opener (url);
    else if (url.isWellFormed())
        url.launchInDefaultBrowser();
}

WebLinks::Opener WebLinks::replaceOpener (Opener newOpener)
{
    return std::exchange (currentOpener(), std::move (newOpener));
}
