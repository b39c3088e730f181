/*
 * Defines the voice module's static constant tables and a bounds-checked lookup into the sync
 * division table, along with the note, timing and modulation entry points. The division table
 * holds sixteen lengths in beats, ordered from longest to shortest: 16 beats at index 0 down to
 * 0.125 at index 15. Callers select a length by index through syncDivisionBeatsFor rather than by
 * reading the array directly, so an out-of-range index becomes 0 instead of an invalid read.
 */
#include "engine/ulkavoice.h"

// Notes, tempo, sample rate, pitch and glide, cutoff tracking, pressure, lock,
// vintage and detune of the voice module.
//
// PENDING: the operations below are empty placeholders, to be filled in by the
// work on note handling and modulation. Only the constant tables are final.

const std::array<float, 16> ulkavoice::syncDivisionBeats {
    16.0f, 12.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f,
    2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.3333f, 0.25f, 0.125f
};

// The spread and pivot tables are static class constants with eight entries each, initialised
// before use and shared by every ulkavoice instance.
const std::array<float, 8> ulkavoice::cutoffSpread { -0.368462f, 0.255605f, -0.04135f, 0.032767f, -0.281041f, -0.452955f, 0.178865f, 0.179296f };
const std::array<float, 8> ulkavoice::vco1DetuneSpread { 0.234693f, -0.316498f, 0.019416f, 0.330965f, -0.365428f, 0.306538f, 0.0497f, 0.071149f };
const std::array<float, 8> ulkavoice::vco2DetuneSpread { -0.292302f, 0.136584f, -0.433158f, -0.152514f, 0.098773f, -0.188977f, 0.430436f, -0.246167f };
const std::array<float, 8> ulkavoice::env1AttackSpread { -0.48255f, -0.22266f, -0.253356f, 0.151519f, -0.427314f, 0.131635f, 0.384707f, -0.22729f };
const std::array<float, 8> ulkavoice::env1DecaySpread { -0.063589f, 0.266495f, -0.022268f, -0.262226f, -0.225093f, -0.140735f, -0.333493f, -0.013483f };
const std::array<float, 8> ulkavoice::env1GainSpread { 0.397656f, 0.409208f, -0.439436f, 0.204653f, 0.004523f, 0.016292f, -0.180967f, 0.486642f };
const std::array<float, 8> ulkavoice::env2AttackSpread { -0.006023f, -0.233855f, -0.409267f, 0.447764f, -0.426251f, 0.000707f, -0.115858f, -0.222918f };
const std::array<float, 8> ulkavoice::env2DecaySpread { 0.413817f, 0.029747f, -0.035554f, 0.44098f, -0.449916f, -0.261514f, 0.270205f, 0.327817f };
const std::array<float, 8> ulkavoice::env2GainSpread { 0.354635f, 0.484132f, -0.0208455f, 0.308247f, 0.029543f, 0.236225f, -0.025412f, 0.109458f };
const std::array<float, 8> ulkavoice::vco1PulseSpread { 0.388572f, -0.266805f, -0.193678f, -0.148985f, 0.013274f, 0.091114f, 0.345982f, -0.087919f };
const std::array<float, 8> ulkavoice::vco2PulseSpread { 0.341511f, -0.230683f, -0.084605f, 0.037304f, -0.032083f, -0.212788f, -0.321672f, -0.34628f };
const std::array<float, 8> ulkavoice::resonanceSpread { 0.071655f, 0.302406f, -0.166946f, 0.03445f, -0.00152f, 0.355361f, 0.248293f, 0.054584f };
const std::array<float, 8> ulkavoice::vco1DetunePivot { 226.34644f, 70.0f, 38.109894f, 332.12265f, 50.0f, 137.005f, 107.99973f, 232.05952f };
const std::array<float, 8> ulkavoice::vco2DetunePivot { 0.0f, 202.37323f, 112.41171f, 201.0f, 212.35194f, 100.0f, 10.0f, 300.11713f };

// Returns the length in beats for a division index. For example, index 10 gives 1.0 beat and index
// 13 gives 0.3333. Any index outside 0..15 gives 0, so callers must treat a zero length as having
// no division to use.
float ulkavoice::syncDivisionBeatsFor (int index) noexcept
{
    // The size is cast to int before comparing so that a negative index stays negative, rather
    // than wrapping to a huge unsigned value that would slip past the upper bound check.
    if (index < 0 || index >= static_cast<int> (syncDivisionBeats.size()))
        return 0.0f;

    // Converting to size_t cannot wrap here, because the check above has already ruled out
    // negative indices.
    return syncDivisionBeats[static_cast<std::size_t> (index)];
}

void ulkavoice::on (int, int, int) {}
void ulkavoice::off (int, int) {}
void ulkavoice::reset() {}
void ulkavoice::setSampleRate (double) {}
void ulkavoice::setTempo (double, double) {}

void ulkavoice::vco1FrequencyCallback (float) {}
void ulkavoice::vco2FrequencyCallback (float) {}
void ulkavoice::vco3FrequencyCallback (float) {}
void ulkavoice::settleGlides() {}

void ulkavoice::setVCFCutoffVelocity() {}
void ulkavoice::setTavoLfoSyncCallback (float) {}
void ulkavoice::setPressure (float) {}
void ulkavoice::setLocked (bool) {}
void ulkavoice::setVintage (float) {}
void ulkavoice::setDetune (float) {}
