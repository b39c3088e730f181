#include "controls/GUIAttachment.h"

#include "controls/KwJuce_TextDisplay.h"
#include "processor/PluginProcessor.h"

GUIAttachment::GUIAttachment (juce::RangedAudioParameter* parameterToBind, KwJuce_View& viewToBind,
                              juce::UndoManager* undo, KwJuce_TextDisplay* textDisplay, bool)
    : attachment (*parameterToBind, [this] (float plainValue) { setValue (plainValue); }, undo),
      parameter (parameterToBind),
      view (viewToBind),
      display (textDisplay),
      undoManager (undo)
{
    jassert (parameter != nullptr && display != nullptr);

    view.parameterAttachment = &attachment;
    view.undoManager = undoManager;
    copyRangeToView();
    view.setValueNormalised (parameter->getValue());
    view.addListener (this);
}

GUIAttachment::~GUIAttachment()
{
    view.removeListener (this);

    // The control must not keep a gesture handle that dies with us.
    if (view.parameterAttachment == &attachment)
        view.parameterAttachment = nullptr;
}

void GUIAttachment::copyRangeToView()
{
    range = parameter->getNormalisableRange();
    view.minimum = range.start;
    view.maximum = range.end;
    view.defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
}

//==============================================================================
void GUIAttachment::componentValueChanged (KwJuce_View*)
{
    if (view.locked || ! active)
        return;

    const auto normalised = parameter->convertTo0to1 (view.getEffectiveValue());

    // On the message thread the inner attachment hears this at once and
    // calls setValue back before this returns.
    if (normalised != parameter->getValue())
        parameter->setValueNotifyingHost (normalised);

    if (display->lastParameter != parameter)
    {
        display->lastParameter = parameter;
        moveLearnTargetHere();
    }

    display->setTextEditor (parameter->getCurrentValueAsText(), parameter, &view);
}

void GUIAttachment::moveLearnTargetHere()
{
    auto& handler = display->processor.getMidiCCHandler();

    if (! handler.isLearnArmed())
        return;

    // Exactly one control carries the mark while learn is armed: the old
    // target loses it, this control gets it (also when both are the same
    // control switching between two parameters).
    if (auto* previous = handler.setLearnTarget (parameter, &view); previous != nullptr && previous != &view)
    {
        previous->learnSelected = false;
        previous->repaint();
    }

    view.learnSelected = true;
    view.repaint();
}

void GUIAttachment::componentDoubleClicked (KwJuce_View* clicked)
{
    if (clicked == nullptr || (active && clicked->ccNumber == -1))
        return;

    auto& handler = display->processor.getMidiCCHandler();

    if (! handler.isLearnArmed() || handler.getAssignedController (clicked->parameterID) == -1)
        return;

    // The audio thread may be reading the mapping table: the handler swaps
    // in a new table and then sets the node's "CCNumber" to -1, which the
    // view hears and shows as "--".
    handler.clearMapping (clicked->parameterID);
}

//==============================================================================
void GUIAttachment::setValue (float plainValue)
{
    if (view.locked || ! active)
        return;

    view.setValueNormalised (parameter->convertTo0to1 (plainValue));

    if (display != nullptr)
        display->setTextEditor (parameter->getCurrentValueAsText(), parameter, &view);
}

void GUIAttachment::refreshComponent()
{
    if (active)
        view.setValueNormalised (parameter->getValue());
}

void GUIAttachment::setActive (bool shouldBeActive)
{
    active = shouldBeActive;

    if (! active)
        return;

    view.parameterAttachment = &attachment;
    view.parameterID = parameter->getParameterID();
    copyRangeToView();
    refreshComponent();
}
