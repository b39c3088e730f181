#include "patchstore/base64.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
std::string asText (const std::vector<unsigned char>& bytes)
{
    return std::string (bytes.begin(), bytes.end());
}

// The length of the part of `text` the decoder reads: up to the first
// character outside the alphabet.
size_t decodablePrefix (const std::string& text)
{
    const std::string alphabet = base64_chars;
    size_t n = 0;
    while (n < text.size() && text[n] != '\0' && alphabet.find (text[n]) != std::string::npos)
        ++n;
    return n;
}

bool sameBytes (const std::vector<unsigned char>& bytes, const void* expected, size_t size)
{
    return bytes.size() >= size && (size == 0 || std::memcmp (bytes.data(), expected, size) == 0);
}

size_t expectedSize (size_t numChars)
{
    static const size_t tail[] = { 0, 0, 1, 2 };
    return numChars / 4 * 3 + tail[numChars % 4];
}
}

TEST (Base64, DecodesTheRfc4648VectorsWithAndWithoutPadding)
{
    struct Case { const char* text; const char* bytes; };
    const Case cases[] = {
        { "", "" },
        { "Zg==", "f" },
        { "Zm8=", "fo" },
        { "Zm9v", "foo" },
        { "Zm9vYg==", "foob" },
        { "Zm9vYmE=", "fooba" },
        { "Zm9vYmFy", "foobar" },
        // Tails of two and three characters without padding.
        { "Zg", "f" },
        { "Zm8", "fo" },
        { "Zm9vYmE", "fooba" },
        // A single left-over character gives nothing.
        { "Zm9vY", "foo" },
        { "Z", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (asText (base64_decode (c.text)), c.bytes) << c.text;
}

TEST (Base64, StopsAtTheFirstCharacterOutsideTheAlphabet)
{
    struct Case { std::string text; const char* bytes; };
    const Case cases[] = {
        { "=Zm9v", "" },
        { "Zm9v=Zm9v", "foo" },         // valid text after "=" is not read
        { "Zm9v Zm9v", "foo" },         // a space ends it
        { "Zm9v\nYmFy", "foo" },        // so does an unremoved line end
        { "Zm9v\r\nYmFy", "foo" },
        { "Zm9v\tYmFy", "foo" },
        { "Zm9v\xc3\xa9" "YmFy", "foo" }, // a byte of 128 or more
        { "Zm9v-_Fy", "foo" },          // the URL-safe alphabet is not this one
        { std::string ("Zm9v\0YmFy", 9), "foo" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (asText (base64_decode (c.text)), c.bytes) << c.text;
}

TEST (Base64, EveryAlphabetCharacterDecodesToItsPosition)
{
    ASSERT_EQ (std::string (base64_chars).size(), 64u);
    for (int i = 0; i < 64; ++i)
    {
        // The first byte of a two-character group is value(first) * 4 + value(second) / 16.
        const auto bytes = base64_decode (std::string (1, base64_chars[i]) + "A");
        ASSERT_EQ (bytes.size(), 1u) << i;
        EXPECT_EQ (bytes[0], (unsigned char) (i << 2)) << base64_chars[i];
    }

    // "+" is 62 and "/" is 63: 111110 111111 111110 111111.
    EXPECT_EQ (base64_decode ("+/+/"), (std::vector<unsigned char> { 0xfb, 0xff, 0xbf }));
}

TEST (Base64, ReadsBackWhatAnIndependentEncoderWrote)
{
    // All 256 byte values, at every length that ends in each kind of tail.
    juce::MemoryBlock all;
    for (int i = 0; i < 256; ++i)
        all.append (&i, 1);

    for (size_t length : { size_t (0), size_t (1), size_t (2), size_t (3), size_t (254), size_t (255), size_t (256) })
    {
        const auto encoded = juce::Base64::toBase64 (all.getData(), length).toStdString();
        const auto decoded = base64_decode (encoded);
        ASSERT_EQ (decoded.size(), length);
        EXPECT_TRUE (sameBytes (decoded, all.getData(), length)) << length;
    }
}

TEST (Base64, RandomTextDecodesOnlyItsLeadingAlphabetRun)
{
    // Mostly alphabet characters, with the stopping ones mixed in rarely enough
    // that long runs occur.
    std::mt19937 rng (26);
    std::uniform_int_distribution<int> length (0, 300);
    std::uniform_int_distribution<int> byte (0, 255);
    std::uniform_int_distribution<int> pick (0, 63);
    std::bernoulli_distribution stray (0.02);

    for (int round = 0; round < 3000; ++round)
    {
        std::string text ((size_t) length (rng), ' ');
        for (auto& c : text)
            c = stray (rng) ? (char) byte (rng) : base64_chars[pick (rng)];

        const auto decoded = base64_decode (text);
        const auto n = decodablePrefix (text);
        ASSERT_EQ (decoded.size(), expectedSize (n)) << round;

        // The whole groups of that run decode as an independent decoder reads them.
        juce::MemoryOutputStream reference;
        ASSERT_TRUE (juce::Base64::convertFromBase64 (reference, text.substr (0, n / 4 * 4)));
        ASSERT_EQ (reference.getDataSize(), n / 4 * 3);
        EXPECT_TRUE (sameBytes (decoded, reference.getData(), reference.getDataSize())) << round;
    }
}
