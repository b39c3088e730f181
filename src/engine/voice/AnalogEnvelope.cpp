#include "engine/voice/AnalogEnvelope.h"

#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__SSE2__)
 #include <emmintrin.h>
 #define ULKA_ENVELOPE_VECTORS 1
#else
 #define ULKA_ENVELOPE_VECTORS 0
#endif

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
// The output from a level: the level to the fourth power times the gain,
// rounded to float and held in 0..1. Worked out within the contour's loops,
// where it waits on nothing but that sample's level and so fills the time
// each step waits on the one before it.
inline double shapeLevel (double level, double gain) noexcept
{
    const double squared = level * level;
    const float shaped = static_cast<float> (gain * squared * squared);
#if ULKA_ENVELOPE_VECTORS
    // The clamp as a max and a min, which give the choices' values for every
    // input (see shapeLanes) without a branch.
    const __m128 held = _mm_min_ss (_mm_set_ss (1.0f), _mm_max_ss (_mm_setzero_ps(), _mm_set_ss (shaped)));
    return static_cast<double> (_mm_cvtss_f32 (held));
#else
    return static_cast<double> (shaped < 0.0f ? 0.0f : (shaped > 1.0f ? 1.0f : shaped));
#endif
}

#if ULKA_ENVELOPE_VECTORS
// shapeLevel on two levels at once. max (0, x) is x unless 0 > x, so -0 and
// NaN pass through as they do the choice, and min (1, x) is x unless 1 < x.
inline __m128d shapeLanes (__m128d level, __m128d gain) noexcept
{
    const __m128d squared = _mm_mul_pd (level, level);
    const __m128 shaped = _mm_cvtpd_ps (_mm_mul_pd (_mm_mul_pd (gain, squared), squared));
    return _mm_cvtps_pd (_mm_min_ps (_mm_set1_ps (1.0f), _mm_max_ps (_mm_setzero_ps(), shaped)));
}
#endif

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

#if ! ULKA_ENVELOPE_VECTORS
bool sameBits (double x, double y) noexcept
{
    std::uint64_t a = 0, b = 0;
    std::memcpy (&a, &x, sizeof (a));
    std::memcpy (&b, &y, sizeof (b));
    return a == b;
}

// One step of a steady contour, as EnvelopeSteps::step takes it: a release
// that has faded (and is not held) ends at 0 and is finished.
template <bool releases>
double steadyStep (double level, double pole, double target, bool held, bool& finished) noexcept
{
    if constexpr (releases)
    {
        const bool ends = level <= 0.0005 && ! held;
        finished = finished || ends;
        return ends ? 0.0 : level * pole;
    }
    else
    {
        return level * pole + target;
    }
}

// Two steady contours (see isSteady) over a run, shaped, with step's
// arithmetic and no choice per sample but the release's end. Stops after the
// sample on which the leader is finished, as the general loop does.
template <bool leaderReleases, bool followerReleases>
int renderSteady (EnvelopeSteps& first, EnvelopeSteps& second, double* leaderOut, double* followerOut, int count) noexcept
{
    double a = first.level, b = second.level;
    bool aFinished = first.finished, bFinished = second.finished;
    const double aPole = leaderReleases ? first.releaseCoefficient : first.decayCoefficient;
    const double bPole = followerReleases ? second.releaseCoefficient : second.decayCoefficient;
    const double aTarget = first.decayTarget, bTarget = second.decayTarget;
    const bool aHeld = first.held, bHeld = second.held;
    const double aGain = first.gain, bGain = second.gain;
    int rendered = count;

    for (int j = 0; j < count; ++j)
    {
        const double aBefore = a, bBefore = b;

        a = steadyStep<leaderReleases> (a, aPole, aTarget, aHeld, aFinished);
        b = steadyStep<followerReleases> (b, bPole, bTarget, bHeld, bFinished);

        leaderOut[j] = shapeLevel (a, aGain);
        followerOut[j] = shapeLevel (b, bGain);

        if (aFinished)
        {
            rendered = j + 1;
            break;
        }

        // A decay ends on a level that its step gives back bit for bit (the
        // step is monotonic, so the levels cannot cycle); from there on a
        // sustained note's levels stand still.
        if constexpr (! leaderReleases && ! followerReleases)
        {
            if (sameBits (a, aBefore) && sameBits (b, bBefore))
            {
                std::fill (leaderOut + j + 1, leaderOut + count, leaderOut[j]);
                std::fill (followerOut + j + 1, followerOut + count, followerOut[j]);
                break;
            }
        }
    }

    first.level = a;
    first.finished = aFinished;
    second.level = b;
    second.finished = bFinished;
    return rendered;
}

