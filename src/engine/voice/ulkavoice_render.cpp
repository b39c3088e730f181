#include "engine/voice/ulkavoice.h"

#include "engine/dsp/FastMath.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/voice/VoiceOscillatorMath.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>

// Rendering of the voice module, sample-accurate but over runs of samples:
// the delayed note start, glides, envelopes, LFO and intros, the three
// oscillators with FM, PWM, drift and hard sync, the mixer, the filter
// stepped twice per sample, the amplifier, the pan micro-delays and the end
// of the note.
//
// Audio thread only. Everything that costs a power or a choice is prepared by
// the parameter callbacks; per sample this does multiply-adds, table reads,
// two exp2 (the frequency modulation, cached) and one tangent (the filter, by
// polynomial, for the whole run at once).

namespace
{
using kestrow::oscillator::polyBlep;
using kestrow::oscillator::wrapDownToUnit;
using kestrow::oscillator::tableIndex;

constexpr int lastTableIndex = 65535;        // every 65536-entry table
constexpr float tablePositions = 65536.0f;
constexpr int noiseRingSize = 48000;          // the processor's two noise rings
constexpr double pi = 3.141592653589793;
constexpr double quarterPi = 0.78539816339744830962;

// Single-precision members enter the double-precision sums explicitly.
constexpr double wide (float x) noexcept
{
    return x;
}

double clamp01 (double x) noexcept
{
    return std::min (1.0, std::max (0.0, x));
}

// A ring position handed over by the processor is trusted to lie in the ring;
// one that does not restarts at the ring's start rather than reading outside.
int ringPosition (int index) noexcept
{
    return static_cast<unsigned int> (index) < static_cast<unsigned int> (noiseRingSize) ? index : 0;
}

int nextRingPosition (int index) noexcept
{
    return index + 1 < noiseRingSize ? index + 1 : 0;
}

// A ring slot as sample j of a run saw it: a slot the run rewrites at a later
// sample still held its earlier value then.
double ringValue (const double* ring, const double* before, const VoiceSegmentInputs& shared, int index, int j) noexcept
{
    int k = index - shared.ringStart;
    if (k < 0)
        k += noiseRingSize;

    return k > j && k < shared.length ? before[k] : ring[index];
}

// 2^x, recomputed only when x differs from the last argument: the frequency
// modulation's exponent stands still whenever its source or depth does.
double exp2Cached (double x, double& lastArgument, double& lastResult) noexcept
{
    if (x != lastArgument)
    {
        lastArgument = x;
        lastResult = std::exp2 (x);
    }

    return lastResult;
}

// x^e with the sign of x: the velocity amounts shape both halves of their
// range alike.
double signedPower (double x, double e) noexcept
{
    return x < 0.0 ? -std::pow (-x, e) : std::pow (x, e);
}

// The synced saw's residual (hard sync, VCO2 reset by VCO1). phase is the
// reduced synced phase, wraps how often it was reduced, height the size of
// the saw's reset in this cycle, fraction the part of VCO2's last cycle
// before the reset.
double syncedResidual (double phase, double wraps, double height, double fraction, double d2) noexcept
{
    if (d2 > phase)
    {
        const double t = phase / d2;
        const double b = 2.0 * t - t * t - 1.0;
        return wraps == 0.0 ? b * fraction : b;
    }

    const double top = height - d2;
    const double threshold = top < 0.0 ? 0.0 : top;
    const double scale = top < 0.0 ? d2 : height;

    if (phase > threshold)
    {
        const double t = (phase - scale) / d2;
        return (t * t + 2.0 * t + 1.0) * scale;
    }

    return 0.0;
}

// The envelope's attack time follows the note's velocity through its Scale
// parameter, which the envelope reads back when its attack pole is made.
void applyEnvelopeVelocity (AnalogEnvelope& envelope, SimpleParam& scale, double amount)
{
    scale.setValue (static_cast<float> (amount));
    envelope.velocityTimeOffset = scale.getValue();

    envelope.attackCallback (envelope.attackParam->getValue());
}
} // namespace

