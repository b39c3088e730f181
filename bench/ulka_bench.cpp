// Offline render benchmark: run by hand, never as a test.
// Prints each construction's time, then for each scenario the real-time
// factor (audio seconds per CPU second), the cost per sample and the worst
// block time against the block's real-time budget; last, the voice modules' own
// cost per sample on a bare host.

#include "engine/framework/EngineParameterQueue.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "processor/DriftNoise.h"
#include "processor/PluginProcessor.h"
#include "support/BareProcessor.h"

#include "BenchScene.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using ulka::bench::benchRate;
using ulka::bench::chord;
using ulka::bench::makeSoundingInstance;

// Figures of one render call, all in wall-clock time: audio seconds per elapsed second,
// nanoseconds per output sample, the slowest processBlock call and the time one block lasts in
// real time.
struct Result
{
    double realTimeFactor = 0.0;
    double nsPerSample = 0.0;
    double worstBlockMs = 0.0;
    double budgetMs = 0.0;
};

// Renders the given number of seconds; the MIDI goes into the first block.
Result render (UlkaAudioProcessor& p, int blockSize, double seconds, const juce::MidiBuffer& firstMidi = {})
{
    // Two channels, to match the 0-in, 2-out layout that makeSoundingInstance sets.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi (firstMidi);
    // Seconds are rounded down to whole blocks, with at least one: 10 s at block 512 is 480000 /
    // 512 = 937.5, so 937 blocks.
    const auto totalBlocks = std::max (1, static_cast<int> (seconds * benchRate / blockSize));

    double worst = 0.0;
    const auto start = Clock::now();

    for (int b = 0; b < totalBlocks; ++b)
    {
        // Only processBlock sits between t0 and t1, so clearing the MIDI is left out of the
        // worst-block figure.
        const auto t0 = Clock::now();
        p.processBlock (buffer, midi);
        const auto t1 = Clock::now();
        // Cleared after the first block, so the chord is sent once and not on every block.
        midi.clear();
        worst = std::max (worst, std::chrono::duration<double, std::milli> (t1 - t0).count());
    }

    // The overall time does include the per-block clock reads and MIDI clears.
    const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    const double samples = static_cast<double> (totalBlocks) * blockSize;

    Result r;
    // With 937 blocks of 512 (479744 samples, about 9.99 s of audio) done in 0.5 s, the factor is
    // about 20; an elapsed time of zero gives 0.
    r.realTimeFactor = elapsed > 0.0 ? samples / benchRate / elapsed : 0.0;
    r.nsPerSample = elapsed * 1e9 / samples;
    r.worstBlockMs = worst;
    // The real-time length of one block: 1000 * 512 / 48000 = 10.667 ms; a worst block above it
    // would have been late in a live host.
    r.budgetMs = 1000.0 * blockSize / benchRate;
    return r;
}

void print (const char* scenario, int blockSize, const Result& r)
{
    // snprintf cuts a scenario name that does not fit the 80 bytes.
    char name[80];
    std::snprintf (name, sizeof (name), "%s, block %d", scenario, blockSize);
    std::printf ("%-40s %10.1f %10.1f %11.4f ms %9.3f ms\n", name, r.realTimeFactor, r.nsPerSample, r.worstBlockMs, r.budgetMs);
}

// Counts the processor's modules that do not report themselves finished.
int countSounding (const UlkaAudioProcessor& p)
{
    int n = 0;
    for (auto* module : p.getVoices())
        if (! module->isFinished())
            ++n;
    return n;
}

