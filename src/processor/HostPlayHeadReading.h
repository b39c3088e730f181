#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// What the audio block takes from the host's play head in one block. Every
// value a host sends passes unchanged; a value no host sends is taken as
// absent, or held to what the engine and the sequencer's clock can compute
// with, each by one rule:
//
// - Position (quarter notes): not finite, or beyond +-positionLimit, is
//   absent (0). Below 2^27 a double holds a position to within a thousandth
//   of a sample at 1000 bpm and 384 kHz, the clock's grid tolerance, so the
//   pattern arithmetic stays exact; a host reaches it only after some 93
//   days of play at 999 bpm.
// - Project time in samples: beyond +-samplePositionLimit (2^53) it is
//   absent. Beyond it a double no longer holds every sample count, and sums
//   with block lengths could overflow; 2^53 samples are centuries at any
//   rate.
// - Tempo (bpm): not finite, or negative, is absent (120). 0 passes (the
//   engine's own "no tempo", which it reads as 120); above 0 it is held to
//   slowestTempo .. fastestTempo. 0.01 is the slowest tempo "Global Tempo"
//   itself can set, so the engine computes with it anyway; every host's
//   tempo lies within 1 and 999 bpm, and 1000 keeps the single-precision
//   sample counts and the clock's steps per sample sane.
// - Loop: points that are not finite, reversed or empty (the end not above
//   the start), or beyond the position limit, are no loop.
//
// Audio thread: no allocation.
struct HostPlayHeadReading
{
    static constexpr double positionLimit = 134217728.0;                     // 2^27 quarter notes
    static constexpr std::int64_t samplePositionLimit = std::int64_t { 1 } << 53;
    static constexpr double slowestTempo = 0.01;
    static constexpr double fastestTempo = 1000.0;
    static constexpr double absentTempo = 120.0;

    double position = 0.0;          // quarter notes
    double tempo = absentTempo;     // bpm
    bool playing = false;
    bool hasSamplePosition = false;
    std::int64_t samplePosition = 0;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;

    // A host that reports nothing: position 0, 120 bpm, stopped.
    HostPlayHeadReading() = default;
    explicit HostPlayHeadReading (const juce::AudioPlayHead::PositionInfo& info) noexcept;
};
