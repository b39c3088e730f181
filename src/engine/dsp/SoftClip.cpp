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

    const double t1 = shape (1.2 * y1);
    const double t2 = shape (1.2 * y2);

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
    // established output depends on both. Written out, with the histories
    // moved by hand, so that nothing here becomes a loop or a library call.
    double acc = c[0] * in;
    acc += c[1] * inputs[0];
    acc += c[2] * inputs[1];
    acc += c[3] * inputs[2];
    acc += c[4] * inputs[3];
    acc += c[5] * inputs[4];
    acc += c[6] * inputs[5];
    acc += c[7] * outputs[0];
    acc += c[8] * outputs[1];
    acc += c[9] * outputs[2];
    acc += c[10] * outputs[3];
    acc += c[11] * outputs[4];
    acc += c[12] * outputs[5];

    const double y = static_cast<double> (static_cast<float> (acc));

    inputs[5] = inputs[4];
    inputs[4] = inputs[3];
    inputs[3] = inputs[2];
    inputs[2] = inputs[1];
    inputs[1] = inputs[0];
    inputs[0] = in;

    outputs[5] = outputs[4];
    outputs[4] = outputs[3];
    outputs[3] = outputs[2];
    outputs[2] = outputs[1];
    outputs[1] = outputs[0];
    outputs[0] = y;
    return y;
}

double SoftClip::shape (double x) noexcept
{
    // tanh |x| = 1 - 2 / (e^(2|x|) + 1): one exp instead of the library
    // tanh's guarded expm1 path. Within 4e-16 of std::tanh everywhere (the
    // subtraction loses relative, not absolute, precision near 0, where the
    // result is rounded to float by the next filter anyway); 0 stays 0 and
    // large inputs reach 1 without overflow.
    const double t = 1.0 - 2.0 / (std::exp (2.0 * std::abs (x)) + 1.0);
    return std::copysign (t, x);
}
