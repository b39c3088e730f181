/*
 * Builds and tears down the editor. The constructor wires every panel to the processor's parameter
 * state, its undo manager and the strip's shared text display in a fixed sequence. It then
 * restores the stored section locks, edit mode and MIDI-learn state, and starts a 16 ms timer that
 * drains the processor's sequencer and module-activity queues into the sequencer page and the
 * modules' play LEDs. resized lays the panels out in proportion to the window, then re-places the
 * split strip and any open alerts. The destructor detaches each listener it added, drops open
 * alerts, and clears the learn target only when its control belongs to this editor.
 */
#include "editor/main/KwJuce_ULKA_GUI.h"

#include "editor/main/EditorRefresh.h"
#include "editor/settings/SettingsDialogueLauncher.h"
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"

namespace
{
namespace SN = Constants::StateNodes;

// The grid the constructor places the panels on; resized replaces it at once.
constexpr int baseWidth = 1456;
constexpr int baseHeight = 902;

// Slot m - 1 holds module m. mainView is declared before coronaHandler, so the modules already
// exist when the initialiser list calls this.
std::array<KwJuce_ULKA_TAVO*, 8> modulesOf (KwJuce_ULKA_MainView& view)
{
    std::array<KwJuce_ULKA_TAVO*, 8> modules {};

    for (int m = 1; m <= 8; ++m)
        modules[(size_t) (m - 1)] = &view.tavoView.module (m);

    return modules;
}
}

KwJuce_ULKA_GUI::KwJuce_ULKA_GUI (UlkaAudioProcessor& p)
    : processor (p),
      parameters (&p.getParameterState()),
      userSettings (p.getUserSettings()),
      browserLookAndFeel (std::make_unique<ULKA_ZUZ_StyleSheet>()),
      patchBrowser (p.getPatchManager(), std::make_unique<ULKA_ZUZ_StyleSheet>()),
      lowerVolumePanel (1, p),
      upperVolumePanel (2, p),
      mainView (p, p.getParameterState()),
      globalView (p),
      keyPatchView (p, &stripBrowser),
      infoView (juce::AudioProcessor::getWrapperTypeDescription (p.wrapperType)),
      undoManager (&p.getUndoManager()),
      coronaHandler (p.getParameterState(), modulesOf (mainView), { &lowerVolumePanel, &upperVolumePanel }),
      alertManager (this)
{
    defaultLookAndFeel.makeDefault();

    // Removed first in the destructor, together with the timer, so no message arrives while
    // members are being taken down.
    processor.addActionListener (this);

    // userSettings may be null; when present, its property changes reach valueTreePropertyChanged,
    // which shows or hides the patch browser and sets its font size.
    if (userSettings != nullptr)
        userSettings->addListener (this);

    // Both group panels hear the editor's keys for their Alt+A group editing.
    addKeyListener (&upperVolumePanel);
    addKeyListener (&lowerVolumePanel);

    placeChildren();
    wireModules();
    // The upper panel's four level knobs serve modules 5 to 8 and the lower panel's modules 1 to
    // 4; each panel also receives the other panel's level knobs.
    wireVolumePanel (upperVolumePanel, lowerVolumePanel, 5);
    wireVolumePanel (lowerVolumePanel, upperVolumePanel, 1);
    wireGlobalPanelAndStrip();
    applyStoredSectionLocks();
    installButtonCallbacks();

    // The attachments now exist, so each panel can show the stored values.
    for (int m = 1; m <= 8; ++m)
    {
        module (m).frontPanel.refreshComponents();
        module (m).rearPanel.refreshComponents();
    }

    applyStoredEditMode();
    refreshAllBindings();
    attachSplitAndZoomListeners();

    // Both buttons act on the processor's undo manager, shared with every panel wired above.
    globalView.undoButton.valueCallback = [this] (float) { undoManager->undo(); };
    globalView.redoButton.valueCallback = [this] (float) { undoManager->redo(); };

    // Visiting the sequencer page once lays it out; the keyboard shows.
    keyPatchView.pages.setCurrentTabIndex (1);
    keyPatchView.pages.setCurrentTabIndex (0);

    makeFirstLearnTarget();
    showArmedLearn();

    // The queues are set before the timer starts, because timerCallback dereferences them without
    // a null check.
    seqEventQueue = &processor.getSequencerEvents();
    tavoUpdatesQueue = &processor.getModuleActivity();
    startTimer (16);

    // Added after the panels and the split strip, so it lies above them; infoView is added after
    // it and lies above it.
    addChildComponent (patchBrowser);
    patchBrowser.setLookAndFeel (&browserLookAndFeel);
    patchBrowser.addComponentListener (this);
    // componentVisibilityChanged only reports later changes, so the strip's first state is set
    // here.
    splitStrip.setVisible (! patchBrowser.isVisible());
    addChildComponent (infoView);
    globalView.logo.addMouseListener (&logoClickOpensInfo, false);

    presetRequests.onSaveFailed = [this] (const juce::String& message) { showSaveError (message); };
    presetRequests.askToReplace = [this] (const juce::File& existing, std::function<void (bool)> answered)
    {
        // Button 0 is "Yes": only that index answers true, and any other index answers false.
        alertManager.createAndShowAlert ([answered] (int button) { answered (button == 0); }, "WARNING",
                                         "'" + existing.getFullPathName() + "' already exists.\nDo you want to replace it?",
                                         &alertLookAndFeel, "Yes", "No", {}, false, false);
    };

    // Empty slots are skipped.
    for (auto& slot : keyPatchView.patchSlotButtons)
        if (slot != nullptr)
            slot->onStoreFailed = [this] (const juce::String& message) { showSaveError (message); };
}

