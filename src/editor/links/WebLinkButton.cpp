/*
 * Routes a hyperlink's click through WebLinks::open, so the current opener decides what happens.
 */
#include "editor/links/WebLinkButton.h"

#include "editor/links/WebLinks.h"

WebLinkButton::WebLinkButton (const juce::String& linkText, const juce::URL& linkURL)
    : juce::HyperlinkButton (linkText, linkURL)
{
}

void WebLinkButton::clicked()
{
    WebLinks::open (getURL());
}
