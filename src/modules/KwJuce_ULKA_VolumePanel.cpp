/*
 * Builds one group's mixer strip, binds its controls in attachParameters and switches group
 * editing through setEditMode. The constructor creates and styles the children, replays the
 * per-instance tree so LOCK starts from the stored locks, and hooks the group amplitude listener
 * and the SOLO and MUTE buttons to their parameters. attachParameters fills the twelve attachment
 * slots: four LEVEL bindings that also move related knobs, plain bindings for the pans, SOLO and
 * MUTE, and two amplitude bindings that share MASTER. LOCK travels through the tree:
 * writeGroupLock writes the four module nodes, and the tree callbacks call showGroupLock to redraw
 * the lamp.
 */
#include "modules/KwJuce_ULKA_VolumePanel.h"

#include "controls/LayoutTable.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "modules/GroupAndOffsetAttachment.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"

namespace
{
namespace PS = ParameterSuffix;
namespace Nodes = Constants::StateNodes;

// Sets a centred black caption and makes it a visible child of parent; dontSendNotification keeps
// the text change from reaching the label's listeners.
void setUpCaption (juce::Component& parent, juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    parent.addAndMakeVisible (label);
}

// Starting look of a dashed, rounded box; resized later replaces the dash length and corner size
// with values scaled to the panel width.
void setUpBox (KwJuce_View& box)
{
    box.dashedOutline = true;
    box.cornerSize = 10;
    box.dashLength = 2;
    box.outlineColour = juce::Colour (0xff000000);
    box.backgroundColour = KwJuce_View::getColourFromHex ("EAE2D6");
}

using CentredPlacement::px;

// A component's own area, for its children.
juce::Rectangle<double> inside (const juce::Component& c) { return c.getLocalBounds().toDouble(); }

// X11 reports a letter key as typed ('a' without shift), other systems in capitals.
bool isAKey (int keyCode) { return keyCode == 'A' || keyCode == 'a'; }
}

