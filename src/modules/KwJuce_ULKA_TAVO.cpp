/*
 * Wires one voice module's two panels, its flip corner and the processor together. The constructor
 * builds the two tab pages, gives the panels' controls their host indexes, links ten velocity
 * knobs to the knobs they scale, and attaches LFO sync listeners for this module and the seven
 * others; each listener ends by swapping both panels' LFO rate attachments. LOCK runs from the
 * panel through writeLockToTree into the per-instance tree, and back through lockFromTree to both
 * panels, so the tree decides what is shown. COPY and PASTE go through the processor's shared
 * clipboard, and panel messages are relayed upwards by actionListenerCallback.
 */
#include "modules/KwJuce_ULKA_TAVO.h"

#include "params/ParameterSuffix.h"

#include <algorithm>
#include <iterator>

namespace PS = ParameterSuffix;

namespace
{
// Property names of a module's node in the per-instance tree: the module number it belongs to and
// its lock state.
const juce::Identifier lockProperty { "lock" };
const juce::Identifier idProperty { "id" };

// The position of a module parameter in its module's block of the host
// layout, or -1. The block follows the module list but for its entry 47
// ("vcfkeyscalecurve"), which was appended to the layout elsewhere.
int blockPosition (const juce::String& suffix)
{
    constexpr int curveEntry = 47;
    const auto& list = PS::TAVO::tavoParameterList;
    const auto found = std::find (list.begin(), list.end(), suffix);

    // A suffix equal to PS::deactivated gets -1 even when it appears in the list.
    if (found == list.end() || suffix == PS::deactivated)
        return -1;

    const auto entry = (int) std::distance (list.begin(), found);
    // Example: entry 46 gives 46, entry 47 gives -1 and entry 48 gives 47, so the entries after
    // the curve close the gap it leaves.
    return entry < curveEntry ? entry : (entry == curveEntry ? -1 : entry - 1);
}

// The APVTS files its parameters' values into its tree on a timer; writing
// them here instead puts them into the transaction open now.
void fileIntoStateTree (juce::AudioProcessorValueTreeState& state, juce::RangedAudioParameter& parameter,
                        juce::UndoManager& undo)
{
    // Finds the tree child whose "id" equals the parameter ID; with no such child nothing is
    // written. The value is stored plain, not normalised, and through the undo manager, so it is
    // recorded in the open transaction.
    auto node = state.state.getChildWithProperty ("id", parameter.paramID);

    if (node.isValid())
        node.setProperty ("value", parameter.convertFrom0to1 (parameter.getValue()), &undo);
}
}

