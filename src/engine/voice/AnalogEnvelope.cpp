#include "engine/voice/AnalogEnvelope.h"

#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The shaping is built twice on x86-64 Linux with GCC, for AVX2 and for any
// x86-64, and the loader picks the variant the processor can run.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_ADDRESS__)
 #define ULKA_ENVELOPE_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ULKA_ENVELOPE_CLONES
#endif

#if defined(__GNUC__) && defined(__SSE2__)
 #include <immintrin.h>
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
    const double attackCoefficient, attackTarget, decayCoefficient, decayTarget, releaseCoefficient;
    const bool held;
};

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

// Two steady contours (see isSteady) over a run, with step's arithmetic and
// no choice per sample but the release's end. Stops after the sample on
// which the leader is finished, as the general loop does.
template <bool leaderReleases, bool followerReleases>
int renderSteady (EnvelopeSteps& first, EnvelopeSteps& second, double* leaderOut, double* followerOut, int count) noexcept
{
    double a = first.level, b = second.level;
    bool aFinished = first.finished, bFinished = second.finished;
    const double aPole = leaderReleases ? first.releaseCoefficient : first.decayCoefficient;
    const double bPole = followerReleases ? second.releaseCoefficient : second.decayCoefficient;
    const double aTarget = first.decayTarget, bTarget = second.decayTarget;
    const bool aHeld = first.held, bHeld = second.held;
    int rendered = count;

    for (int j = 0; j < count; ++j)
    {
        const double aBefore = a, bBefore = b;

        a = steadyStep<leaderReleases> (a, aPole, aTarget, aHeld, aFinished);
        b = steadyStep<followerReleases> (b, bPole, bTarget, bHeld, bFinished);

        leaderOut[j] = a;
        followerOut[j] = b;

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
                std::fill (leaderOut + j + 1, leaderOut + count, a);
                std::fill (followerOut + j + 1, followerOut + count, b);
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

// The output from the levels, as getSample shapes it: the level to the
// fourth power times the gain, rounded to float and held in 0..1. Four at a
// time, the clamp is a max and a min, which give the scalar form's values for
// every input: max (0, x) is x unless 0 > x, so -0 and NaN pass through, and
// min (1, x) is x unless 1 < x. Built for AVX2 and for any x86-64; neither
// has fused multiply-adds, so both give the same bits.
ULKA_ENVELOPE_CLONES void shapeLevels (double* out, int count, float outputGain) noexcept
{
    const double gain = static_cast<double> (outputGain);
    int j = 0;

#if ULKA_ENVELOPE_VECTORS
    using Doubles4 = double __attribute__ ((vector_size (32)));
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps (1.0f);

    for (; j + 4 <= count; j += 4)
    {
        Doubles4 levels;
        std::memcpy (&levels, out + j, sizeof (levels));
        const Doubles4 squared = levels * levels;
        const __m128 shaped = __builtin_convertvector (gain * squared * squared, __m128);
        const Doubles4 clamped = __builtin_convertvector (_mm_min_ps (one, _mm_max_ps (zero, shaped)), Doubles4);
        std::memcpy (out + j, &clamped, sizeof (clamped));
    }
#endif

    for (; j < count; ++j)
    {
        const double squared = out[j] * out[j];
        const float shaped = static_cast<float> (gain * squared * squared);
        out[j] = static_cast<double> (shaped < 0.0f ? 0.0f : (shaped > 1.0f ? 1.0f : shaped));
    }
}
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

    if (first.isSteady() && second.isSteady())
    {
        // Most runs: held notes decaying or sustaining, released ones fading.
        const bool leaderReleases = first.stage == releaseStage;
        const bool followerReleases = second.stage == releaseStage;

        if (leaderReleases)
            rendered = followerReleases ? renderSteady<true, true> (first, second, leaderOut, followerOut, count)
                                        : renderSteady<true, false> (first, second, leaderOut, followerOut, count);
        else
            rendered = followerReleases ? renderSteady<false, true> (first, second, leaderOut, followerOut, count)
                                        : renderSteady<false, false> (first, second, leaderOut, followerOut, count);
    }
    else
    {
        // Both contours in one loop: each step waits on the one before it,
        // and the two chains overlap.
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