// firstModule is 1 for group 1 and 5 otherwise; parameters starts as the processor's own state and
// is replaced in attachParameters.
KwJuce_ULKA_VolumePanel::KwJuce_ULKA_VolumePanel (int groupNumber, UlkaAudioProcessor& owner)
    : perInstanceTree (owner.getPerInstanceState()),
      group (groupNumber),
      processor (owner),
      voices (owner.getVoices()),
      parameters (&owner.getParameterState()),
      firstModule (groupNumber == 1 ? 1 : 5)
{
    // Replayed so that LOCK starts from the restored locks; every listener
    // of the tree hears the replay.
    perInstanceTree.addListener (this);

    // Each child is copied into a non-const ValueTree handle that refers to the same shared node,
    // so the message goes out for the real node; only TavoLock messages lead anywhere in this
    // panel.
    for (const auto& child : perInstanceTree)
        for (int i = 0; i < child.getNumProperties(); ++i)
            juce::ValueTree (child).sendPropertyChangeMessage (child.getPropertyName (i));

    backgroundColour = getColourFromHex ("EAE2D6");
    outlineColour = getColourFromHex ("31322D");

    setUpCaption (*this, titleLabel, group == 2 ? "UPPER MODULE" : "LOWER MODULE");

    // SOLO lights green and MUTE blue, using the same colour for both of their lit looks.
    const std::pair<KwJuce_ULKA_Button*, juce::Colour> lamps[] { { &groupSoloButton, getColourFromHex ("56BE48") },
                                                                { &groupMuteButton, getColourFromHex ("2E6DDA") } };
    for (const auto& [button, colour] : lamps)
    {
        button->onColour = colour;
        button->litColour = colour;
    }

    setUpBox (levelsBox);
    addAndMakeVisible (levelsBox);
    setUpCaption (levelsBox, levelsCaption, "L\nE\nV\nE\nL\nS");
    setUpCaption (levelsBox, pansCaption, "P\nA\nN\nS");

    // Group 1 numbers its rows 1 to 4, group 2 numbers them 5 to 8.
    for (int i = 0; i < 4; ++i)
        setUpCaption (levelsBox, moduleNumberLabels[(size_t) i], juce::String (firstModule + i));

    // Added from the last knob to the first, so where knobs overlap a lower index lies above a
    // higher one; the pans below follow the same order.
    for (int i = 3; i >= 0; --i)
        levelsBox.addAndMakeVisible (levelKnobs[(size_t) i]);

    for (int i = 3; i >= 0; --i)
        levelsBox.addAndMakeVisible (panKnobs[(size_t) i]);

    setUpBox (masterBox);
    addAndMakeVisible (masterBox);
    setUpCaption (masterBox, masterCaption, "MASTER");
    masterBox.addAndMakeVisible (masterKnob);

    setUpCaption (*this, lockCaption, "LOCK");
    setUpCaption (*this, soloCaption, "SOLO");
    setUpCaption (*this, muteCaption, "MUTE");

    // The three group buttons become visible children of the panel itself, outside both boxes,
    // each with a shadow of 2.
    for (auto* button : std::initializer_list<KwJuce_ULKA_Button*> { &groupLockButton, &groupSoloButton, &groupMuteButton })
    {
        addAndMakeVisible (button);
        button->shadowSize = 2;
    }

    // Nine entries in a fixed order, which resetMidiCCNumbers and setMIDILearn walk.
    for (auto& knob : levelKnobs)
        midiLearnViews.push_back (&knob);
    for (auto& knob : panKnobs)
        midiLearnViews.push_back (&knob);
    midiLearnViews.push_back (&masterKnob);

    // Group 2 watches the upper amplitude, any other group the lower; the direct call gives the
    // LEVEL knobs their muted look before any change arrives.
    groupAmpListener.attachToParameter (parameters->getParameter (group == 2 ? PS::Global::UpperModuleAmp
                                                                             : PS::Global::LowerModuleAmp));
    groupAmpListener.setCallback ([this] { showMutedLook(); });
    showMutedLook();

    // The four modules' own solo and mute parameters, looked up by module number, go to the state
    // buttons together with the group parameter ID.
    std::array<juce::RangedAudioParameter*, 4> solos {}, mutes {};

    for (int i = 0; i < 4; ++i)
    {
        solos[(size_t) i] = parameters->getParameter (PS::moduleParameterId (firstModule + i, PS::TAVO::Solo));
        mutes[(size_t) i] = parameters->getParameter (PS::moduleParameterId (firstModule + i, PS::TAVO::Mute));
    }

    groupSoloButton.setTavoStateParameters (parameters, group == 1 ? PS::Global::LowerModuleSolo
                                                                   : PS::Global::UpperModuleSolo, solos);
    groupMuteButton.setTavoStateParameters (parameters, group == 1 ? PS::Global::LowerModuleMute
                                                                   : PS::Global::UpperModuleMute, mutes);

    // A LOCK click only writes the tree; the lamp itself is set back by showGroupLock once the
    // tree reports the change.
    groupLockButton.valueCallback = [this] (float v) { writeGroupLock (v); };
}

// The tree listener goes first so no lock message reaches a half-destroyed panel; bindings are
// then released from the last slot to the first, and the amplitude listener is detached so its
// callback stops.
KwJuce_ULKA_VolumePanel::~KwJuce_ULKA_VolumePanel()
{
    perInstanceTree.removeListener (this);

    for (auto slot = attachments.rbegin(); slot != attachments.rend(); ++slot)
        slot->reset();

    groupAmpListener.attachToParameter (nullptr);
}

