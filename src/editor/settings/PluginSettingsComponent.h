#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace kestrow::gui
{
// The list of the settings dialog: one drop-down row per setting, each bound
// to one key of a settings tree that stores the index of the chosen option
// (counted from 0, never the text). A choice is written at once; the tree's
// listeners apply it. The tree is read once, when the list is built.
class PluginSettingsComponent : public juce::Component,
                                public juce::ValueTree::Listener
{
public:
    // One row of the layout, in display order.
    struct Setting
    {
        juce::StringArray options;
        juce::String label;
        juce::Identifier key;
    };

    // One row on screen: the box and the label attached to its left.
    class DropdownOption
    {
    public:
        DropdownOption() = default;
        void init (PluginSettingsComponent& owner, const juce::StringArray& options, const juce::String& labelText,
                   const juce::Identifier& key);

        juce::ComboBox comboBox;
        int lastSelection = 0;
        juce::Label label;

    private:
        JUCE_DECLARE_NON_COPYABLE (DropdownOption)
    };

    PluginSettingsComponent (std::shared_ptr<juce::ValueTree> settings, const std::vector<Setting>& layout);
    ~PluginSettingsComponent() override;

    void resized() override;
    // Changes made elsewhere while the list is open are shown next time.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

    const std::vector<std::unique_ptr<DropdownOption>>& getRows() const noexcept { return rows; }

    static constexpr int rowHeight = 24;

private:
    // Shrinks the row labels together until each fits the room left of the boxes.
    void fitLabels (int room);

    std::shared_ptr<juce::ValueTree> settings;
    std::vector<std::unique_ptr<DropdownOption>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsComponent)
};
}