namespace
{
// The filter's mix of its outputs for a run: band-pass alone, or high- and
// low-pass weighted.
struct FilterWeights
{
    double band, high, low;
};

// Per sample of a run, the filter's two integrator steps folded into one:
// each new state, and the mixed output, as a weight on each old state plus a
// part from the inputs.
struct FilterSteps
{
    static constexpr std::size_t capacity = ulkavoice::maxRunLength;
    std::array<double, capacity> s1S1, s1S2, s1Input;
    std::array<double, capacity> s2S1, s2S2, s2Input;
    std::array<double, capacity> outS1, outS2, outInput;
};

// A value linear in the filter's two states, the previous input and the
// input: one integrator step written out on these terms gives the step's
// coefficients.
struct FilterTerms
{
    double s1, s2, previous, input;
};

FilterTerms operator+ (FilterTerms a, FilterTerms b) noexcept { return { a.s1 + b.s1, a.s2 + b.s2, a.previous + b.previous, a.input + b.input }; }
FilterTerms operator- (FilterTerms a, FilterTerms b) noexcept { return { a.s1 - b.s1, a.s2 - b.s2, a.previous - b.previous, a.input - b.input }; }
FilterTerms operator* (FilterTerms a, double k) noexcept { return { a.s1 * k, a.s2 * k, a.previous * k, a.input * k }; }

// Folds length samples' filter steps (coefficients g, e, d and the inputs,
// after previousInput) into out.
__attribute__ ((noinline)) void foldFilterSteps (const FilterWeights& w, const double* gIn, const double* eIn, const double* dIn,
                                                 const double* input, double previousInput, FilterSteps& out, int length) noexcept
{
    constexpr FilterTerms s1 { 1.0, 0.0, 0.0, 0.0 };
    constexpr FilterTerms s2 { 0.0, 1.0, 0.0, 0.0 };
    constexpr FilterTerms previous { 0.0, 0.0, 1.0, 0.0 };
    constexpr FilterTerms in { 0.0, 0.0, 0.0, 1.0 };

    // The first sample follows the previous run's input; the loop after it
    // runs without a choice, on vectors.
    const auto fold = [&] (int j, double p)
    {
        const double g = gIn[j];
        const double e = eIn[j];
        const double dn = dIn[j];
        const double x = input[j];

        // The same two steps as the unfolded filter, on terms.
        const FilterTerms h = ((previous + in) * 0.5 - s1 * e - s2) * dn;
        const FilterTerms b = h * g + s1;
        const FilterTerms s1a = h * (2.0 * g) + s1;
        const FilterTerms s2a = b * (2.0 * g) + s2;
        const FilterTerms hp = (in - s1a * e - s2a) * dn;
        const FilterTerms bp = s1a + hp * g;
        const FilterTerms s1b = s1a + hp * (2.0 * g);
        const FilterTerms lp = bp * g + s2a;
        const FilterTerms s2b = bp * (2.0 * g) + s2a;
        const FilterTerms y = bp * w.band + hp * w.high + lp * w.low;

        const auto k = static_cast<std::size_t> (j);
        out.s1S1[k] = s1b.s1;
        out.s1S2[k] = s1b.s2;
        out.s1Input[k] = s1b.previous * p + s1b.input * x;
        out.s2S1[k] = s2b.s1;
        out.s2S2[k] = s2b.s2;
        out.s2Input[k] = s2b.previous * p + s2b.input * x;
        out.outS1[k] = y.s1;
        out.outS2[k] = y.s2;
        out.outInput[k] = y.previous * p + y.input * x;
    };

    if (length > 0)
        fold (0, previousInput);

    for (int j = 1; j < length; ++j)
        fold (j, input[j - 1]);
}
} // namespace

void ulkavoice::preRender() {}