//==============================================================================
void KwJuce_ULKA_VolumePanel::attachParameters (juce::AudioProcessorValueTreeState& state,
                                                std::array<KwJuce_View*, 4> otherLevelKnobs)
{
    // showMutedLook reads the module mutes from this state from now on.
    parameters = &state;
    // Group 1 owns the lower amplitude and treats the upper as the other; any other group does the
    // reverse.
    const auto& ownAmp = group == 1 ? PS::Global::LowerModuleAmp : PS::Global::UpperModuleAmp;
    const auto& otherAmp = group == 1 ? PS::Global::UpperModuleAmp : PS::Global::LowerModuleAmp;

    for (int i = 0; i < 4; ++i)
    {
        levelKnobs[(size_t) i].parameterID = PS::moduleParameterId (firstModule + i, PS::TAVO::master);
        panKnobs[(size_t) i].parameterID = PS::moduleParameterId (firstModule + i, PS::TAVO::pan);
    }

    masterKnob.parameterID = ownAmp;

    // On a second call the old bindings are destroyed, in reverse slot order, before new ones are
    // made on the same views.
    for (auto slot = attachments.rbegin(); slot != attachments.rend(); ++slot)
        slot->reset();

    // Every plain binding shares the panel's undo manager and read-out, so both must be set before
    // this call.
    const auto plain = [&] (const juce::String& id, KwJuce_View& view)
    { return std::make_unique<GUIAttachment> (state.getParameter (id), view, undoManager, textDisplay, true); };

    // Knob i's seven related views are the three other LEVEL knobs of this group, in index order,
    // then the other group's four; for i = 1 that is knobs 0, 2 and 3, then the other group's 0 to
    // 3.
    for (size_t i = 0; i < 4; ++i)
    {
        std::array<KwJuce_View*, 7> related {};
        size_t r = 0;

        for (size_t o = 0; o < 4; ++o)
            if (o != i)
                related[r++] = &levelKnobs[o];

        for (auto* other : otherLevelKnobs)
            related[r++] = other;

        // Only the LEVEL bindings get the parameter state and the voices, which they use for group
        // and offset editing.
        attachments[firstLevelSlot + i] = std::make_unique<GroupAndOffsetAttachment> (
            state.getParameter (levelKnobs[i].parameterID), levelKnobs[i], related, undoManager, textDisplay, &state,
            voices);
    }

    for (size_t i = 0; i < 4; ++i)
        attachments[firstPanSlot + i] = plain (panKnobs[i].parameterID, panKnobs[i]);

    attachments[soloSlot] = plain (groupSoloButton.groupParameterID, groupSoloButton);
    attachments[muteSlot] = plain (groupMuteButton.groupParameterID, groupMuteButton);
    // MASTER is bound twice, to its own amplitude in slot 10 and to the other group's in slot 11.
    attachments[ownAmpSlot] = plain (ownAmp, masterKnob);
    attachments[otherAmpSlot] = plain (otherAmp, masterKnob);

    // Outside group editing MASTER belongs to its own group alone: the other
    // amplitude's binding, made last, would otherwise keep its gestures.
    attachments[otherAmpSlot]->setActive (false);
    // Switched on after the other binding is off, so the own amplitude is the one MASTER follows.
    attachments[ownAmpSlot]->setActive (true);
}

//==============================================================================
void KwJuce_ULKA_VolumePanel::setEditMode (EditMode mode)
{
    // Kept so that keyStateChanged knows when group editing is on and must end.
    editMode = mode;
    const auto grouped = mode == UlkaAudioProcessor::groupEditMode;

    // Before attachParameters the slots are empty, dynamic_cast of a null pointer yields null, and
    // the loop passes nothing on.
    for (size_t i = 0; i < 4; ++i)
        if (auto* level = dynamic_cast<GroupAndOffsetAttachment*> (attachments[firstLevelSlot + i].get()))
            level->setEditMode (mode);

    // Also null before attachParameters; MASTER's bindings are then left alone.
    if (attachments[otherAmpSlot] != nullptr)
    {
        // Entering, MASTER jumps to the other group's amplitude and sets both
        // from then on; leaving, it is its own group's control again.
        attachments[otherAmpSlot]->setActive (grouped);

        if (! grouped)
            attachments[ownAmpSlot]->setActive (true);
    }

    // Entering group mode clears the offset highlight; leaving it does not set it back.
    if (grouped)
        masterKnob.offsetHighlight = false;

    masterKnob.groupHighlight = grouped;
    masterKnob.repaint();

    for (int i = 0; i < 4; ++i)
    {
        // Module firstModule + i is voice firstModule - 1 + i; for group 2, i = 0 gives module 5
        // and voice 4. A missing or null voice is skipped.
        const auto v = (size_t) (firstModule - 1 + i);
        auto* voice = v < voices.size() ? voices[v] : nullptr;

        if (voice == nullptr)
            continue;

        // The voice's own amplitude parameter links or unlinks with the edit mode.
        if (auto* amplitude = voice->parameterFor (PS::moduleParameterId (firstModule + i, PS::TAVO::master)))
            amplitude->setLinkMode (mode);
    }
}

