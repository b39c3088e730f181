/*
 * Builds the strip in three setup passes (keyboard section, patch row, switch row) and lays it out
 * again in the same order on every resize, because later sections measure the bounds of earlier
 * ones. attachParameters connects eight controls to their parameters, in the order given by the
 * two bound lists. The patch row works through a KeyPatchBrowser. BROWSE and SAVE write the
 * browser-visibility user setting and ask the browser for a panel. Visibility changes on the
 * browser's three components come back through componentVisibilityChanged, which relights the two
 * buttons. The sequencer and effects lock switches share lockSection, which marks the listed
 * sequencer-page controls as locked and stores the lock in the parameter tree.
 */
#include "editor/strip/KwJuce_ULKA_KeyPatchView.h"

#include "controls/CentredPlacement.h"
#include "controls/LayoutTable.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <initializer_list>
#include <tuple>
#include <utility>

namespace
{
namespace SN = Constants::StateNodes;

// Outline and caption colour for the keyboard section and the switch row.
const juce::Colour cream { 0xffeae2d6 };
// Shared fill for the keyboard section, its switches and the sequencer LED, so that the switches
// and the LED blend into the panel behind them.
const juce::Colour sectionFill { 0xff212123 };

// Sets the label's text without notifying listeners. Captions are centred unless the caller passes
// another justification, as the page caption does.
void caption (juce::Label& label, const juce::String& text, juce::Colour colour,
              juce::Justification justification = juce::Justification::centred)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setColour (juce::Label::textColourId, colour);
    // Captions overlap their controls' edges; clicks belong to the controls.
    label.setInterceptsMouseClicks (false, false);
}

using CentredPlacement::place;
}

KwJuce_ULKA_KeyPatchView::KwJuce_ULKA_KeyPatchView (UlkaAudioProcessor& p, KeyPatchBrowser* browser)
    : keyboard (p.getKeyboardState(), p.getParameterState()),
      sequencerPage (p),
      textDisplay (p),
      settingsButton (BinaryData::cogglyph_svg, BinaryData::cogglyph_svgSize, {}),
      processor (p),
      parameters (p.getParameterState()),
      userSettings (p.getUserSettings()),
      patchManager (p.getPatchManager()),
      patchBrowser (browser)
{
    // The slot buttons are built here rather than as plain members because each one needs a name
    // string. The names run "m1" to "m4", since i + 1 makes them one-based.
    for (size_t i = 0; i < patchSlotButtons.size(); ++i)
        patchSlotButtons[i] = std::make_unique<KwJuce_ULKA_PatchRecallButton> (p.getParameterState(), "m" + juce::String (i + 1));

    // Must be set before setUpPatchSection, which paints the PATCH caption's background with this
    // colour.
    backgroundColour = styleSheet.getDarkBackgroundColour().darker (0.25f);

    brandLogoView.setImage (images.brandLogo, juce::RectanglePlacement::centred);
    productLogoView.setImage (images.productLogo, juce::RectanglePlacement::centred);
    addAndMakeVisible (brandLogoView);
    addAndMakeVisible (productLogoView);
    setWantsKeyboardFocus (true);
    pages.setOutline (0);

    setUpKeyboardSection();
    setUpPatchSection();
    setUpSwitchRow();

    sequencerPage.addActionListener (this);

    // The page area is not given ownership of either page. Tab 0 is the keyboard and tab 1 is the
    // sequencer, which are the values pageSwitched turns into a tab index.
    pages.addTab ("Keyboard", juce::Colour (0xff31322d), &keyboard, false);
    pages.addTab ("Sequencer", cream, &sequencerPage, false);
    // A depth of zero hides the tab bar, so the page switch is the only way to change pages.
    pages.setTabBarDepth (0);
    addAndMakeVisible (pages);

    // Listening to all three browser components means any show or hide, from whatever cause,
    // reaches componentVisibilityChanged. The destructor removes the same three listeners.
    if (patchBrowser != nullptr)
    {
        patchBrowser->browserComponent().addComponentListener (this);
        patchBrowser->savePanel().addComponentListener (this);
        patchBrowser->libraryPanel().addComponentListener (this);
    }
}

