#pragma once

#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Four macro knobs with the selected patch's macro names under them. The
// knobs only display: nothing listens to them. The section follows the
// metadata library's selection by itself, so its labels stay current even
// where the browser gives it no room.
class KwJuce_ZUZ_MacroSection : public juce::Component,
                                public juce::AsyncUpdater,
                                public KwJuce_ZUZ_MDL_Manager::Listener
{
public:
    explicit KwJuce_ZUZ_MacroSection (KwJuce_ZUZ_MDL_Manager* library);
    ~KwJuce_ZUZ_MacroSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Repaints the knobs after a font-size change.
    void handleAsyncUpdate() override;
    void nodeSelected (juce::ValueTree& node) override;

    // Shows the node's "macro_label1".."macro_label4", or "Macro 1".."Macro 4"
    // for those it lacks or leaves empty.
    void setLabels (const juce::ValueTree& node);

    struct Macro
    {
        juce::Slider knob;
        juce::Label label;
    };

    std::array<Macro, 4> macros;

private:
    KwJuce_ZUZ_MDL_Manager* library = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ZUZ_MacroSection)
};