KwJuce_ULKA_GUI::~KwJuce_ULKA_GUI()
{
    processor.removeActionListener (this);
    stopTimer();
    patchBrowser.removeComponentListener (this);
    // The browser stops referring to browserLookAndFeel before the members are destroyed.
    patchBrowser.setLookAndFeel (nullptr);

    if (userSettings != nullptr)
        userSettings->removeListener (this);

    globalView.logo.removeMouseListener (&logoClickOpensInfo);
    removeKeyListener (&upperVolumePanel);
    removeKeyListener (&lowerVolumePanel);

    // An alert still open goes now, without its answer, while the
    // look-and-feel it is drawn with still exists.
    while (! alertManager.openAlerts.empty())
        alertManager.openAlerts.pop_back();

    // The learn target's control dies with this editor; the parameter stays
    // the target for the next one.
    auto& handler = processor.getMidiCCHandler();

    // Only a control that ownsControl recognises is cleared, so a target belonging to another
    // editor is left in place.
    if (auto* target = handler.getLearnTargetControl(); target != nullptr && ownsControl (*target))
        handler.clearLearnTargetControl();
}

bool KwJuce_ULKA_GUI::ownsControl (const juce::Component& control)
{
    // isParentOf searches the whole child hierarchy, so this catches every control that is
    // currently attached.
    if (isParentOf (&control))
        return true;

    // A module shows one panel at a time, and the zoom page one module: the
    // panels out of sight hang in no parent.
    for (int m = 1; m <= 8; ++m)
        for (const juce::Component* panel : { static_cast<juce::Component*> (&module (m).frontPanel),
                                              static_cast<juce::Component*> (&module (m).rearPanel) })
            if (panel == &control || panel->isParentOf (&control))
                return true;

    return false;
}

//==============================================================================
void KwJuce_ULKA_GUI::placeChildren()
{
    // Every panel placed through this sends its action messages to this editor; children added
    // later lie above earlier ones.
    const auto place = [this] (KwJuce_View& child, juce::Rectangle<int> bounds)
    {
        child.setBounds (bounds);
        child.addActionListener (this);
        child.setVisible (true);
        addAndMakeVisible (child);
    };

    // On the 1456 by 902 grid, the volume column is 152 wide with two halves of 307 (614 in all);
    // 152 + 1304 = 1456 across; the bottom row runs from 614 to 902, with 478 + 978 = 1456.
    place (lowerVolumePanel, { 0, 307, 152, 307 });
    place (upperVolumePanel, { 0, 0, 152, 307 });

    mainView.setBounds (152, 0, 1304, 614);
    mainView.addActionListener (this);
    addAndMakeVisible (mainView);
    reflipModules();

    place (globalView, { 0, 614, 478, 288 });
    place (keyPatchView, { 478, 614, 978, 288 });

    // Added last among the panels, so the strip is drawn over all of them.
    addAndMakeVisible (splitStrip);
}