#endif

#if ULKA_ENVELOPE_VECTORS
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
    const auto lanes = [] (bool low, bool high)
    {
        return _mm_castsi128_pd (_mm_set_epi64x (high ? -1 : 0, low ? -1 : 0));
    };

    const __m128d pole = _mm_set_pd (bReleases ? second.releaseCoefficient : second.decayCoefficient,
                                     aReleases ? first.releaseCoefficient : first.decayCoefficient);
    const __m128d target = _mm_set_pd (bReleases ? -0.0 : second.decayTarget, aReleases ? -0.0 : first.decayTarget);
    const __m128d endable = lanes (aReleases && ! first.held, bReleases && ! second.held);
    const __m128d gain = _mm_set_pd (second.gain, first.gain);
    const __m128d threshold = _mm_set1_pd (0.0005);
    const bool settles = ! aReleases && ! bReleases;

    __m128d level = _mm_set_pd (second.level, first.level);
    __m128d finished = lanes (first.finished, second.finished);
    int rendered = count;

    for (int j = 0; j < count; ++j)
    {
        const __m128d before = level;
        const __m128d stepped = _mm_add_pd (_mm_mul_pd (level, pole), target);
        if constexpr (ending)
        {
            const __m128d ends = _mm_and_pd (_mm_cmple_pd (level, threshold), endable);
            level = _mm_andnot_pd (ends, stepped);
            finished = _mm_or_pd (finished, ends);
        }
        else
        {
            level = stepped;
        }

        const __m128d shaped = shapeLanes (level, gain);
        _mm_storel_pd (leaderOut + j, shaped);
        _mm_storeh_pd (followerOut + j, shaped);

        if ((_mm_movemask_pd (finished) & 1) != 0)
        {
            rendered = j + 1;
            break;
        }

        // A decay ends on a level that its step gives back bit for bit (the
        // step is monotonic, so the levels cannot cycle); from there on a
        // sustained note's levels stand still.
        if (settles
            && _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (_mm_castpd_si128 (level), _mm_castpd_si128 (before)))) == 15)
        {
            std::fill (leaderOut + j + 1, leaderOut + count, leaderOut[j]);
            std::fill (followerOut + j + 1, followerOut + count, followerOut[j]);
            break;
        }
    }

    first.level = _mm_cvtsd_f64 (level);
    second.level = _mm_cvtsd_f64 (_mm_unpackhi_pd (level, level));
    const int finishedLanes = _mm_movemask_pd (finished);
    first.finished = (finishedLanes & 1) != 0;
    second.finished = (finishedLanes & 2) != 0;
    return rendered;
}
#endif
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
#if ULKA_ENVELOPE_VECTORS
        const bool ending = (first.stage == releaseStage && ! first.held) || (second.stage == releaseStage && ! second.held);
        rendered = ending ? renderSteadyLanes<true> (first, second, leaderOut, followerOut, count)
                          : renderSteadyLanes<false> (first, second, leaderOut, followerOut, count);
#else
        const bool leaderReleases = first.stage == releaseStage;
        const bool followerReleases = second.stage == releaseStage;

        if (leaderReleases)
            rendered = followerReleases ? renderSteady<true, true> (first, second, leaderOut, followerOut, count)
                                        : renderSteady<true, false> (first, second, leaderOut, followerOut, count);
        else
            rendered = followerReleases ? renderSteady<false, true> (first, second, leaderOut, followerOut, count)
                                        : renderSteady<false, false> (first, second, leaderOut, followerOut, count);
#endif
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