// The voice-mode, unison, poly-cycle and split switches in their framed
// section, with their captions.
void KwJuce_ULKA_KeyPatchView::setUpKeyboardSection()
{
    keyboardSection.dashedOutline = true;
    keyboardSection.cornerSize = 10;
    keyboardSection.dashLength = 2;
    keyboardSection.backgroundColour = sectionFill;
    keyboardSection.outlineColour = cream;

    // One list serves both for styling the labels and for adding them to the section, so each
    // caption is handled exactly once.
    const std::initializer_list<std::pair<juce::Label*, const char*>> keyboardCaptions {
        { &keyboardTitle, "KEYBOARD" }, { &polyCaption, "POLY" }, { &monoCaption, "MONO" },
        { &legatoCaption, "LEGATO" }, { &unisonCaption, "UNISON" }, { &unisonOnCaption, "ON" },
        { &resetCaption, "RESET" }, { &continuousCaption, "CONTINUOUS" }, { &splitCaption, "SPLIT" },
        { &splitOnCaption, "ON" }
    };

    for (const auto& [label, words] : keyboardCaptions)
        caption (*label, words, cream);

    // The voice-mode switch goes up to 2, one step for each of the POLY, MONO and LEGATO captions
    // placed around it.
    voiceModeSwitch.maximum = 2.0f;

    for (auto* s : { &unisonSwitch, &polyCycleSwitch, &splitSwitch })
        s->defaultValue = 0.0f;

    for (auto* s : { &voiceModeSwitch, &unisonSwitch, &polyCycleSwitch, &splitSwitch })
    {
        s->outlineThickness = 0;
        s->backgroundColour = sectionFill;
    }

    addAndMakeVisible (keyboardSection);

    // The captions become children of keyboardSection, so layOutKeyboardSection places them in the
    // section's coordinates, not the strip's.
    for (const auto& entry : keyboardCaptions)
        keyboardSection.addAndMakeVisible (entry.first);

    // This order (voice mode, split, poly cycle, unison) is the order in which setMIDILearn visits
    // them.
    for (auto* s : { &voiceModeSwitch, &splitSwitch, &polyCycleSwitch, &unisonSwitch })
    {
        keyboardSection.addAndMakeVisible (s);
        learnableViews.push_back (s);
    }
}

// The parameter read-out, the tempo and the patch buttons below them.
void KwJuce_ULKA_KeyPatchView::setUpPatchSection()
{
    caption (parameterDisplayCaption, "PARAMETER DISPLAY", juce::Colours::white);
    // The index of each text matches patchRowButtons, and the loop below depends on
    // patchRowCaptions also holding ten labels.
    static const char* const rowTexts[] { "BROWSE", "SAVE", "MONO", "POLY", "M-1", "M-2", "M-3", "M-4", "PREV", "NEXT" };

    for (size_t i = 0; i < patchRowCaptions.size(); ++i)
        caption (patchRowCaptions[i], rowTexts[i], juce::Colours::white);

    caption (patchCaption, "PATCH", juce::Colours::white);
    // Covers the bracket line behind it, so the bracket reads as a heading.
    patchCaption.setColour (juce::Label::backgroundColourId, backgroundColour);

    addAndMakeVisible (parameterDisplayCaption);

    for (auto& label : patchRowCaptions)
        addAndMakeVisible (label);

    addAndMakeVisible (patchCaption);

    browseButton.valueCallback = [this] (float) { browseClicked(); };
    saveButton.valueCallback = [this] (float v) { saveClicked (v); };
    // MONO and POLY go straight to the patch manager's library by name, so unlike PREV and NEXT
    // they still work when there is no browser.
    monoButton.valueCallback = [this] (float) { selectLibraryPatch ("Mono"); };
    polyButton.valueCallback = [this] (float) { selectLibraryPatch ("Poly"); };
    // The browser is checked when the button is clicked, so a null browser makes PREV and NEXT do
    // nothing.
    prevButton.valueCallback = [this] (float) {
        if (patchBrowser != nullptr)
            patchBrowser->selectPrev (false);
    };
    nextButton.valueCallback = [this] (float) {
        if (patchBrowser != nullptr)
            patchBrowser->selectNext (false);
    };

    // BROWSE and SAVE keep their toggle setting because showBrowserLights sets their lit state.
    for (auto* b : { &monoButton, &polyButton, &prevButton, &nextButton })
        b->toggle = false;

    addAndMakeVisible (textDisplay);
    // Shown beside the read-out: the tempo is otherwise nowhere on the strip.
    addAndMakeVisible (tempoDisplay);

    for (auto* b : patchRowButtons())
        addAndMakeVisible (b);
}

