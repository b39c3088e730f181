#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace ulka::test
{
// Damaged copies of a real file's bytes, the same for the same seed: changed
// and flipped bytes, bytes often found at damaged places (0x00, 0x7f, 0x80,
// 0xff, a UTF-8 lead byte without its followers), cuts, insertions and
// repeated stretches.
class ByteMutator
{
public:
    explicit ByteMutator (juce::int64 seed) : random (seed) {}

    std::string mutate (const std::string& original)
    {
        auto bytes = original;
        const int edits = 1 + random.nextInt (4);

        for (int e = 0; e < edits && ! bytes.empty(); ++e)
        {
            const auto at = static_cast<size_t> (random.nextInt (static_cast<int> (bytes.size())));

            switch (random.nextInt (6))
            {
                case 0: bytes[at] = static_cast<char> (random.nextInt (256)); break;
                case 1: bytes[at] = static_cast<char> (bytes[at] ^ (1 << random.nextInt (8))); break;
                case 2: bytes.resize (at); break;
                case 3: bytes.insert (at, static_cast<size_t> (1 + random.nextInt (8)), static_cast<char> (random.nextInt (256))); break;
                case 4:
                {
                    static constexpr unsigned char marked[] { 0x00, 0x7f, 0x80, 0xff, 0xfa, 0xc3 };
                    bytes[at] = static_cast<char> (marked[random.nextInt (6)]);
                    break;
                }
                default:
                {
                    const auto length = std::min (bytes.size() - at, static_cast<size_t> (1 + random.nextInt (64)));
                    bytes.insert (at, bytes.substr (at, length));
                    break;
                }
            }
        }

        return bytes;
    }

private:
    juce::Random random;
};

inline std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

inline bool writeBytes (const juce::File& file, const std::string& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

// The uncompressed and compressed forms of a zlib stream made by this
// program (trusted: only real files written by the program go in here).
inline std::string inflate (const std::string& zlibBytes)
{
    juce::MemoryInputStream source (zlibBytes.data(), zlibBytes.size(), false);
    juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream out;
    out.writeFromInputStream (zlib, -1);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

inline std::string deflate (const std::string& bytes)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zlib (out, -1, 0);
        zlib.write (bytes.data(), bytes.size());
        zlib.flush();
    }
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

// Milliseconds taken by call.
template <typename Call>
double millisecondsOf (Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

// The slowest of count reads of mutated copies of original, each passed
// through encode (for example compressed again), written to file and handed
// to read. The mutations of one seed are the same in every run, so a failure
// can be replayed.
template <typename Encode, typename Read>
double slowestReadOfMutations (const std::string& original, const juce::File& file, int count, juce::int64 seed,
                               Encode&& encode, Read&& read)
{
    ByteMutator mutator (seed);
    double slowest = 0.0;

    for (int i = 0; i < count; ++i)
    {
        writeBytes (file, encode (mutator.mutate (original)));
        slowest = std::max (slowest, millisecondsOf (read));
    }

    return slowest;
}

template <typename Read>
double slowestReadOfMutations (const std::string& original, const juce::File& file, int count, juce::int64 seed, Read&& read)
{
    return slowestReadOfMutations (original, file, count, seed, [] (std::string bytes) { return bytes; }, read);
}
}
