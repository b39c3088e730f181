#pragma once

// How the note's velocity sets each amount's offset, written once for the
// two places that apply it: the note start, which works in double from the
// velocity curve's value v, and the amount callbacks, which work in float
// from ulkavoice::velocityResponse() (the same curve value). T is that
// precision; every offset is stored as a float.

#include "engine/framework/SimpleParam.h"
#include "engine/voice/AnalogEnvelope.h"

#include <cmath>

namespace kestrow::velocity
{
// The scale of the level amounts (oscillators, VCO3 and noise, amplifier).
template <typename T>
T levelScale (T v) noexcept
{
    return static_cast<T> (1.3 * static_cast<double> (v));
}

// The scale of the modulation amounts.
template <typename T>
T modulationScale (T v) noexcept
{
    return static_cast<T> (0.5) * v;
}

// An oscillator's two saws: a negative amount lifts the main saw only, a
// positive one both.
template <typename T>
void sawLevels (T amount, T scale, float& main, float& shifted) noexcept
{
    main = static_cast<float> (std::abs (amount) * scale);
    shifted = amount >= T (0) ? static_cast<float> (amount * scale) : 0.0f;
}

// One knob for VCO3 (negative) and the noise (positive).
template <typename T>
void vco3AndNoiseLevels (T amount, T scale, float& vco3, float& noise) noexcept
{
    vco3 = amount < T (0) ? static_cast<float> (std::abs (amount) * scale) : 0.0f;
    noise = amount >= T (0) ? static_cast<float> (amount * scale) : 0.0f;
}

// The amplifier's level offset, signed.
template <typename T>
float amplitudeOffset (T amount, T scale) noexcept
{
    return static_cast<float> (amount * scale);
}

// An oscillator's modulation: a negative amount goes to the frequency (by
// |amount|^2.5), a positive one to the pulse width, like the halves of the
// modulation knobs.
template <typename T>
void modulationDepths (T amount, T scale, float& fm, float& pwm) noexcept
{
    const auto power = std::pow (static_cast<double> (std::abs (amount)), 2.5);
    fm = amount < T (0) ? static_cast<float> (static_cast<double> (scale) * power) : 0.0f;
    pwm = amount >= T (0) ? static_cast<float> (scale * amount) : 0.0f;
}

// The resonance's and the envelopes' offset: v amount^3 (signed).
template <typename T>
T cubed (T v, T amount) noexcept
{
    return v * amount * amount * amount;
}

// The filter mode's offset: v |amount|^2.5 with the sign of amount.
inline float modeOffset (double v, double amount) noexcept
{
    const double power = amount < 0.0 ? -std::pow (-amount, 2.5) : std::pow (amount, 2.5);
    return static_cast<float> (v * power);
}

// The envelope's attack time follows the velocity through its Scale
// parameter, which the envelope reads back when its attack pole is made
// (attack: the attack parameter's value, read as the caller reads it).
inline void applyToEnvelope (AnalogEnvelope& envelope, SimpleParam& scale, float offset, float attack)
{
    scale.setValue (offset);
    envelope.velocityTimeOffset = scale.getValue();
    envelope.attackCallback (attack);
}
} // namespace kestrow::velocity
