#pragma once

// Moves a note into one of the sequencer's 48 scales: twelve roots each of
// major, minor, melodic and natural. Scale 0 (and any number outside 1-48)
// leaves notes alone.
class ScaleQuantiser
{
public:
    static constexpr int numScales = 48;

    // scale: 1-12 major on C..B, 13-24 minor, 25-36 melodic, 37-48 natural.
    // keyClass: pitch class 0-11 of the transposing key, or -1 for none; in
    // the major and minor scales it decides whether an out-of-scale note
    // moves up or down. Works for any note, negative ones included.
    static int quantise (int note, int scale, int keyClass) noexcept;
};
