#include "modules/KwJuce_ULKA_Panel.h"

#include "modules/PassiveAttachment.h"
#include "params/ParameterSuffix.h"

#include <algorithm>

const std::array<juce::String, 6> KwJuce_ULKA_Panel::passiveSuffixes {
    ParameterSuffix::TAVO::vco1freq, ParameterSuffix::TAVO::vco2freq, ParameterSuffix::TAVO::VCO3FQ,
    ParameterSuffix::TAVO::vcfmode,  ParameterSuffix::TAVO::VCO3MX,   ParameterSuffix::TAVO::vcfkeyscale
};

KwJuce_ULKA_Panel::KwJuce_ULKA_Panel (int module, UlkaAudioProcessor& owner,
                                      juce::AudioProcessorValueTreeState& state)
    : moduleNumber (module),
      processor (owner),
      parameterState (state),
      voices (owner.getVoices()),
      idPrefix ("voice" + juce::String (module))
{
    backgroundColour = getColourFromHex ("EAE2D6");
    outlineColour = getColourFromHex ("31322D");
}

KwJuce_ULKA_Panel::~KwJuce_ULKA_Panel()
{
    // A subclass has done this already; a panel without controls of its
    // own may rely on it here.
    destroyAttachments();
}

void KwJuce_ULKA_Panel::destroyAttachments()
{
    oneToManyAttachments.clear();
    knobAttachments.clear();
    plainAttachments.clear();
    switchAttachments.clear();
}

//==============================================================================
std::unique_ptr<GroupAndOffsetAttachment> KwJuce_ULKA_Panel::makeAttachment (KwJuce_View& control,
                                                                             const juce::String& parameterIdToBind,
                                                                             bool passive)
{
    auto* parameter = parameterState.getParameter (parameterIdToBind);

    if (parameter == nullptr)
        return nullptr;

    jassert (textDisplay != nullptr);

    if (passive)
        return std::make_unique<PassiveAttachment> (parameter, control, control.relatedViews, undoManager,
                                                    textDisplay, &parameterState, voices);

    return std::make_unique<GroupAndOffsetAttachment> (parameter, control, control.relatedViews, undoManager,
                                                       textDisplay, &parameterState, voices);
}

GroupAndOffsetAttachment* KwJuce_ULKA_Panel::addOneToManyAttachment (KwJuce_View& control,
                                                                     const juce::String& suffix, bool passive)
{
    if (const auto existing = oneToManyAttachments.find (suffix); existing != oneToManyAttachments.end())
        return existing->second.get();

    auto attachment = makeAttachment (control, idPrefix + suffix, passive);

    if (attachment == nullptr)
        return nullptr;

    return oneToManyAttachments.emplace (suffix, std::move (attachment)).first->second.get();
}

void KwJuce_ULKA_Panel::createAttachments (bool)
{
    // A second run replaces everything the first built, so that no control
    // keeps a binding made with related controls, undo manager or read-out
    // that have changed since. Old bindings go first: a new one takes over
    // its control's gesture handle.
    oneToManyAttachments.clear();
    knobAttachments.clear();
    switchAttachments.clear();

    // The new bindings start in single mode: no control may keep the glow
    // of an earlier mode.
    auto controls = getAllComponents();
    controls.insert (controls.end(), singleParameterKnobs.begin(), singleParameterKnobs.end());

    for (auto* control : controls)
    {
        control->groupHighlight = false;
        control->offsetHighlight = false;
        control->repaint();
    }

    for (auto* knob : singleParameterKnobs)
    {
        const bool passive = std::any_of (passiveSuffixes.begin(), passiveSuffixes.end(),
                                          [this, knob] (const juce::String& s) { return knob->parameterID == idPrefix + s; });

        if (auto attachment = makeAttachment (*knob, knob->parameterID, passive))
            knobAttachments.push_back (std::move (attachment));
    }

    for (auto* control : switches)
        if (auto attachment = makeAttachment (*control, control->parameterID, false))
            switchAttachments.push_back (std::move (attachment));

    createOneToManyAttachments();
}

//==============================================================================
void KwJuce_ULKA_Panel::setEditMode (EditMode mode)
{
    for (auto& attachment : knobAttachments)
        attachment->setEditMode (mode);

    for (auto& [suffix, attachment] : oneToManyAttachments)
        attachment->setEditMode (mode);

    // The engine leaves switch parameters unlinked in offset mode (an offset
    // of a choice means nothing), so their controls are edited singly.
    const auto switchMode = mode == UlkaAudioProcessor::offsetEditMode ? UlkaAudioProcessor::singleEditMode : mode;

    for (auto& attachment : switchAttachments)
        attachment->setEditMode (switchMode);
}

void KwJuce_ULKA_Panel::refreshComponents()
{
    for (auto& attachment : knobAttachments)
        attachment->refreshComponent();

    for (auto& [suffix, attachment] : oneToManyAttachments)
        attachment->refreshComponent();

    for (auto& attachment : switchAttachments)
        attachment->refreshComponent();
}

void KwJuce_ULKA_Panel::toggleTAVOLock (bool shouldBeLocked)
{
    locked = shouldBeLocked;
    repaint();

    for (auto* list : { &knobs, &switches })
    {
        for (auto* control : *list)
        {
            control->locked = shouldBeLocked;
            control->repaint();
        }
    }

    // Locked controls did not follow their parameters, and the engine takes
    // the host values up again on unlock: show them.
    if (! shouldBeLocked)
        refreshComponents();
}

void KwJuce_ULKA_Panel::setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state)
{
    for (auto* list : { &knobs, &switches })
        for (auto* control : *list)
            control->setMIDILearn (learn, state);
}

std::vector<KwJuce_View*> KwJuce_ULKA_Panel::getAllComponents() const
{
    auto all = knobs;
    all.insert (all.end(), switches.begin(), switches.end());
    return all;
}

void KwJuce_ULKA_Panel::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

//==============================================================================
void KwJuce_ULKA_Panel::sendNoteOnToProcesor (int onOff)
{
    auto* step = parameterState.getParameter ("Sequencer" + juce::String (moduleNumber));

    if (step == nullptr)
        return;

    const int note = static_cast<int> (step->convertFrom0to1 (step->getValue())) & 0x7f;
    const auto time = juce::Time::getMillisecondCounterHiRes() / 1000.0;

    const auto message = onOff == 1 ? juce::MidiMessage (0x90, note, 127, time)
                                    : juce::MidiMessage (0x80, note, 0, time);

    // Full queue: the note is lost, as a dropped key press would be.
    processor.getModuleNoteQueue().push ({ moduleNumber, message });
}
