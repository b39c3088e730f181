#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A hyperlink that opens its address through WebLinks rather than straight
// in the browser, so that the one opener decides.
class WebLinkButton : public juce::HyperlinkButton
{
public:
    // The address is given here: assigning a URL later trips the library's
    // copy of an empty memory block (a null pointer handed to memcpy).
    WebLinkButton (const juce::String& linkText, const juce::URL& linkURL);

protected:
    void clicked() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebLinkButton)
};
