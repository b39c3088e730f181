#include "engine/voice/render/ControlStage.h"

#include "engine/dsp/Simd.h"
#include "engine/voice/VoiceOscillatorMath.h"
#include "engine/voice/render/RenderMaths.h"
#include "engine/voice/render/RunChunk.h"
#include "engine/voice/ulkavoice.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

// Map: the glide, intro and ring loops (glideChunk, introChunk,
// readRingChunk) and the noise wave's hold (noiseLfo), then ControlStage's
// run over them, the bends and the cutoff. Guarded with the rest of the
// render by UlkaVoiceRuns, UlkaVoiceGroups and the reference voice.

namespace kestrow::voicerender
{
namespace
{
using oscillator::tableIndex;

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

// A glide over a chunk of n samples: the frequency steps towards the
// target for the glide's samples, then rests on it (a constant chunk).
ULKA_ALWAYS_INLINE void glideChunk (float& frequency, int& glideCount, float step, float target, int samples, float* out, int n) noexcept
{
    if (glideCount >= samples)
    {
        frequency = target;
        std::fill (out, out + n, target);
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        if (glideCount < samples)
        {
            frequency += step;
            ++glideCount;
        }
        else
        {
            frequency = target;
        }

        out[j] = frequency;
    }
}

// An intro over a chunk of n samples: it fades in over the u^3 curve and
// rests on its last entry, which a position from the last entry on reads
// while the step is not negative.
ULKA_ALWAYS_INLINE void introChunk (float& position, float step, const float* curve, double* out, int n) noexcept
{
    const bool landed = position >= static_cast<float> (lastTableIndex) && step >= 0.0f;

    // Landed, a step of at least one passes the table's end on every
    // sample and puts the position back on the last entry; a step of
    // zero leaves a position short of the end where it is.
    if (landed && (step >= 1.0f || (step == 0.0f && position < tablePositions)))
    {
        if (step != 0.0f)
            position = static_cast<float> (lastTableIndex);
        std::fill (out, out + n, wide (curve[lastTableIndex]));
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        if (position < tablePositions)
            position += step;
        if (position >= tablePositions)
            position = static_cast<float> (lastTableIndex);

        if (! landed)
            out[j] = wide (curve[tableIndex (position, lastTableIndex)]);
    }

    if (landed)
        std::fill (out, out + n, wide (curve[lastTableIndex]));
}

// A ring (noise or drift) over a chunk of n samples from index, as each
// sample saw it: ringValue for consecutive slots, a stretch at a time.
// first is the chunk's first sample within the segment. Where the whole
// chunk is one stretch that the segment has not rewritten, which is the
// common case, the ring is read in place instead of copied into out.
ULKA_ALWAYS_INLINE const double* readRingChunk (int& index, const double* ringData, const double* before, double* out,
                                              const VoiceSegmentInputs& shared, int first, int n) noexcept
{
    index = ringPosition (index);

    for (int j = 0; j < n;)
    {
        // A stretch ends where the slot wraps or the slot's place
        // in the run (k below) does.
        int stretch = std::min (n - j, noiseRingSize - index);
        int k = index - shared.ringStart;
        if (k < 0)
        {
            stretch = std::min (stretch, -k);
            k += noiseRingSize;
        }

        // Within it, sample i reads slot k + i of the run, which
        // held an earlier value while k + i > first + j + i and
        // k + i < length.
        const int held = k > first + j ? std::clamp (shared.length - k, 0, stretch) : 0;
        if (j == 0 && stretch == n && held == 0)
        {
            const double* const inPlace = ringData + index;
            index += stretch;
            if (index == noiseRingSize)
                index = 0;
            return inPlace;
        }

        if (held > 0)
            std::copy (before + k, before + k + held, out + j);
        std::copy (ringData + index + held, ringData + index + stretch, out + j + held);

        index += stretch;
        if (index == noiseRingSize)
            index = 0;
        j += stretch;
    }

    return out;
}

// Pressure may slow the LFO down to a stop but never runs it backwards.
float lfoAdvanceOf (const ulkavoice& m) noexcept
{
    const float advance = m.lfo().lfoStep + m.lfo().lfoRatePressure;
    return advance > 0.0f ? advance : 0.0f;
}
} // namespace

using Source = ulkavoice::Source;

void ControlStage::begin (const ulkavoice& m, const RunChunk& c) noexcept
{
    vibratoRun = m.pitch().vibratoFactor == c.shared.vibratoSource ? c.shared.vibrato + c.offset : nullptr;
    lfoTableWave = m.lfo().lfoWave != ulkavoice::noiseLfoWave;
    lfoHeard = c.routes.heard (Source::lfo);
    cutoffTarget = wide (m.filter().cutoffSquared) + wide (m.filter().filterPressure) + wide (m.filter().cutoffVelocityOffset);
    lfoAdvance = lfoAdvanceOf (m);
}

void ControlStage::prefetchTables (const ulkavoice& m, const RunChunk& c) const noexcept
{
    if (lfoTableWave && ! lfoHeard && m.lfo().lfoTable != nullptr)
    {
        double ahead = wide (lfoPhase) + static_cast<double> (c.length) * wide (lfoAdvance);
        ahead -= static_cast<double> (tablePositions) * std::floor (ahead / static_cast<double> (tablePositions));
        simd::prefetch (m.lfo().lfoTable + tableIndex (ahead, lastTableIndex));
    }
    for (const float* curve : { m.lfo().lfoIntroCurve, m.vco3().vco3IntroCurve })
        if (curve != nullptr)
            simd::prefetch (curve + lastTableIndex);
}

void ControlStage::run (const ulkavoice& m, RunChunk& c, int n) noexcept
{
    glideChunk (glide1, glideCount1, m.pitch().vco1GlideStep, static_cast<float> (m.pitch().vco1TargetFrequency), m.pitch().glideSamples, c.glide1.data(), n);
    glideChunk (glide2, glideCount2, m.pitch().vco2GlideStep, static_cast<float> (m.pitch().vco2TargetFrequency), m.pitch().glideSamples, c.glide2.data(), n);
    glideChunk (glide3, glideCount3, m.pitch().vco3GlideStep, m.pitch().vco3TargetFrequency, m.pitch().glideSamples, c.glide3.data(), n);
    introChunk (vco3Intro, m.vco3().vco3IntroStep, m.vco3().vco3IntroCurve, c.intro3.data(), n);
    introChunk (lfoIntro, m.lfo().lfoIntroStep, m.lfo().lfoIntroCurve, c.lfoIntro.data(), n);

    if (lfoTableWave)
        c.noise = readRingChunk (noiseAt, m.rateAndTables().pinkNoiseRing, c.shared.pinkBefore, c.noiseCopy.data(), c.shared, c.offset + c.start, n);
    else
        noiseLfo (m, c, n);

    // The drift is relative.
    c.drift1 = readRingChunk (drift1At, m.rateAndTables().pinkNoiseRing, c.shared.pinkBefore, c.drift1Copy.data(), c.shared, c.offset + c.start, n);
    c.drift2 = readRingChunk (drift2At, m.rateAndTables().pinkNoiseRing, c.shared.pinkBefore, c.drift2Copy.data(), c.shared, c.offset + c.start, n);

    bends (m, c, n);
    cutoff (c, n);
}

LfoPosition ControlStage::lfoPosition() const noexcept
{
    return { lfoPhase, lfoAdvance };
}

void ControlStage::setLfoPosition (const LfoPosition& position) noexcept
{
    lfoPhase = position.at;
}

void ControlStage::lfoValues (const ulkavoice& m, RunChunk& c, int n) const noexcept
{
    if (! lfoTableWave || ! (lfoHeard || c.last()))
        return;

    for (int j = lfoHeard ? 0 : n - 1; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        c.lfo[k] = wide (m.lfo().lfoTable[static_cast<std::size_t> (tableIndex (c.lfoPosition[k], lastTableIndex))]) * c.lfoIntro[k];
    }
}

void ControlStage::keepLast (const RunChunk& c, int k) noexcept
{
    noiseSample = c.noise[k];
    lfoOut = c.lfo[static_cast<std::size_t> (k)];
}

// The noise wave samples the white ring on each wrap and holds it; the
// pink ring gives the chunk's noise at the same positions.
void ControlStage::noiseLfo (const ulkavoice& m, RunChunk& c, int n) noexcept
{
    LfoPosition position = lfoPosition();
    double value = lfoOut;
    int at = noiseAt;
    const int first = c.offset + c.start;

    for (int j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        const bool wrapped = position.step();

        at = ringPosition (at);
        if (wrapped)
            value = c.lfoIntro[k] * ringValue (m.rateAndTables().whiteNoiseRing, c.shared.whiteBefore, c.shared, at, first + j);
        c.noiseCopy[k] = ringValue (m.rateAndTables().pinkNoiseRing, c.shared.pinkBefore, c.shared, at, first + j);
        at = nextRingPosition (at);

        c.lfo[k] = value;
    }

    setLfoPosition (position);
    lfoOut = value;
    noiseAt = at;
    c.noise = c.noiseCopy.data();
}

// Pitch bend and the bend parameter's smoothing, times the vibrato.
void ControlStage::bends (const ulkavoice& m, RunChunk& c, int n) noexcept
{
    double bend = pitchBend, parameter = bendParam;
    const double bendTarget = m.pitch().pitchBendTarget, parameterTarget = m.pitch().bendParamTarget;
    const bool landed = 0.99 * bend + 0.01 * bendTarget == bend && 0.999 * parameter + 0.001 * parameterTarget == parameter;
    const float* const vibrato = vibratoRun != nullptr ? vibratoRun + c.start : nullptr;

    if (landed && vibrato != nullptr)
    {
        const double product = parameter * bend;
        for (int j = 0; j < n; ++j)
            c.pitch[static_cast<std::size_t> (j)] = product * wide (vibrato[j]);
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        bend = 0.99 * bend + 0.01 * bendTarget;
        parameter = 0.999 * parameter + 0.001 * parameterTarget;
        const double v = vibrato != nullptr ? vibrato[j] : *m.pitch().vibratoFactor;
        c.pitch[static_cast<std::size_t> (j)] = parameter * bend * v;
    }

    pitchBend = bend;
    bendParam = parameter;
}

void ControlStage::cutoff (RunChunk& c, int n) noexcept
{
    double level = cutoffLevel;
    const double target = cutoffTarget;

    if (0.99 * level + 0.01 * target == level)
    {
        c.cutoff.fill (level);
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        level = 0.99 * level + 0.01 * target;
        c.cutoff[static_cast<std::size_t> (j)] = level;
    }

    cutoffLevel = level;
}
} // namespace kestrow::voicerender