//==============================================================================
bool KwJuce_ULKA_VolumePanel::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Needs Alt, a key code of A in either case, and A still held; the result is false in every
    // case, so the key reaches the other listeners.
    if (key.getModifiers().isAltDown() && isAKey (key.getKeyCode()) && (isKeyDown ('A') || isKeyDown ('a')))
        setEditMode (UlkaAudioProcessor::groupEditMode);

    return false;
}

bool KwJuce_ULKA_VolumePanel::keyStateChanged (bool, juce::Component*)
{
    // Checked on every key change, releasing Alt included; only when neither 'A' nor 'a' is held
    // any more does editing return to single mode.
    if (editMode == UlkaAudioProcessor::groupEditMode && ! isKeyDown ('A') && ! isKeyDown ('a'))
        setEditMode (UlkaAudioProcessor::singleEditMode);

    return false;
}

//==============================================================================
juce::ValueTree KwJuce_ULKA_VolumePanel::moduleNode (int moduleNumber) const
{
    // Finds the child whose VoiceId equals moduleNumber; with no such child the result is an
    // invalid tree.
    return perInstanceTree.getChildWithProperty (Nodes::VoiceId, juce::var (moduleNumber));
}

bool KwJuce_ULKA_VolumePanel::areAllTAVOsLocked (int groupNumber) const
{
    // Group 1 checks modules 1 to 4, any other group modules 5 to 8. A missing node reads the
    // default false, so one absent module leaves the group unlocked.
    const auto first = groupNumber == 1 ? 1 : 5;

    for (int n = first; n < first + 4; ++n)
        if (! static_cast<bool> (moduleNode (n).getProperty (Nodes::TavoLock, false)))
            return false;

    return true;
}

void KwJuce_ULKA_VolumePanel::writeGroupLock (float lockValue)
{
    // A click is its own undo step, never part of the edit before it.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // All four writes go through the undo manager inside one transaction, so a single undo
    // restores all four locks; a module without a node is skipped.
    for (int n = firstModule; n < firstModule + 4; ++n)
    {
        auto node = moduleNode (n);

        // Not excluding this panel: the undo manager's redo repeats the
        // exclusion, and LOCK would then miss a redone group lock.
        if (node.isValid())
            node.setProperty (Nodes::TavoLock, juce::var ((double) lockValue), undoManager);
    }
}

// Off the message thread the call is posted to it; the SafePointer turns null when the panel is
// deleted first, and the posted call then does nothing.
void KwJuce_ULKA_VolumePanel::showGroupLock()
{
    // A host may restore the locks on a thread of its own.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([panel = juce::Component::SafePointer<KwJuce_ULKA_VolumePanel> (this)]
        {
            if (panel != nullptr)
                panel->showGroupLock();
        });
        return;
    }

    // The lamp follows the tree, not the click: it lights only when all four modules read locked.
    groupLockButton.setValue (areAllTAVOsLocked (group) ? 1.0f : 0.0f);
    groupLockButton.repaint();
}

void KwJuce_ULKA_VolumePanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The listener also hears property changes of the tree's children, which is where the module
    // nodes keep their locks; every other property is ignored.
    if (property == Nodes::TavoLock)
        showGroupLock();
}

void KwJuce_ULKA_VolumePanel::valueTreeRedirected (juce::ValueTree&)
{
    // A restored host state replaces the whole tree.
    showGroupLock();
}

//==============================================================================
void KwJuce_ULKA_VolumePanel::showMutedLook()
{
    // Only an amplitude of exactly 0 counts as silent.
    const auto silent = groupAmpListener.getValue() == 0.0f;

    for (int i = 0; i < 4; ++i)
    {
        // A mute ID that the state lacks gives a null pointer, and that module counts as not
        // muted.
        const auto* mute = parameters->getRawParameterValue (PS::moduleParameterId (firstModule + i, PS::TAVO::Mute));
        auto& knob = levelKnobs[(size_t) i];
        const auto muted = silent || (mute != nullptr && mute->load() != 0.0f);

        // Repaints only the knobs whose look actually changes.
        if (knob.mutedHighlight != muted)
        {
            knob.mutedHighlight = muted;
            knob.repaint();
        }
    }
}

//==============================================================================
void KwJuce_ULKA_VolumePanel::resetMidiCCNumbers()
{
    // -1 is the unassigned CC number; views already at -1 are not repainted.
    for (auto* view : midiLearnViews)
    {
        if (view->ccNumber != -1)
        {
            view->ccNumber = -1;
            view->repaint();
        }
    }
}