void ulkavoice::startPendingNote()
{
    pitchNote = pendingNote;

    // From now on a pan change glides the delay time instead of jumping.
    panDelayLeft.jumpOnChange = false;
    panDelayRight.jumpOnChange = false;

    // A legato note that follows a held note keeps the running intros.
    if (! legato || released)
    {
        lfoIntroPosition = 0.0f;
        vco3IntroPosition = 0.0f;
    }

    lfoOut = 0.0;

    if (vco3RetriggerParam->getValue() == 1.0f)
        vco3Phase = 0.0;

    if (! muted || soloParam->getValue() != 0.0f)
    {
        ledOn = true;
        processor->writeToTavoUpdatesQueue ({ ledModuleIndex, true });
    }

    // Velocity 0..127 and the key around the tracking centre, as positions
    // on the 65536-entry curves; a value outside its range reads the end of
    // the curve.
    velocityIndex = tableIndex (static_cast<double> (pendingVelocity) / 127.0 * 65535.0, lastTableIndex);
    const double centre = filterKeyscaleCentreParam->getValue();
    keyIndex = tableIndex (clamp01 ((pendingNote + centre - 64.0) / 127.0) * 65535.0, lastTableIndex);

    vco1FrequencyCallback (vco1FrequencyParam->getValue());
    vco2FrequencyCallback (vco2FrequencyParam->getValue());
    vco3FrequencyCallback (vco3FrequencyParam->getValue());

    const double v = velocityCurve[velocityIndex];
    const double levelScale = 1.3 * v;

    // Oscillator levels: a positive amount raises both saws, a negative one
    // the main saw only.
    const double vco1Amount = vco1AmplitudeVelocityParam->getValue();
    vco1MainVelocity = static_cast<float> (std::abs (vco1Amount) * levelScale);
    vco1ShiftedVelocity = vco1Amount >= 0.0 ? static_cast<float> (vco1Amount * levelScale) : 0.0f;

    const double vco2Amount = vco2VelocityParam->getValue();
    vco2MainVelocity = static_cast<float> (std::abs (vco2Amount) * levelScale);
    vco2ShiftedVelocity = vco2Amount >= 0.0 ? static_cast<float> (vco2Amount * levelScale) : 0.0f;

    // VCO3 and noise: a negative amount brings in VCO3, a positive one noise.
    const double vco3Amount = vco3VelocityParam->getValue();
    vco3VelocityLevel = vco3Amount < 0.0 ? static_cast<float> (-vco3Amount * levelScale) : 0.0f;
    noiseVelocityLevel = vco3Amount >= 0.0 ? static_cast<float> (vco3Amount * levelScale) : 0.0f;

    amplitudeVelocityOffset = static_cast<float> (wide (amplitudeVelocityParam->getValue()) * levelScale);
    amplitudeLevel = std::max (0.0f, amplitudeParam->getValue() + amplitudeVelocityOffset);

    if (lfoRetriggerParam->getValue() == 1.0f)
        lfoPhase = 0.0f;

    setVCFCutoffVelocity();

    const double resonanceAmount = filterResonanceVelocityParam->getValue();
    const double resonanceOffset = v * resonanceAmount * resonanceAmount * resonanceAmount;
    resonance = static_cast<float> (clamp01 (wide (resonanceCubed) + wide (resonanceVintageOffset) + resonanceOffset));

    modeVelocityOffset = static_cast<float> (v * signedPower (filterModeVelocityParam->getValue(), 2.5));
    const double mode = clamp01 (wide (filterModeParam->getValue()) + wide (modeVelocityOffset) + wide (modeVintageOffset));
    highPassWeight = static_cast<float> (mode);
    lowPassWeight = static_cast<float> (1.0 - mode);

    // Modulation depths: a negative amount goes to the frequency, a positive
    // one to the pulse width, like the halves of the modulation knobs.
    const double modulationScale = 0.5 * v;
    const double vco1Modulation = vco1ModulationVelocityParam->getValue();
    vco1FmVelocity = vco1Modulation < 0.0 ? static_cast<float> (modulationScale * std::pow (-vco1Modulation, 2.5)) : 0.0f;
    vco1PwmVelocity = vco1Modulation >= 0.0 ? static_cast<float> (modulationScale * vco1Modulation) : 0.0f;

    const double vco2Modulation = vco2ModulationVelocityParam->getValue();
    vco2FmVelocity = vco2Modulation < 0.0 ? static_cast<float> (modulationScale * std::pow (-vco2Modulation, 2.5)) : 0.0f;
    vco2PwmVelocity = vco2Modulation >= 0.0 ? static_cast<float> (modulationScale * vco2Modulation) : 0.0f;

    const double env1Amount = env1VelocityParam->getValue();
    applyEnvelopeVelocity (*env1, *env1ScaleParam, v * env1Amount * env1Amount * env1Amount);
    const double env2Amount = env2VelocityParam->getValue();
    applyEnvelopeVelocity (*env2, *env2ScaleParam, v * env2Amount * env2Amount * env2Amount);

    // One past the start delay: the note start runs once per on().
    ++delayCounter;
}

void ulkavoice::getSample (double* left, double* right)
{
    renderSamples (VoiceSegmentInputs {}, left, right, 1);
}