// The row of switches above the pages: sequencer and effects on, the
// effects lock, the page switch, the settings cog, and MIDI learn.
void KwJuce_ULKA_KeyPatchView::setUpSwitchRow()
{
    caption (sequencerCaption, "SEQUENCER", cream);
    caption (sequencerOnCaption, "ON", cream);
    caption (fxCaption, "FX", cream);
    caption (fxOnCaption, "ON", cream);
    caption (fxLockCaption, "LOCK", cream);
    // Right-justified so the text ends next to the page switch, which it is placed to the left of.
    caption (pageCaption, "SEQ/FX", cream, juce::Justification::centredRight);

    pageSwitch.bottomRight = true;
    pageSwitch.outlineThickness = 1;
    pageSwitch.shadowSize = 3;
    pageSwitch.cornerSize = 4;
    pageSwitch.setValue (0.0f);
    pageSwitch.backgroundColour = juce::Colour (0xff2f2d2e);
    pageSwitch.outlineColour = juce::Colour (0xffc6c7c4);
    pageSwitch.foregroundColour = juce::Colour (0xffa68700);
    pageSwitch.onColour = juce::Colour (0xfffefcd7);

    caption (learnCaption, "CC", cream);
    caption (clearCaption, "CLEAR", cream);
    sequencerLED.backgroundColour = sectionFill;

    for (juce::Component* c : std::initializer_list<juce::Component*> { &sequencerCaption, &sequencerLED, &sequencerOnCaption,
                                                                        &sequencerOnButton, &fxOnCaption, &fxLockCaption,
                                                                        &fxCaption, &pageCaption })
        addAndMakeVisible (c);

    // The sequencer-on button was already added through the list above; here it only joins MIDI
    // learn.
    learnableViews.push_back (&sequencerOnButton);

    for (auto* b : { &fxOnButton, &fxLockButton })
    {
        addAndMakeVisible (b);
        learnableViews.push_back (b);
    }

    addAndMakeVisible (pageSwitch);
    // The cog's black is drawn in light grey by the button itself.
    settingsButton.setName ("button");
    addAndMakeVisible (settingsButton);

    pageSwitch.valueCallback = [this] (float v) { pageSwitched (v); };
    sequencerPage.zoomButton.valueCallback = [this] (float v) { zoomSequencer (v); };
    // Both lock switches use lockSection. The sequencer lock passes the sequencer-page controls
    // and SequencerLockState; the effects lock passes the effects controls and FXLockState.
    sequencerPage.lockButton.valueCallback = [this] (float v) {
        lockSection (v, sequencerPage.sequencerComponents, SN::SequencerLockState);
    };
    fxLockButton.valueCallback = [this] (float v) { lockSection (v, sequencerPage.fxComponents, SN::FXLockState); };

    addAndMakeVisible (learnCaption);
    addAndMakeVisible (learnButton);
    clearButton.toggle = false;
    addAndMakeVisible (clearButton);
    addAndMakeVisible (clearCaption);
    // CLEAR and its caption start hidden, and nothing in this file shows them again.
    clearCaption.setVisible (false);
    clearButton.setVisible (false);
}