void KwJuce_ULKA_GUI::reflipModules()
{
    for (int m = 1; m <= 8; ++m)
    {
        auto& tavo = module (m);
        // Passing through both tabs makes each index change announce, even when the target tab was
        // already current. A flipButton.value of 0 ends on tab 0, and any other value ends on tab
        // 1.
        tavo.setCurrentTabIndex (0, true);
        tavo.setCurrentTabIndex (1, true);
        tavo.setCurrentTabIndex (tavo.flipButton.value != 0.0f ? 1 : 0, true);
    }
}

void KwJuce_ULKA_GUI::wireModules()
{
    for (int m = 1; m <= 8; ++m)
    {
        auto& tavo = module (m);

        for (KwJuce_ULKA_Panel* panel : { static_cast<KwJuce_ULKA_Panel*> (&tavo.frontPanel),
                                          static_cast<KwJuce_ULKA_Panel*> (&tavo.rearPanel) })
        {
            // Both sides of a module share the editor's undo manager and the strip's text display.
            panel->undoManager = undoManager;
            panel->textDisplay = &keyPatchView.textDisplay;
        }

        tavo.frontPanel.attachGlobalParameters();
        tavo.frontPanel.createAttachments (true);
        tavo.rearPanel.createAttachments (true);
        tavo.initTAVOLockListener();
    }
}

void KwJuce_ULKA_GUI::wireVolumePanel (KwJuce_ULKA_VolumePanel& panel, KwJuce_ULKA_VolumePanel& otherPanel,
                                       int firstModule)
{
    panel.textDisplay = &keyPatchView.textDisplay;
    panel.undoManager = undoManager;

    // Pointers to the other panel's four level knobs, handed to attachParameters.
    std::array<KwJuce_View*, 4> otherLevels {};

    for (size_t i = 0; i < otherLevels.size(); ++i)
        otherLevels[i] = &otherPanel.levelKnobs[i];

    panel.attachParameters (*parameters, otherLevels);

    for (int i = 0; i < 4; ++i)
    {
        // With firstModule 5, i from 0 to 3 gives modules 5 to 8, and level knob i belongs to
        // module 5 + i.
        auto& tavo = module (firstModule + i);
        auto& level = panel.levelKnobs[(size_t) i];
        tavo.linkVelocityKnob (tavo.rearPanel.velocityAmpKnob, level, 10);
        tavo.frontPanel.setAmpKnob (&level);
        // The rear panel's AMPL pressure amount shows as the corona of this
        // knob, which lives on the group panel and not in the module.
        tavo.rearPanel.pressureTargetKnobs[1] = &level;
    }
}

void KwJuce_ULKA_GUI::wireGlobalPanelAndStrip()
{
    auto& display = keyPatchView.textDisplay;

    globalView.undoManager = undoManager;
    globalView.textDisplay = &display;
    globalView.attachParameters (*parameters);

    auto& page = keyPatchView.sequencerPage;
    keyPatchView.undoManager = undoManager;
    page.undoManager = undoManager;
    page.textDisplay = &display;
    keyPatchView.attachParameters (*parameters, display);
    page.attachParameters (*parameters);
    page.heldKey = &processor.getHeldKey();
}

void KwJuce_ULKA_GUI::applyStoredSectionLocks()
{
    auto& page = keyPatchView.sequencerPage;

    // A missing node reads as void, which is 0: unlocked.
    const auto storedLock = [this] (const juce::Identifier& node)
    {
        return (float) parameters->state.getChildWithName (node).getProperty (SN::LockState);
    };

    // Sets the lock button, marks each control locked or not, and returns whether the section is
    // locked.
    const auto show = [&page] (KwJuce_View& lockButton, const std::vector<KwJuce_View*>& controls, float stored)
    {
        lockButton.setValue (stored);

        for (auto* c : controls)
        {
            c->locked = stored != 0.0f;
            c->repaint();
        }

        return stored != 0.0f;
    };

    // Patch loads keep a locked section's values whether or not it shows,
    // so the effects lock is shown as faithfully as the sequencer lock.
    const auto sequencerLocked = show (page.lockButton, page.sequencerComponents, storedLock (SN::SequencerLockState));
    const auto effectsLocked = show (keyPatchView.fxLockButton, page.fxComponents, storedLock (SN::FXLockState));
    // The page counts as locked when either section is; for example, sequencer 0 and effects 1
    // give true.
    page.locked = sequencerLocked || effectsLocked;
    page.repaint();
}