void ulkavoice::renderSamples (const VoiceSegmentInputs& shared, double* left, double* right, int numSamples)
{
    // Another module is soloed: nothing renders and nothing advances.
    if (deactivated)
        return;

    int done = 0;

    while (done < numSamples && ! (done > 0 && finished))
        done += renderRun (shared, done, left + done, right + done, std::min (numSamples - done, maxRunLength));
}

int ulkavoice::renderRun (const VoiceSegmentInputs& shared, int offset, double* left, double* right, int count)
{
    const float* const vibratoRun = vibratoFactor == shared.vibratoSource ? shared.vibrato + offset : nullptr;

    // The delayed note start runs at the top of its sample, which is always
    // the first of a run: a run ends just before it.
    const auto counterAfterStep = [this] { return delayCounter < startDelay ? delayCounter + 1 : delayCounter; };

    const int firstCounter = counterAfterStep();
    delayCounter = firstCounter;

    if (firstCounter == startDelay)
        startPendingNote();

    // The stages below each take the whole run: the oscillators, envelopes
    // and modulation sample by sample; the filter coefficients, which depend
    // on nothing but the control value, in one loop without branches; the
    // filter and amplifier; the pan lines. Each loop's chains of divisions and
    // table reads then overlap across samples.
    // VCO3's sine is only worked out while the mixer or EXT SRC takes it.
    // Otherwise it is worked out once, for the run's last sample.
    const bool sineHeard = vco3OutWave == &vco3SineOut || extSourceInput == &vco3SineOut;
    double sinePhase = vco3Phase;

    std::array<double, maxRunLength> filterInput, filterControl, envelopeLevel;
    int length = 0;
    bool ends = false;

    for (int j = 0; j < count; ++j)
    {
        if (j > 0)
        {
            const int counter = counterAfterStep();
            if (counter == startDelay)
                break;
            delayCounter = counter;
        }

        const int ring = offset + j; // the sample's place in the shared run

        // Glides
        if (vco1GlideCount < glideSamples)
        {
            vco1GlideFrequency += vco1GlideStep;
            ++vco1GlideCount;
        }
        else
        {
            vco1GlideFrequency = static_cast<float> (vco1TargetFrequency);
        }

        if (vco2GlideCount < glideSamples)
        {
            vco2GlideFrequency += vco2GlideStep;
            ++vco2GlideCount;
        }
        else
        {
            vco2GlideFrequency = static_cast<float> (vco2TargetFrequency);
        }

        if (vco3GlideCount < glideSamples)
        {
            vco3GlideFrequency += vco3GlideStep;
            ++vco3GlideCount;
        }
        else
        {
            vco3GlideFrequency = vco3TargetFrequency;
        }

        // Intros fade in over the u^3 curve and rest on its last entry.
        if (vco3IntroPosition < tablePositions)
            vco3IntroPosition += vco3IntroStep;
        if (vco3IntroPosition >= tablePositions)
            vco3IntroPosition = static_cast<float> (lastTableIndex);

        env1->getSample (&env1Out, nullptr);
        env2->getSample (&env2Out, nullptr);

        if (lfoIntroPosition < tablePositions)
            lfoIntroPosition += lfoIntroStep;
        if (lfoIntroPosition >= tablePositions)
            lfoIntroPosition = static_cast<float> (lastTableIndex);

        noiseIndex = ringPosition (noiseIndex);
        vco1DriftIndex = ringPosition (vco1DriftIndex);
        vco2DriftIndex = ringPosition (vco2DriftIndex);

        // LFO. Pressure may slow it down to a stop but never runs it backwards.
        float lfoAdvance = lfoStep + lfoRatePressure;
        if (! (lfoAdvance > 0.0f))
            lfoAdvance = 0.0f;

        lfoPhase += lfoAdvance;
        const bool lfoWrapped = lfoPhase >= tablePositions;

        // Whole cycles come off at once; each wrap would take the same value.
        if (lfoWrapped)
            lfoPhase -= tablePositions * std::floor (lfoPhase / tablePositions);

        const double lfoIntro = lfoIntroCurve[tableIndex (lfoIntroPosition, lastTableIndex)];

        if (lfoWave != 5)
            lfoOut = wide (lfoTable[static_cast<std::size_t> (tableIndex (lfoPhase, lastTableIndex))]) * lfoIntro;
        else if (lfoWrapped)
            lfoOut = lfoIntro * ringValue (whiteNoiseRing, shared.whiteBefore, shared, noiseIndex, ring); // held until the next wrap

        pitchBendRatio = 0.99 * pitchBendRatio + 0.01 * pitchBendTarget;
        bendParamRatio = 0.999 * bendParamRatio + 0.001 * bendParamTarget;
        const double vibrato = vibratoRun != nullptr ? vibratoRun[j] : *vibratoFactor;
        const double pitchRatio = bendParamRatio * pitchBendRatio * vibrato;

        // VCO3: the sine is read at the phase before this sample's step. The
        // bank's cosine table (what sineTable always is) is computed rather than
        // read: eight modules stepping through 256 kB at audio rates miss the
        // cache on almost every sample.
        if (sineHeard)
            vco3SineOut = vco3SineAt (vco3Phase);
        else
            sinePhase = vco3Phase;

        noiseSample = ringValue (pinkNoiseRing, shared.pinkBefore, shared, noiseIndex, ring);
        noiseIndex = nextRingPosition (noiseIndex);

        // An oscillator's level by frequency: 1 minus the fade curve.
        const auto frequencyGain = [fade = frequencyFadeCurve] (double position)
        {
            return static_cast<double> (1.0f - fade[tableIndex (position, lastTableIndex)]);
        };

        const double maxFrequency = maxOscFrequency;
        const double gainScale = frequencyGainScale;

        vco3Frequency = wide (vco3GlideFrequency) * pitchRatio + 0.0005 * noiseSample;
        if (vco3Frequency > maxFrequency)
            vco3Frequency = maxFrequency;
        vco3Gain = frequencyGain (vco3Frequency * gainScale);
        const double d3 = vco3Frequency * samplePeriod;

        {
            const double p = vco3Phase;
            vco3SawOut = 2.0 * p - 1.0 - polyBlep (p, d3);

            double q = p - 0.5;
            if (q < 0.0)
                q += 1.0;

            // VCO3's phase runs downwards.
            double next = p - d3;
            if (next < 0.0)
                next -= std::floor (next);
            vco3Phase = next;

            vco3SquareOut = vco3SawOut - (2.0 * q - 1.0 - polyBlep (q, d3));
        }

        vco3MixOut = ((wide (vco3MixLevel) + wide (vco3VelocityLevel)) * *vco3OutWave
                      + noiseSample * (wide (noiseMixLevel) + wide (noiseVelocityLevel)))
                     * vco3Gain;

        {
            const double e = *vco3EnvSource;
            extSourceOut = e + e * wide (vco3IntroCurve[tableIndex (vco3IntroPosition, lastTableIndex)]) * *extSourceInput;
        }

        // VCO1 and VCO2 frequency and pulse width. The drift is relative here.
        const double m1 = *vco1ModSource;
        const double fm1 = exp2Cached ((wide (vco1FmVelocity) + vco1FmDepth + wide (vco1FmPressure)) * m1, vco1FmExponent, vco1FmFactor);
        vco1Frequency = (0.0005 * ringValue (pinkNoiseRing, shared.pinkBefore, shared, vco1DriftIndex, ring) + fm1 * pitchRatio) * wide (vco1GlideFrequency);
        vco1DriftIndex = nextRingPosition (vco1DriftIndex);
        if (vco1Frequency > maxFrequency)
            vco1Frequency = maxFrequency;
        const double pw1 = clamp01 (wide (vco1PulseWidth) + (wide (vco1PwmVelocity) + vco1PwmDepth + wide (vco1PwmPressure)) * m1);
        vco1Gain = frequencyGain (vco1Frequency * gainScale);

        const double m2 = *vco2ModSource;
        const double fm2 = exp2Cached ((wide (vco2FmVelocity) + vco2FmDepth + wide (vco2FmPressure)) * m2, vco2FmExponent, vco2FmFactor);
        vco2Frequency = (0.0005 * ringValue (pinkNoiseRing, shared.pinkBefore, shared, vco2DriftIndex, ring) + fm2 * pitchRatio) * wide (vco2GlideFrequency);
        vco2DriftIndex = nextRingPosition (vco2DriftIndex);
        if (vco2Frequency > maxFrequency)
            vco2Frequency = maxFrequency;
        const double pw2 = clamp01 (wide (vco2PulseWidth) + (wide (vco2PwmVelocity) + vco2PwmDepth + wide (vco2PwmPressure)) * m2);
        vco2Gain = frequencyGain (vco2Frequency * gainScale);

        // VCO1: a falling saw and the same saw shifted by the pulse width.
        const double p1 = vco1Phase;
        const double d1 = vco1Frequency * samplePeriod;
        const double s1 = polyBlep (p1, d1) - (2.0 * p1 - 1.0);
        double c1 = p1 - pw1;
        if (c1 < 0.0)
            c1 += 1.0;
        vco1ShiftedPhase = c1;
        const double h1 = polyBlep (c1, d1) - (2.0 * c1 - 1.0);

        const double d2 = vco2Frequency * samplePeriod;
        double s2 = 0.0;
        double h2 = 0.0;

        // VCO1 at no frequency never resets VCO2 (and the sync ratio would be
        // infinite), so VCO2 then runs free.
        double syncRatio = 0.0;
        bool synced = false;

        if (syncOn && vco1Frequency > 0.0)
        {
            syncRatio = (sampleRate / vco1Frequency) / (sampleRate / vco2Frequency);
            synced = std::isfinite (syncRatio);
        }

        if (synced)
        {
            // VCO2's phase follows VCO1's: R cycles of VCO2 per cycle of VCO1,
            // the last one cut short to the fraction f.
            const double cycles = std::floor (syncRatio);
            const double fraction = syncRatio - cycles;

            double phase = p1 * syncRatio;
            const double wraps = wrapDownToUnit (phase);
            vco2Phase = phase;
            const double height = (cycles < 1.0 || wraps == cycles) ? fraction : 1.0;
            s2 = syncedResidual (phase, wraps, height, fraction, d2) - (2.0 * phase - 1.0);

            double shifted = p1 - pw2;
            if (shifted < 0.0)
                shifted += 1.0;
            shifted *= syncRatio;
            const double shiftedWraps = wrapDownToUnit (shifted);
            vco2ShiftedPhase = shifted;
            const double shiftedHeight = (cycles < 1.0 || shiftedWraps == cycles) ? fraction : 1.0;
            h2 = syncedResidual (shifted, shiftedWraps, shiftedHeight, fraction, d2) - (2.0 * shifted - 1.0);
        }
        else
        {
            const double p2 = vco2Phase;
            double c2 = p2 - pw2;
            if (c2 < 0.0)
                c2 += 1.0;
            vco2ShiftedPhase = c2;

            // VCO2's free phase runs downwards.
            double next = p2 - d2;
            if (next < 0.0)
                next -= std::floor (next);
            vco2Phase = next;

            s2 = 2.0 * p2 - 1.0 - polyBlep (p2, d2);
            h2 = 2.0 * c2 - 1.0 - polyBlep (c2, d2);
        }

        {
            double next = p1 + d1;
            wrapDownToUnit (next);
            vco1Phase = next;

            // Recomputed from VCO1's phase on the next sample anyway.
            if (synced)
                vco2Phase = next;
        }

        // Levels: below the mix centre the main saw alone, above it the
        // difference of the two saws (a pulse); velocity brings in the other.
        vco2MainOut = s2 * (wide (vco2MainVelocity) * (1.0 - vco2MainLevel) + vco2MainLevel);
        vco2Out = (vco2MainOut + h2 * (wide (vco2ShiftedVelocity) * (-1.0 - vco2ShiftedLevel) + vco2ShiftedLevel)) * vco2Gain;

        vco1MainOut = s1 * (wide (vco1MainVelocity) * (1.0 - vco1MainLevel) + vco1MainLevel);
        vco1Out = (vco1MainOut + h1 * (wide (vco1ShiftedVelocity) * (-1.0 - vco1ShiftedLevel) + vco1ShiftedLevel)) * vco1Gain;

        filterInput[static_cast<std::size_t> (j)] = vco3MixOut + (vco1Out + vco2Out);
        envelopeLevel[static_cast<std::size_t> (j)] = env1Out;

        cutoffSmoothed = 0.99 * cutoffSmoothed
                         + 0.01 * (wide (cutoffSquared) + wide (filterPressure) + wide (cutoffVelocityOffset));
        filterControl[static_cast<std::size_t> (j)] = clamp01 (wide (filterModDepth) * *filterModSource + cutoffSmoothed + wide (cutoffVintageOffset));

        length = j + 1;

        // ENV1 has faded: this sample is the module's last.
        if (env1->finished)
        {
            ends = true;
            break;
        }
    }

    if (! sineHeard)
        vco3SineOut = vco3SineAt (sinePhase);

    // Filter coefficients.
    std::array<double, maxRunLength> filterG, filterE, filterD;
    filterCoefficients (filterControl.data(), filterG.data(), filterE.data(), filterD.data(), length);

    // State-variable filter with trapezoidal integrators at twice the rate,
    // and the amplifier. Each sample's two integrator steps are linear in the
    // state, so they are first folded into one step per sample (in a loop
    // over the run, on vectors); the filter's own recursion is then only
    // two multiply-adds deep per sample instead of some sixteen operations.
    const bool bandOnly = bandPass;
    FilterWeights weights {};
    weights.band = bandOnly ? 1.0 : 0.0;
    weights.high = bandOnly ? 0.0 : wide (highPassWeight);
    weights.low = bandOnly ? 0.0 : wide (lowPassWeight);

    FilterSteps steps;
    foldFilterSteps (weights, filterG.data(), filterE.data(), filterD.data(), filterInput.data(), svfPreviousInput, steps, length);

    std::array<double, maxRunLength> amplified;
    double s1State = svfState1;
    double s2State = svfState2;
    double lastS1 = s1State, lastS2 = s2State;
    float smoothedLevel = amplitudeSmoothed;
    const double targetLevel = wide (amplitudeLevel) + wide (amplitudePressure);

    const auto filterStep = [&] (std::size_t j)
    {
        lastS1 = s1State;
        lastS2 = s2State;
        const double filtered = steps.outS1[j] * s1State + steps.outS2[j] * s2State + steps.outInput[j];
        const double next1 = steps.s1S1[j] * s1State + steps.s1S2[j] * s2State + steps.s1Input[j];
        const double next2 = steps.s2S1[j] * s1State + steps.s2S2[j] * s2State + steps.s2Input[j];
        s1State = next1;
        s2State = next2;
        return filtered;
    };

    // The amplifier's smoothing has usually landed: once a step gives back
    // the level it started from, every later step in the run does too.
    const auto smoothingStep = [targetLevel] (float level)
    {
        return static_cast<float> (0.99 * wide (level) + 0.01 * targetLevel);
    };

    if (smoothingStep (smoothedLevel) == smoothedLevel)
    {
        const double level = wide (smoothedLevel);

        for (std::size_t j = 0; j < static_cast<std::size_t> (length); ++j)
            amplified[j] = level * filterStep (j) * envelopeLevel[j];
    }
    else
    {
        for (std::size_t j = 0; j < static_cast<std::size_t> (length); ++j)
        {
            const double filtered = filterStep (j);
            smoothedLevel = smoothingStep (smoothedLevel);
            amplified[j] = wide (smoothedLevel) * filtered * envelopeLevel[j];
        }
    }

    // The last sample's outputs, kept for inspection, by the unfolded step.
    {
        const auto last = static_cast<std::size_t> (length - 1);
        const double input = filterInput[last];
        const double previous = length > 1 ? filterInput[last - 1] : svfPreviousInput;
        const double g = filterG[last];
        const double e = filterE[last];
        const double dn = filterD[last];
        const double h = ((previous + input) * 0.5 - e * lastS1 - lastS2) * dn;
        const double b = g * h + lastS1;
        const double s1 = 2.0 * g * h + lastS1;
        const double s2 = 2.0 * g * b + lastS2;
        svfHighPass = (input - e * s1 - s2) * dn;
        svfBandPass = s1 + g * svfHighPass;
        svfLowPass = g * svfBandPass + s2;
        svfPreviousInput = input;
    }

    svfState1 = s1State;
    svfState2 = s2State;
    amplitudeSmoothed = smoothedLevel;

    // Pan gains and micro-delays. A muted module keeps running so that it
    // ends like any other.
    const bool audible = ! muted || soloed;

    std::array<double, maxRunLength> panIn, panOut;

    for (std::size_t j = 0; j < static_cast<std::size_t> (length); ++j)
        panIn[j] = wide (panGainLeft) * amplified[j];
    panDelayLeft.renderRun (panIn.data(), panOut.data(), length);
    if (audible)
        for (std::size_t j = 0; j < static_cast<std::size_t> (length); ++j)
            left[j] += panOut[j];

    for (std::size_t j = 0; j < static_cast<std::size_t> (length); ++j)
        panIn[j] = wide (panGainRight) * amplified[j];
    panDelayRight.renderRun (panIn.data(), panOut.data(), length);
    if (audible)
        for (std::size_t j = 0; j < static_cast<std::size_t> (length); ++j)
            right[j] += panOut[j];

    // The glides land on their targets and the module rests.
    if (ends)
    {
        settleGlides();
        pitchNote = -1;
        finished = true;
        panDelayLeft.jumpOnChange = true;
        panDelayRight.jumpOnChange = true;
    }

    return length;
}