KwJuce_ULKA_KeyPatchView::~KwJuce_ULKA_KeyPatchView()
{
    if (patchBrowser != nullptr)
    {
        // These are the same three components the constructor registered with, so no listener
        // outlives the strip.
        patchBrowser->browserComponent().removeComponentListener (this);
        patchBrowser->savePanel().removeComponentListener (this);
        patchBrowser->libraryPanel().removeComponentListener (this);
    }

    sequencerPage.removeActionListener (this);
    // The two pages are members, not owned by the page area: take them out
    // of it before they go.
    pages.clearTabs();
}

std::array<KwJuce_ULKA_ImageButton*, 10> KwJuce_ULKA_KeyPatchView::patchRowButtons()
{
    // The order matches rowTexts and the left-to-right layout loop. The slot pointers are valid
    // once the constructor has filled patchSlotButtons.
    return { &browseButton, &saveButton, &monoButton, &polyButton,
             patchSlotButtons[0].get(), patchSlotButtons[1].get(), patchSlotButtons[2].get(), patchSlotButtons[3].get(),
             &prevButton, &nextButton };
}

//==============================================================================
void KwJuce_ULKA_KeyPatchView::setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state)
{
    for (auto* view : learnableViews)
        view->setMIDILearn (learn, state);
}

void KwJuce_ULKA_KeyPatchView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

//==============================================================================
const std::array<juce::String, KwJuce_ULKA_KeyPatchView::numBindings>& KwJuce_ULKA_KeyPatchView::boundParameterIDs()
{
    namespace K = ParameterSuffix::Keyboard;
    // Built once on first call. Entry i names the parameter for boundControls()[i], so both lists
    // must keep the same order and length numBindings.
    static const std::array<juce::String, numBindings> ids {
        K::KeyboardVoiceMode, K::KeyboardUnison, K::KeyboardPolyCycle, K::KeyboardSplit, K::KeyboardSplitPosition,
        ParameterSuffix::Sequencer::SequencerOn, ParameterSuffix::Delay::DelayBypass, ParameterSuffix::Global::GlobalTempo
    };
    return ids;
}

std::array<KwJuce_View*, KwJuce_ULKA_KeyPatchView::numBindings> KwJuce_ULKA_KeyPatchView::boundControls()
{
    // The split slider at index 4 and the tempo display at index 7 are the two entries left out of
    // MIDI learn below.
    return { &voiceModeSwitch, &unisonSwitch, &polyCycleSwitch, &splitSwitch, &keyboard.splitSlider,
             &sequencerOnButton, &fxOnButton, &tempoDisplay };
}

void KwJuce_ULKA_KeyPatchView::attachParameters (juce::AudioProcessorValueTreeState& state, KwJuce_TextDisplay& display)
{
    const auto& ids = boundParameterIDs();
    const auto controls = boundControls();

    // Every bound control but the split slider and the tempo display takes
    // part in MIDI learn, which finds a control's parameter by this ID.
    for (const auto i : { 0, 1, 2, 3, 5, 6 })
        controls[(size_t) i]->parameterID = ids[(size_t) i];

    for (size_t i = 0; i < attachments.size(); ++i)
    {
        // The old attachment is destroyed before the new one is made, so calling again never
        // leaves two attachments driving one control.
        attachments[i].reset();
        attachments[i] = std::make_unique<GUIAttachment> (state.getParameter (ids[i]), *controls[i], undoManager, &display, true);
    }

    sequencerOnListener.attachToParameter (nullptr);
    sequencerOnListener.attachToParameter (state.getParameter (ParameterSuffix::Sequencer::SequencerOn));
    // The LED follows SequencerOn twice: through the callback for later changes, and through the
    // direct read below so that it is right before the first change arrives.
    sequencerOnListener.setCallback ([this] { sequencerLED.KwJuce_View::setValue (sequencerOnListener.getValue()); });
    sequencerLED.KwJuce_View::setValue (sequencerOnListener.getValue());
}

