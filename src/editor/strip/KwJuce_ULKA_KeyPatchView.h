#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/GUIAttachment.h"
#include "controls/KwJuce_DiagonalButton.h"
#include "controls/KwJuce_ImageBPMDisplay.h"
#include "controls/KwJuce_TextDisplay.h"
#include "controls/KwJuce_ULKA_ImageButton.h"
#include "controls/KwJuce_ULKA_LED.h"
#include "controls/KwJuce_ULKA_Switch.h"
#include "controls/KwJuce_View.h"
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"
#include "editor/strip/KeyPatchBrowser.h"
#include "editor/strip/KwJuce_ULKA_Keyboard.h"
#include "editor/strip/KwJuce_ULKA_PatchRecallButton.h"
#include "editor/strip/SVG_Button.h"
#include "resources/Images.h"
#include "sequencer/KwJuce_ULKA_SequencerDelayView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class UlkaAudioProcessor;
class ULKA_PatchManager;

// The strip under the module view: the parameter read-out with the PATCH row
// (browser, mono and poly starting patches, four patch slots, previous and
// next), the KEYBOARD switches, the sequencer and effects switches with the
// effects lock, the page switch, the MIDI-learn and settings buttons, the
// logos, and a page area below that shows either the on-screen keyboard or
// the sequencer page.
//
// The owner sets undoManager, then calls attachParameters once. The CC,
// CLEAR and cog buttons get their callbacks from the owner. BROWSE and SAVE
// open and close the browser only through the "isBrowserVisible" setting,
// which the owner follows; their lights follow whichever browser panel shows.
// Every message of the sequencer page leaves through this strip unchanged.
class KwJuce_ULKA_KeyPatchView : public KwJuce_View,
                                 public juce::ActionListener,
                                 private juce::ComponentListener
{
public:
    // browser may be null (no patch browser): its buttons then do nothing.
    KwJuce_ULKA_KeyPatchView (UlkaAudioProcessor& processor, KeyPatchBrowser* browser);
    ~KwJuce_ULKA_KeyPatchView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Learn mode for the controls of learnableViews only, in list order.
    void setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state) override;
    void actionListenerCallback (const juce::String& message) override;

    void attachParameters (juce::AudioProcessorValueTreeState& state, KwJuce_TextDisplay& display);

    static constexpr int numBindings = 8;
    static const std::array<juce::String, numBindings>& boundParameterIDs();
    // The bound controls in binding order.
    std::array<KwJuce_View*, numBindings> boundControls();

    // The modifier keys at the moment of a click; the quick save's Command
    // test reads them here, so tests can press keys without a keyboard.
    std::function<juce::ModifierKeys()> currentModifiers { [] { return juce::ModifierKeys::getCurrentModifiersRealtime(); } };

    std::vector<KwJuce_View*> learnableViews;
    juce::TabbedComponent pages { juce::TabbedButtonBar::TabsAtTop };
    KwJuce_ULKA_Keyboard keyboard;
    KwJuce_ULKA_SequencerDelayView sequencerPage;

    KwJuce_View keyboardSection;
    juce::Label keyboardTitle, polyCaption, monoCaption, legatoCaption, unisonCaption, unisonOnCaption, resetCaption,
        continuousCaption, splitCaption, splitOnCaption;
    KwJuce_ULKA_Switch voiceModeSwitch, unisonSwitch, polyCycleSwitch, splitSwitch;

    juce::Label parameterDisplayCaption;
    std::array<juce::Label, 10> patchRowCaptions;
    KwJuce_TextDisplay textDisplay;
    KwJuce_ImageBPMDisplay tempoDisplay;
    KwJuce_ULKA_ImageButton browseButton, saveButton, monoButton, polyButton;
    std::array<std::unique_ptr<KwJuce_ULKA_PatchRecallButton>, 4> patchSlotButtons;
    KwJuce_ULKA_ImageButton prevButton, nextButton;
    juce::Path patchBracket;

    juce::Label patchCaption, sequencerCaption, sequencerOnCaption;
    KwJuce_ULKA_ImageButton sequencerOnButton;
    KwJuce_ULKA_LED sequencerLED;
    juce::Label fxCaption, fxOnCaption, fxLockCaption;
    KwJuce_ULKA_ImageButton fxOnButton, fxLockButton;
    juce::Label pageCaption;
    KwJuce_DiagonalButton pageSwitch;
    juce::Label learnCaption;
    KwJuce_ULKA_ImageButton learnButton;
    kestrow::gui::SVG_Button settingsButton;
    juce::Label clearCaption;
    KwJuce_ULKA_ImageButton clearButton;

    UlkaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::shared_ptr<juce::ValueTree> userSettings;
    ULKA_PatchManager& patchManager;
    KeyPatchBrowser* patchBrowser;

    std::array<std::unique_ptr<GUIAttachment>, numBindings> attachments;
    Kestrow::AsyncAudioParameterListener sequencerOnListener;

    Images images;
    juce::ImageComponent brandLogoView, productLogoView;
    ULKA_ZUZ_StyleSheet styleSheet;

    // The patch-row buttons left to right, slots included.
    std::array<KwJuce_ULKA_ImageButton*, 10> patchRowButtons();

private:
    void componentVisibilityChanged (juce::Component& component) override;

    void browseClicked();
    void saveClicked (float newValue);
    void showBrowserLights();
    void pageSwitched (float newValue);
    void zoomSequencer (float newValue);
    void lockSection (float newValue, const std::vector<KwJuce_View*>& controls, const juce::Identifier& lockNode);
    void setBrowserVisibleSetting (bool visible);
    void selectLibraryPatch (const juce::String& name);

    void setUpKeyboardSection();
    void setUpPatchSection();
    void setUpSwitchRow();
    void layOutKeyboardSection (float W, float H);
    void layOutPatchSection (float W, float H);
    void layOutSwitchRow (float W, float H);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_KeyPatchView)
};
