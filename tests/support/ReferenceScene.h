#pragma once

// A fixed ten-second scene rendered through the whole processor, the same on
// every run: an eight-note chord, legato glides, the LFO on the cutoff, a
// filter sweep, and the delay and reverb. The render-path null test compares
// it with a render of the same scene made by an earlier build
// (ReferenceRender.h holds the file format; bench/compare_with_baseline.sh
// makes the file). Uses only the processor's public face, so that the older
// tree compiles it too.

#include "engine/framework/EngineRandom.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ulka::test
{
struct ReferenceScene
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr int numBlocks = 1875; // ten seconds
    static constexpr std::uint64_t engineSeed = 0x2545f4914f6cdd1dull;
    static constexpr std::uint32_t driftSeed = 12345u;

    // Interleaved left/right, numBlocks * blockSize frames. Other block sizes
    // that divide the cutoff's step (2048 frames) play the same events at the
    // same frames, for comparing builds at the host's block sizes.
    // withSequencer: the step sequencer runs the whole scene on its own
    // clock, playing an eight-step pattern over the held chords.
    static std::vector<float> render (int blocksOf = blockSize, bool withSequencer = false)
    {
        const int frames = numBlocks * blockSize;
        // The engine's random draws (tuning offsets, phases) and the drift
        // noise both start from fixed seeds.
        kestrow::EngineRandom::reseed (engineSeed);
        auto p = std::make_unique<UlkaAudioProcessor>();
        seedDriftNoise (*p);

        p->setPlayConfigDetails (0, 2, sampleRate, blocksOf);
        p->prepareToPlay (sampleRate, blocksOf);

        set (*p, "KeyboardVoiceMode", 0.0f);
        set (*p, "GlobalVintage", 0.4f);
        set (*p, "GlobalPortamento", 0.4f);
        set (*p, "DelayBypass", 1.0f);
        set (*p, "DelaySplit", 1.0f);
        set (*p, "DelayTimeLeft", 0.31f);
        set (*p, "DelayTimeRight", 0.47f);
        set (*p, "MatrixReverbSplit", 1.0f);
        set (*p, "MatrixReverbMix", 0.35f);
        set (*p, "MatrixReverbSize", 0.6f);

        for (int m = 1; m <= 8; ++m)
        {
            const auto id = [m] (const char* suffix) { return "voice" + juce::String (m) + suffix; };
            set (*p, id ("vco1mix"), 0.3f);
            set (*p, id ("vco2mix"), 0.8f);
            set (*p, id ("VCO3MX"), 0.3f);
            set (*p, id ("vco2frequency"), 7.0f);
            set (*p, id ("vco2mod"), 0.3f);
            set (*p, id ("vco2modsource"), 1.0f);
            set (*p, id ("oscsync"), m % 2 == 0 ? 1.0f : 0.0f);
            set (*p, id ("LFOWV"), 1.0f);
            set (*p, id ("lforate"), 3.0f + 0.5f * static_cast<float> (m));
            set (*p, id ("vcfmodsource"), 2.0f);
            set (*p, id ("vcfmoddepth"), 0.7f);
            set (*p, id ("vcfresonance"), 0.6f);
            set (*p, id ("env1sustain"), 0.8f);
            set (*p, id ("env1decay"), 1.0f);
            set (*p, id ("pan"), static_cast<float> (m - 1) / 7.0f);
        }

        if (withSequencer)
        {
            const std::array<float, 8> steps { 48.0f, 55.0f, 60.0f, 63.0f, 67.0f, 60.0f, 58.0f, 53.0f };
            for (int step = 1; step <= 8; ++step)
                set (*p, "Sequencer" + juce::String (step), steps[static_cast<std::size_t> (step - 1)]);
            set (*p, "SequencerOn", 1.0f);
        }

        std::vector<float> out;
        out.reserve (static_cast<std::size_t> (2 * frames));
        juce::AudioBuffer<float> buffer (2, blocksOf);
        const std::array<int, 8> chord { 36, 43, 48, 55, 60, 64, 67, 72 };
        const std::array<int, 8> moved { 38, 45, 50, 57, 62, 65, 69, 74 };

        for (int start = 0; start + blocksOf <= frames; start += blocksOf)
        {
            juce::MidiBuffer midi;
            // An event at a frame of the scene, if it falls in this block.
            const auto at = [&] (const juce::MidiMessage& m, int frame)
            {
                if (frame >= start && frame < start + blocksOf)
                    midi.addEvent (m, frame - start);
            };

            for (const int n : chord)
                at (juce::MidiMessage::noteOn (1, n, static_cast<juce::uint8> (90 + n % 30)), 2 * blockSize + 17);

            // Every note glides to its neighbour, and later back.
            for (std::size_t i = 0; i < chord.size(); ++i)
            {
                at (juce::MidiMessage::noteOn (1, moved[i], static_cast<juce::uint8> (100)), 560 * blockSize + 5);
                at (juce::MidiMessage::noteOff (1, chord[i]), 560 * blockSize + 6);
            }

            for (std::size_t i = 0; i < chord.size(); ++i)
            {
                at (juce::MidiMessage::noteOn (1, chord[i], static_cast<juce::uint8> (70)), 1000 * blockSize + 9);
                at (juce::MidiMessage::noteOff (1, moved[i]), 1000 * blockSize + 10);
            }

            for (const int n : chord)
                at (juce::MidiMessage::noteOff (1, n), 1500 * blockSize + 3);

            // The cutoff sweeps down and up again.
            if (start % (8 * blockSize) == 0)
            {
                const int b = start / blockSize;
                const float t = static_cast<float> (b) / numBlocks;
                const float cutoff = t < 0.5f ? 0.9f - 1.4f * t : 0.2f + 1.2f * (t - 0.5f);
                for (int m = 1; m <= 8; ++m)
                    set (*p, "voice" + juce::String (m) + "vcfcutoff", cutoff);
            }

            p->processBlock (buffer, midi);

            for (int i = 0; i < blocksOf; ++i)
            {
                out.push_back (buffer.getSample (0, i));
                out.push_back (buffer.getSample (1, i));
            }
        }

        return out;
    }

private:
    static void set (UlkaAudioProcessor& p, const juce::String& id, float plainValue)
    {
        if (auto* param = p.getParameterState().getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
        else
            jassertfalse;
    }

public:
    // Refills the drift-noise rings from a fixed seed, as construction does
    // from a clock-based one.
    static void seedDriftNoise (UlkaAudioProcessor& p)
    {
        auto& noise = p.driftNoise;
        noise.seed (driftSeed);
        noise.hasCachedValue = false;
        noise.b0 = noise.b1 = noise.b2 = noise.b3 = 0.0;
        noise.b4 = noise.b5 = noise.b6 = 0.0;

        for (std::size_t i = 0; i < p.pinkNoiseRing.size(); ++i)
        {
            double white = 0.0, pink = 0.0;
            noise.next (white, pink);
            p.whiteNoiseRing[i] = white;
            p.pinkNoiseRing[i] = pink;
        }

        p.noiseRingIndex = 0;
    }
};
}