void KwJuce_ULKA_GUI::applyStoredEditMode()
{
    const auto stored = parameters->getRawParameterValue (ParameterSuffix::Global::EditMode)->load();

    // A stored 1 leaves the panels as constructed and sets neither the group button nor the offset
    // button.
    if (stored == 1.0f)
        return;

    // The float is truncated to an int; for example, 2.0 becomes mode 2.
    const auto mode = (UlkaAudioProcessor::EditMode) (int) stored;
    processor.setTAVOEditMode (mode);

    for (int m = 1; m <= 8; ++m)
    {
        module (m).frontPanel.setEditMode (mode);
        module (m).rearPanel.setEditMode (mode);
    }

    // Only the group and offset modes light a button; any other mode lights none.
    if (mode == UlkaAudioProcessor::groupEditMode)
        globalView.groupButton.setValue (1.0f);
    else if (mode == UlkaAudioProcessor::offsetEditMode)
        globalView.offsetButton.setValue (1.0f);
}

void KwJuce_ULKA_GUI::refreshAllBindings()
{
    keyPatchView.sequencerPage.refreshComponents();

    // Generic, so that it serves each panel's attachment container; null entries are skipped.
    const auto refresh = [] (auto& attachments)
    {
        for (auto& a : attachments)
            if (a != nullptr)
                a->refreshComponent();
    };

    refresh (keyPatchView.attachments);
    refresh (globalView.attachments);
    refresh (lowerVolumePanel.attachments);
    refresh (upperVolumePanel.attachments);
}

void KwJuce_ULKA_GUI::attachSplitAndZoomListeners()
{
    // Each listener calls its callback back on the message thread whenever the parameter changes.
    splitListener.attachToParameter (parameters->getParameter (ParameterSuffix::Keyboard::KeyboardSplit));
    splitListener.setCallback ([this] { showKeyboardSplit(); });
    zoomListener.attachToParameter (parameters->getParameter (ParameterSuffix::Global::GlobalZoomState));
    zoomListener.setCallback ([this] { showZoomState(); });

    // The first showing of each: construction runs on the message thread.
    showKeyboardSplit();
    showZoomState();
}

void KwJuce_ULKA_GUI::makeFirstLearnTarget()
{
    auto& knob = module (1).frontPanel.vco1FrequencyKnob;
    auto* parameter = parameters->getParameter ("voice1vco1frequency");

    // The same bookkeeping as a touched control: only the target carries the
    // mark.
    if (auto* previous = processor.getMidiCCHandler().setLearnTarget (parameter, &knob); previous != nullptr && previous != &knob)
    {
        previous->learnSelected = false;
        previous->repaint();
    }

    knob.learnSelected = true;
    knob.repaint();
}

void KwJuce_ULKA_GUI::showArmedLearn()
{
    // Closing an editor leaves learning armed: a new one shows it as it is.
    if (! processor.getMidiCCHandler().isLearnArmed())
        return;

    keyPatchView.learnButton.setValue (1.0f);
    keyPatchView.clearButton.setVisible (true);
    keyPatchView.clearCaption.setVisible (true);
    setMidiLearnModeAcrossAllComponents (true);
}

//==============================================================================
void KwJuce_ULKA_GUI::paint (juce::Graphics&)
{
}

void KwJuce_ULKA_GUI::placeSplitStrip()
{
    // Half a percent of the main view's height, truncated; a main view 614 tall gives (int) 3.07 =
    // 3 pixels.
    const auto height = (int) (0.005 * (double) mainView.getHeight());
    // Tab 1 is the zoom page, where the strip covers only the volume column; splitStripWidth and
    // splitStripTop come from resized.
    const auto width = mainView.getCurrentTabIndex() == 1 ? splitStripWidth : getWidth();
    splitStrip.setBounds (0, splitStripTop, width, height);
}

void KwJuce_ULKA_GUI::componentVisibilityChanged (juce::Component& component)
{
    if (&component == &patchBrowser)
        splitStrip.setVisible (! patchBrowser.isVisible());
}

