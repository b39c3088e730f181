#pragma once

#include <array>
#include <memory>

// One fractional delay line of the reverb networks, read with linear
// interpolation. Its buffer is allocated by setSampleRate only; a line whose
// allocation failed stays silent.
class SimpleDelay
{
public:
    void setSampleRate (float rate);

    // One sample: writes input, then returns the sample delaySeconds (plus one
    // sample) ago, at most maxDelaySeconds. The last two arguments are unused;
    // every call is one sample. Inline: the reverb runs sixteen per sample.
    float processFrame (float input, float delaySeconds, float, int) noexcept
    {
        if (buffer == nullptr)
            return 0.0f;

        float* b = buffer.get();
        b[writeIndex] = input;

        float d = delaySeconds * sampleRate;
        const auto longest = static_cast<float> (maxDelaySamples);
        if (! (d > 0.0f))
            d = 0.0f;    // NaN as well
        else if (d > longest)
            d = longest;

        float r = static_cast<float> (writeIndex) - d;
        if (r < 0.0f)
            r += static_cast<float> (bufferSize);

        int i = static_cast<int> (r);
        const float f = r - static_cast<float> (i);

        const float a = b[i == 0 ? bufferSize - 1 : i - 1];
        if (i >= bufferSize)
            i -= bufferSize;
        const float output = a + (b[i] - a) * f;

        lastOutput = output;
        if (++writeIndex >= bufferSize)
            writeIndex = 0;

        return output;
    }

    std::unique_ptr<float[]> buffer;
    int bufferSize = 0;
    int writeIndex = 0;
    float sampleRate = 0.0f;
    int maxDelaySamples = 0;
    float maxDelaySeconds = 1.0f;   // the reverb sets each line's own before sizing it
    float lastOutput = 0.0f;
};

// One channel's feedback delay network: eight lines fed back to all eight
// inputs through a Sylvester-Hadamard sign matrix, with a damping stage on
// line 0, whose output is the network's output.
class MatrixReverb8x8
{
public:
    static constexpr int numLines = 8;

    void setSampleRate (float rate);

    // One sample: reads *in, *gain (the feedback gain) and *modulation (a line
    // length offset in seconds), writes *out; in and out may be the same
    // variable. The two int arguments are unused; every call is one sample.
    void processBlock (const float* in, float size, float* gain, float* modulation,
                       float damping, float offset, int, float* out, int) noexcept;

    // A one-pole low-pass whose coefficient is remade only when its cutoff
    // changes; cutoff -1 means none made yet.
    struct OnePole
    {
        float state = 0.0f;
        float coefficient = 0.0f;
        float cutoff = -1.0f;
        float radiansPerSample = 0.0f;
    };

    std::array<SimpleDelay, numLines> lines;
    OnePole highCut;
    OnePole lowCut;    // subtracted from the signal: a high-pass
    std::array<float, numLines> lineInputs {};
    std::array<float, numLines> lineOutputs {};
    std::array<float, numLines> feedback {};
    float sizeScale = 0.0f;
};

// An integer delay of up to one second in front of each reverb channel.
struct PreDelay
{
    void setSampleRate (float rate);

    // Writes *in, then reads seconds * sampleRate samples back into *out; a
    // delay of 0 passes the input straight through. Without a buffer *out is
    // left as it is.
    void process (const float* in, float seconds, float* out) noexcept;

    std::unique_ptr<float[]> buffer;
    int bufferSize = 0;
    int writeIndex = 0;
    float sampleRate = 0.0f;
    int delaySamples = 0;
    int maxDelaySamples = 0;
};

// The stereo reverb: a pre-delay and an 8x8 matrix network per channel, with a
// slow sine modulator moving the line lengths. Returns the wet signal only.
class MatrixReverb
{
public:
    static constexpr int modTableSize = 2048;

    // The argument is not used; the reverb starts prepared for 48000 Hz.
    explicit MatrixReverb (float unused = 0.0f);

    // Allocates fresh zeroed buffers (this clears the tail). Not for the audio
    // thread. A rate that is not a positive finite number of at most 10 MHz is
    // ignored.
    void setSampleRate (float sampleRate);

    // One stereo sample. preDelay in seconds (0..1), size, decay and modDepth
    // 0..1, modFrequency in Hz, damping -1 (dark) .. 1 (thin). The right
    // channel runs only when both inR and outR are given; otherwise *outR is
    // left as it is. The two int arguments are unused; every call is one
    // sample.
    void processBlock (const float* inL, const float* inR, float preDelay, float size, float decay,
                       float modFrequency, float modDepth, float damping, int,
                       float* outL, float* outR, int) noexcept;

    MatrixReverb8x8 leftCore, rightCore;
    float modPhase = 0.0f;
    float modPhasePerHz = 0.0f;
    std::array<float, modTableSize> modSineTable {};
    float modTableScale = 0.0f;
    PreDelay leftPreDelay, rightPreDelay;
};
