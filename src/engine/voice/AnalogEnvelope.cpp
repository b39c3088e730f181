#include "engine/voice/AnalogEnvelope.h"

#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>

AnalogEnvelope::AnalogEnvelope (std::string envelopeNameToUse, int moduleIndexToUse, EngineParameterQueue* queue)
    : moduleIndex (moduleIndexToUse),
      envelopeName (std::move (envelopeNameToUse)),
      parameterQueue (queue)
{
    const std::string label = "ENV" + envelopeName;
    const juce::String idStem = "voice" + juce::String (moduleIndex) + "env" + juce::String (envelopeName);

    attackParam = new SimpleParam ((label + "/Attack").c_str(), 0.0f, 0.0f, 2.2f, SimpleParamType::Float, false, "ae");
    initialiseParameter (attackParam, [this] (float v) { attackCallback (v); }, idStem + "attack", true);

    decayParam = new SimpleParam ((label + "/Decay").c_str(), 0.1f, 0.0f, 4.5f, SimpleParamType::Float, false, "ae");
    initialiseParameter (decayParam, [this] (float v) { decayCallback (v); }, idStem + "decay", true);

    sustainParam = new SimpleParam ((label + "/Sustain").c_str(), 1.0f, 0.0f, 1.0f, SimpleParamType::Float, false, "%");
    initialiseParameter (sustainParam, [this] (float v) { sustainCallback (v); }, idStem + "sustain", true);

    // Starting poles from the defaults, so that the state is defined before
    // the first drain applies the host values; the zero output gain keeps
    // them inaudible.
    attackCallback (attackParam->defaultValue);
    decayCallback (decayParam->defaultValue);

    sustainLevel = 1.0f;
    releaseCoefficient = decayCoefficient;
    stage = releaseStage;
    retriggerPending = false;
    retriggerCountdown = 0;
    level = 0.0;

    // The velocity time offset holder: no callback, no host parameter, never queued.
    scaleParam = new SimpleParam ("Scale", 0.0f, -1.0f, 1.0f, SimpleParamType::Float, false, "");
    appendParameter (scaleParam);

    velocityTimeOffset = 0.0f;
    legato = false;
}

AnalogEnvelope::~AnalogEnvelope() = default;

bool AnalogEnvelope::appendChild (SimpleObject*)
{
    return false;
}

void AnalogEnvelope::initialiseParameter (SimpleParam*& param, std::function<void (float)> callback,
                                          juce::String id, bool callNow)
{
    initialiseQueuedParameter (param, std::move (callback), std::move (id), callNow, parameterQueue);
}

void AnalogEnvelope::setSampleRate (double rate)
{
    SimpleObject::setSampleRate (rate);
}

double AnalogEnvelope::poleFor (double seconds) const noexcept
{
    return std::exp (-1.0 / (seconds * sampleRate));
}

void AnalogEnvelope::attackCallback (float value)
{
    float x = value + velocityTimeOffset + vintageAttackOffset;
    x = std::max (x, attackParam->minimum);

    const double seconds = static_cast<double> (attackBaseTime) + 2.2 * static_cast<double> (x);
    attackCoefficient = poleFor (seconds);
    attackComplement = 1.0 - attackCoefficient;
}

void AnalogEnvelope::decayCallback (float value)
{
    float x = 0.0f;

    // A zero decay stays at the base time whatever the analogue spread says.
    if (value > 0.0f)
    {
        x = value + vintageDecayOffset;
        if (x <= 0.0f)
            x = 0.0f;
    }

    const double seconds = static_cast<double> (decayBaseTime) + 2.2 * static_cast<double> (x);
    decayCoefficient = poleFor (seconds);
    decayComplement = 1.0 - decayCoefficient;
    releaseCoefficient = decayCoefficient;
}

void AnalogEnvelope::sustainCallback (float value)
{
    sustainLevel = value;
}

void AnalogEnvelope::on (int noteNumber, int noteVelocity, int delaySamples)
{
    if (noteVelocity == -1)
        return;

    if (legato && note != -1)
        return;

    note = noteNumber;
    velocity = noteVelocity;
    stage = releaseStage;
    retriggerPending = true;
    // A negative delay would leave the countdown below zero, where it never
    // reaches the attack; the fade is at least 1 ms either way.
    retriggerCountdown = std::max (0, static_cast<int> (sampleRate * 0.001 + static_cast<double> (delaySamples)));
    finished = false;
    releaseCoefficient = decayCoefficient;
}

