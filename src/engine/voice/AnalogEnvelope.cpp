// Map. contourStep and shapeLevel, the kernels, serve getSample (one
// envelope, one sample), renderPair's general loop (two envelopes, any
// stage) and renderSteadyLanes (two steady contours in one F64x2). Guarded by
// AnalogEnvelope.PairOverRunsMatchesSingleSamplesAndStopsWhenTheLeaderFinishes
// and AnalogEnvelope.PairRunsMatchSingleSamplesAtEveryEdgeOfTheSteadyLoop.

#include "engine/voice/AnalogEnvelope.h"

#include "engine/dsp/Simd.h"
#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>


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
namespace simd = kestrow::simd;

// The output from a level: the level to the fourth power times the gain,
// rounded to float and held in 0..1. Worked out within the contour's loops,
// where it waits on nothing but that sample's level and so fills the time
// each step waits on the one before it. One kernel for one level (double)
// and for two side by side (simd::F64x2). The clamp comes after the widening
// back to double, which is exact and keeps the order of values, as a max and
// a min: max (0, x) is x unless 0 > x, so -0 and NaN pass through, and
// min (1, x) is x unless 1 < x.
template <typename V>
ULKA_ALWAYS_INLINE V shapeLevel (const V& level, const V& gain) noexcept
{
    const V squared = level * level;
    const V shaped = simd::roundToFloat (gain * squared * squared);
    const V zero {};
    const V one = zero + 1.0;
    const V above = zero > shaped ? zero : shaped;
    return one < above ? one : above;
}

// A contour's step towards its target: the attack and the decay, and the
// release, whose target is -0 (which gives every product back unchanged).
template <typename V>
ULKA_ALWAYS_INLINE V contourStep (const V& level, const V& pole, const V& target) noexcept
{
    return level * pole + target;
}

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
          gain (static_cast<double> (e.outputGain)),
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
                level = contourStep (level, attackCoefficient, attackTarget);
            }
        }
        else if (stage == AnalogEnvelope::decayStage)
        {
            level = contourStep (level, decayCoefficient, decayTarget);
        }
        else if (level <= 0.0005 && ! held)
        {
            level = 0.0;
            finished = true;
        }
        else
        {
            level = contourStep (level, releaseCoefficient, -0.0);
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

    // Neither a stage change nor a retrigger can happen within a run: the
    // contour decays towards sustain or releases, sample after sample.
    bool isSteady() const noexcept
    {
        return ! pending && (stage == AnalogEnvelope::decayStage || stage == AnalogEnvelope::releaseStage);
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
    const double attackCoefficient, attackTarget, decayCoefficient, decayTarget, releaseCoefficient, gain;
    const bool held;
};


// Two steady contours (see isSteady) over a run, shaped, with step's
// arithmetic, the leader in the low lane and the follower in the high one,
// both stepped by the same instructions: a decay adds its target, a release
// adds -0, which gives every product back unchanged, and only a release that
// is not held can end. Stops after the sample on which the leader is
// finished, as the general loop does. Without ending, no lane can end, and
// the levels' chain is the step's multiply and add alone.
template <bool ending>
int renderSteadyLanes (EnvelopeSteps& first, EnvelopeSteps& second, double* leaderOut, double* followerOut, int count) noexcept
{
    const bool aReleases = first.stage == AnalogEnvelope::releaseStage;
    const bool bReleases = second.stage == AnalogEnvelope::releaseStage;
    using simd::F64x2;
    using simd::I64x2;
    const auto lanes = [] (bool low, bool high) { return I64x2 { low ? -1 : 0, high ? -1 : 0 }; };

    const F64x2 pole { aReleases ? first.releaseCoefficient : first.decayCoefficient,
                       bReleases ? second.releaseCoefficient : second.decayCoefficient };
    const F64x2 target { aReleases ? -0.0 : first.decayTarget, bReleases ? -0.0 : second.decayTarget };
    const I64x2 endable = lanes (aReleases && ! first.held, bReleases && ! second.held);
    const F64x2 gain { first.gain, second.gain };
    const F64x2 threshold { 0.0005, 0.0005 };
    const bool settles = ! aReleases && ! bReleases;

    F64x2 level { first.level, second.level };
    I64x2 finished = lanes (first.finished, second.finished);
    int rendered = count;

    for (int j = 0; j < count; ++j)
    {
        const F64x2 before = level;
        const F64x2 stepped = contourStep (level, pole, target);
        if constexpr (ending)
        {
            const I64x2 ends = (level <= threshold) & endable;
            level = simd::zeroWhere (ends, stepped);
            finished |= ends;
        }
        else
        {
            level = stepped;
        }

        const F64x2 shaped = shapeLevel (level, gain);
        leaderOut[j] = shaped[0];
        followerOut[j] = shaped[1];

        if ((simd::movemask (finished) & 1) != 0)
        {
            rendered = j + 1;
            break;
        }

        // A decay ends on a level that its step gives back bit for bit (the
        // step is monotonic, so the levels cannot cycle); from there on a
        // sustained note's levels stand still.
        if (settles && simd::sameBits (level, before))
        {
            std::fill (leaderOut + j + 1, leaderOut + count, leaderOut[j]);
            std::fill (followerOut + j + 1, followerOut + count, followerOut[j]);
            break;
        }
    }

    first.level = level[0];
    second.level = level[1];
    const int finishedLanes = simd::movemask (finished);
    first.finished = (finishedLanes & 1) != 0;
    second.finished = (finishedLanes & 2) != 0;
    return rendered;
}
} // namespace

void AnalogEnvelope::getSample (double* out, double* unused)
{
    juce::ignoreUnused (unused);

    EnvelopeSteps steps (*this);
    *out = shapeLevel (steps.step(), steps.gain);
    steps.storeInto (*this);
}

int AnalogEnvelope::renderPair (AnalogEnvelope& leader, AnalogEnvelope& follower, double* leaderOut, double* followerOut, int count) noexcept
{
    EnvelopeSteps first (leader);
    EnvelopeSteps second (follower);
    int rendered = count;

    if (first.isSteady() && second.isSteady())
    {
        // Most runs: held notes decaying or sustaining, released ones fading.
        const bool ending = (first.stage == releaseStage && ! first.held) || (second.stage == releaseStage && ! second.held);
        rendered = ending ? renderSteadyLanes<true> (first, second, leaderOut, followerOut, count)
                          : renderSteadyLanes<false> (first, second, leaderOut, followerOut, count);
    }
    else
    {
        // Both contours in one loop: each step waits on the one before it,
        // and the two chains overlap.
        for (int j = 0; j < count; ++j)
        {
            leaderOut[j] = shapeLevel (first.step(), first.gain);
            followerOut[j] = shapeLevel (second.step(), second.gain);

            if (first.finished)
            {
                rendered = j + 1;
                break;
            }
        }
    }

    first.storeInto (leader);
    second.storeInto (follower);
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
