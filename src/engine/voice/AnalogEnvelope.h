#pragma once

#include "engine/framework/SimpleObject.h"

#include <string>

// The attack/decay/sustain contour of a voice module: one-pole exponential
// segments, an attack that aims past full scale and turns to decay just below
// it, a decay towards the sustain level, and a release on the decay pole.
// The output is the level to the fourth power times a per-voice gain that the
// module's analogue spread sets; until that spread is first set the gain is 0
// and the envelope is silent.
//
// Parameters, in list order (the owning module relies on it): attack, decay,
// sustain (bound to "voice<N>env<name>attack/decay/sustain"), then the
// internal Scale parameter holding the velocity time offset. The envelope
// deletes none of them; its module does.
class AnalogEnvelope final : public SimpleObject
{
public:
    static constexpr int attackStage = 0;
    static constexpr int decayStage = 1;
    static constexpr int releaseStage = 3;

    // queue: the engine-parameter queue that the parameters' change hooks
    // push into.
    AnalogEnvelope (std::string envelopeNameToUse, int moduleIndexToUse, EngineParameterQueue* queue);
    ~AnalogEnvelope() override;

    // An envelope never has children.
    bool appendChild (SimpleObject* child) override;
    void initialiseParameter (SimpleParam*& param, std::function<void (float)> callback,
                              juce::String id, bool callNow) override;

    // Stores the rate only: the module re-queues the parameters after a rate
    // change, and the callbacks then recompute the poles.
    void setSampleRate (double rate) override;

    // Starts or retriggers: the running contour first fades on the decay pole
    // for 1 ms plus delaySamples, then attacks from wherever it has fallen to.
    // A velocity of -1, or a legato note while one is held, changes nothing.
    void on (int noteNumber, int noteVelocity, int delaySamples) override;
    // Any note releases; -1 is a kill with a 10 ms time constant.
    void off (int noteNumber, int delay) override;
    void reset() override;

    // Advances one sample and stores (does not add) the shaped value in *out.
    // The second pointer is not used.
    void getSample (double* out, double* unused) override;

    // Renders up to count samples of two envelopes exactly as as many
    // getSample calls on each would, with the state in registers and the
    // shaping in the same loop. Stops after the sample on which the leader is (or
    // stays) finished; returns the samples rendered.
    static int renderPair (AnalogEnvelope& leader, AnalogEnvelope& follower, double* leaderOut, double* followerOut,
                           int count) noexcept;

    // Analogue spread: output gain 1 + gainOffset, and time offsets scaled by
    // the cube of each time parameter's normalised value; both poles follow at
    // once.
    void setVintage (float gainOffset, float attackAmount, float decayAmount);

    // The parameters' sound callbacks; the module also runs the attack
    // callback after it changes velocityTimeOffset.
    void attackCallback (float value);
    void decayCallback (float value);
    void sustainCallback (float value);

    int moduleIndex;
    std::string envelopeName;
    EngineParameterQueue* parameterQueue;
    int stage = releaseStage;
    double level = 0.0;
    SimpleParam* attackParam = nullptr;
    double attackCoefficient = 0.0;
    double attackComplement = 1.0;
    SimpleParam* decayParam = nullptr;
    double decayCoefficient = 0.0;
    double decayComplement = 1.0;
    SimpleParam* sustainParam = nullptr;
    float sustainLevel = 1.0f;
    double releaseCoefficient = 0.0;
    bool retriggerPending = false;
    int retriggerCountdown = 0;
    SimpleParam* scaleParam = nullptr;
    float velocityTimeOffset = 0.0f;
    bool legato = false;
    float attackBaseTime = 0.002f;
    float decayBaseTime = 0.005f;
    float vintageAttackOffset = 0.0f;
    float vintageDecayOffset = 0.0f;
    float outputGain = 0.0f;

private:
    double poleFor (double seconds) const noexcept;
};