//==============================================================================
void KwJuce_ULKA_KeyPatchView::setBrowserVisibleSetting (bool visible)
{
    // Without user settings nothing is stored. Passing a null undo manager keeps the change out of
    // undo history.
    if (userSettings != nullptr)
        userSettings->setProperty (SN::BrowserVisibility, visible, nullptr);
}

void KwJuce_ULKA_KeyPatchView::browseClicked()
{
    if (patchBrowser == nullptr)
        return;

    // Cases: when hidden, the setting becomes true. When visible with the save panel, the setting
    // is unchanged and the call below switches to the library. When visible without the save
    // panel, the setting becomes false. showLoadMenu runs in every case.
    const auto browserVisible = patchBrowser->browserComponent().isVisible();

    // Opens the browser, or closes it when it already shows the library;
    // from the save panel it only switches panels.
    if (! browserVisible || ! patchBrowser->savePanel().isVisible())
        setBrowserVisibleSetting (! browserVisible);

    patchBrowser->showLoadMenu (true);
    showBrowserLights();
}

void KwJuce_ULKA_KeyPatchView::saveClicked (float newValue)
{
    if (patchBrowser == nullptr)
        return;

    // Command-click saves straight over the file and skips the panel logic entirely.
    if (currentModifiers().isCommandDown())
    {
        patchBrowser->doQuickSave();
        // A quick save opens nothing, so the light stays as it was.
        saveButton.KwJuce_View::setValue (newValue == 0.0f ? 1.0f : 0.0f);
        return;
    }

    const auto browserVisible = patchBrowser->browserComponent().isVisible();

    // The mirror of browseClicked. When hidden, the browser opens. When the save panel is already
    // showing, the browser closes. When the library is showing, the setting is unchanged and only
    // the panel switches.
    if (! browserVisible || patchBrowser->savePanel().isVisible())
        setBrowserVisibleSetting (! browserVisible);

    patchBrowser->showSaveMenu();
    showBrowserLights();
}

void KwJuce_ULKA_KeyPatchView::selectLibraryPatch (const juce::String& name)
{
    patchManager.getLibrary().selectPatch (name, true);
}

void KwJuce_ULKA_KeyPatchView::componentVisibilityChanged (juce::Component& component)
{
    if (patchBrowser == nullptr)
        return;

    // When the browser is hidden by some other means, the setting is cleared, so the owner, which
    // follows the setting, does not show it again.
    if (&component == &patchBrowser->browserComponent() && ! component.isVisible())
        setBrowserVisibleSetting (false);

    showBrowserLights();
}

void KwJuce_ULKA_KeyPatchView::showBrowserLights()
{
    if (patchBrowser == nullptr)
        return;

    // Whoever shows the browser (a button, the key, a reopened editor), the
    // lit button names the panel in sight; both are dark while it is hidden.
    const auto shown = patchBrowser->browserComponent().isVisible();
    // If the save panel and the library are both visible, the save panel wins: SAVE lights and
    // BROWSE stays dark.
    const auto saving = shown && patchBrowser->savePanel().isVisible();
    const auto browsing = shown && ! saving && patchBrowser->libraryPanel().isVisible();

    browseButton.KwJuce_View::setValue (browsing ? 1.0f : 0.0f);
    saveButton.KwJuce_View::setValue (saving ? 1.0f : 0.0f);
}

//==============================================================================
void KwJuce_ULKA_KeyPatchView::pageSwitched (float newValue)
{
    // Truncation maps the switch value 0 to the keyboard tab and 1 to the sequencer tab.
    const auto page = (int) newValue;
    pages.setCurrentTabIndex (page, true);
    // Names the page that the next click shows.
    pageCaption.setText (page == 1 ? "KBD" : "SEQ/FX", juce::dontSendNotification);
}

void KwJuce_ULKA_KeyPatchView::zoomSequencer (float newValue)
{
    // Calling resized directly lays the page out again for the zoom without any change of size.
    sequencerPage.sequencerZoomed = newValue != 0.0f;
    sequencerPage.resized();
}

