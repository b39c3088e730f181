#pragma once

class ulkavoice;

// VCO1 and VCO2 in the voice render: the FM exponents and their powers,
// then the frequencies, pulse widths and levels by frequency on vectors
// (controls, the renderPairControls kernel); the phases, free or with VCO2
// synced to VCO1; the waves and the mixer on vectors (the renderPairWaves
// kernel), which leave the filter's input.
//
// Free-running VCO1 and VCO2 whose frequencies take nothing from VCO3 or the
// LFO (early) have their controls worked out before VCO3's stage, and their
// phases then step in VCO3's phase loop.
//
// Map: begin (the run's settings), then per chunk controls (if early) and
// run; keepLast. The stage owns the pair's phases and the FM powers' cache.
namespace kestrow::voicerender
{
struct RunChunk;
struct FreePairPhases;

// What the pair's two kernels take from the module for a run.
struct PairControlSettings
{
    double maxFrequency, gainScale, width1, width2, pwmDepth1, pwmDepth2;
    const float* fade;
};

struct PairWaveSettings
{
    double samplePeriod, mainLevel1, shiftedLevel1, mainLevel2, shiftedLevel2;
    bool synced;
};

class PairStage
{
public:
    void begin (const ulkavoice& module, const RunChunk& chunk) noexcept;

    // Whether the controls come before VCO3's stage (see above); set by begin.
    bool early() const noexcept { return earlyControls; }

    // Frequencies, pulse widths, levels by frequency, and a free pair's
    // phase steps.
    void controls (RunChunk& c, int n) noexcept;

    // The rest of the chunk, into the filter's input.
    void run (RunChunk& c, int n, double* filterInput) noexcept;

    void keepLast (ulkavoice& m, const RunChunk& c, int k) const noexcept;

    // The free phases, handed to VCO3's phase loop and back.
    FreePairPhases freePhases() const noexcept;
    void setFreePhases (const FreePairPhases& p) noexcept;

    // VCO1's phase (upwards) and VCO2's (downwards, or VCO1's when synced), 0..1.
    double phase1 = 0.0, phase2 = 0.0;

    // The last FM exponent of each VCO and its power of two.
    double fmExponent1 = 0.0, fmFactor1 = 1.0;
    double fmExponent2 = 0.0, fmFactor2 = 1.0;

private:
    void stepFreePhases (RunChunk& c, int n) noexcept;
    void syncedPhases (RunChunk& c, int n) noexcept;

    // The run's settings (begin).
    bool earlyControls = false, synced = false;
    double samplePeriod = 0.0, sampleRate = 0.0;
    double fmDepth1 = 0.0, fmDepth2 = 0.0;
    PairControlSettings controlSettings {};
    PairWaveSettings waveSettings {};
};
} // namespace kestrow::voicerender
