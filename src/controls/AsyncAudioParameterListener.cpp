#include "controls/AsyncAudioParameterListener.h"

namespace Kestrow
{
AsyncAudioParameterListener::~AsyncAudioParameterListener()
{
    // The parameter's listener lock guarantees no change is being delivered
    // to us once this returns; then drop an update that is still queued.
    if (parameter != nullptr)
        parameter->removeListener (this);

    cancelPendingUpdate();
}

void AsyncAudioParameterListener::attachToParameter (juce::RangedAudioParameter* newParameter)
{
    if (parameter != nullptr)
        parameter->removeListener (this);

    parameter = newParameter;

    if (parameter != nullptr)
    {
        parameter->addListener (this);
        value.store (parameter->getNormalisableRange().convertFrom0to1 (parameter->getValue()));
    }
}

void AsyncAudioParameterListener::setCallback (std::function<void()> newCallback)
{
    callback = std::move (newCallback);
}

void AsyncAudioParameterListener::parameterValueChanged (int, float newValue)
{
    if (parameter == nullptr)
        return;

    value.exchange (parameter->getNormalisableRange().convertFrom0to1 (newValue));

    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void AsyncAudioParameterListener::handleAsyncUpdate()
{
    // Two threads writing the parameter may deliver their notifications in
    // the other order than they stored their values; the parameter itself
    // holds the one that won, so that is what the control shows.
    if (parameter != nullptr)
        value.store (parameter->getNormalisableRange().convertFrom0to1 (parameter->getValue()));

    if (callback != nullptr)
        callback();
}
}
