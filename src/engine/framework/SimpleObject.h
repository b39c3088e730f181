#pragma once

#include "engine/framework/EngineParameterQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

class SimpleParam;

// A node of the sound-engine tree. Every node speaks the same small protocol
// (sample rate, tempo, note on/off, reset, one stereo sample); the base
// versions update the node's own state first and then forward the call to
// every child in order, so a call on the root reaches the whole tree.
// Subclasses override what they handle and decide whether to forward further.
//
// A node owns its children (deleted with it) but not the engine parameters in
// its list: each node class deletes its own parameters.
class SimpleObject
{
public:
    SimpleObject();
    virtual ~SimpleObject();

    // Appends without checking for duplicates and makes this node the parent.
    virtual bool appendChild (SimpleObject* child);
    // Both forms detach without deleting; the child's parent pointer stays.
    virtual bool removeChild (SimpleObject* child);
    virtual bool removeChild (unsigned int index);

    virtual bool appendParameter (SimpleParam* param);

    // Stores the callback and ID and appends the parameter. The base version
    // installs no change hook; engine nodes override this and call
    // initialiseQueuedParameter() so changes reach the audio thread.
    virtual void initialiseParameter (SimpleParam*& param, std::function<void (float)> callback,
                                      juce::String id, bool callNow);

    virtual bool isFinished() const;
    virtual bool isActive() const;
    virtual void parameterChanged (SimpleParam* param);

    virtual void setSampleRate (double rate);
    virtual void setTempo (double bpm, double position);
    virtual void on (int noteNumber, int noteVelocity, int delay);
    virtual void off (int noteNumber, int delay);
    virtual void reset();
    // Adds this node's sample into *left and *right; never overwrites them.
    virtual void getSample (double* left, double* right);
    virtual void preRender();
    virtual void render (float** inputs, float** outputs, unsigned int numSamples);

    // Binds every parameter with a non-empty ID to the host parameter of that
    // ID: registers as its listener, takes its range and its current value as
    // the target. Runs no callback and queues nothing. An ID the state does
    // not know is skipped.
    void attachJuceParameters (juce::AudioProcessorValueTreeState& state);

    // The names of all ancestors and this node, root first, run together.
    std::string getFullName() const;

    std::vector<SimpleParam*> parameters;
    std::vector<SimpleObject*> children;
    SimpleObject* parent = nullptr;
    std::string name { "unnamed" };
    bool finished = true;
    double sampleRate = 44100.0;
    int note = -1;
    int velocity = 0;
    bool deactivated = false;
    bool soloed = false;
    int midiChannel = 0;

protected:
    // The common set-up of an engine parameter for every node class: stores
    // callback and ID, installs a change hook that pushes the parameter into
    // the engine-parameter queue (dropped when the queue is full), runs the
    // hook once when callNow is set (the callback itself runs later, from the
    // audio thread's drain), then appends the parameter through the virtual
    // appendParameter().
    void initialiseQueuedParameter (SimpleParam*& param, std::function<void (float)> callback,
                                    juce::String id, bool callNow, EngineParameterQueue* queue);

private:
    JUCE_DECLARE_NON_COPYABLE (SimpleObject)
};
