#include "engine/voice/UlkaVoiceRig.h"
#include "engine/voice/VoiceNoiseRings.h"
#include "engine/reference/ReferenceVoice.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "support/SimdVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Every path of the voice module (one sample at a time, runs of samples, and
// groups of modules whose filters run side by side) against the plain
// per-sample voice. The engine folds the filter's two steps into one and
// takes the tangent by polynomial, and multiplies the pitch factors in
// another order, so roundings fall differently; the outputs agree to far
// better than anything audible, while a fault in any stage (a wrong phase
// step, residual, level, routing, coefficient or sample of delay) differs
// by the size of the signal. Each path runs with the plain and with the
// AVX2 kernels, which must agree to the bit.
namespace
{
using ulka::test::onBothVariants;

namespace TAVO = ParameterSuffix::TAVO;

constexpr int moduleCount = 4;
constexpr int total = 24000;
constexpr int releaseAt = 10000;

using Settings = std::vector<std::pair<juce::String, float>>;

struct Case
{
    const char* what;
    Settings settings;
};

const Case cases[] {
    { "saws and pulses, FM and PWM from the envelopes, resonant low-pass",
      { { TAVO::vco1mix, 0.3f }, { TAVO::vco2mix, 0.8f }, { TAVO::vco1mod, 0.4f }, { TAVO::vco2mod, 0.6f },
        { TAVO::vcfresonance, 0.7f }, { TAVO::vcfcutoff, 0.5f } } },
    { "hard sync swept by the LFO, band-pass",
      { { TAVO::oscsync, 1.0f }, { TAVO::vco1mix, 0.5f }, { TAVO::vco2mix, 0.1f }, { TAVO::vco2freq, 7.0f }, { TAVO::vco2modsource, 2.0f }, { TAVO::vco2mod, 0.5f },
        { TAVO::lforate, 6.0f }, { TAVO::Bandpass, 1.0f }, { TAVO::vcfresonance, 0.4f } } },
    { "noise LFO on the cutoff, key tracking, VCO3's square and noise in the mixer",
      { { TAVO::LFOWV, 5.0f }, { TAVO::lforate, 40.0f }, { TAVO::vcfmodsource, 2.0f }, { TAVO::vcfmoddepth, 0.6f },
        { TAVO::vcfkeyscalecurve, 1.0f }, { TAVO::vcfkeyscale, 0.7f }, { TAVO::VCO3MX, 0.4f }, { TAVO::VCO3WAVEOUT, 2.0f } } },
    { "EXT SRC from VCO3's sine into VCO1, velocity amounts, high-pass mode",
      { { TAVO::vco1modsource, 1.0f }, { TAVO::VCO3WAVEOUT, 1.0f }, { TAVO::vco1mod, 0.7f }, { TAVO::VCO3EXT, 0.0f },
        { TAVO::vcfmode, 0.7f }, { TAVO::VCO1V, 0.5f }, { TAVO::VCFMODEVEL, -0.4f }, { TAVO::AmpVelocity, 0.3f },
        { TAVO::VCO1MODVEL, -0.6f }, { TAVO::VCO3Intro, 2.0f } } },
    { "the top of the range: frequencies held at their limit, open filter",
      { { TAVO::vco1freq, 24.0f }, { TAVO::VCO3FQ, 24.0f }, { TAVO::vco1mod, 1.0f }, { TAVO::VCO3MX, 1.0f },
        { TAVO::vcfcutoff, 1.0f }, { TAVO::vcfmoddepth, 1.0f } } },
};

using NoiseRings = ulka::test::VoiceNoiseRings;

// Four playing modules of an eight-module rig, built from the same draws on
// every side so that their random phases and offsets agree.
struct Side
{
    Side (const NoiseRings& rings, const Settings& settings)
    {
        kestrow::EngineRandom::reseed (77);
        rig = std::make_unique<ulka::test::UlkaVoiceRig>();
        const std::array<std::array<int, 3>, moduleCount> starts { { { 23, 5289, 27750 }, { 2371, 15289, 47990 },
                                                                     { 4396, 1, 9999 }, { 47999, 2891, 43750 } } };

        for (int i = 0; i < moduleCount; ++i)
        {
            auto& m = module (i);
            m.useNoiseRings (rings.pink.data(), rings.white.data(),
                             starts[static_cast<std::size_t> (i)][0],
                             starts[static_cast<std::size_t> (i)][1],
                             starts[static_cast<std::size_t> (i)][2]);
            m.setVintage (0.0f);
            m.setDetune (0.0f);

            const juce::String prefix = "voice" + juce::String (i + 1);
            rig->setGlobal (prefix + TAVO::env1decay, 0.01f);
            for (const auto& [suffix, value] : settings)
                rig->setGlobal (prefix + suffix, value);
        }

        rig->takeActivity();

        // Notes of several velocities; the last starts 300 samples late.
        const std::array<std::array<int, 3>, moduleCount> notes { { { 48, 40, 0 }, { 55, 80, 1 }, { 67, 100, 7 }, { 74, 127, 300 } } };
        kestrow::EngineRandom::reseed (5);
        for (int i = 0; i < moduleCount; ++i)
            module (i).on (notes[static_cast<std::size_t> (i)][0], notes[static_cast<std::size_t> (i)][1], notes[static_cast<std::size_t> (i)][2]);
    }