//==============================================================================
// The voice modules on their own: eight modules on a bare host that stands in
// for the processor (parameter state, engine-parameter queue, noise rings),
// playing a rich patch. Reports the cost of one module's sample.
class BenchVoiceHost : public ulka::test::BareProcessor,
                       public VoiceModuleHost
{
public:
    // The parameter state uses the processor's own layout, so the "voiceN..." ids set below exist
    // here just as in the plugin.
    BenchVoiceHost()
        : ulka::test::BareProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          parameters (*this, nullptr, "savedParams", UlkaAudioProcessor::createParameterLayout())
    {
    }

    // Sets a parameter by plain value, as setHostValue does for the processor; an unknown id
    // changes nothing.
    void set (const juce::String& id, float plainValue)
    {
        if (auto* param = parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    // Runs the queued parameter callbacks until every ramp has landed.
    void drain()
    {
        // Repeats while a pass still drains something, for at most 100 passes, so an endless
        // stream of callbacks cannot hang the benchmark.
        for (int i = 0; i < 100 && drainEngineParameterQueue (queue, scratch) > 0; ++i) {}
    }

    // Only the parameter queue is real; the other host answers are fixed values or do nothing.
    EngineParameterQueue* getEngineParameterQueue() noexcept override { return &queue; }
    SimpleVoice* getVoiceAllocator() noexcept override { return nullptr; }
    double getEngineSampleRate() const noexcept override { return sampleRate; }
    void setReferenceToneIncrement (float) noexcept override {}
    bool isPatchNameToShow() const noexcept override { return false; }
    void writeToTavoUpdatesQueue (std::pair<int, bool>) noexcept override {} // no editor open

    const juce::String getName() const override { return "BenchVoiceHost"; }

    EngineParameterQueue queue;
    EngineParameterDrainBuffer scratch {};
    juce::AudioProcessorValueTreeState parameters;
    // Must agree with the rate that benchVoiceModules gives the modules.
    double sampleRate = 48000.0;
};

void benchVoiceModules (double seconds)
{
    namespace TAVO = ParameterSuffix::TAVO;
    constexpr double rate = 48000.0;
    // One second of noise at 48 kHz; every start position below is inside it.
    constexpr int ringSize = 48000;

    WavetableHandler bank;
    bank.initialiseWaveforms();
    BenchVoiceHost host;

    std::vector<double> white (ringSize), pink (ringSize);
    {
        // A fixed seed gives the same noise rings on every run.
        DriftNoise noise;
        noise.seed (7);
        for (std::size_t i = 0; i < white.size(); ++i)
            noise.next (white[i], pink[i]);
    }

    // Three start positions into the rings for each module, all different, so that no two modules
    // read the noise from the same place.
    const std::array<std::array<int, 3>, 8> ringStarts { { { 23, 5289, 27750 }, { 2371, 15289, 7750 }, { 4396, 1, 9999 },
                                                           { 7323, 2891, 43750 }, { 11077, 28943, 1753 }, { 23499, 18333, 31088 },
                                                           { 35761, 400, 19203 }, { 40065, 906, 29150 } } };
    std::array<std::unique_ptr<ulkavoice>, 8> modules;
    // All eight modules point at this one value, so it serves as their shared vibrato input.
    float vibrato = 1.0f;

    for (int i = 0; i < 8; ++i)
    {
        auto& m = modules[static_cast<std::size_t> (i)];
        m = std::make_unique<ulkavoice> (&bank, i + 1, host.parameters, &host);
        m->useNoiseRings (pink.data(), white.data(), ringStarts[static_cast<std::size_t> (i)][0],
                          ringStarts[static_cast<std::size_t> (i)][1],
                          ringStarts[static_cast<std::size_t> (i)][2]);
        m->pointVibratoAt (&vibrato);
    }

    // All three oscillators, FM from the LFO, PWM from EXT SRC, sync, the LFO
    // on the cutoff, resonance, pan spread.
    for (int i = 0; i < 8; ++i)
    {
        // Module i + 1 owns the "voice<i + 1>" parameters, matching the number each module was
        // built with.
        const auto id = [i] (const juce::String& suffix) { return "voice" + juce::String (i + 1) + suffix; };
        host.set (id (TAVO::vco1mix), 0.2f);
        host.set (id (TAVO::vco2mix), 0.85f);
        host.set (id (TAVO::VCO3MX), 0.35f);
        host.set (id (TAVO::VCO3WAVEOUT), 0.0f);
        host.set (id (TAVO::VCO3FQ), -12.0f);
        host.set (id (TAVO::vco1mod), 0.3f);
        host.set (id (TAVO::vco1modsource), 2.0f);
        host.set (id (TAVO::vco2mod), 0.8f);
        host.set (id (TAVO::vco2modsource), 1.0f);
        host.set (id (TAVO::vco2freq), 7.0f);
        host.set (id (TAVO::oscsync), 1.0f);
        host.set (id (TAVO::LFOWV), 1.0f);
        host.set (id (TAVO::lforate), 5.0f);
        host.set (id (TAVO::vcfmodsource), 2.0f);
        host.set (id (TAVO::vcfmoddepth), 0.85f);
        host.set (id (TAVO::vcfcutoff), 0.55f);
        host.set (id (TAVO::vcfresonance), 0.7f);
        host.set (id (TAVO::env1sustain), 0.8f);
        host.set (id (TAVO::env1decay), 0.5f);
        // Pan runs from 0 for module 1 to 1 for module 8 in steps of 1/7.
        host.set (id (TAVO::pan), static_cast<float> (i) / 7.0f);
    }

    for (auto& m : modules)
        m->setSampleRate (rate);

    // Delivers the queued parameter changes, so that the patch has landed before the first note.
    host.drain();

    for (auto& m : modules)
    {
        m->setVintage (1.0f);
        m->setDetune (0.5f);
    }

    // Each module plays a note of a chord for 0.75 s of every second, the
    // modules staggered by 50 ms, so that starts, releases and sounding
    // notes are all in the mix.
    const int period = static_cast<int> (rate);
    // hold = 36000, stagger = 2400 samples; 60 s gives total = 2880000.
    const int hold = static_cast<int> (0.75 * rate);
    const int stagger = static_cast<int> (0.05 * rate);
    const int total = static_cast<int> (seconds * rate);
    const std::array<int, 8> chordNotes { 48, 55, 60, 63, 67, 70, 72, 79 };

    long long activeSamples = 0;
    double sumLeft = 0.0, sumRight = 0.0;
    double renderSeconds = 0.0;

    for (int block = 0; block < total; block += 512)
    {
        for (int i = 0; i < 8; ++i)
        {
            // Samples since the module's latest period began; module 3 (i = 2) starts at 4800, so
            // at block 4800 the phase is 0. Before a module's start this is negative, hence the
            // block >= i * stagger tests.
            const int phase = (block - i * stagger) % period;
            auto& m = *modules[static_cast<std::size_t> (i)];

            // A note-on is sent in the block whose phase lies in [0, 512), and a note-off in the
            // block whose phase lies in [hold, hold + 512). For module 1, block 36352 gives phase
            // 36352, so its note-off is sent with 36352 - 36000 = 352.
            if (block >= i * stagger && phase < 512)
                m.on (chordNotes[static_cast<std::size_t> (i)], 100, phase);
            else if (block >= i * stagger && phase >= hold && phase < hold + 512)
                m.off (chordNotes[static_cast<std::size_t> (i)], phase - hold);
        }

        // The last block can be shorter than 512 samples.
        const int samples = std::min (512, total - block);
        // Only the per-sample rendering is timed; the note-on and note-off calls above are not.
        const auto t0 = Clock::now();

        for (int s = 0; s < samples; ++s)
        {
            double left = 0.0, right = 0.0;

            for (auto& m : modules)
            {
                // Finished modules are skipped and not counted, so the cost is per active
                // module-sample.
                if (! m->isFinished())
                {
                    m->getSample (&left, &right);
                    ++activeSamples;
                }
            }

            // Sums of squares for the printed RMS, which shows that the patch actually sounds.
            sumLeft += left * left;
            sumRight += right * right;
        }

        renderSeconds += std::chrono::duration<double> (Clock::now() - t0).count();
    }

    // renderSeconds spread over every active module-sample; 2 s over 20 million such samples is
    // 100 ns.
    const double perModule = activeSamples > 0 ? renderSeconds * 1e9 / static_cast<double> (activeSamples) : 0.0;
    // The average number of active modules is the active module-samples divided by the total
    // sample count.
    std::printf ("voice modules, rich patch, %.0f s at 48 kHz: %.1f ns per sample per active module "
                 "(%.2f modules active on average, RMS %.3f / %.3f)\n",
                 seconds, perModule, static_cast<double> (activeSamples) / total,
                 std::sqrt (sumLeft / total), std::sqrt (sumRight / total));
}
}

int main()
{
    // Sets up JUCE's message manager and shutdown handling for the processors built below.
    juce::ScopedJuceInitialiser_GUI juce;

    std::printf ("construction of 20 instances in a row (ms):");
    for (int i = 0; i < 20; ++i)
    {
        const auto c0 = Clock::now();
        // Only the construction is timed; each instance is destroyed at the end of its loop pass,
        // outside the timing.
        auto p = std::make_unique<UlkaAudioProcessor>();
        std::printf (" %.1f", std::chrono::duration<double, std::milli> (Clock::now() - c0).count());
        // Flushed so that each figure shows up as soon as it is measured.
        std::fflush (stdout);
    }
    std::printf ("\n\n%-40s %10s %10s %14s %12s\n", "scenario (48 kHz)", "RT factor", "ns/sample", "worst block", "budget");

    // For each block size: fx off, fx on, then an instance that is never played.
    for (const int block : { 64, 512, 2048 })
    {
        for (const bool effects : { false, true })
        {
            auto p = makeSoundingInstance (block, effects);
            // Its result is discarded; it only gets the notes past their attack before the timed
            // 10 s.
            render (*p, block, 0.5, chord (true)); // past the attack
            const int sounding = countSounding (*p);
            const auto r = render (*p, block, 10.0);
            char name[64];
            std::snprintf (name, sizeof (name), "%d modules sounding, fx %s", sounding, effects ? "on" : "off");
            print (name, block, r);
        }

        // It gets no MIDI, so every module stays finished.
        auto idle = makeSoundingInstance (block, false);
        print ("idle, all modules finished", block, render (*idle, block, 10.0));
    }

    // A long release into silence: the cost per sample must not climb while
    // the tails decay through the range where denormals would appear; it
    // drops to the idle cost once the modules have finished.
    std::printf ("\n10 s release tail, block 512, fx on: ns/sample (modules sounding) per second:\n ");
    {
        // A decay of 0.3 instead of 1.5, so the tails die out within the ten measured seconds.
        auto p = makeSoundingInstance (512, true, 0.3f);
        render (*p, 512, 1.0, chord (true));
        // 0.01 s is less than one block, so this renders the single minimum block, which carries
        // the note-offs.
        render (*p, 512, 0.01, chord (false));

        for (int second = 0; second < 10; ++second)
        {
            // Each second is measured and printed on its own, to show how the cost changes as the
            // modules finish.
            const auto r = render (*p, 512, 1.0);
            std::printf (" %.0f (%d)", r.nsPerSample, countSounding (*p));
        }

        std::printf ("\n");
    }

    std::printf ("\n");
    benchVoiceModules (60.0);

    // Deletes the DeletedAtShutdown singletons while the JUCE initialiser is still alive.
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
