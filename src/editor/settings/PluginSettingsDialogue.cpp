/*
 * Lays out the dialogue by hand: a header band at the top margin and the settings list from a
 * fixed top down to the bottom margin. The logo fills the header's left quarter, and the heading
 * and Manual button are stacked at its right. paint draws the frame and logo itself; the children
 * draw with the dialogue's own look-and-feel, which the destructor detaches before that member is
 * destroyed.
 */
#include "editor/settings/PluginSettingsDialogue.h"

#include "editor/links/WebLinks.h"

#include <BinaryData.h>

namespace kestrow::gui
{
namespace
{
constexpr int margin = 24;
constexpr int headerHeight = 100;
// The list's top before the margin is added, so it starts at 134, 10 below the 124 where the
// header ends.
constexpr int listTop = 110;
}

PluginSettingsDialogue::PluginSettingsDialogue (std::shared_ptr<juce::ValueTree> settings,
                                                const std::vector<PluginSettingsComponent::Setting>& layout,
                                                juce::AudioProcessor& processor)
    : settingsWindow (std::move (settings), layout)
{
    // Children and the boxes' drop-down lists inherit it.
    setLookAndFeel (&lookAndFeel);

    // Null if the image data cannot be read; paint then skips the logo.
    logo = juce::Drawable::createFromImageData (BinaryData::Kwlogowhiteorangedot_png, BinaryData::Kwlogowhiteorangedot_pngSize);

    heading.setText (headingText (processor.wrapperType), juce::dontSendNotification);
    heading.setJustificationType (juce::Justification::topRight);

    manualButton.setButtonText ("Manual");
    manualButton.onClick = [] { WebLinks::open (juce::URL (WebLinks::manualAddress)); };

    addAndMakeVisible (heading);
    addAndMakeVisible (manualButton);
    addAndMakeVisible (settingsWindow);
}

PluginSettingsDialogue::~PluginSettingsDialogue()
{
    setLookAndFeel (nullptr);
}

juce::String PluginSettingsDialogue::headingText (juce::AudioProcessor::WrapperType wrapperType)
{
    return juce::String (JucePlugin_Name) + " (" + juce::AudioProcessor::getWrapperTypeDescription (wrapperType) + ") - v"
         + JucePlugin_VersionString;
}

void PluginSettingsDialogue::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth();

    // The orange shows only as a thin frame around the dark inside.
    g.setColour (lookAndFeel.accentColour);
    // The accent rectangle is the frame; the inner one is inset by 0.5% of the width, e.g. 3
    // pixels on a 600-wide dialogue.
    g.fillRoundedRectangle (bounds, 0.005f * w);
    g.setColour (lookAndFeel.backgroundColour);
    g.fillRoundedRectangle (bounds.reduced (0.005f * w), 0.01f * w);

    if (logo != nullptr)
    {
        // Logo box: a quarter of the content width, e.g. 138 of 552, at most 100 tall, with the
        // image centred across and set at the top.
        const juce::Rectangle<float> area ((float) margin, (float) margin, 0.25f * (w - 2.0f * margin),
                                           (float) juce::jmin (getHeight() - 2 * margin, headerHeight));
        logo->drawWithin (g, area, juce::RectanglePlacement::xMid | juce::RectanglePlacement::yTop, 1.0f);
    }
}

void PluginSettingsDialogue::resized()
{
    const auto contentWidth = juce::jmax (0, getWidth() - 2 * margin);
    const auto contentHeight = juce::jmax (0, getHeight() - 2 * margin);

    const auto header = juce::Rectangle<int> (margin, margin, contentWidth, juce::jmin (headerHeight, contentHeight));
    // For a 552 by 100 header the heading is 358 by 30, right aligned.
    const auto headingWidth = (int) (0.65f * (float) header.getWidth());
    const auto headingHeight = (int) (0.3f * (float) header.getHeight());
    heading.setBounds (margin + header.getWidth() - headingWidth, margin, headingWidth, headingHeight);

    // The button sits under the heading at the right edge: 89 by 28 for the same header, 40% of
    // the 70 pixels below the heading.
    const auto buttonWidth = (int) (0.25f * (float) headingWidth);
    const auto buttonHeight = (int) (0.4f * (float) (header.getHeight() - headingHeight));
    manualButton.setBounds (margin + header.getWidth() - buttonWidth, margin + headingHeight, buttonWidth, buttonHeight);

    // A dialogue shorter than 110 puts the list below its bottom with zero height rather than a
    // negative one.
    const auto top = juce::jmin (getHeight(), listTop);
    settingsWindow.setBounds (margin, top + margin, juce::jmax (0, getWidth() - 2 * margin),
                              juce::jmax (0, getHeight() - top - 2 * margin));
}
}