void KwJuce_ULKA_GUI::resized()
{
    const auto W = getWidth();
    const auto H = getHeight();

    // Worked at 1456 by 902: T = (int) 623.28 = 623 and B = 279; L = (int) 151.99 = 151, so the
    // upper panel is 311 tall, the lower 312, and the main view 1305 wide.
    const auto T = juce::jmin (H, (int) (0.691 * H));
    const auto B = H - T;
    const auto L = juce::jmin (W, (int) (0.10439 * W));

    upperVolumePanel.setBounds (0, 0, L, T / 2);
    lowerVolumePanel.setBounds (0, T / 2, L, T - T / 2);
    mainView.setBounds (L, 0, W - L, T);

    // A quarter of the main view plus the volume column; with the numbers above, 1305 / 4 = 326
    // and 326 + 151 = 477.
    const auto G = juce::jmin (W, mainView.getWidth() / 4 + lowerVolumePanel.getWidth());
    globalView.setBounds (0, T, G, B);
    keyPatchView.setBounds (G, T, W - G, B);

    // The strip starts where the upper volume panel ends, which is the boundary between the two
    // module rows (311 at the base size).
    splitStripWidth = upperVolumePanel.getWidth();
    splitStripTop = upperVolumePanel.getHeight();

    // At 1456 by 902, the overlay is 334 by 198, centred at (728, 541).
    infoView.setSize ((int) (0.23 * W), (int) (0.22 * H));
    infoView.setCentrePosition ((int) (0.5 * W), (int) (0.6 * H));

    reflipModules();

    // While a module is zoomed, the zoomed module is set again from the front tab index (tab 0 is
    // module 1), and tab 1 is announced once more.
    if (mainView.getCurrentTabIndex() == 1)
    {
        mainView.zoomView.setTavo (mainView.zoomView.frontTabs.getCurrentTabIndex() + 1);
        mainView.setCurrentTabIndex (1, true);
    }

    // Placed after the main view has its new size, because the strip's height is read from it.
    placeSplitStrip();

    const auto alertArea = getAlertArea();

    for (auto& alert : alertManager.openAlerts)
        alert->setBounds (alertArea);
}

juce::Rectangle<int> KwJuce_ULKA_GUI::getAlertArea() const
{
    // Inset by a fifth of the height, not of the width: a fifth of the
    // width left the box a strip, too low for the words of a long message
    // and for its buttons at any readable size.
    const auto dx = juce::roundToInt ((float) getHeight() * 0.05f);
    // At a height of 902, dx = 45 and dy = 180, giving the area (45, 180, 1366, 542); jmax keeps a
    // tiny window from producing negative sizes.
    const auto dy = juce::roundToInt ((float) getHeight() * 0.2f);
    const auto area = getLocalBounds();

    return { area.getX() + dx, area.getY() + dy, juce::jmax (0, area.getWidth() - 2 * dx),
             juce::jmax (0, area.getHeight() - 2 * dy) };
}

//==============================================================================
void KwJuce_ULKA_GUI::timerCallback()
{
    // Runs every 16 ms: it drains the sequencer events into the page, marking the processor's
    // current step.
    EditorRefresh::showSequencerEvents (*seqEventQueue, processor.getSequencer().seqCurrentStep, keyPatchView.sequencerPage);

    std::array<EditorRefresh::ActivityLamps, 8> lamps;
    // Slot m - 1 pairs module m's front and rear play LEDs.
    for (int m = 1; m <= 8; ++m)
        lamps[static_cast<size_t> (m - 1)] = { &module (m).frontPanel.frontPlayLed, &module (m).rearPanel.rearPlayLed };

    EditorRefresh::showModuleActivity (*tavoUpdatesQueue, lamps);
}

void KwJuce_ULKA_GUI::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Showing or hiding the browser here also fires componentVisibilityChanged, which hides or
    // shows the split strip.
    if (property == SN::BrowserVisibility)
        patchBrowser.setVisible (static_cast<bool> (tree.getProperty (property)));
    else if (property == SN::ZUZFontSize)
        patchBrowser.setFontSize (EditorRefresh::browserFontScale (tree.getProperty (property)));
}

void KwJuce_ULKA_GUI::launchSettingsDialogue()
{
    SettingsDialogueLauncher::launchSettingsDialogue (settingsWindow, userSettings, processor);
}

void KwJuce_ULKA_GUI::LogoClickOpensInfo::mouseUp (const juce::MouseEvent& e)
{
    // Only a click without a drag opens the overlay.
    if (! e.mouseWasClicked())
        return;

    owner.infoView.setVisible (true);
    // Raised above every sibling without taking keyboard focus.
    owner.infoView.toFront (false);
}