void KwJuce_ULKA_KeyPatchView::lockSection (float newValue, const std::vector<KwJuce_View*>& controls,
                                            const juce::Identifier& lockNode)
{
    const auto isLocked = newValue != 0.0f;
    // Both lock switches write this one page-wide flag, whichever section they lock.
    sequencerPage.locked = isLocked;
    sequencerPage.repaint();

    for (auto* c : controls)
    {
        c->locked = isLocked;
        c->repaint();
    }

    // Locked controls stopped following their parameters: show where they are now.
    if (! isLocked)
        sequencerPage.refreshComponents();

    // If the lock node is missing from the parameter tree, the lock still applies on screen but is
    // not stored.
    if (auto node = parameters.state.getChildWithName (lockNode); node.isValid())
        node.setProperty (SN::LockState, isLocked, nullptr);
}

//==============================================================================
void KwJuce_ULKA_KeyPatchView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    const auto t = textDisplay.getBounds().toFloat();
    const auto left = t.getX() + 0.02f * t.getWidth();
    const auto right = t.getX() + 0.98f * t.getWidth();
    const auto foot = t.getY() + 1.25f * t.getHeight();
    const auto top = t.getY() + 1.15f * t.getHeight();

    // The path is a member but is rebuilt on every paint, so it always follows the display's
    // current bounds.
    patchBracket.clear();
    patchBracket.startNewSubPath (left, foot);
    patchBracket.lineTo (left, top);
    patchBracket.lineTo (right, top);
    patchBracket.lineTo (right, foot);

    g.setColour (juce::Colours::grey);
    g.strokePath (patchBracket, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KwJuce_ULKA_KeyPatchView::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // The order is required: the patch section reads keyboardSection's height, and the switch row
    // reads the patch buttons and the text display.
    layOutKeyboardSection (W, H);
    layOutPatchSection (W, H);
    layOutSwitchRow (W, H);

    // The logos sit against the right edge with a margin on each side. With W = 1000, w0 = 260 and
    // m = 30, so the brand logo starts at x = 770 and is 200 wide. jmax keeps a very narrow strip
    // from giving a negative width.
    const auto w0 = (int) (0.26f * W);
    const auto m = (int) (0.03f * W);
    brandLogoView.setBounds (getWidth() - w0 + m, 0, juce::jmax (0, w0 - 2 * m), (int) (0.3f * H));

    const auto w1 = (int) (0.145f * W);
    const auto m1 = (int) (0.034f * W);
    productLogoView.setBounds (getWidth() - w1 + m1, 0, juce::jmax (0, w1 - 2 * m1), (int) (0.55f * H));

    // The pages fill the bottom 57% of the strip, below everything else.
    pages.setBounds (0, (int) (0.43f * H), getWidth(), (int) (0.57f * H));
}

