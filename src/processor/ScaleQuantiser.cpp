#include "processor/ScaleQuantiser.h"

#include <array>
#include <cstddef>

namespace
{
using Offsets = std::array<int, 12>;

// Semitones added to a note by its degree above the root. The major and
// minor scales have an upward and a downward table: a key whose class is in
// the group's "up" set takes the upward one. Degree 11 moves up only under
// a key of class 6 (see offsetFor).
constexpr Offsets majorUp   { 0, +1, 0, +1, 0, 0, +1, 0, +1, 0, +1, 0 };
constexpr Offsets majorDown { 0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0 };
constexpr Offsets minorUp   { 0, +1, 0, 0, +1, 0, +1, 0, 0, -1, +1, 0 };
constexpr Offsets minorDown { 0, -1, 0, 0, -1, 0, -1, 0, 0, -1, +1, 0 };
constexpr Offsets melodic   { 0, +1, 0, 0, -1, 0, +1, 0, 0, -1, 0, -1 };
constexpr Offsets natural   { 0, +1, 0, 0, -1, 0, +1, 0, +1, 0, +1, 0 };

constexpr int keyClassWithLeadingTone = 6;

bool keyGoesUp (int group, int keyClass) noexcept
{
    switch (keyClass)
    {
        case 0: return group == 1;
        case 1: case 3: case 5: case 6: case 8: case 10: return true;
        default: return false; // the other classes and no key at all
    }
}

int offsetFor (int group, int degree, int keyClass) noexcept
{
    const auto d = static_cast<std::size_t> (degree);

    switch (group)
    {
        case 1:
        case 2:
        {
            const bool up = keyGoesUp (group, keyClass);

            if (degree == 11)
                return up && keyClass == keyClassWithLeadingTone ? 1 : 0;

            if (group == 1)
                return up ? majorUp[d] : majorDown[d];

            return up ? minorUp[d] : minorDown[d];
        }

        case 3: return melodic[d];
        case 4: return natural[d];
        default: return 0;
    }
}

// Pitch class 0-11 of any note, negative notes included.
int pitchClass (int note) noexcept
{
    return ((note % 12) + 12) % 12;
}
}

int ScaleQuantiser::quantise (int note, int scale, int keyClass) noexcept
{
    if (scale <= 0 || scale > numScales)
        return note;

    const int root = (scale - 1) % 12;
    const int group = (scale - 1) / 12 + 1;

    int degree = pitchClass (note) - root;
    if (degree < 0)
        degree += 12;

    return note + offsetFor (group, degree, keyClass);
}
