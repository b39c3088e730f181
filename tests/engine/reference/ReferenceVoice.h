#pragma once

// One sample of a voice module as plain scalar code, written from its
// described algorithm: glides, intros, envelopes, the LFO, bends, noise and
// drift, VCO3 with its mixer and EXT SRC, VCO1 and VCO2 with FM, PWM and hard
// sync, the filter stepped twice per sample, the amplifier, the pan lines,
// the end of the note and the gates. It reads what the parameter callbacks
// prepared through the module's const views and writes the state a sample
// leaves through its carriedState hook, so a module rendered by this and a twin
// rendered by the engine can be compared sample for sample.
//
// What is not the voice's own rendering runs as the engine has it: the note
// start with its velocity rules, the envelopes' and the pan lines' single
// samples, and the frequency callbacks at the end of the note. The noise
// rings are read as they stand (no rewrites within a run).

#include "engine/dsp/InterpDelay.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/voice/ulkavoice.h"
#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>

namespace ulka::reference
{
namespace voice
{
constexpr double pi = 3.141592653589793;
constexpr int ringSize = 48000;
constexpr int lastIndex = 65535;

inline double clamp01 (double x)
{
    return std::min (1.0, std::max (0.0, x));
}

// The polyBLEP residual of phase p for a phase step d.
inline double residual (double p, double d)
{
    if (d > p)
    {
        const double t = p / d;
        return 2.0 * t - t * t - 1.0;
    }
    if (p > 1.0 - d)
    {
        const double t = (p - 1.0) / d;
        return t * t + 2.0 * t + 1.0;
    }
    return 0.0;
}

// A 65536-entry table read by truncation; a position past either end reads
// that end.
inline double entry (const float* table, double position)
{
    const int i = position < 0.0 ? 0 : (position >= lastIndex ? lastIndex : static_cast<int> (position));
    return static_cast<double> (table[i]);
}

// An oscillator's level by frequency: 1 minus the bank's fade curve.
inline double levelAt (const ulkavoice& m, double frequency)
{
    return static_cast<double> (1.0f - static_cast<float> (entry (m.rateAndTables().frequencyFadeCurve, frequency * static_cast<double> (m.rateAndTables().frequencyGainScale))));
}

inline int nextSlot (int index)
{
    return index + 1 < ringSize ? index + 1 : 0;
}

// A glide towards its target, for the glide's samples.
inline void glide (float& frequency, int& count, float step, float target, int samples)
{
    if (count < samples)
    {
        frequency += step;
        ++count;
    }
    else
    {
        frequency = target;
    }
}

// An intro's position on its curve.
inline void intro (float& position, float step)
{
    if (position < 65536.0f)
        position += step;
    if (position >= 65536.0f)
        position = 65535.0f;
}

// VCO2's synced residual at phase P, reduced `wraps` times, with the reset's
// height A and the fraction f of its last cycle.
inline double syncedResidual (double P, double wraps, double A, double f, double d2)
{
    if (d2 > P)
    {
        const double t = P / d2;
        const double b = 2.0 * t - t * t - 1.0;
        return wraps == 0.0 ? b * f : b;
    }

    const double T = A - d2;
    const double threshold = T < 0.0 ? 0.0 : T;
    const double scale = T < 0.0 ? d2 : A;
    if (P > threshold)
    {
        const double t = (P - scale) / d2;
        return (t * t + 2.0 * t + 1.0) * scale;
    }
    return 0.0;
}

// Reduces x to at most 1, counting the subtractions.
inline double reduce (double& x)
{
    double count = 0.0;
    while (x > 1.0)
    {
        x -= 1.0;
        count += 1.0;
    }
    return count;
}
} // namespace voice

// One sample of module m, added into left and right.
inline void renderVoiceSample (ulkavoice& m, double& left, double& right)
{
    using namespace voice;
    const auto w = [] (float x) { return static_cast<double> (x); };

    if (m.deactivated)
        return;

    // What the sample leaves for the next one, written as the render would.
    auto carried = m.carriedState();
    auto& last = carried.last;
    auto& controls = carried.stages.controlStage;
    auto& vco3Stage = carried.stages.vco3Stage;
    auto& pairStage = carried.stages.pairStage;

    // The delayed note start, once per note.
    if (carried.notes.delayCounter < carried.notes.startDelay)
        ++carried.notes.delayCounter;
    if (carried.notes.delayCounter == carried.notes.startDelay)
        m.startPendingNote();

    glide (controls.glide1, controls.glideCount1, m.pitch().vco1GlideStep, static_cast<float> (m.pitch().vco1TargetFrequency), m.pitch().glideSamples);
    glide (controls.glide2, controls.glideCount2, m.pitch().vco2GlideStep, static_cast<float> (m.pitch().vco2TargetFrequency), m.pitch().glideSamples);
    glide (controls.glide3, controls.glideCount3, m.pitch().vco3GlideStep, m.pitch().vco3TargetFrequency, m.pitch().glideSamples);
    intro (controls.vco3Intro, m.vco3().vco3IntroStep);

    double unused = 0.0;
    m.envelope1()->getSample (&last.env1Out, &unused);
    m.envelope2()->getSample (&last.env2Out, &unused);

    // The LFO: a table wave read at its phase, or white noise sampled on
    // each wrap and held.
    intro (controls.lfoIntro, m.lfo().lfoIntroStep);
    const float lfoStep = std::max (0.0f, m.lfo().lfoStep + m.lfo().lfoRatePressure);
    controls.lfoPhase += lfoStep;
    const double lfoIntro = entry (m.lfo().lfoIntroCurve, w (controls.lfoIntro));
    if (m.lfo().lfoWave < ulkavoice::noiseLfoWave)
    {
        while (controls.lfoPhase >= 65536.0f)
            controls.lfoPhase -= 65536.0f;
        controls.lfoOut = entry (m.lfo().lfoTable, w (controls.lfoPhase)) * lfoIntro;
    }
    else
    {
        while (controls.lfoPhase >= 65536.0f)
        {
            controls.lfoPhase -= 65536.0f;
            controls.lfoOut = lfoIntro * m.rateAndTables().whiteNoiseRing[controls.noiseAt];
        }
    }

    controls.pitchBend = 0.99 * controls.pitchBend + 0.01 * m.pitch().pitchBendTarget;
    controls.bendParam = 0.999 * controls.bendParam + 0.001 * m.pitch().bendParamTarget;
    const double vibrato = *m.pitch().vibratoFactor;
    const double pitch = controls.bendParam * controls.pitchBend * vibrato;

    // VCO3, its phase running downwards; the sine at the phase before the step.
    const int sineIndex = std::min (static_cast<int> (m.rateAndTables().sineTableSize * vco3Stage.phase), m.rateAndTables().sineTableSize - 1);
    const double sine = static_cast<double> (m.rateAndTables().sineTable[sineIndex]);
    controls.noiseSample = m.rateAndTables().pinkNoiseRing[controls.noiseAt];
    controls.noiseAt = nextSlot (controls.noiseAt);

    last.vco3Frequency = std::min (w (controls.glide3) * pitch + 0.0005 * controls.noiseSample, w (m.rateAndTables().maxOscFrequency));
    last.vco3Gain = levelAt (m, last.vco3Frequency);
    const double d3 = last.vco3Frequency * m.rateAndTables().samplePeriod;
    const double p3 = vco3Stage.phase;
    last.vco3SawOut = 2.0 * p3 - 1.0 - residual (p3, d3);
    const double q3 = p3 - 0.5 < 0.0 ? p3 - 0.5 + 1.0 : p3 - 0.5;
    double nextPhase3 = p3 - d3;
    while (nextPhase3 < 0.0)
        nextPhase3 += 1.0;
    vco3Stage.phase = nextPhase3;
    last.vco3SquareOut = last.vco3SawOut - (2.0 * q3 - 1.0 - residual (q3, d3));

    // What a routing takes; the sine is this sample's.
    const auto source = [&last, &controls, sine] (ulkavoice::Source s)
    {
        switch (s)
        {
            case ulkavoice::Source::env1: return last.env1Out;
            case ulkavoice::Source::env2: return last.env2Out;
            case ulkavoice::Source::lfo: return controls.lfoOut;
            case ulkavoice::Source::extSource: return last.extSourceOut;
            case ulkavoice::Source::noise: return controls.noiseSample;
            case ulkavoice::Source::vco3Saw: return last.vco3SawOut;
            case ulkavoice::Source::vco3Sine: return sine;
            case ulkavoice::Source::vco3Square: return last.vco3SquareOut;
            case ulkavoice::Source::unity: break;
        }
        return 1.0;
    };

    last.vco3MixOut = ((w (m.vco3().vco3MixLevel) + w (m.vco3().vco3VelocityLevel)) * source (m.vco3().vco3OutWave)
                       + controls.noiseSample * (w (m.vco3().noiseMixLevel) + w (m.vco3().noiseVelocityLevel)))
                      * last.vco3Gain;
    const double e = source (m.vco3().vco3EnvSource);
    last.extSourceOut = e + e * entry (m.vco3().vco3IntroCurve, w (controls.vco3Intro)) * source (m.vco3().extSourceInput);

    // VCO1 and VCO2: frequency (relative drift), pulse width and level.
    const double mod1 = source (m.pair().vco1ModSource);
    const double mod2 = source (m.pair().vco2ModSource);
    const double fm1 = std::exp2 ((w (m.pair().vco1FmVelocity) + m.pair().vco1FmDepth + w (m.pair().vco1FmPressure)) * mod1);
    const double fm2 = std::exp2 ((w (m.pair().vco2FmVelocity) + m.pair().vco2FmDepth + w (m.pair().vco2FmPressure)) * mod2);
    last.vco1Frequency = std::min ((0.0005 * m.rateAndTables().pinkNoiseRing[controls.drift1At] + fm1 * pitch) * w (controls.glide1), w (m.rateAndTables().maxOscFrequency));
    last.vco2Frequency = std::min ((0.0005 * m.rateAndTables().pinkNoiseRing[controls.drift2At] + fm2 * pitch) * w (controls.glide2), w (m.rateAndTables().maxOscFrequency));
    controls.drift1At = nextSlot (controls.drift1At);
    controls.drift2At = nextSlot (controls.drift2At);
    const double pw1 = clamp01 (w (m.pair().vco1PulseWidth) + (w (m.pair().vco1PwmVelocity) + m.pair().vco1PwmDepth + w (m.pair().vco1PwmPressure)) * mod1);
    const double pw2 = clamp01 (w (m.pair().vco2PulseWidth) + (w (m.pair().vco2PwmVelocity) + m.pair().vco2PwmDepth + w (m.pair().vco2PwmPressure)) * mod2);
    last.vco1Gain = levelAt (m, last.vco1Frequency);
    last.vco2Gain = levelAt (m, last.vco2Frequency);

    // VCO1: a falling saw and the same shifted by the pulse width.
    const double p1 = pairStage.phase1;
    const double d1 = last.vco1Frequency * m.rateAndTables().samplePeriod;
    const double s1 = residual (p1, d1) - (2.0 * p1 - 1.0);
    const double c1 = p1 - pw1 < 0.0 ? p1 - pw1 + 1.0 : p1 - pw1;
    const double h1 = residual (c1, d1) - (2.0 * c1 - 1.0);

    // VCO2: free (its phase running downwards), or reset by VCO1.
    double s2 = 0.0, h2 = 0.0;
    const double d2 = last.vco2Frequency * m.rateAndTables().samplePeriod;
    const double ratio = last.vco1Frequency > 0.0 ? (m.sampleRate / last.vco1Frequency) / (m.sampleRate / last.vco2Frequency) : 0.0;
    const bool synced = m.pair().syncOn && last.vco1Frequency > 0.0 && std::isfinite (ratio);

    if (synced)
    {
        const double n = std::floor (ratio);
        const double f = ratio - n;

        double P = p1 * ratio;
        const double i = reduce (P);
        pairStage.phase2 = P;
        const double A = (n < 1.0 || i == n) ? f : 1.0;
        s2 = syncedResidual (P, i, A, f, d2) - (2.0 * P - 1.0);

        double P2 = p1 - pw2;
        while (P2 < 0.0)
            P2 += 1.0;
        P2 *= ratio;
        const double j = reduce (P2);
        const double A2 = (n < 1.0 || j == n) ? f : 1.0;
        h2 = syncedResidual (P2, j, A2, f, d2) - (2.0 * P2 - 1.0);
    }
    else
    {
        const double p2 = pairStage.phase2;
        const double c2 = p2 - pw2 < 0.0 ? p2 - pw2 + 1.0 : p2 - pw2;
        double next2 = p2 - d2;
        while (next2 < 0.0)
            next2 += 1.0;
        pairStage.phase2 = next2;
        s2 = 2.0 * p2 - 1.0 - residual (p2, d2);
        h2 = 2.0 * c2 - 1.0 - residual (c2, d2);
    }

    double next1 = p1 + d1;
    while (next1 > 1.0)
        next1 -= 1.0;
    pairStage.phase1 = next1;
    if (synced)
        pairStage.phase2 = next1;

    last.vco2MainOut = s2 * (w (m.pair().vco2MainVelocity) * (1.0 - m.pair().vco2MainLevel) + m.pair().vco2MainLevel);
    last.vco2Out = (last.vco2MainOut + h2 * (w (m.pair().vco2ShiftedVelocity) * (-1.0 - m.pair().vco2ShiftedLevel) + m.pair().vco2ShiftedLevel)) * last.vco2Gain;
    last.vco1MainOut = s1 * (w (m.pair().vco1MainVelocity) * (1.0 - m.pair().vco1MainLevel) + m.pair().vco1MainLevel);
    last.vco1Out = (last.vco1MainOut + h1 * (w (m.pair().vco1ShiftedVelocity) * (-1.0 - m.pair().vco1ShiftedLevel) + m.pair().vco1ShiftedLevel)) * last.vco1Gain;
    const double u = last.vco3MixOut + (last.vco1Out + last.vco2Out);

    // The cutoff and the filter's coefficients, at twice the sample rate.
    controls.cutoffLevel = 0.99 * controls.cutoffLevel + 0.01 * (w (m.filter().cutoffSquared) + w (m.filter().filterPressure) + w (m.filter().cutoffVelocityOffset));
    const double c = clamp01 (w (m.filter().filterModDepth) * source (m.filter().filterModSource) + controls.cutoffLevel + w (m.filter().cutoffVintageOffset));
    double fc = w (m.filter().cutoffMinHz) + w (m.filter().cutoffRangeHz) * c * c;
    if (m.keyscaleCurveIsOn())
    {
        const double k = clamp01 (m.engineParameters().filterKeyscaleParam->getValue());
        fc = static_cast<double> (static_cast<float> (w (m.filter().keyscaleFactor) * fc)) * k + (1.0 - k) * fc;
    }
    // The top stays below the filter's own Nyquist frequency at low rates.
    fc = std::min (std::min (w (m.filter().cutoffMaxHz), 0.499 * m.rateAndTables().twiceRate), std::max (w (m.filter().cutoffMinHz), fc));
    last.filterCutoffHz = fc;

    const double g = std::tan (pi * fc / m.rateAndTables().twiceRate);
    const double Q = w (m.filter().qBase) + w (m.filter().qRange) * ((0.7 * c + 0.3) * w (m.filter().resonance));
    const double E = 1.0 / Q + g;
    const double D = 1.0 / (1.0 + g * E);

    // Two trapezoidal steps: the first on the mean of the last and this input.
    double S1 = last.svfState1, S2 = last.svfState2;
    const double u1 = (last.svfPreviousInput + u) * 0.5;
    double hp = (u1 - E * S1 - S2) * D;
    double bp = g * hp + S1;
    S1 = 2.0 * g * hp + S1;
    S2 = 2.0 * g * bp + S2;
    hp = (u - E * S1 - S2) * D;
    bp = S1 + g * hp;
    S1 = S1 + 2.0 * g * hp;
    const double lp = g * bp + S2;
    S2 = 2.0 * g * bp + S2;
    last.svfHighPass = hp;
    last.svfBandPass = bp;
    last.svfLowPass = lp;
    last.svfState1 = S1;
    last.svfState2 = S2;
    last.svfPreviousInput = u;

    const double y = m.filter().bandPass ? bp : hp * w (m.filter().highPassWeight) + lp * w (m.filter().lowPassWeight);

    // The amplifier, then the pan lines.
    last.amplitudeSmoothed = static_cast<float> (0.99 * w (last.amplitudeSmoothed) + 0.01 * (w (m.amplifierAndPan().amplitudeLevel) + w (m.amplifierAndPan().amplitudePressure)));
    const double z = w (last.amplitudeSmoothed) * y * last.env1Out;
    double l = w (m.amplifierAndPan().panGainLeft) * z, r = w (m.amplifierAndPan().panGainRight) * z;
    double outL = 0.0, outR = 0.0;
    carried.panLines.panDelayLeft.render (&l, &outL);
    carried.panLines.panDelayRight.render (&r, &outR);

    // The end of the note; its last sample is still heard.
    if (m.envelope1()->isFinished())
    {
        m.settleGlides();
        carried.notes.pitchNote = -1;
        m.finished = true;
        carried.panLines.panDelayLeft.jumpOnChange = true;
        carried.panLines.panDelayRight.jumpOnChange = true;
    }

    if (! m.notes().muted || m.soloed)
    {
        left += outL;
        right += outR;
    }
}
} // namespace ulka::reference
