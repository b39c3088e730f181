#pragma once

// What the modules share while they render a run of samples one module at a
// time (ulkavoice::renderSamples): the processor has already advanced its
// drift-noise rings and its vibrato for the whole run, so a module must see
// each ring slot as it was at its own sample, and the vibrato of that sample.
struct VoiceSegmentInputs
{
    // The processor's vibrato multiplier, and its value at each sample of the
    // run. A module whose factor points elsewhere reads its own.
    const float* vibratoSource = nullptr;
    const float* vibrato = nullptr;

    // The run rewrote ring slots ringStart, ringStart + 1, ... (wrapping), one
    // per sample; pinkBefore and whiteBefore hold what those slots held
    // before. length 0: the rings are current (a single sample).
    int ringStart = 0;
    int length = 0;
    const double* pinkBefore = nullptr;
    const double* whiteBefore = nullptr;
};