void KwJuce_ULKA_VolumePanel::setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state)
{
    for (auto* view : midiLearnViews)
        view->setMIDILearn (learn, state);
}

void KwJuce_ULKA_VolumePanel::actionListenerCallback (const juce::String& message)
{
    // Every message from a child goes on unchanged to this panel's own listeners.
    sendActionMessage (message);
}

//==============================================================================
void KwJuce_ULKA_VolumePanel::resized()
{
    // Fonts scale with height: captions 4.5% and button captions 2.75%, so a height of 400 gives
    // 18 and 11.
    const double W = getWidth();
    const double H = getHeight();

    const auto captionFont = getOptimaFont().withHeight ((float) (0.045 * H));
    const auto buttonFont = getOptimaFont().withHeight ((float) (0.0275 * H));

    for (auto* label : { &titleLabel, &levelsCaption, &pansCaption, &masterCaption })
        label->setFont (captionFont);
    for (auto& label : moduleNumberLabels)
        label.setFont (captionFont);
    for (auto* label : { &lockCaption, &soloCaption, &muteCaption })
        label->setFont (buttonFont);

    // The levels box spans 8% to 67% of the height and the master box 69% to 89%, both 80% wide
    // and centred.
    levelsBox.setBoundsRelative (0.1f, 0.08f, 0.8f, 0.59f);
    masterBox.setBoundsRelative (0.1f, 0.69f, 0.8f, 0.2f);

    for (auto* box : { &levelsBox, &masterBox })
    {
        // Dashes, gaps, line width and corners scale with the panel width.
        box->dashLength = px (0.03217 * W);
        box->dashThickness = (float) (0.001715 * W);
        box->dashGap = px (0.0193 * W);
        box->cornerSize = px (0.0643 * W);
    }

    // These three in single precision: their truncations depend on it.
    const auto Wf = (float) getWidth();
    // With a width of 300 the knob is about 89.3, a about 80.1 and b 27; the buttons are 0.425 of
    // the knob.
    const double knobSize = 0.2978f * Wf;
    const double a = 0.26699f * Wf;
    const double b = 0.09f * Wf;

    const auto knob = px (knobSize);
    const auto button = px (0.425 * knobSize);
    const auto levels = inside (levelsBox);

    // A row a module: its LEVEL knob, its number, its PAN knob.
    constexpr double rows[] { 0.15, 0.38, 0.62, 0.85 };

    // In each row LEVEL sits 30% across, PAN 70%, and the module number between them.
    for (size_t i = 0; i < 4; ++i)
        placeAll ({ { &levelKnobs[i], 0.3, rows[i], knob, knob },
                    { &panKnobs[i], 0.7, rows[i], knob, knob },
                    { &moduleNumberLabels[i], 0.5, rows[i], px (a), px (b) } },
                  levels);

    // The stacked-letter captions stand at the box's left and right edges, tall enough for their
    // letters.
    placeAll ({ { &levelsCaption, 0.075, 0.5, px (2 * a), px (10 * b) },
                { &pansCaption, 0.925, 0.5, px (2 * a), px (10 * b) } },
              levels);
    placeAll ({ { &masterKnob, 0.5, 0.55, knob, knob }, { &masterCaption, 0.5, 0.12, px (2 * a), px (9 * b) } },
              inside (masterBox));
    // The title spans the full width near the top; the buttons sit a quarter, half and three
    // quarters across, at 94% of the height.
    placeAll ({ { &titleLabel, 0.5, 0.036, getWidth(), px (0.2 * H) },
                { &groupLockButton, 0.25, 0.94, button, button },
                { &groupSoloButton, 0.5, 0.94, button, button },
                { &groupMuteButton, 0.75, 0.94, button, button } },
              inside (*this));

    // Each button's caption under it.
    for (const auto& [control, caption] : { std::pair<KwJuce_View*, juce::Label*> { &groupLockButton, &lockCaption },
                                       { &groupSoloButton, &soloCaption },
                                       { &groupMuteButton, &muteCaption } })
        placeAll ({ { caption, 0.5, 1.2, px (a), px (b) } }, control->getBounds().toDouble());
}