// Members are built before this body runs, so both panels exist and the front panel already
// carries its parameter IDs when the indexes and links below read them.
KwJuce_ULKA_TAVO::KwJuce_ULKA_TAVO (int number, UlkaAudioProcessor& owner, juce::AudioProcessorValueTreeState& state)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      frontPanel (number, owner, state),
      rearPanel (number, owner, state),
      parameterState (state),
      perInstanceTree (&owner.getPerInstanceState()),
      moduleNumber (number),
      processor (owner)
{
    setWantsKeyboardFocus (false);
    setOpaque (true);
    setOutline (0);
    // A depth of 0 hides the tab bar; pages change through setCurrentTabIndex, driven by the flip
    // button's message.
    setTabBarDepth (0);

    // The panels are members, so the tab component is told not to delete them; clearTabs in the
    // destructor takes them out before they are destroyed.
    addTab ("Front Panel", juce::Colours::transparentWhite, &frontPanel, false);
    addTab ("Rear Panel", juce::Colours::transparentWhite, &rearPanel, false);

    flipButton.bottomRight = true;
    flipButton.outlineThickness = 1;
    flipButton.shadowSize = 3;
    flipButton.cornerSize = 4;
    flipButton.setValue (0.0f);
    flipButton.backgroundColour = KwJuce_View::getColourFromHex ("2F2D2E");
    flipButton.outlineColour = KwJuce_View::getColourFromHex ("C6C7C4");
    flipButton.foregroundColour = KwJuce_View::getColourFromHex ("A2999E");
    flipButton.onColour = KwJuce_View::getColourFromHex ("FEFCD7");
    // The flip button's messages arrive at actionListenerCallback, as the panels' do.
    flipButton.addActionListener (this);
    addAndMakeVisible (flipButton);

    frontPanel.addActionListener (this);
    rearPanel.addActionListener (this);

    // Runs after the panels exist, because it reads each control's parameterID.
    giveParameterIndexes();

    auto& f = frontPanel;
    auto& r = rearPanel;
    const std::pair<KwJuce_ULKA_SmallKnob*, KwJuce_Knob*> links[] {
        { &r.velocityCutoffKnob, &f.vcfFrequencyKnob }, { &r.velocityModeKnob, &f.vcfModeKnob },
        { &r.velocityResKnob, &f.vcfResonanceKnob },    { &r.velocityVco1Knob, &f.vco1MixKnob },
        { &r.velocityVco2Knob, &f.vco2MixKnob },        { &r.velocityVco3Knob, &f.vco3MixKnob },
        { &r.velocityMod1Knob, &f.vco1ModKnob },        { &r.velocityMod2Knob, &f.vco2ModKnob },
        { &r.velocityEnv1Knob, &f.env1AttackKnob },     { &r.velocityEnv2Knob, &f.env2AttackKnob },
    };

    // Link index i follows the array order, so indexes 0 to 9 are taken here and index 10 is left
    // for the LEVEL knob.
    for (int i = 0; i < (int) std::size (links); ++i)
        linkVelocityKnob (*links[i].first, *links[i].second, i);

    // This module's own sync: the callback reads the listener's value, nonzero meaning synced, and
    // swaps both panels' rate attachments.
    lfoSyncListener.attachToParameter (parameterState.getParameter (frontPanel.idPrefix + PS::TAVO::LFOSYNC));
    lfoSyncListener.setCallback ([this] { chooseLfoRates (lfoSyncListener.getValue() != 0.0f); });

    // For moduleNumber 1 to 8 the loop skips this module and fills the seven slots in order; for
    // module 3, slots 0 to 6 listen to modules 1, 2, 4, 5, 6, 7 and 8.
    for (int other = 1, slot = 0; other <= 8; ++other)
    {
        if (other == moduleNumber)
            continue;

        auto& listener = otherLfoSyncListeners[(size_t) slot++];
        listener.attachToParameter (parameterState.getParameter ("voice" + juce::String (other) + PS::TAVO::LFOSYNC));
        // The engine passes the edit on only after every listener of the
        // edited parameter has heard it: look once that is done.
        listener.setCallback ([this]
        {
            // The SafePointer turns null if this module is deleted before the posted call runs,
            // and the call then does nothing.
            juce::MessageManager::callAsync ([module = juce::Component::SafePointer<KwJuce_ULKA_TAVO> (this)]
            {
                if (module == nullptr)
                    return;

                // Reads this module's parameter directly instead of lfoSyncListener's stored
                // value, since the engine's group edit does not reach that listener.
                if (const auto* own = module->lfoSyncListener.getParameter())
                    module->chooseLfoRates (own->getValue() != 0.0f);
            });
        });
    }

    // Pressure destination 1 is the amplifier, whose knob (LEVEL) lives on
    // the group volume panel; the editor sets that one.
    r.pressureTargetKnobs[0] = &f.vcfFrequencyKnob;
    r.pressureTargetKnobs[2] = &f.vco1ModKnob;
    r.pressureTargetKnobs[3] = &f.vco2ModKnob;
    r.pressureTargetKnobs[4] = &f.lfoRateKnob;

    // Both callbacks ignore the value passed and always run the command.
    f.copyButton.valueCallback = [this] (float) { copyModule(); };
    f.pasteButton.valueCallback = [this] (float) { pasteModule(); };
}

KwJuce_ULKA_TAVO::~KwJuce_ULKA_TAVO()
{
    // The listeners call into the panels, which go after them.
    if (lockListener.tree != nullptr)
        lockListener.tree->removeListener (&lockListener);
    lockListener.tree = nullptr;
    lockListener.onPropertyChanged = nullptr;

    // Detaching means no listener can call into the panels or into knobs its callback holds by
    // reference.
    lfoSyncListener.attachToParameter (nullptr);
    for (auto& listener : otherLfoSyncListeners)
        listener.attachToParameter (nullptr);
    for (auto& listener : velocityLinkListeners)
        listener.attachToParameter (nullptr);

    frontPanel.copyButton.valueCallback = nullptr;
    frontPanel.pasteButton.valueCallback = nullptr;
    frontPanel.frontLockButton.valueCallback = nullptr;
    frontPanel.removeActionListener (this);
    rearPanel.removeActionListener (this);
    flipButton.removeActionListener (this);
    // Removes the pages without deleting them, as addTab was told.
    clearTabs();
}

