#include "editor/info/KwJuce_ULKA_InfoView.h"

#include <BinaryData.h>

KwJuce_ULKA_InfoView::KwJuce_ULKA_InfoView (juce::String formatName)
{
    // A picture that does not parse leaves no logo, and nothing in its place.
    logo = juce::Drawable::createFromImageData (BinaryData::kwlogoblack_svg, BinaryData::kwlogoblack_svgSize);

    link.setFont (getOptimaFont().withHeight (15.0f), true, juce::Justification::horizontallyCentred);
    // The look-and-feels' link colour is pale on the cream panel.
    link.setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff1d4f91));

    productLine = juce::String (JucePlugin_Name) + ": " + formatName;
    text = juce::String ("Version: ") + JucePlugin_VersionString;
    outlineColour = juce::Colours::black;
    shadowSize = 3;

    addAndMakeVisible (link);

    closeButton.text = "Done";
    closeButton.showText = true;
    closeButton.textColour = juce::Colours::black;
    closeButton.toggle = false;
    addAndMakeVisible (closeButton);
    closeButton.valueCallback = [this] (float) { setVisible (false); };
}

KwJuce_ULKA_InfoView::~KwJuce_ULKA_InfoView()
{
    closeButton.valueCallback = nullptr;
}

void KwJuce_ULKA_InfoView::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    closeButton.setSize ((int) (0.15f * w), (int) (0.1f * h));
    closeButton.setCentrePosition ((int) (0.5f * w), (int) (0.9f * h));
    closeButton.font = getMenloFont().withHeight (0.8f * (float) closeButton.getHeight());

    // Here rather than in paint: moving a child while painting asks for
    // another paint.
    const auto linkHeight = (int) (0.13f * h);
    link.setBounds (0, (int) (0.7f * h) - linkHeight / 2, getWidth(), linkHeight);
    link.setJustificationType (juce::Justification::centred);
}

void KwJuce_ULKA_InfoView::paint (juce::Graphics& g)
{
    KwJuce_View::paint (g);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (logo != nullptr)
        logo->drawWithin (g, juce::Rectangle<float> (0.2f * w, 0.2f * h).withCentre ({ (float) (getWidth() / 2), 0.15f * h }),
                          juce::RectanglePlacement::centred, 1.0f);

    // The editor's default face; named here so that the panel reads the same
    // wherever it is shown.
    g.setColour (juce::Colours::black);
    g.setFont (getOptimaFont().withHeight (0.09f * h));
    const auto line = [&] (float centreY) { return juce::Rectangle<float> (w, 0.4f * h).withCentre ({ w / 2.0f, centreY }); };
    g.drawText (productLine, line (0.4f * h), juce::Justification::centred, true);
    g.drawText (text, line (0.5f * h), juce::Justification::centred, true);
}
