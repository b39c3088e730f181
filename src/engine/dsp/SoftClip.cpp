#include "engine/dsp/SoftClip.h"

#include <algorithm>
#include <cmath>

namespace
{
// Inputs beyond this would overflow the filter's float-rounded state to
// infinity; far above anything audible, and tanh saturates long before.
constexpr double inputLimit = 1.0e30;
}

void SoftClip::render (double* sample) noexcept
{
    // A NaN or infinity would stay in the recursive filters for good and
    // silence the channel until the plug-in is reloaded; drop it instead.
    const double in = *sample;
    const double s = std::isfinite (in) ? std::clamp (in, -inputLimit, inputLimit) : 0.0;

    const double y1 = filterStep (s, upInputs, upOutputs);
    const double y2 = filterStep (0.0, upInputs, upOutputs);

    const double t1 = std::tanh (1.2 * y1);
    const double t2 = std::tanh (1.2 * y2);

    filterStep (t1, downInputs, downOutputs);
    *sample = filterStep (t2, downInputs, downOutputs);
}

void SoftClip::reset() noexcept
{
    upOutputs.fill (0.0);
    upInputs.fill (0.0);
    downOutputs.fill (0.0);
    downInputs.fill (0.0);
}

double SoftClip::filterStep (double in, History& inputs, History& outputs) const noexcept
{
    const auto& c = coefficients;

    // Summed in exactly this order and rounded to float precision: the
    // established output depends on both.
    double acc = c[0] * in;

    for (std::size_t k = 0; k < 6; ++k)
        acc += c[k + 1] * inputs[k];

    for (std::size_t k = 0; k < 6; ++k)
        acc += c[k + 7] * outputs[k];

    const double y = static_cast<double> (static_cast<float> (acc));

    for (std::size_t k = 5; k > 0; --k)
    {
        inputs[k] = inputs[k - 1];
        outputs[k] = outputs[k - 1];
    }

    inputs[0] = in;
    outputs[0] = y;
    return y;
}