//==============================================================================
void KwJuce_ULKA_TAVO::resized()
{
    juce::TabbedComponent::resized();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The corner is a square 7.5% of the width, centred at 95.5% of width and height; at 400 by
    // 300 it is 30 px wide, centred at (382, 286).
    const auto side = (int) (0.075f * w);
    flipButton.setSize (side, side);
    flipButton.setCentrePosition ((int) (0.955f * w), (int) (0.955f * h));
    // A page made current is put in front of everything; the corner stays on top.
    flipButton.toFront (false);
}

void KwJuce_ULKA_TAVO::actionListenerCallback (const juce::String& message)
{
    // The command is the text before the first comma, or the whole message if there is none.
    const auto command = message.upToFirstOccurrenceOf (",", false, false);

    if (command == "zoom")
    {
        // Example: "zoom,1" from module 5 leaves as "zoom,1,5".
        sendActionMessage (message + "," + juce::String (moduleNumber));
    }
    else if (command == "flip tavo")
    {
        // "flip tavo,1" gives 1 and shows the rear panel; any other number leaves the page
        // unchanged, yet the flip is still announced.
        const auto page = message.getTrailingIntValue();

        if (page == 0 || page == 1)
            setCurrentTabIndex (page, true);

        sendActionMessage ("tavo flipped");
    }
    else
    {
        sendActionMessage (message);
    }
}

void KwJuce_ULKA_TAVO::chooseLfoRates (bool synced)
{
    frontPanel.toggleLfoRateAttachment (synced);
    rearPanel.toggleLfoIntroAttachment (synced);
}

//==============================================================================
void KwJuce_ULKA_TAVO::linkVelocityKnob (KwJuce_ULKA_SmallKnob& velocityKnob, KwJuce_Knob& mainKnob, int index)
{
    // Indexes outside 0 to numVelocityLinks - 1 are ignored, since the listener array holds
    // exactly that many.
    if (index < 0 || index >= numVelocityLinks)
        return;

    velocityKnob.linkedView = &mainKnob;

    auto& listener = velocityLinkListeners[(size_t) index];
    listener.attachToParameter (parameterState.getParameter (velocityKnob.parameterID));
    // The callback holds both knobs by reference, so they must outlive the listener; the
    // destructor detaches it before the panels go.
    listener.setCallback ([&velocityKnob, &mainKnob]
    {
        mainKnob.velocityRingAmount = velocityKnob.getEffectiveValue();
        mainKnob.repaint();
    });
}

void KwJuce_ULKA_TAVO::initTAVOLockListener()
{
    frontPanel.frontLockButton.valueCallback = [this] (float v) { writeLockToTree (v); };

    // Drops any earlier registration, so a second call does not leave the listener on the tree
    // twice.
    if (lockListener.tree != nullptr)
        lockListener.tree->removeListener (&lockListener);

    // perInstanceTree is dereferenced here and must not be null.
    lockListener.tree = perInstanceTree;
    perInstanceTree->addListener (&lockListener);
    lockListener.onPropertyChanged = [this] (juce::ValueTree& node, const juce::Identifier& property)
    {
        lockFromTree (node, property);
    };
    lockListener.sendInitialUpdate (true);
}

void KwJuce_ULKA_TAVO::writeLockToTree (float lockValue)
{
    // Only the first node whose id equals the module number is written; with no such node the
    // click changes nothing in the tree.
    for (auto node : *perInstanceTree)
    {
        if (node.getProperty (idProperty) == juce::var (moduleNumber))
        {
            // A click is its own undo step, never part of the edit before it.
            processor.getUndoManager().beginNewTransaction();
            node.setProperty (lockProperty, (double) lockValue, parameterState.undoManager);
            return;
        }
    }
}

