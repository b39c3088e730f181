/*
 * Implements the base behaviour of engine tree nodes: the child and parameter lists, the default
 * forwarding of sample rate, tempo, note, reset and sample calls to each child in list order, and
 * the binding of engine parameters to host parameters. Parameters are first set up through
 * initialiseParameter or initialiseQueuedParameter, which store the callback and ID and append the
 * parameter. attachJuceParameters later connects those with IDs to the host state. The destructor
 * deletes only the children still in the list, so a child that was removed becomes the caller's to
 * delete.
 */
#include "engine/framework/SimpleObject.h"

#include "engine/framework/SimpleParam.h"

#include <algorithm>

SimpleObject::SimpleObject() = default;

SimpleObject::~SimpleObject()
{
    for (auto* child : children)
        delete child;
}

bool SimpleObject::appendChild (SimpleObject* child)
{
    // A null child would break every forwarding call.
    if (child == nullptr)
        return false;

    children.push_back (child);
    // Setting parent is what lets getFullName put the ancestor names in front of this child's
    // name.
    child->parent = this;
    return true;
}

bool SimpleObject::removeChild (SimpleObject* child)
{
    // Only the first matching entry is removed; any later copies of the same pointer stay in the
    // list.
    const auto found = std::find (children.begin(), children.end(), child);

    if (found == children.end())
        return false;

    children.erase (found);
    return true;
}

bool SimpleObject::removeChild (unsigned int index)
{
    if (index >= children.size())
        return false;

    // The children after this one each move down by one index.
    children.erase (children.begin() + static_cast<std::ptrdiff_t> (index));
    return true;
}

bool SimpleObject::appendParameter (SimpleParam* param)
{
    if (param == nullptr)
        return false;

    parameters.push_back (param);
    // owner lets getFullParamName put the node path in front of the name, and lets setUnit notify
    // this node through parameterChanged.
    param->owner = this;
    return true;
}

void SimpleObject::initialiseParameter (SimpleParam*& param, std::function<void (float)> callback,
                                        juce::String id, bool)
{
    // A null pointer asserts in debug builds and is otherwise ignored: nothing is configured and
    // nothing is appended.
    if (param == nullptr)
    {
        jassertfalse;
        return;
    }

    param->callback = std::move (callback);
    param->parameterID = std::move (id);
    // The parameter goes through the virtual appendParameter, so a subclass override sees every
    // parameter.
    appendParameter (param);
}

void SimpleObject::initialiseQueuedParameter (SimpleParam*& param, std::function<void (float)> callback,
                                              juce::String id, bool callNow, EngineParameterQueue* queue)
{
    if (param == nullptr)
    {
        jassertfalse;
        return;
    }

    param->callback = std::move (callback);
    param->parameterID = std::move (id);

    // The hook holds the parameter itself, not the caller's pointer variable,
    // so it stays valid whatever happens to that variable afterwards.
    if (queue != nullptr)
    {
        SimpleParam* const queued = param;
        // The hook holds the queue by pointer, so the queue must outlive every call of the hook.
        param->changeHook = [queue, queued] { queue->push (queued); };
    }
    else
    {
        jassertfalse; // a node set up without the engine-parameter queue never hears of changes
    }

    // With callNow the parameter is queued at once, so the next drain runs its callback with its
    // starting value before any edit.
    if (callNow && param->changeHook)
        param->changeHook();

    appendParameter (param);
}

bool SimpleObject::isFinished() const { return finished; }
// A node counts as active from on() until off(), because off() sets note back to -1.
bool SimpleObject::isActive() const { return note != -1; }
void SimpleObject::parameterChanged (SimpleParam*) {}

void SimpleObject::setSampleRate (double rate)
{
    sampleRate = rate;

    for (auto* child : children)
        child->setSampleRate (rate);
}

void SimpleObject::setTempo (double bpm, double position)
{
    for (auto* child : children)
        child->setTempo (bpm, position);
}

void SimpleObject::on (int noteNumber, int noteVelocity, int delay)
{
    // The node's own state is set before the children hear of the note; the delay is only passed
    // on to them.
    finished = false;
    note = noteNumber;
    velocity = noteVelocity;

    for (auto* child : children)
        child->on (noteNumber, noteVelocity, delay);
}

void SimpleObject::off (int noteNumber, int delay)
{
    // The node's note is cleared whatever noteNumber is passed; it is not compared with the held
    // note.
    finished = true;
    note = -1;
    velocity = 0;

    for (auto* child : children)
        child->off (noteNumber, delay);
}

void SimpleObject::reset()
{
    for (auto* child : children)
        child->reset();
}

void SimpleObject::getSample (double* left, double* right)
{
    for (auto* child : children)
        child->getSample (left, right);
}

void SimpleObject::preRender() {}
void SimpleObject::render (float**, float**, unsigned int) {}

void SimpleObject::attachJuceParameters (juce::AudioProcessorValueTreeState& state)
{
    for (auto* param : parameters)
    {
        if (param == nullptr || param->parameterID.isEmpty())
            continue;

        auto* host = state.getParameter (param->parameterID);

        if (host == nullptr)
        {
            jassertfalse; // every engine ID should name a host parameter
            continue;
        }

        param->hostParameter = host;
        // Once registered, later host changes arrive in SimpleParam::parameterValueChanged.
        host->addListener (param);

        // The host's range replaces the constructor's minimum and maximum, so from here on
        // setValue clamps to the host range.
        const auto& range = host->getNormalisableRange();
        param->minimum = range.start;
        param->maximum = range.end;
        // getValue is normalised, so it is converted to the plain value that target holds; for
        // example, a linear range of 20..20000 at 0.5 gives 10010.
        param->target.store (host->convertFrom0to1 (host->getValue()));
    }
}

std::string SimpleObject::getFullName() const
{
    // The names are joined with no separator: a root named "synth" with a child named "osc" gives
    // "synthosc".
    return parent != nullptr ? parent->getFullName() + name : name;
}
