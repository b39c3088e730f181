#pragma once

// The stereo matrix reverb as plain per-sample code, written from its
// described algorithm in single precision: a pre-delay per channel, a sine
// modulator, and per channel eight fractional lines fed back through the
// 8 x 8 Sylvester-Hadamard signs (summed term by term, in order), with the
// damping stage on line 0. No runs, no vectors, no shared buffers: each line
// has its own ring.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ulka::reference
{
class Reverb
{
public:
    explicit Reverb (float sampleRate)
        : left (sampleRate), right (sampleRate), preLeft (sampleRate), preRight (sampleRate), phasePerHz (1.0f / sampleRate)
    {
        for (int i = 0; i < tableSize; ++i)
            sineTable[static_cast<std::size_t> (i)] = std::sin (6.2831855f * static_cast<float> (i) * (1.0f / 2048.0f));
    }

    struct Settings
    {
        float preDelay, size, decay, modFrequency, modDepth, damping;
    };

    // One stereo sample; outR is left alone without a right channel.
    void render (float inL, const float* inR, const Settings& s, float& outL, float* outR)
    {
        outL = preLeft.render (inL, s.preDelay);
        if (inR != nullptr && outR != nullptr)
            *outR = preRight.render (*inR, s.preDelay);

        const float rest = 1.0f - s.decay;
        const float gain = (1.0f - rest * rest * rest) * 0.35f;

        const float p = static_cast<float> (static_cast<double> (phase) * 6.283185307179586);
        const float q = p * tableScale;
        const int i = static_cast<int> (q);
        const float f = q - static_cast<float> (i);
        const float m = sineTable[static_cast<std::size_t> (i)]
                        + (sineTable[static_cast<std::size_t> (i + 1)] - sineTable[static_cast<std::size_t> (i)]) * f;

        phase += s.modFrequency * phasePerHz;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;

        const float modulation = s.modDepth * 0.001f * m;

        outL = left.render (outL, gain, modulation, s.damping, -0.0005f, s.size);
        if (inR != nullptr && outR != nullptr)
            *outR = right.render (*outR, gain, modulation, s.damping, 0.0005f, s.size);
    }

private:
    static constexpr int tableSize = 2048;

    // A whole-sample delay of up to one second; the write comes before the
    // read, so no delay passes the input straight through.
    struct PreDelay
    {
        explicit PreDelay (float rate)
            : sampleRate (rate), longest (static_cast<int> (rate)), ring (static_cast<std::size_t> (longest + 1), 0.0f)
        {
        }

        float render (float in, float seconds)
        {
            const int d = std::clamp (static_cast<int> (seconds * sampleRate), 0, longest);
            const int size = static_cast<int> (ring.size());
            ring[static_cast<std::size_t> (writeIndex)] = in;
            int read = writeIndex - d;
            if (read < 0)
                read += size;
            const float out = ring[static_cast<std::size_t> (read)];
            if (++writeIndex == size)
                writeIndex = 0;
            return out;
        }

        float sampleRate;
        int longest;
        std::vector<float> ring;
        int writeIndex = 0;
    };

    // A fractional line, read linearly one sample behind its read point, so
    // that it never delays by less than a sample. Its ring holds the longest
    // delay the settings can ask of it (ten times its base time, plus 5 ms
    // for the swing), as the engine's lines do: a read point that wraps
    // round the ring is rounded to float by the ring's length.
    struct Line
    {
        Line (float rate, float seconds)
            : sampleRate (rate), longest (static_cast<int> (seconds * rate)), ring (static_cast<std::size_t> (longest + 2), 0.0f)
        {
        }

        float render (float in, float seconds)
        {
            const int size = static_cast<int> (ring.size());
            ring[static_cast<std::size_t> (writeIndex)] = in;
            const float d = std::clamp (seconds * sampleRate, 0.0f, static_cast<float> (longest));
            float r = static_cast<float> (writeIndex) - d;
            if (r < 0.0f)
                r += static_cast<float> (size);
            const int i = static_cast<int> (r);
            const float f = r - static_cast<float> (i);
            const float a = ring[static_cast<std::size_t> (i == 0 ? size - 1 : i - 1)];
            const float b = ring[static_cast<std::size_t> (i >= size ? i - size : i)];
            if (++writeIndex == size)
                writeIndex = 0;
            return a + (b - a) * f;
        }

        float sampleRate;
        int longest;
        std::vector<float> ring;
        int writeIndex = 0;
    };

    // A one-pole low-pass whose coefficient is remade when its cutoff moves.
    struct OnePole
    {
        float follow (float x, float cutoff)
        {
            if (cutoff != madeFor)
            {
                madeFor = cutoff;
                coefficient = 1.0f - std::exp (-(cutoff * radiansPerSample));
            }
            state += (x - state) * coefficient;
            return state;
        }

        float radiansPerSample;
        float state = 0.0f, coefficient = 0.0f, madeFor = -1.0f;
    };

    // One channel's network of eight lines.
    struct Network
    {
        explicit Network (float rate)
            : lines { Line (rate, 0.075f), Line (rate, 0.115f), Line (rate, 0.135f), Line (rate, 0.175f),
                      Line (rate, 0.195f), Line (rate, 0.235f), Line (rate, 0.295f), Line (rate, 0.315f) }
        {
            const auto radians = static_cast<float> (6.283185307179586 / static_cast<double> (rate));
            lowCut.radiansPerSample = radians;
            highCut.radiansPerSample = radians;
        }

        static float sign (int k, int j)
        {
            int common = k & j, bits = 0;
            for (; common != 0; common >>= 1)
                bits += common & 1;
            return bits % 2 == 0 ? 1.0f : -1.0f;
        }

        float render (float in, float gain, float modulation, float damping, float offset, float size)
        {
            const float c = std::clamp (damping, -1.0f, 1.0f);
            const float lowSide = std::max (0.0f, c);
            const float highSide = std::min (1.0f, c + 1.0f);
            const float lowHz = 1980.0f * lowSide * lowSide + 20.0f;
            const float highHz = 19980.0f * highSide * highSide + 20.0f;

            // One-second lines: the size scale is 1.
            const float lengthFactor = 1.0f + 9.0f * size * 1.0f;
            const float swing = offset + modulation;
            const float baseSeconds[8] { 0.007f, 0.011f, 0.013f, 0.017f, 0.019f, 0.023f, 0.029f, 0.031f };

            std::array<float, 8> outputs {};
            for (int k = 0; k < 8; ++k)
            {
                float sum = 0.0f;
                for (int j = 0; j < 8; ++j)
                    sum += sign (k, j) * feedback[static_cast<std::size_t> (j)];
                const float input = sum * gain + in;
                const float seconds = baseSeconds[k] * lengthFactor + (k % 2 == 0 ? swing : -swing);
                float o = lines[static_cast<std::size_t> (k)].render (input, seconds);

                if (k == 0)
                {
                    const float low = lowCut.follow (o, lowHz);
                    o = highCut.follow (o - low, highHz);
                }
                outputs[static_cast<std::size_t> (k)] = o;
            }

            feedback = outputs;
            return 0.35f * outputs[0];
        }

        std::array<Line, 8> lines;
        OnePole lowCut {}, highCut {};
        std::array<float, 8> feedback {};
    };

    Network left, right;
    PreDelay preLeft, preRight;
    std::array<float, tableSize> sineTable {};
    const float tableScale = 325.79016f;
    float phase = 0.0f;
    float phasePerHz;
};
} // namespace ulka::reference
