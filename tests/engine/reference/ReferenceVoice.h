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
    return static_cast<double> (1.0f - static_cast<float> (entry (m.frequencyFadeCurve, frequency * static_cast<double> (m.frequencyGainScale))));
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
    auto& last = m.carriedState().last;

    // The delayed note start, once per note.
    if (m.delayCounter < m.startDelay)
        ++m.delayCounter;
    if (m.delayCounter == m.startDelay)
        m.startPendingNote();

    glide (m.controlStage.glide1, m.controlStage.glideCount1, m.vco1GlideStep, static_cast<float> (m.vco1TargetFrequency), m.glideSamples);
    glide (m.controlStage.glide2, m.controlStage.glideCount2, m.vco2GlideStep, static_cast<float> (m.vco2TargetFrequency), m.glideSamples);
    glide (m.controlStage.glide3, m.controlStage.glideCount3, m.vco3GlideStep, m.vco3TargetFrequency, m.glideSamples);
    intro (m.controlStage.vco3Intro, m.vco3IntroStep);

    double unused = 0.0;
    m.env1->getSample (&last.env1Out, &unused);
    m.env2->getSample (&last.env2Out, &unused);

    // The LFO: a table wave read at its phase, or white noise sampled on
    // each wrap and held.
    intro (m.controlStage.lfoIntro, m.lfoIntroStep);
    const float lfoStep = std::max (0.0f, m.lfoStep + m.lfoRatePressure);
    m.controlStage.lfoPhase += lfoStep;
    const double lfoIntro = entry (m.lfoIntroCurve, w (m.controlStage.lfoIntro));
    if (m.lfoWave < ulkavoice::noiseLfoWave)
    {
        while (m.controlStage.lfoPhase >= 65536.0f)
            m.controlStage.lfoPhase -= 65536.0f;
        m.controlStage.lfoOut = entry (m.lfoTable, w (m.controlStage.lfoPhase)) * lfoIntro;
    }
    else
    {
        while (m.controlStage.lfoPhase >= 65536.0f)
        {
            m.controlStage.lfoPhase -= 65536.0f;
            m.controlStage.lfoOut = lfoIntro * m.whiteNoiseRing[m.controlStage.noiseAt];
        }
    }

    m.controlStage.pitchBend = 0.99 * m.controlStage.pitchBend + 0.01 * m.pitchBendTarget;
    m.controlStage.bendParam = 0.999 * m.controlStage.bendParam + 0.001 * m.bendParamTarget;
    const double vibrato = *m.vibratoFactor;
    const double pitch = m.controlStage.bendParam * m.controlStage.pitchBend * vibrato;

    // VCO3, its phase running downwards; the sine at the phase before the step.
    const int sineIndex = std::min (static_cast<int> (m.sineTableSize * m.vco3Stage.phase), m.sineTableSize - 1);
    const double sine = static_cast<double> (m.sineTable[sineIndex]);
    m.controlStage.noiseSample = m.pinkNoiseRing[m.controlStage.noiseAt];
    m.controlStage.noiseAt = nextSlot (m.controlStage.noiseAt);

    last.vco3Frequency = std::min (w (m.controlStage.glide3) * pitch + 0.0005 * m.controlStage.noiseSample, w (m.maxOscFrequency));
    last.vco3Gain = levelAt (m, last.vco3Frequency);
    const double d3 = last.vco3Frequency * m.samplePeriod;
    const double p3 = m.vco3Stage.phase;
    last.vco3SawOut = 2.0 * p3 - 1.0 - residual (p3, d3);
    const double q3 = p3 - 0.5 < 0.0 ? p3 - 0.5 + 1.0 : p3 - 0.5;
    double nextPhase3 = p3 - d3;
    while (nextPhase3 < 0.0)
        nextPhase3 += 1.0;
    m.vco3Stage.phase = nextPhase3;
    last.vco3SquareOut = last.vco3SawOut - (2.0 * q3 - 1.0 - residual (q3, d3));

    // What a routing takes; the sine is this sample's.
    const auto source = [&m, &last, sine] (ulkavoice::Source s)
    {
        switch (s)
        {
            case ulkavoice::Source::env1: return last.env1Out;
            case ulkavoice::Source::env2: return last.env2Out;
            case ulkavoice::Source::lfo: return m.controlStage.lfoOut;
            case ulkavoice::Source::extSource: return last.extSourceOut;
            case ulkavoice::Source::noise: return m.controlStage.noiseSample;
            case ulkavoice::Source::vco3Saw: return last.vco3SawOut;
            case ulkavoice::Source::vco3Sine: return sine;
            case ulkavoice::Source::vco3Square: return last.vco3SquareOut;
            case ulkavoice::Source::unity: break;
        }
        return 1.0;
    };

    last.vco3MixOut = ((w (m.vco3MixLevel) + w (m.vco3VelocityLevel)) * source (m.vco3OutWave)
                    + m.controlStage.noiseSample * (w (m.noiseMixLevel) + w (m.noiseVelocityLevel)))
                   * last.vco3Gain;
    const double e = source (m.vco3EnvSource);
    last.extSourceOut = e + e * entry (m.vco3IntroCurve, w (m.controlStage.vco3Intro)) * source (m.extSourceInput);

    // VCO1 and VCO2: frequency (relative drift), pulse width and level.
    const double mod1 = source (m.vco1ModSource);
    const double mod2 = source (m.vco2ModSource);
    const double fm1 = std::exp2 ((w (m.vco1FmVelocity) + m.vco1FmDepth + w (m.vco1FmPressure)) * mod1);
    const double fm2 = std::exp2 ((w (m.vco2FmVelocity) + m.vco2FmDepth + w (m.vco2FmPressure)) * mod2);
    last.vco1Frequency = std::min ((0.0005 * m.pinkNoiseRing[m.controlStage.drift1At] + fm1 * pitch) * w (m.controlStage.glide1), w (m.maxOscFrequency));
    last.vco2Frequency = std::min ((0.0005 * m.pinkNoiseRing[m.controlStage.drift2At] + fm2 * pitch) * w (m.controlStage.glide2), w (m.maxOscFrequency));
    m.controlStage.drift1At = nextSlot (m.controlStage.drift1At);
    m.controlStage.drift2At = nextSlot (m.controlStage.drift2At);
    const double pw1 = clamp01 (w (m.vco1PulseWidth) + (w (m.vco1PwmVelocity) + m.vco1PwmDepth + w (m.vco1PwmPressure)) * mod1);
    const double pw2 = clamp01 (w (m.vco2PulseWidth) + (w (m.vco2PwmVelocity) + m.vco2PwmDepth + w (m.vco2PwmPressure)) * mod2);
    last.vco1Gain = levelAt (m, last.vco1Frequency);
    last.vco2Gain = levelAt (m, last.vco2Frequency);

    // VCO1: a falling saw and the same shifted by the pulse width.
    const double p1 = m.pairStage.phase1;
    const double d1 = last.vco1Frequency * m.samplePeriod;
    const double s1 = residual (p1, d1) - (2.0 * p1 - 1.0);
    const double c1 = p1 - pw1 < 0.0 ? p1 - pw1 + 1.0 : p1 - pw1;
    const double h1 = residual (c1, d1) - (2.0 * c1 - 1.0);

    // VCO2: free (its phase running downwards), or reset by VCO1.
    double s2 = 0.0, h2 = 0.0;
    const double d2 = last.vco2Frequency * m.samplePeriod;
    const double ratio = last.vco1Frequency > 0.0 ? (m.sampleRate / last.vco1Frequency) / (m.sampleRate / last.vco2Frequency) : 0.0;
    const bool synced = m.syncOn && last.vco1Frequency > 0.0 && std::isfinite (ratio);

    if (synced)
    {
        const double n = std::floor (ratio);
        const double f = ratio - n;

        double P = p1 * ratio;
        const double i = reduce (P);
        m.pairStage.phase2 = P;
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
        const double p2 = m.pairStage.phase2;
        const double c2 = p2 - pw2 < 0.0 ? p2 - pw2 + 1.0 : p2 - pw2;
        double next2 = p2 - d2;
        while (next2 < 0.0)
            next2 += 1.0;
        m.pairStage.phase2 = next2;
        s2 = 2.0 * p2 - 1.0 - residual (p2, d2);
        h2 = 2.0 * c2 - 1.0 - residual (c2, d2);
    }

    double next1 = p1 + d1;
    while (next1 > 1.0)
        next1 -= 1.0;
    m.pairStage.phase1 = next1;
    if (synced)
        m.pairStage.phase2 = next1;

    last.vco2MainOut = s2 * (w (m.vco2MainVelocity) * (1.0 - m.vco2MainLevel) + m.vco2MainLevel);
    last.vco2Out = (last.vco2MainOut + h2 * (w (m.vco2ShiftedVelocity) * (-1.0 - m.vco2ShiftedLevel) + m.vco2ShiftedLevel)) * last.vco2Gain;
    last.vco1MainOut = s1 * (w (m.vco1MainVelocity) * (1.0 - m.vco1MainLevel) + m.vco1MainLevel);
    last.vco1Out = (last.vco1MainOut + h1 * (w (m.vco1ShiftedVelocity) * (-1.0 - m.vco1ShiftedLevel) + m.vco1ShiftedLevel)) * last.vco1Gain;
    const double u = last.vco3MixOut + (last.vco1Out + last.vco2Out);

    // The cutoff and the filter's coefficients, at twice the sample rate.
    m.controlStage.cutoffLevel = 0.99 * m.controlStage.cutoffLevel + 0.01 * (w (m.cutoffSquared) + w (m.filterPressure) + w (m.cutoffVelocityOffset));
    const double c = clamp01 (w (m.filterModDepth) * source (m.filterModSource) + m.controlStage.cutoffLevel + w (m.cutoffVintageOffset));
    double fc = w (m.cutoffMinHz) + w (m.cutoffRangeHz) * c * c;
    if (m.keyscaleCurveOn.load())
    {
        const double k = clamp01 (m.filterKeyscaleParam->getValue());
        fc = static_cast<double> (static_cast<float> (w (m.keyscaleFactor) * fc)) * k + (1.0 - k) * fc;
    }
    // The top stays below the filter's own Nyquist frequency at low rates.
    fc = std::min (std::min (w (m.cutoffMaxHz), 0.499 * m.twiceRate), std::max (w (m.cutoffMinHz), fc));
    last.filterCutoffHz = fc;

    const double g = std::tan (pi * fc / m.twiceRate);
    const double Q = w (m.qBase) + w (m.qRange) * ((0.7 * c + 0.3) * w (m.resonance));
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

    const double y = m.bandPass ? bp : hp * w (m.highPassWeight) + lp * w (m.lowPassWeight);

    // The amplifier, then the pan lines.
    last.amplitudeSmoothed = static_cast<float> (0.99 * w (last.amplitudeSmoothed) + 0.01 * (w (m.amplitudeLevel) + w (m.amplitudePressure)));
    const double z = w (last.amplitudeSmoothed) * y * last.env1Out;
    double l = w (m.panGainLeft) * z, r = w (m.panGainRight) * z;
    double outL = 0.0, outR = 0.0;
    m.panDelayLeft.render (&l, &outL);
    m.panDelayRight.render (&r, &outR);

    // The end of the note; its last sample is still heard.
    if (m.env1->isFinished())
    {
        m.settleGlides();
        m.pitchNote = -1;
        m.finished = true;
        m.panDelayLeft.jumpOnChange = true;
        m.panDelayRight.jumpOnChange = true;
    }

    if (! m.muted || m.soloed)
    {
        left += outL;
        right += outR;
    }
}
} // namespace ulka::reference
