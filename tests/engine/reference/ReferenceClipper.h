#pragma once

// The output clipper as plain per-sample code, written from its described
// algorithm and kept free of the engine's shortcuts (no vectors, no shared
// step with the engine, std::tanh for the shaper), for the fast paths to be
// compared with.

#include <array>
#include <cmath>

namespace ulka::reference
{
class Clipper
{
public:
    using Coefficients = std::array<double, 13>; // b0..b6, then a1..a6 (added)

    explicit Clipper (const Coefficients& c) : coefficients (c) {}

    double render (double s)
    {
        // Twice the rate: the sample, then a zero, through the up filter.
        const double y1 = step (s, up);
        const double y2 = step (0.0, up);

        const double t1 = std::tanh (1.2 * y1);
        const double t2 = std::tanh (1.2 * y2);

        // Back down: only every second output leaves.
        step (t1, down);
        return step (t2, down);
    }

private:
    struct History
    {
        std::array<double, 6> inputs {}, outputs {}; // most recent first
    };

    double step (double in, History& h) const
    {
        const auto& c = coefficients;
        double acc = c[0] * in;
        for (std::size_t k = 0; k < 6; ++k)
            acc += c[1 + k] * h.inputs[k];
        for (std::size_t k = 0; k < 6; ++k)
            acc += c[7 + k] * h.outputs[k];

        const double y = static_cast<double> (static_cast<float> (acc));

        for (std::size_t k = 5; k > 0; --k)
        {
            h.inputs[k] = h.inputs[k - 1];
            h.outputs[k] = h.outputs[k - 1];
        }
        h.inputs[0] = in;
        h.outputs[0] = y;
        return y;
    }

    Coefficients coefficients;
    History up, down;
};
} // namespace ulka::reference