// What the filter's coefficients take from the module for a run.
struct FilterSettings
{
    double minimum, range, k, trackFactor, cutoffLimit, rate, base, depth, res;
};

namespace
{
// The cutoff in Hz for each control value of a run, then the filter's
// coefficients: g the prewarped gain, e the damping plus g, d the feedback's
// normaliser. Returns the last cutoff. Without branches, so that the loop
// runs on vectors.
template <bool keyTracking, typename Tangent>
__attribute__ ((noinline)) double runFilterCoefficients (const FilterSettings& s, Tangent tangent, const double* control,
                              double* gOut, double* eOut, double* dOut, int length, double cutoff) noexcept
{
    for (int j = 0; j < length; ++j)
    {
        const double c = control[j];
        cutoff = s.minimum + s.range * c * c;

        if constexpr (keyTracking)
        {
            const double tracked = static_cast<float> (s.trackFactor * cutoff);
            cutoff = tracked * s.k + (1.0 - s.k) * cutoff;
        }

        cutoff = std::min (s.cutoffLimit, std::max (s.minimum, cutoff));

        const double g = tangent (pi * cutoff / s.rate);
        const double q = s.base + s.depth * ((0.7 * c + 0.3) * s.res);
        const double e = 1.0 / q + g;
        gOut[j] = g;
        eOut[j] = e;
        dOut[j] = 1.0 / (1.0 + g * e);
    }

    return cutoff;
}

struct TanQuarterTurn
{
    double operator() (double x) const noexcept { return kestrow::fastmath::tanQuarter (x); }
};

struct TanHalfTurn
{
    double operator() (double x) const noexcept { return kestrow::fastmath::tanHalfTurn (x); }
};
} // namespace


