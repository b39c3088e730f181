#pragma once

#include "engine/dsp/Simd.h"
#include "engine/voice/VoiceOscillatorMath.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/voice/render/RenderMaths.h"
#include "engine/voice/ulkavoice.h"

#include <array>
#include <cmath>
#include <cstddef>

// What the stages of one run share: the routings read once a run (Routes),
// the chunk of values the stages hand one another (RunChunk), and the
// recurrences that step side by side in VCO3's phase loop (LfoPosition,
// FreePairPhases, StepsBeside).
namespace kestrow::voicerender
{
using Source = ulkavoice::Source;
using ChunkValues = std::array<double, chunkLength>;

// The routings' sources, by name, for a run.
struct Routes
{
    Source vco3Wave, vco3Envelope, external, vco1Modulation, vco2Modulation, filterModulation;

    static Routes of (const ulkavoice& m) noexcept
    {
        return { m.vco3().vco3OutWave, m.vco3().vco3EnvSource, m.vco3().extSourceInput, m.pair().vco1ModSource, m.pair().vco2ModSource, m.filter().filterModSource };
    }

    // Whether a stage's output is read by another over the run. A value no
    // one reads is worked out once, for the run's last sample: VCO3's sine,
    // the LFO's table reads.
    bool heard (Source s) const noexcept
    {
        return vco3Wave == s || external == s || vco3Envelope == s || vco1Modulation == s || vco2Modulation == s
               || filterModulation == s;
    }

    // Whether VCO1's or VCO2's frequency takes anything from VCO3 or the LFO.
    bool pairTakesFromVco3() const noexcept
    {
        const auto madeWithVco3 = [] (Source s)
        {
            return s == Source::lfo || s == Source::extSource || s == Source::vco3Saw || s == Source::vco3Sine
                   || s == Source::vco3Square;
        };
        return madeWithVco3 (vco1Modulation) || madeWithVco3 (vco2Modulation);
    }
};

// What the stages of a run hand one another, a chunk of up to chunkLength
// samples at a time. Left uninitialised: every stage writes what it hands on
// before it is read.
struct RunChunk
{
    RunChunk (const VoiceSegmentInputs& sharedInputs, int runOffset, int runLength, const ulkavoice& m,
              const double* envelope1, const double* envelope2) noexcept
        : shared (sharedInputs), offset (runOffset), length (runLength), routes (Routes::of (m)), env1 (envelope1),
          env2 (envelope2)
    {
    }

    const VoiceSegmentInputs& shared;
    const int offset, length; // the run within the processor's segment
    const Routes routes;
    const double* const env1; // the envelopes over the whole run
    const double* const env2;

    int start = 0, n = 0; // the chunk within the run

    bool last() const noexcept { return start + n == length; }

    // The noise and drift rings' values: read in place, or their copies below.
    const double* noise = nullptr;
    const double* drift1 = nullptr;
    const double* drift2 = nullptr;

    // Control values. A ring read in place leaves its copy unused. The arrays
    // follow one another from a cache line's start, so that no vector load
    // of the stages splits a line.
    alignas (64) std::array<float, chunkLength> glide1;
    std::array<float, chunkLength> glide2, glide3, lfoPosition;
    ChunkValues intro3, lfoIntro, lfo, pitch, cutoff;
    ChunkValues noiseCopy, drift1Copy, drift2Copy;

    // VCO3, and its and the noise's share of the mixer; EXT SRC.
    ChunkValues phase3, step3, frequency3, saw3, square3, sine3, gain3, mix3, ext;

    // VCO1 and VCO2.
    ChunkValues fm1, fm2, frequency1, frequency2, step1, step2, width1, width2, gain1, gain2;
    ChunkValues phase1, phase2, syncedSaw, syncedShifted, shifted2, main1, out1, main2, out2;

    // A source as this chunk's values: the stage that makes it, or a level
    // of 1 that no stage makes.
    const double* valuesOf (Source source) const noexcept
    {
        static constexpr auto unity = []
        {
            ChunkValues ones {};
            for (auto& v : ones)
                v = 1.0;
            return ones;
        }();

        switch (source)
        {
            case Source::env1: return env1 + start;
            case Source::env2: return env2 + start;
            case Source::lfo: return lfo.data();
            case Source::extSource: return ext.data();
            case Source::noise: return noise;
            case Source::vco3Saw: return saw3.data();
            case Source::vco3Sine: return sine3.data();
            case Source::vco3Square: return square3.data();
            case Source::unity: break;
        }
        return unity.data();
    }
};

// The LFO's position in its table; whole cycles come off at once, since
// each wrap would take the same value. Returns whether it wrapped.
struct LfoPosition
{
    float at, advance;

    ULKA_ALWAYS_INLINE bool step() noexcept
    {
        at += advance;
        const bool wrapped = at >= tablePositions;
        if (wrapped)
            at -= tablePositions * std::floor (at / tablePositions);
        return wrapped;
    }
};

// Free-running VCO1 (upwards) and VCO2 (downwards): each records its phase
// before the sample's step.
struct FreePairPhases
{
    double phase1, phase2;

    ULKA_ALWAYS_INLINE void step (RunChunk& c, std::size_t k) noexcept
    {
        c.phase1[k] = phase1;
        c.phase2[k] = phase2;
        phase2 = stepDown (phase2, c.step2[k]);
        double next1 = phase1 + c.step1[k];
        oscillator::wrapDownToUnit (next1);
        phase1 = next1;
    }
};

// What steps beside VCO3's phase: the LFO's position and a free pair's
// phases, where asked for. Handed in and back by value, so that the
// stages that own them keep them in registers.
struct StepsBeside
{
    bool withLfo, withPair;
    LfoPosition lfo;
    FreePairPhases pair;
};
} // namespace kestrow::voicerender