void AnalogEnvelope::off (int noteNumber, int)
{
    if (noteNumber == -1)
        releaseCoefficient = poleFor (0.01);

    stage = releaseStage;
    retriggerPending = false;
    note = -1;
}

void AnalogEnvelope::reset()
{
    level = 0.0;
}

namespace
{
// An envelope's contour state in registers, stepped as getSample steps it.
struct EnvelopeSteps
{
    explicit EnvelopeSteps (const AnalogEnvelope& e) noexcept
        : stage (e.stage),
          level (e.level),
          pending (e.retriggerPending),
          countdown (e.retriggerCountdown),
          finished (e.finished),
          attackCoefficient (e.attackCoefficient),
          attackTarget (e.attackComplement * 1.05),
          decayCoefficient (e.decayCoefficient),
          decayTarget (e.decayComplement * static_cast<double> (e.sustainLevel)),
          releaseCoefficient (e.releaseCoefficient),
          held (e.note != -1)
    {
    }

    double step() noexcept
    {
        if (stage == AnalogEnvelope::attackStage)
        {
            if (level >= 0.99)
            {
                level = 0.99;
                stage = AnalogEnvelope::decayStage;
            }
            else
            {
                level = level * attackCoefficient + attackTarget;
            }
        }
        else if (stage == AnalogEnvelope::decayStage)
        {
            level = level * decayCoefficient + decayTarget;
        }
        else if (level <= 0.0005 && ! held)
        {
            level = 0.0;
            finished = true;
        }
        else
        {
            level *= releaseCoefficient;
        }

        if (pending)
        {
            if (countdown != 0)
            {
                --countdown;
            }
            else
            {
                stage = AnalogEnvelope::attackStage;
                pending = false;
            }
        }

        return level;
    }

    void storeInto (AnalogEnvelope& e) const noexcept
    {
        e.stage = stage;
        e.level = level;
        e.retriggerPending = pending;
        e.retriggerCountdown = countdown;
        e.finished = finished;
    }

    int stage;
    double level;
    bool pending;
    int countdown;
    bool finished;
    const double attackCoefficient, attackTarget, decayCoefficient, decayTarget, releaseCoefficient;
    const bool held;
};

// The output from the levels, as getSample shapes it, on vectors: the
// compiler only turns the clamp's comparisons into selects where it may
// assume that they trap nothing. The values are the same either way.
#pragma GCC push_options
#pragma GCC optimize ("no-trapping-math")
void shapeLevels (double* out, int count, float outputGain) noexcept
{
    const double gain = static_cast<double> (outputGain);

    for (int j = 0; j < count; ++j)
    {
        const double squared = out[j] * out[j];
        const float shaped = static_cast<float> (gain * squared * squared);
        out[j] = static_cast<double> (shaped < 0.0f ? 0.0f : (shaped > 1.0f ? 1.0f : shaped));
    }
}
#pragma GCC pop_options
} // namespace

void AnalogEnvelope::getSample (double* out, double* unused)
{
    juce::ignoreUnused (unused);

    EnvelopeSteps steps (*this);
    *out = steps.step();
    steps.storeInto (*this);
    shapeLevels (out, 1, outputGain);
}

int AnalogEnvelope::renderPair (AnalogEnvelope& leader, AnalogEnvelope& follower, double* leaderOut, double* followerOut, int count) noexcept
{
    EnvelopeSteps first (leader);
    EnvelopeSteps second (follower);
    int rendered = count;

    // Both contours in one loop: each step waits on the one before it, and
    // the two chains overlap.
    for (int j = 0; j < count; ++j)
    {
        leaderOut[j] = first.step();
        followerOut[j] = second.step();

        if (first.finished)
        {
            rendered = j + 1;
            break;
        }
    }

    first.storeInto (leader);
    second.storeInto (follower);
    shapeLevels (leaderOut, rendered, leader.outputGain);
    shapeLevels (followerOut, rendered, follower.outputGain);
    return rendered;
}

void AnalogEnvelope::setVintage (float gainOffset, float attackAmount, float decayAmount)
{
    outputGain = 1.0f + gainOffset;

    const float attackPosition = attackParam->getValueNormalised();
    vintageAttackOffset = attackPosition * attackPosition * attackPosition * attackAmount;

    const float decayPosition = decayParam->getValueNormalised();
    vintageDecayOffset = decayPosition * decayPosition * decayPosition * decayAmount;

    attackCallback (attackParam->getValue());
    decayCallback (decayParam->getValue());
}
