#pragma once

class ulkavoice;

// The control values of the voice render: glides, intros, the LFO, the
// noise and drift rings, bends and vibrato, and the smoothed cutoff, each in
// a loop of its own. A glide, intro or smoother that has landed stays where
// it is: its chunk is a constant. A table wave's LFO position steps in
// VCO3's phase loop (when lfoStepsWithVco3), and its values are read
// afterwards (lfoValues).
//
// Map: begin (the run's settings from the module), prefetchTables, then per
// chunk run and lfoValues; the chunk's values go into the RunChunk. The
// stage owns the state these carry from sample to sample and run to run.
namespace kestrow::voicerender
{
struct RunChunk;
struct LfoPosition;

class ControlStage
{
public:
    // Once per run, before its first chunk.
    void begin (const ulkavoice& module, const RunChunk& chunk) noexcept;

    // Tables read once a run miss the cache as often as not, the others'
    // audio having passed through it since: asked for now, they arrive while
    // the run is worked out. The LFO's last position is about here.
    void prefetchTables (const ulkavoice& m, const RunChunk& c) const noexcept;

    void run (const ulkavoice& m, RunChunk& c, int n) noexcept;

    // Whether a table wave's position steps in VCO3's phase loop.
    bool lfoStepsWithVco3() const noexcept { return lfoTableWave; }

    // The LFO's position with this run's step, handed to VCO3's phase loop
    // and back.
    LfoPosition lfoPosition() const noexcept;
    void setLfoPosition (const LfoPosition& position) noexcept;

    // A table wave's values at the positions stepped with VCO3's phase.
    // Unless the LFO is heard, no one reads them but for the run's last sample.
    void lfoValues (const ulkavoice& m, RunChunk& c, int n) const noexcept;

    // The run's last sample, kept for inspection and for the next run.
    void keepLast (const RunChunk& c, int k) noexcept;

    // Glides: the frequency each VCO is at and the samples it has glided.
    float glide1 = 440.0f, glide2 = 0.0f, glide3 = 0.0f;
    int glideCount1 = 0, glideCount2 = 0, glideCount3 = 0;

    // The intros' positions in their curves.
    float vco3Intro = 0.0f, lfoIntro = 0.0f;

    // The LFO's position in its table (0..65536), and its last value.
    float lfoPhase = 0.0f;
    double lfoOut = 0.0;

    // The noise and drift rings' read positions, and the last noise value.
    int noiseAt = 0, drift1At = 0, drift2At = 0;
    double noiseSample = 0.0;

    // The smoothed pitch bend and bend parameter ratios.
    double pitchBend = 1.0, bendParam = 1.0;

    // The smoothed cutoff.
    double cutoffLevel = 0.0;

private:
    void noiseLfo (const ulkavoice& m, RunChunk& c, int n) noexcept;
    void bends (const ulkavoice& m, RunChunk& c, int n) noexcept;
    void cutoff (RunChunk& c, int n) noexcept;

    // The run's settings (begin).
    const float* vibratoRun = nullptr;
    bool lfoTableWave = false, lfoHeard = false;
    double cutoffTarget = 0.0;
    float lfoAdvance = 0.0f;
};
} // namespace kestrow::voicerender
