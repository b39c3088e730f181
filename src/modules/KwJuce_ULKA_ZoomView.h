#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_ULKA_ZoomImageButton.h"
#include "controls/KwJuce_View.h"
#include "modules/KwJuce_ULKA_TAVO.h"
#include "modules/ValueTreeListener.h"

#include <array>

class KwJuce_ULKA_TAVOView;

// The zoom page of the module area: one module's front panel on the left
// half and its rear panel on the right, with two strips of module selectors
// over the seam (5 to 8 above 1 to 4, as in the overview). Outside group
// mode a selector chooses the module shown; in group mode the unlocked
// modules' selectors are lit and a click locks or unlocks that module.
// Every selector shows its module's lock from the per-instance tree.
//
// The page has no panels of its own: page N - 1 of each holder is module
// N's own panel, and making a page current moves that panel here out of its
// module. Whoever leaves the zoom page makes each module's pages current
// again to take the panels back. Message thread only; a lock changed on
// another thread is shown once the message loop runs.
class KwJuce_ULKA_ZoomView : public KwJuce_View,
                             public juce::ActionListener
{
public:
    KwJuce_ULKA_ZoomView (KwJuce_ULKA_TAVOView& overview, juce::AudioProcessorValueTreeState& parameterState);
    ~KwJuce_ULKA_ZoomView() override;

    void resized() override;
    void actionListenerCallback (const juce::String& message) override;

    // Adds the module's panels as the next page of each holder.
    void addTAVO (KwJuce_ULKA_TAVO* module);
    // Shows module 1 to 8 and, outside group mode, marks its selector; any
    // other number is ignored.
    void setTavo (int moduleNumber);

    // Module 1 to 8's selector.
    KwJuce_ULKA_ZoomImageButton& button (int moduleNumber) { return *moduleButtons[(size_t) (moduleNumber - 1)]; }

    juce::TabbedComponent frontTabs { juce::TabbedButtonBar::TabsAtTop };
    juce::TabbedComponent rearTabs { juce::TabbedButtonBar::TabsAtTop };
    KwJuce_View lowerStrip;
    std::array<KwJuce_ULKA_ZoomImageButton, 4> lowerButtons;
    KwJuce_View upperStrip;
    std::array<KwJuce_ULKA_ZoomImageButton, 4> upperButtons;
    std::array<KwJuce_ULKA_ZoomImageButton*, 8> moduleButtons {};
    kestrow::ValueTreeListener lockListener;
    Kestrow::AsyncAudioParameterListener editModeListener;
    bool groupMode = false;
    KwJuce_ULKA_TAVOView& overview;
    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree* const perInstanceTree;

private:
    void select (KwJuce_ULKA_ZoomImageButton& clicked);
    void showLock (juce::ValueTree& node, const juce::Identifier& property);
    void showModuleLock (int moduleNumber, bool isLocked);
    void showEditMode();
    static void layOutStrip (KwJuce_View& strip, std::array<KwJuce_ULKA_ZoomImageButton, 4>& buttons);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_ZoomView)
};
