#pragma once

// The stored form of a reference render: interleaved stereo floats quantised
// to 16 bits against the render's peak, each channel stored as differences
// from its previous sample, the whole gzip-compressed. The quantisation lies
// about 90 dB below a full-scale signal, far below what the null test allows.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ulka::test
{
struct ReferenceRender
{
    static constexpr std::uint32_t magic = 0x31524b55; // "UKR1"

    static bool write (const juce::File& file, const std::vector<float>& interleaved)
    {
        float peak = 0.0f;
        for (const float x : interleaved)
            peak = std::max (peak, std::abs (x));
        const float scale = peak > 0.0f ? peak / 32767.0f : 1.0f;

        juce::MemoryOutputStream body;
        {
            juce::GZIPCompressorOutputStream zip (body, 9);
            std::int32_t previous[2] {};

            for (std::size_t i = 0; i < interleaved.size(); ++i)
            {
                const auto q = static_cast<std::int32_t> (std::lround (interleaved[i] / scale));
                zip.writeShort (static_cast<short> (q - previous[i % 2]));
                previous[i % 2] = q;
            }
        }

        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;

        out.writeInt (static_cast<int> (magic));
        out.writeInt (static_cast<int> (interleaved.size()));
        out.writeFloat (scale);
        out.write (body.getData(), body.getDataSize());
        out.flush();
        return out.getStatus().wasOk();
    }

    // Empty when the file is missing or malformed.
    static std::vector<float> read (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || static_cast<std::uint32_t> (in.readInt()) != magic)
            return {};

        const int count = in.readInt();
        const float scale = in.readFloat();
        if (count <= 0 || ! (scale > 0.0f))
            return {};

        juce::GZIPDecompressorInputStream zip (&in, false);
        std::vector<float> samples (static_cast<std::size_t> (count));
        std::int32_t previous[2] {};

        for (std::size_t i = 0; i < samples.size(); ++i)
        {
            if (zip.isExhausted())
                return {};

            // The differences wrap in 16 bits exactly as they were written.
            const auto q = static_cast<std::int16_t> (previous[i % 2] + zip.readShort());
            previous[i % 2] = q;
            samples[i] = static_cast<float> (q) * scale;
        }

        return samples;
    }
};
}
