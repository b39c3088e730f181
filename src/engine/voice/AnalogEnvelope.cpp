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

int AnalogEnvelope::renderRun (double* out, int count, bool stopWhenFinished) noexcept
{
    int currentStage = stage;
    double currentLevel = level;
    bool pending = retriggerPending;
    int countdown = retriggerCountdown;
    bool done = finished;
    const double attackC = attackCoefficient;
    const double attackK = attackComplement * 1.05;
    const double decayC = decayCoefficient;
    const double decayK = decayComplement * static_cast<double> (sustainLevel);
    const double releaseC = releaseCoefficient;
    const bool held = note != -1;
    int rendered = count;

    // The levels, one step after another, as getSample takes them.
    for (int j = 0; j < count; ++j)
    {
        if (currentStage == attackStage)
        {
            if (currentLevel >= 0.99)
            {
                currentLevel = 0.99;
                currentStage = decayStage;
            }
            else
            {
                currentLevel = currentLevel * attackC + attackK;
            }
        }
        else if (currentStage == decayStage)
        {
            currentLevel = currentLevel * decayC + decayK;
        }
        else if (currentLevel <= 0.0005 && ! held)
        {
            currentLevel = 0.0;
            done = true;
        }
        else
        {
            currentLevel *= releaseC;
        }

        if (pending)
        {
            if (countdown != 0)
            {
                --countdown;
            }
            else
            {
                currentStage = attackStage;
                pending = false;
            }
        }

        out[j] = currentLevel;

        if (stopWhenFinished && done)
        {
            rendered = j + 1;
            break;
        }
    }

    stage = currentStage;
    level = currentLevel;
    retriggerPending = pending;
    retriggerCountdown = countdown;
    finished = done;

    // Then the shaping, which depends on nothing but the level.
    const double gain = static_cast<double> (outputGain);
    for (int j = 0; j < rendered; ++j)
    {
        const double squared = out[j] * out[j];
        const float shaped = static_cast<float> (gain * squared * squared);
        out[j] = static_cast<double> (shaped < 0.0f ? 0.0f : (shaped > 1.0f ? 1.0f : shaped));
    }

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
