#include "patchstore/base64.h"

namespace
{
// The 6-bit value of an alphabet character, or -1 for any other byte.
int valueOf (unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

static_assert (sizeof (base64_chars) == 64 + 1);
}

std::vector<unsigned char> base64_decode (const std::string& text)
{
    std::vector<unsigned char> result;
    result.reserve (text.size() / 4 * 3 + 2);

    int group[4] = {};
    int held = 0;

    for (const char ch : text)
    {
        const int value = valueOf ((unsigned char) ch);
        if (value < 0) // "=" as well as anything outside the alphabet
            break;

        group[held++] = value;
        if (held == 4)
        {
            result.push_back ((unsigned char) ((group[0] << 2) | (group[1] >> 4)));
            result.push_back ((unsigned char) (((group[1] & 0x0f) << 4) | (group[2] >> 2)));
            result.push_back ((unsigned char) (((group[2] & 0x03) << 6) | group[3]));
            held = 0;
        }
    }

    // Missing characters of a short last group count as 0; they reach none of
    // the bytes kept.
    if (held >= 2)
        result.push_back ((unsigned char) ((group[0] << 2) | (group[1] >> 4)));
    if (held == 3)
        result.push_back ((unsigned char) (((group[1] & 0x0f) << 4) | (group[2] >> 2)));

    return result;
}