void KwJuce_ULKA_KeyPatchView::layOutKeyboardSection (float W, float H)
{
    // a is the switch height and b the width unit: the voice-mode switch is 3b wide and the other
    // three are 2b.
    const auto a = 0.08f * H;
    const auto b = 0.07f * H;
    const auto P = (int) (0.332f * H);
    const auto Q = (int) (0.04f * H);
    const auto captionFont = getOptimaFont().withHeight (0.0375f * H);

    auto& K = keyboardSection;
    place (K, (int) (0.225f * W), (int) (0.325f * H), (int) (0.16f * W), (int) (0.2f * H));
    // Dash sizes and corners scale with width, so the dashed outline keeps its look at any size.
    K.dashLength = (int) (0.00375f * W);
    K.dashThickness = 0.0002666f * W;
    K.dashGap = (int) (0.00225f * W);
    K.cornerSize = (int) (0.01f * W);

    const auto kw = (float) K.getWidth();
    const auto kh = (float) K.getHeight();

    // The voice-mode and poly-cycle switches are placed by their left edge at 17.5% of the
    // section, with a / 2 subtracted so that their middle falls on 45% and 85% of its height, the
    // same rows the unison and split switches are placed on.
    voiceModeSwitch.setBounds ((int) (0.175f * kw), (int) (0.45f * kh - a / 2.0f), (int) (3.0f * b), (int) a);
    place (unisonSwitch, (int) (2.0f * b), (int) a, (int) (0.775f * kw), (int) (0.45f * kh));
    polyCycleSwitch.setBounds ((int) (0.175f * kw), (int) (0.85f * kh - a / 2.0f), (int) (2.0f * b), (int) a);
    place (splitSwitch, (int) (2.0f * b), (int) a, (int) (0.775f * kw), (int) (0.85f * kh));

    keyboardTitle.setFont (getOptimaFont().withHeight (0.06f * H));
    place (keyboardTitle, K.getWidth(), (int) (0.2f * kh), (int) (0.5f * kw), (int) (0.1f * kh));

    for (auto* label : { &polyCaption, &monoCaption, &legatoCaption, &unisonCaption, &unisonOnCaption, &resetCaption,
                         &splitCaption, &splitOnCaption, &continuousCaption })
        label->setFont (captionFont);

    const auto voiceMode = voiceModeSwitch.getBounds().toFloat();
    const auto polyCycle = polyCycleSwitch.getBounds().toFloat();

    placeAll ({ { &polyCaption, -0.175f, 0.5f, P, Q }, { &monoCaption, 0.5f, -0.15f, P, Q }, { &legatoCaption, 1.275f, 0.5f, P, Q } },
              voiceMode);
    placeAll ({ { &unisonCaption, 0.5f, -0.15f, P, Q }, { &unisonOnCaption, 1.175f, 0.5f, P, Q } }, unisonSwitch.getBounds().toFloat());
    placeAll ({ { &splitCaption, 0.5f, -0.15f, P, Q }, { &splitOnCaption, 1.175f, 0.5f, P, Q } }, splitSwitch.getBounds().toFloat());

    // CONTINUOUS is measured by the wider voice-mode switch, so the word
    // clears the narrower poly-cycle switch.
    placeAll ({ { &resetCaption, -0.3f, 0.5f, P, Q } }, polyCycle);
    placeAll ({ { &continuousCaption, 1.215f, 0.5f, P, Q } }, polyCycle.withWidth (voiceMode.getWidth()));
}

void KwJuce_ULKA_KeyPatchView::layOutPatchSection (float W, float H)
{
    const auto P = (int) (0.332f * H);
    const auto Q = (int) (0.04f * H);
    const auto captionFont = getOptimaFont().withHeight (0.0375f * H);

    place (textDisplay, (int) (0.42f * W), (int) (0.095f * H), (int) (W / 2.0f), (int) (0.11f * H));
    place (tempoDisplay, (int) (0.04f * W), (int) (0.095f * H), (int) (0.74f * W), (int) (0.11f * H));

    const auto T = textDisplay.getBounds();
    const auto tx = (float) T.getX();
    const auto ty = (float) T.getY();
    const auto tw = (float) T.getWidth();
    const auto th = (float) T.getHeight();
    // N is a button's size and G the gap between buttons. Ten buttons and nine gaps come to 0.66 +
    // 0.342, about 1.0 display widths, so the row spans the display.
    const auto N = 0.066f * tw;
    const auto G = 0.038f * tw;
    const auto S = (int) (0.8f * N);

    // The CC button sits at a fixed pixel offset from the top left, sized 0.8 N to match the other
    // small buttons.
    learnButton.setBounds (12, 15, S, S);
    learnCaption.setFont (captionFont);
    placeAll ({ { &learnCaption, 0.5f, 1.3f, P, Q } }, learnButton.getBounds().toFloat());

    // A quarter of the height not used by the keyboard section, capped at the full height, sets
    // how far CLEAR sits below CC. The keyboard section must therefore already be laid out.
    const auto M = juce::jmin ((int) H, (int) (0.25f * (H - (float) keyboardSection.getHeight())));
    clearButton.setBounds (12, M + 15, S, S);
    clearCaption.setFont (captionFont);
    placeAll ({ { &clearCaption, 0.5f, 1.3f, P, Q } }, clearButton.getBounds().toFloat());

    const auto buttons = patchRowButtons();

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const auto fi = (float) i;
        // With tx = 420 and tw = 500, N = 33 and G = 19, so button 0 goes at x = 436 and each
        // later button 52 pixels further right. The row sits 1.82 display heights below the
        // display's top.
        place (*buttons[i], (int) N, (int) N, (int) (tx + (fi + 0.5f) * N + fi * G), (int) (ty + 1.82f * th));
        patchRowCaptions[i].setFont (captionFont);
        placeAll ({ { &patchRowCaptions[i], 0.5f, 1.3f, P, Q } }, buttons[i]->getBounds().toFloat());
    }

    parameterDisplayCaption.setFont (captionFont);
    place (parameterDisplayCaption, P, Q, (int) (tx + 0.5f * tw), (int) (ty - 0.2f * th));
    patchCaption.setFont (captionFont);
    place (patchCaption, (int) (0.5f * (float) P), Q, (int) (tx + 0.5f * tw), (int) (ty + 1.19f * th));
}