double ulkavoice::vco3SineAt (double phase) const noexcept
{
    const int lastSineIndex = sineTableSize - 1;
    const int sineIndex = tableIndex (static_cast<double> (sineTableSize) * phase, lastSineIndex);
    return sineTableSize == WavetableHandler::TableLength
               ? static_cast<double> (static_cast<float> (kestrow::fastmath::cosOfTableIndex (sineIndex)))
               : static_cast<double> (sineTable[sineIndex]);
}

void ulkavoice::filterCoefficients (const double* control, double* gOut, double* eOut, double* dOut, int length) noexcept
{
    const bool tracking = keyscaleCurveOn.load (std::memory_order_relaxed);

    FilterSettings s {};
    s.minimum = wide (cutoffMinHz);
    s.range = wide (cutoffRangeHz);
    s.k = tracking ? clamp01 (filterKeyscaleParam->getValue()) : 0.0;
    s.trackFactor = wide (keyscaleFactor);
    // Below a sample rate of about 22 kHz the top of the range would pass
    // the oversampled filter's Nyquist frequency, where tan turns over and
    // the filter blows up; it stops just short of it instead.
    s.cutoffLimit = std::min (wide (cutoffMaxHz), 0.499 * twiceRate);
    s.rate = twiceRate;
    s.base = wide (qBase);
    s.depth = wide (qRange);
    s.res = wide (resonance);

    // At the usual rates the prewarped cutoff never passes pi/4, where the
    // tangent is one polynomial; the same argument at the limit tells.
    const bool quarter = pi * s.cutoffLimit / s.rate <= quarterPi;
    const double last = filterCutoffHz;

    if (quarter)
        filterCutoffHz = tracking ? runFilterCoefficients<true> (s, TanQuarterTurn {}, control, gOut, eOut, dOut, length, last)
                                  : runFilterCoefficients<false> (s, TanQuarterTurn {}, control, gOut, eOut, dOut, length, last);
    else
        filterCutoffHz = tracking ? runFilterCoefficients<true> (s, TanHalfTurn {}, control, gOut, eOut, dOut, length, last)
                                  : runFilterCoefficients<false> (s, TanHalfTurn {}, control, gOut, eOut, dOut, length, last);
}
