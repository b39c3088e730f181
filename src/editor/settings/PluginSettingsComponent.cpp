/*
 * Builds one DropdownOption per layout entry. Each row reads its starting index from the shared
 * settings tree and writes every new choice straight back under its key. resized places the boxes
 * in the right half at fixed row heights, after fitLabels has chosen one label font for the left
 * half. The component listens to the tree from construction to destruction; its callback does
 * nothing.
 */
#include "editor/settings/PluginSettingsComponent.h"

namespace kestrow::gui
{
PluginSettingsComponent::PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settingsTree, const std::vector<Setting>& layout)
    : settings (std::move (settingsTree))
{
    jassert (settings != nullptr);
    settings->addListener (this);

    for (const auto& setting : layout)
    {
        rows.push_back (std::make_unique<DropdownOption>());
        rows.back()->init (*this, setting.options, setting.label, setting.key);
    }
}

PluginSettingsComponent::~PluginSettingsComponent()
{
    settings->removeListener (this);
}

void PluginSettingsComponent::DropdownOption::init (PluginSettingsComponent& owner, const juce::StringArray& options,
                                                    const juce::String& labelText, const juce::Identifier& key)
{
    owner.addAndMakeVisible (comboBox);
    // Item ids start at 1 while the stored value is the 0-based index: "On" in {"Off", "On"} is id
    // 2 and is stored as 1.
    comboBox.addItemList (options, 1);

    label.setText (labelText + ":", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredRight);
    label.attachToComponent (&comboBox, true);

    // A missing key reads as 0; an index without an option selects nothing
    // and the stored value stays until the user picks one.
    lastSelection = owner.settings->getProperty (key, 0);
    comboBox.setSelectedItemIndex (lastSelection, juce::dontSendNotification);

    comboBox.onChange = [this, &owner, key] {
        const auto index = comboBox.getSelectedItemIndex();
        owner.settings->setProperty (key, index, nullptr);
        lastSelection = index;
    };
}

void PluginSettingsComponent::resized()
{
    auto area = getLocalBounds();
    // A 552-wide list puts the boxes at x 276, 248 wide, and leaves the labels the first 276
    // pixels.
    const auto x = juce::roundToInt (0.5f * (float) getWidth());
    const auto width = juce::roundToInt (0.45f * (float) getWidth());

    fitLabels (x);

    for (const auto& row : rows)
    {
        // Each row is 24 tall with 12 below it, both clipped to what is left, so rows past the
        // bottom get zero-height boxes.
        const auto box = area.removeFromTop (juce::jmin (rowHeight, area.getHeight()));
        row->comboBox.setBounds (x, box.getY(), width, box.getHeight());
        area.removeFromTop (juce::jmin (area.getHeight(), rowHeight / 2));
    }
}

void PluginSettingsComponent::fitLabels (int room)
{
    // The labels share one height: the look-and-feel's own, or the largest
    // that lets the longest of them fit left of the boxes unsqueezed.
    auto& lf = getLookAndFeel();
    const auto fullSize = [&lf] (juce::Label& label)
    {
        // Clearing the font first stops getLabelFont keeping the smaller Oswald font from an
        // earlier fit, so each resize starts from full size.
        label.setFont ({});
        return lf.getLabelFont (label);
    };

    if (rows.empty())
        return;

    auto font = fullSize (rows.front()->label);
    const auto fits = [&] (const juce::Font& f)
    {
        for (const auto& row : rows)
            if (juce::roundToInt (f.getStringWidthFloat (row->label.getText()) + 0.5f)
                    + lf.getLabelBorderSize (row->label).getLeftAndRight() > room)
                return false;

        return true;
    };

    // Steps down by 0.5 until every label's text width, rounded up, plus its border fits room; it
    // stops at 1 even if still too wide.
    while (font.getHeight() > 1.0f && ! fits (font))
        font = font.withHeight (font.getHeight() - 0.5f);

    for (const auto& row : rows)
    {
        row->label.setFont (font);
        // Scale 1 stops a label squeezing its text, so the chosen height alone decides the fit.
        row->label.setMinimumHorizontalScale (1.0f);
    }
}
}
