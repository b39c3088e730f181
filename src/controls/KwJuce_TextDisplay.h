#pragma once

#include "controls/KwJuce_View.h"
#include "controls/Timer.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class UlkaAudioProcessor;

// The editor's one text read-out: the current patch name, or for a while
// after a bound parameter moved, "Name: " and the parameter's value text.
// While a patch loads (the processor's show-patch-name flag) read-outs are
// held back for 4 s. A click on the value lets the user type a new one for
// the parameter last moved from a control. Message thread only.
class KwJuce_TextDisplay : public KwJuce_View,
                           public juce::Timer,
                           public KwJuce_UniversalPatchManager::Listener
{
public:
    static constexpr int holdMs = 4000;
    static constexpr int messageMs = 4000;
    static constexpr int defaultDisplayTimeMs = 15000;

    explicit KwJuce_TextDisplay (UlkaAudioProcessor& processor);
    ~KwJuce_TextDisplay() override;

    // The user-settings tree ("user") whose "parameterDisplayTimerLength"
    // sets how long a read-out stays; the owner's settings replay delivers
    // the current value. Replaces an earlier tree.
    void listenToUserSettings (juce::ValueTree userSettings);

    // Shows a parameter read-out (unless holding). The view is not used.
    void setTextEditor (juce::String valueText, juce::RangedAudioParameter* parameter, KwJuce_View* view);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;

    // End of a read-out or of a hold: the patch name returns.
    void timerCallback() override;

    void patchChanged (KwJuce_UniversalPatchManager*) override;
    // A quick save rewrote the current patch's file.
    void patchOverwritten (KwJuce_UniversalPatchManager*) override;
    // A save of the current patch failed: an error text instead of the
    // quick-save message, for as long, then the patch name.
    void patchSaveFailed (KwJuce_UniversalPatchManager*) override;

    bool hold = false;
    KwJuce_UniversalPatchManager* patchManager;
    int displayTime = defaultDisplayTimeMs;
    float fontHeightFactor = 0.6f;
    juce::GlowEffect glow;
    juce::Image screenImage;
    juce::Label patchNameLabel;
    juce::Label valueLabel;
    juce::Label nameLabel;
    juce::RangedAudioParameter* lastParameter = nullptr;
    UlkaAudioProcessor& processor;
    int nameWidth = 0;
    int lastNameWidth = 0;
    int textX = 0;
    int textY = 0;
    int textWidth = 0;
    int textHeight = 0;
    kestrow::Timer restoreTimer;
    juce::String patchName;

    static const juce::String quickSavedText;
    static const juce::String saveFailedText;
    static const juce::String welcomeText;

private:
    void showPatchLabel (const juce::String& text);
    void showMessage (const juce::String& text);
    void applyFont();
    void layOutLabels();
    void writeTypedValue();

    juce::ValueTree userSettings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_TextDisplay)
};
