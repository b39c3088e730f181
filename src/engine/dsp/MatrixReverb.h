#pragma once

#include <array>
#include <limits>
#include <memory>

// One channel's feedback delay network: eight fractional delay lines, read
// with linear interpolation, fed back to all eight inputs through a
// Sylvester-Hadamard sign matrix, with a damping stage on line 0, whose output
// is the network's output. The eight lines share one buffer, allocated by
// setSampleRate only; a network whose allocation failed stays silent.
class MatrixReverb8x8
{
public:
    static constexpr int numLines = 8;

    void setSampleRate (float rate);

    // Remakes the damping stage's coefficients for a damping setting
    // (-1 dark .. 1 thin); cheap when the setting has not moved.
    void setDamping (float damping) noexcept;

    // One sample: input, the feedback gain, the line length factor (from the
    // size) and the length offset in seconds (the modulator and the channel's
    // offset; even lines lengthen by it, odd lines shorten). Returns the
    // network's output before its output gain.
    float step (float input, float gain, float lengthFactor, float offset) noexcept;

    bool hasBuffer() const noexcept { return buffer != nullptr; }

    // numSamples samples of a network whose lines each hold one value
    // throughout: the lines go on taking their last input, nothing else
    // changes.
    void rest (int numSamples) noexcept;

    // A one-pole low-pass whose coefficient is remade only when its cutoff
    // changes; cutoff -1 means none made yet.
    struct OnePole
    {
        float state = 0.0f;
        float coefficient = 0.0f;
        float cutoff = -1.0f;
        float radiansPerSample = 0.0f;
    };

    OnePole highCut;
    OnePole lowCut;    // subtracted from the signal: a high-pass
    std::array<float, numLines> lineOutputs {};
    std::array<float, numLines> feedback {};
    float sizeScale = 0.0f;

    // The damping setting the coefficients were last made for; NaN for none.
    float dampingSetting = std::numeric_limits<float>::quiet_NaN();

    // Line k occupies lineSize[k] samples of the buffer from lineStart[k]; its
    // longest delay is lineSize[k] - 2 samples.
    std::unique_ptr<float[]> buffer;
    std::array<int, numLines> lineStart {};
    std::array<int, numLines> lineSize {};
    std::array<int, numLines> writeIndex {};
    std::array<float, numLines> longestDelay {};
    float sampleRate = 0.0f;
};

// An integer delay of up to one second in front of each reverb channel.
struct PreDelay
{
    void setSampleRate (float rate);

    // Sets the delay for the following samples: seconds * sampleRate, at most
    // one second; 0 passes the input straight through.
    void setDelay (float seconds) noexcept;

    // Writes the input, then reads the delayed sample. Without a buffer
    // returns the input.
    float step (float input) noexcept
    {
        if (buffer == nullptr)
            return input;

        float* b = buffer.get();
        b[writeIndex] = input;

        int readIndex = writeIndex - delaySamples;
        if (readIndex < 0)
            readIndex += bufferSize;
        const float out = b[readIndex];

        if (++writeIndex >= bufferSize)
            writeIndex = 0;
        return out;
    }

    // numSamples samples of step, from input into output (which must not
    // overlap it).
    void run (const float* input, float* output, int numSamples) noexcept;

    // numSamples samples of a pre-delay that holds one value throughout.
    void rest (int numSamples) noexcept;

    std::unique_ptr<float[]> buffer;
    int bufferSize = 0;
    int writeIndex = 0;
    float sampleRate = 0.0f;
    int delaySamples = 0;
    int maxDelaySamples = 0;

    // The setting delaySamples was last made from; NaN for none.
    float delaySetting = std::numeric_limits<float>::quiet_NaN();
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

    // numSamples stereo samples. preDelay in seconds (0..1), size, decay and
    // modDepth 0..1, modFrequency in Hz, damping -1 (dark) .. 1 (thin). The
    // right channel runs only when both inR and outR are given; otherwise
    // outR is left as it is. Outputs may be the inputs.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                  float preDelay, float size, float decay, float modFrequency, float modDepth,
                  float damping) noexcept;

    // numSamples samples of process for a reverb whose pre-delays and lines
    // each hold one value throughout (their input has held still for longer
    // than they reach back): what it would output is known, so only the
    // writes and the modulator advance.
    void rest (int numSamples, bool stereo, float modFrequency) noexcept;

    // How many samples back the output still depends on the input, for the
    // pre-delay and the network apart (the owner adds them to its other
    // reaches): the pre-delay, then three passes of the longest line at this
    // size (one for what line 0 holds, two for what the other lines hand it
    // through the feedback mix), with the modulation's swing.
    static double preDelayReachSamples (double sampleRate, float preDelay) noexcept;
    static double networkReachSamples (double sampleRate, float size) noexcept;

    // One stereo sample, as process with one sample. The two int arguments
    // are unused.
    void processBlock (const float* inL, const float* inR, float preDelay, float size, float decay,
                       float modFrequency, float modDepth, float damping, int,
                       float* outL, float* outR, int) noexcept
    {
        process (inL, inR, outL, outR, 1, preDelay, size, decay, modFrequency, modDepth, damping);
    }

    MatrixReverb8x8 leftCore, rightCore;
    float modPhase = 0.0f;
    float modPhasePerHz = 0.0f;
    std::array<float, modTableSize> modSineTable {};
    float modTableScale = 0.0f;
    PreDelay leftPreDelay, rightPreDelay;

private:
    // process's body, built for AVX2 and for any x86-64 (see Simd.h).
    void processBody (const float* inL, const float* inR, float* outL, float* outR, int numSamples, float preDelay,
                      float size, float decay, float modFrequency, float modDepth, float damping) noexcept;
    void processAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples, float preDelay,
                      float size, float decay, float modFrequency, float modDepth, float damping) noexcept;
    void processPlain (const float* inL, const float* inR, float* outL, float* outR, int numSamples, float preDelay,
                       float size, float decay, float modFrequency, float modDepth, float damping) noexcept;
};
