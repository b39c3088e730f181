#pragma once

#include "engine/dsp/Simd.h"

// The voice's state-variable filter, one sample: two integrator steps, the
// first driven by the mean of the previous input and the input, the second
// by the input, with the tangent g, the damping e and the normaliser d the
// filter's coefficients work out. tick is the step as it reads; foldStep is
// the same step worked out as weights on its terms, so that a run's
// recursion is a few multiply-adds per sample (FilterStepTest holds the two
// equal).
namespace kestrow::filter
{
// A step's outputs and the states it leaves.
template <typename V>
struct Tick
{
    V highPass, bandPass, lowPass;
    V s1, s2;
};

// One step from the states s1 and s2, the previous input p and the input x,
// in any value type: double, or a vector of modules side by side.
template <typename V>
ULKA_ALWAYS_INLINE Tick<V> tick (V s1, V s2, V p, V x, V g, V e, V dn) noexcept
{
    const V h = ((p + x) * 0.5 - e * s1 - s2) * dn;
    const V b = g * h + s1;
    const V a = 2.0 * g * h + s1;
    const V c = 2.0 * g * b + s2;
    const V highPass = (x - e * a - c) * dn;
    const V bandPass = a + g * highPass;
    const V lowPass = g * bandPass + c;
    return { highPass, bandPass, lowPass, a + 2.0 * g * highPass, c + 2.0 * g * bandPass };
}

// One sample's filter steps folded: each new state, and the mixed output, as
// a weight on each old state, on the previous input p and on the input x.
struct FoldedStep
{
    double s1S1, s1S2, s1P, s1X;
    double s2S1, s2S2, s2P, s2X;
    double outS1, outS2, outP, outX;
};

// Per sample, the filter's two integrator steps (coefficients g, e, d, the
// previous input p and the input x) written out as linear in the two states,
// p and x. Each value below is the step's value on one of those terms; terms
// that are exact zeros or ones are left out, and the rest are worked out in
// the order of the unfolded step, so that they come out the same.
ULKA_ALWAYS_INLINE FoldedStep foldStep (double band, double high, double low, double g, double e, double dn) noexcept
{
    const double g2 = 2.0 * g;

    // h = ((p + x) / 2 - e s1 - s2) d; its p and x terms are equal, and
    // so are those of the values made from it up to the high-pass.
    const double hS1 = -e * dn;
    const double hS2 = -dn;
    const double hX = 0.5 * dn;

    // b = g h + s1; s1 and s2 after the first step.
    const double bS1 = hS1 * g + 1.0;
    const double bS2 = hS2 * g;
    const double bX = hX * g;
    const double aS1 = hS1 * g2 + 1.0;
    const double aS2 = hS2 * g2;
    const double aX = hX * g2;
    const double cS1 = bS1 * g2;
    const double cS2 = bS2 * g2 + 1.0;
    const double cX = bX * g2;

    // The second step's high-pass from the input alone.
    const double hpS1 = (-(aS1 * e) - cS1) * dn;
    const double hpS2 = (-(aS2 * e) - cS2) * dn;
    const double hpP = (-(aX * e) - cX) * dn;
    const double hpI = (1.0 - aX * e - cX) * dn;

    const double bpS1 = aS1 + hpS1 * g;
    const double bpS2 = aS2 + hpS2 * g;
    const double bpP = aX + hpP * g;
    const double bpI = aX + hpI * g;

    const double lpS1 = bpS1 * g + cS1;
    const double lpS2 = bpS2 * g + cS2;
    const double lpP = bpP * g + cX;
    const double lpI = bpI * g + cX;

    return { aS1 + hpS1 * g2, aS2 + hpS2 * g2, aX + hpP * g2, aX + hpI * g2,
             bpS1 * g2 + cS1, bpS2 * g2 + cS2, bpP * g2 + cX, bpI * g2 + cX,
             bpS1 * band + hpS1 * high + lpS1 * low, bpS2 * band + hpS2 * high + lpS2 * low,
             bpP * band + hpP * high + lpP * low, bpI * band + hpI * high + lpI * low };
}
} // namespace kestrow::filter
