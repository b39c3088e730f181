#pragma once

class ulkavoice;

// VCO3 in the voice render: its frequencies and phase steps on vectors, so
// that the serial loop carries the phases alone; the phase, which runs
// downwards, with the LFO's table position and a free VCO pair's phases
// stepped in the same loop (recurrences side by side take hardly longer
// than one); the sine, where it is heard, at the phase before the sample's
// step; the saw, square and level by frequency (the renderVco3Waves
// kernel); the mixer's share of VCO3 and the noise, and EXT SRC.
//
// Map: begin (the run's settings), then per chunk run (frequencies, phases,
// sine, waves, mixer); keepLast. The stage owns VCO3's phase.
namespace kestrow::voicerender
{
struct RunChunk;
struct StepsBeside;

class Vco3Stage
{
public:
    void begin (const ulkavoice& module, const RunChunk& chunk) noexcept;
    void run (const ulkavoice& m, RunChunk& c, int n, StepsBeside& beside) noexcept;
    void keepLast (ulkavoice& m, const RunChunk& c, int k) const noexcept;

    // VCO3's phase, 0..1, running downwards.
    double phase = 0.0;

private:
    template <bool withLfo, bool withPair>
    void phases (RunChunk& c, int n, StepsBeside& beside) noexcept;
    void mixer (RunChunk& c, int n) const noexcept;

    // The run's settings (begin).
    double samplePeriod = 0.0, gainScale = 0.0;
    const float* fade = nullptr;
    double maxFrequency = 0.0, vco3Level = 0.0, noiseLevel = 0.0;
    bool sineHeard = false;
};
} // namespace kestrow::voicerender