    ulkavoice& module (int i) { return rig->module (i + 1); }

    void release()
    {
        for (int i = 0; i < moduleCount; ++i)
            module (i).off (module (i).note, 0);
    }

    std::unique_ptr<ulka::test::UlkaVoiceRig> rig;
    std::vector<double> left = std::vector<double> (total, 0.0), right = std::vector<double> (total, 0.0);
};

// The four modules sample by sample through the plain voice, added in module
// order.
void renderReference (Side& side)
{
    for (int n = 0; n < total; ++n)
    {
        if (n == releaseAt)
            side.release();
        const auto k = static_cast<std::size_t> (n);
        for (int i = 0; i < moduleCount; ++i)
            if (! side.module (i).isFinished())
                ulka::reference::renderVoiceSample (side.module (i), side.left[k], side.right[k]);
    }
}

enum class Path { samples, runs, group };

// Blocks of varied length, split at the key-up as MIDI splits them.
void renderEngine (Side& side, Path path)
{
    const int lengths[] { 256, 1, 77, 512, 13, 200 };
    std::array<ulkavoice*, moduleCount> modules {};
    for (int i = 0; i < moduleCount; ++i)
        modules[static_cast<std::size_t> (i)] = &side.module (i);

    for (int at = 0, b = 0; at < total; ++b)
    {
        int n = std::min (lengths[b % static_cast<int> (std::size (lengths))], total - at);
        if (at < releaseAt && at + n > releaseAt)
            n = releaseAt - at;
        if (at == releaseAt)
            side.release();

        const auto k = static_cast<std::size_t> (at);
        if (path == Path::group)
        {
            ulkavoice::renderGroup (modules.data(), moduleCount, VoiceSegmentInputs {}, &side.left[k], &side.right[k], n);
        }
        else
        {
            for (auto* m : modules)
            {
                if (path == Path::runs && ! m->isFinished())
                    m->renderSamples (VoiceSegmentInputs {}, &side.left[k], &side.right[k], n);

                for (int j = 0; path == Path::samples && j < n; ++j)
                    if (! m->isFinished())
                        m->getSample (&side.left[k + static_cast<std::size_t> (j)], &side.right[k + static_cast<std::size_t> (j)]);
            }
        }
        at += n;
    }
}

void expectClose (const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
{
    double peak = 0.0, worst = 0.0;
    std::size_t at = 0;
    for (std::size_t n = 0; n < expected.size(); ++n)
    {
        peak = std::max (peak, std::abs (expected[n]));
        const double d = std::abs (actual[n] - expected[n]);
        if (! (d <= worst))
        {
            worst = d;
            at = n;
        }
    }
    ASSERT_GT (peak, 0.01) << what << ": the case should be clearly audible";
    EXPECT_LT (worst, 1e-9 * peak) << what << ": worst at sample " << at << ", " << actual[at] << " against " << expected[at];
}
} // namespace

TEST (UlkaVoiceReference, EveryPathFollowsThePlainVoice)
{
    const NoiseRings rings;
    {
        // The first rig in the process builds the shared tables, which takes
        // draws of its own; the compared sides come after it.
        const Side first (rings, {});
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Side reference (rings, c.settings);
        renderReference (reference);
        for (int i = 0; i < moduleCount; ++i)
            EXPECT_TRUE (reference.module (i).isFinished()) << "module " << i + 1 << " should have ended";

        for (const auto& [path, name] : { std::pair { Path::samples, "samples" }, std::pair { Path::runs, "runs" },
                                         std::pair { Path::group, "group" } })
        {
            const auto out = onBothVariants (name, [&, path = path] {
                Side engine (rings, c.settings);
                renderEngine (engine, path);
                return std::vector { engine.left, engine.right };
            });
            expectClose (out[0], reference.left, std::string (name) + ", left");
            expectClose (out[1], reference.right, std::string (name) + ", right");
        }
    }
}