void KwJuce_ULKA_TAVO::lockFromTree (juce::ValueTree& node, const juce::Identifier& property)
{
    // Other properties and other modules' nodes are ignored, so every module can listen to the
    // same tree.
    if (property != lockProperty || (int) node.getProperty (idProperty) != moduleNumber)
        return;

    // A host may restore its state, and with it the locks, on a thread of
    // its own; the panels change on the message thread only.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The captured node is a ValueTree handle that shares the tree's data; the repeated call
        // passes the checks again, now on the message thread.
        juce::MessageManager::callAsync ([module = juce::Component::SafePointer<KwJuce_ULKA_TAVO> (this), node]() mutable
        {
            if (module != nullptr)
                module->lockFromTree (node, lockProperty);
        });
        return;
    }

    const auto locked = (bool) node.getProperty (lockProperty);
    auto& lockButton = frontPanel.frontLockButton;

    // The button repaints only when its shown value actually changes.
    if (lockButton.value != (locked ? 1.0f : 0.0f))
    {
        lockButton.value = locked ? 1.0f : 0.0f;
        lockButton.repaint();
    }

    // Both panels follow the lock whether or not the button changed.
    frontPanel.toggleTAVOLock (locked);
    rearPanel.toggleTAVOLock (locked);
}

//==============================================================================
void KwJuce_ULKA_TAVO::copyModule()
{
    // The engine's cross-module links change parameters silently: the
    // parameter state catches up before its values are read.
    processor.flushTavoParamChangesToValueTreeState (moduleNumber);

    // Value-initialised, so slots left unfilled keep an empty name, which pasteModule skips.
    UlkaAudioProcessor::ModuleClipboard table {};
    size_t next = 0;

    for (const auto& suffix : PS::TAVO::tavoParameterList)
    {
        if (suffix == PS::TAVO::master || suffix == PS::TAVO::pan)
            continue;

        // Slots fill in list order with master and pan left out; a suffix with no parameter keeps
        // its zero value.
        auto& entry = table[next++];
        entry.first = suffix.toStdString();

        if (const auto* value = parameterState.getRawParameterValue (frontPanel.idPrefix + suffix))
            entry.second = value->load();
    }

    processor.copyToModuleClipboard (table);
}

void KwJuce_ULKA_TAVO::pasteModule()
{
    // The transaction starts before anything is written, so every value set below forms one undo
    // step.
    auto& undo = processor.getUndoManager();
    undo.beginNewTransaction();

    const auto* clipboard = processor.getModuleClipboard();

    if (clipboard == nullptr)
        return;

    // Copied, so a change to the clipboard during the loop does not reach this paste.
    const auto table = *clipboard;

    for (const auto& [suffix, value] : table)
    {
        if (suffix.empty())
            continue;

        // Names with no parameter in this module are skipped; the others are set from plain
        // values, so a value at the middle of its range becomes 0.5.
        if (auto* parameter = parameterState.getParameter (frontPanel.idPrefix + juce::String (suffix)))
        {
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
            // Files the value into the state tree at once, so the undo manager records it inside
            // this paste's transaction.
            fileIntoStateTree (parameterState, *parameter, undo);
        }
    }
}

//==============================================================================
void KwJuce_ULKA_TAVO::giveParameterIndexes()
{
    // Example: module 2, position 3 gives 67 × 2 + 25 + 3 = 162.
    const auto hostIndex = [this] (int position) { return 67 * moduleNumber + 25 + position; };

    // Both panels' controls, then SOLO and MUTE appended to the same list.
    std::vector<KwJuce_View*> controls = frontPanel.getAllComponents();
    const auto rear = rearPanel.getAllComponents();
    controls.insert (controls.end(), rear.begin(), rear.end());
    controls.push_back (&frontPanel.soloButton);
    controls.push_back (&frontPanel.muteButton);

    // Screens and the curve switch carry no index of their own.
    const KwJuce_View* unindexed[] { &rearPanel.filterTrackCentreDisplay, &rearPanel.lfo1WaveDisplay,
                                     &rearPanel.filterTrackCurveSwitch };

    for (auto* control : controls)
    {
        if (std::find (std::begin (unindexed), std::end (unindexed), control) != std::end (unindexed))
            continue;

        // The suffix is the part of the ID after the front panel's prefix; a control whose suffix
        // has no block position keeps the index it had.
        const auto position = blockPosition (control->parameterID.fromFirstOccurrenceOf (frontPanel.idPrefix, false, false));

        if (position >= 0)
            control->index = hostIndex (position);
    }

    // PLAY gets position 0 of the block, the same index as the block's first entry.
    frontPanel.frontPlayLed.index = hostIndex (0);
}