void KwJuce_ULKA_KeyPatchView::layOutSwitchRow (float W, float H)
{
    const auto P = 0.332f * H;
    const auto Q = (int) (0.04f * H);
    const auto row = 0.38f * H;
    const auto N = 0.066f * (float) textDisplay.getWidth();
    const auto S = (int) (0.8f * N);
    const auto captionFont = getOptimaFont().withHeight (0.0375f * H);
    const auto groupFont = getOptimaFont().withHeight (0.05f * H);

    // The sequencer button and LED take their x from the patch row, so that row must already be
    // laid out. The integer division halves the slot's width before the conversion to float.
    const auto m4 = patchSlotButtons[3]->getBounds();
    place (sequencerOnButton, S, S, (int) ((float) m4.getX() + (float) (m4.getWidth() / 2)), (int) row);
    const auto prev = prevButton.getBounds();
    place (sequencerLED, S, S, (int) ((float) prev.getX() + 0.4f * (float) prev.getWidth()), (int) row);

    sequencerCaption.setFont (groupFont);
    place (sequencerCaption, (int) (2.0f * P), 2 * Q, (int) (0.545f * W), (int) row);
    sequencerOnCaption.setFont (captionFont);
    placeAll ({ { &sequencerOnCaption, 1.5f, 0.5f, (int) (0.5f * P), Q } }, sequencerOnButton.getBounds().toFloat());

    place (fxOnButton, S, S, (int) (0.74f * W), (int) row);
    place (fxLockButton, S, S, (int) (0.785f * W), (int) row);
    const auto fxOn = fxOnButton.getBounds();
    const auto fxLock = fxLockButton.getBounds();

    fxCaption.setFont (groupFont);
    place (fxCaption, (int) (2.0f * P), 2 * Q, (int) ((float) fxOn.getX() - 0.8f * (float) fxOn.getWidth()), (int) row);
    fxOnCaption.setFont (captionFont);
    place (fxOnCaption, (int) P, Q, (int) ((float) fxOn.getX() + 1.4f * (float) fxOn.getWidth()), (int) row);
    fxLockCaption.setFont (captionFont);
    place (fxLockCaption, (int) P, Q, (int) ((float) fxLock.getX() + 1.8f * (float) fxLock.getWidth()), (int) row);

    // The page switch and the settings cog share an x position at 98.75% of the width. The cog
    // sits near the top and the page switch on the switch row.
    place (pageSwitch, (int) (0.85f * N), (int) (0.85f * N), (int) (0.9875f * W), (int) row);
    const auto ps = pageSwitch.getBounds();
    pageCaption.setFont (captionFont);
    place (pageCaption, (int) (0.6f * P), Q, (int) ((float) ps.getX() - 1.1f * (float) ps.getWidth()), (int) row);

    place (settingsButton, S, S, (int) (0.9875f * W), (int) (0.05f * H));
}
