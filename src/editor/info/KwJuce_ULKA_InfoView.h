#pragma once

#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_View.h"
#include "editor/links/WebLinkButton.h"
#include "editor/links/WebLinks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The about panel: the maker's logo, the product with its plug-in format,
// the version, a link to the maker's web page and "Done", which hides the
// panel. The owner sizes it and shows it.
class KwJuce_ULKA_InfoView : public KwJuce_View
{
public:
    // formatName: the framework's description of the plug-in format ("VST3").
    explicit KwJuce_ULKA_InfoView (juce::String formatName);
    ~KwJuce_ULKA_InfoView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<juce::Drawable> logo;
    WebLinkButton link { WebLinks::makerAddress, juce::URL (WebLinks::makerAddress) };
    KwJuce_ULKA_Button closeButton;
    juce::String productLine;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_InfoView)
};
