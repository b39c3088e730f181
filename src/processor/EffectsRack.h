#pragma once

#include "engine/dsp/InterpDelay.h"
#include "engine/dsp/MatrixReverb.h"
#include "engine/framework/SimpleParam.h"
#include "processor/Stillness.h"

#include <array>
#include <functional>

class SimpleObject;

// The stereo delay and the two reverbs behind the module groups, as sends:
// lines 1 and 2 are the lower group's left and right, lines 3 and 4 the
// upper group's (each pair cross-feeds); reverb 1 takes the lower group's
// delayed signal, reverb 2 the upper group's. The rack registers and holds
// the delay and reverb engine parameters (EffectsRackParameters.cpp); their
// callbacks set the lines and the settings below; render mixes a chunk.
//
// The rack rests once its inputs have held exactly still, with the same
// routing and settings, and its wet output has stayed within the rest
// tolerance for longer than it reaches back (restWindow): the held wet
// output then stands in for the reads, while the lines and reverbs move on
// with their writes. The first moving input wakes it with its state as it
// was. Audio thread only, but for setSampleRate and the registration.
class EffectsRack
{
public:
    // The longest chunk render takes: the processor's.
    static constexpr int maxSamples = 256;
    // Number of tempo-synced delay divisions, "1/32" .. "4/4".
    static constexpr int numDelayDivisions = 14;

    // What the rack uses of the instance that owns it; every reference must
    // outlive the rack.
    struct Host
    {
        // The engine tree's root: it binds and owns the parameters.
        SimpleObject& engine;
        // As the engine holds them: bpm and Hz.
        const double& tempo;
        const double& sampleRate;
    };

    explicit EffectsRack (Host host) noexcept;

    // Create and bind the delay's and the reverbs' engine parameters, and
    // give the lines their starting wiring. Once each, on the constructing
    // thread; the reverbs come later in the registration order.
    void registerDelayParameters();
    void registerReverbParameters();

    // Recompute the four delay lines' lengths, or their feedback amounts and
    // feedback-filter coefficients, from the delay parameters, the tempo and
    // the sample rate.
    void updateDelayTimes() noexcept;
    void updateDelayFeedback() noexcept;

    // Fresh lines and reverbs for a rate (their tails are cleared), and
    // nothing at rest.
    void setSampleRate (double rate);

    // numSamples samples of the chunk: the dry tone and both groups' sums
    // in, the mix out into lowerL and lowerR, which it replaces.
    // skipWorkAtRest false runs everything.
    void render (const double* tone, double* lowerL, double* lowerR, double* upperL, double* upperR, int numSamples,
                 bool skipWorkAtRest, double sampleRate) noexcept;

    // How many samples back the output still depends on the input: the
    // farthest a routed delay line reads, then the reverb's pre-delay and
    // network; and the window a rest waits, with two chunks' margin.
    double reachSamples (double sampleRate) const noexcept;
    int restWindow (double sampleRate) const noexcept;

    // Routing: 0 lower group only, 1 both, 2 upper group only.
    static bool routesLower (int split) noexcept { return split == 0 || split == 1; }
    static bool routesUpper (int split) noexcept { return split == 1 || split == 2; }

    // "Delay Bypass" on skips the effects.
    bool bypassed = true;
    int delaySplit = 1;
    int reverbSplit = 1;
    float reverbPreDelay = 0.1f;
    float reverbSize = 0.2f;
    float reverbDecay = 0.5f;
    float reverbModFrequency = 1.0f;
    float reverbModDepth = 0.3f;
    float reverbDamping = 0.0f;
    float reverbMix = 0.2f;

    std::array<InterpDelay, 4> delayLines;
    std::array<MatrixReverb, 2> reverbs;

    bool resting = false;
    // The routing and the settings that shape the held output, as its
    // stillness was seen: any change wakes the rack.
    std::array<double, 9> restSettings {};
    std::array<double, 4> restInput {};          // the inputs held still
    Stillness wetStillness;

private:
    Host host;

    SimpleParam* delayBypassParam = nullptr;
    SimpleParam* delayLeftParam = nullptr;
    SimpleParam* delayRightParam = nullptr;
    SimpleParam* delayFeedbackParam = nullptr;
    SimpleParam* delayMixParam = nullptr;
    SimpleParam* delayLfoDepthParam = nullptr;
    SimpleParam* delayLfoRateParam = nullptr;
    SimpleParam* delaySyncParam = nullptr;
    SimpleParam* delayCrossoverParam = nullptr;
    SimpleParam* delaySplitParam = nullptr;
    SimpleParam* delayLeftSyncParam = nullptr;
    SimpleParam* delayRightSyncParam = nullptr;
    SimpleParam* delayHighpassParam = nullptr;

    SimpleParam* reverbSplitParam = nullptr;
    SimpleParam* reverbPreDelayParam = nullptr;
    SimpleParam* reverbSizeParam = nullptr;
    SimpleParam* reverbDecayParam = nullptr;
    SimpleParam* reverbModFrequencyParam = nullptr;
    SimpleParam* reverbModDepthParam = nullptr;
    SimpleParam* reverbDampingParam = nullptr;
    SimpleParam* reverbMixParam = nullptr;

    // Per delay line: true while its feedback runs through its partner.
    std::array<bool, 4> delayCrossoverOn {};

    void addParameter (SimpleParam*& member, const char* engineName, float defaultValue, float minimum,
                       float maximum, SimpleParamType type, bool smoothed, const char* unit,
                       std::function<void (float)> callback, const juce::String& id);
    // Two stereo pairs, each line cross-feeding its partner: the starting
    // values until the delay parameters bring theirs.
    void wireDelayLines() noexcept;
    void delayCrossoverChanged() noexcept;
    void delayHighpassChanged() noexcept;
    static float delayDivisionBeats (int index) noexcept;

    // Whether the inputs held exactly still since the last chunk, with the
    // same routing and settings; records them for the next chunk.
    bool inputsHeldStill (const double* lowerL, const double* lowerR, const double* upperL, const double* upperR,
                          int numSamples, bool skipWorkAtRest) noexcept;

    // At rest: the lines and reverbs move on without their reads, and the
    // held wet output stands in for them.
    void renderResting (const double* tone, double* lowerL, double* lowerR, const double* upperL, const double* upperR,
                        int numSamples) noexcept;

    // Awake: the delay pairs on their groups, then the reverbs, then the mix.
    void renderAwake (const double* tone, double* lowerL, double* lowerR, double* upperL, double* upperR,
                      int numSamples) noexcept;
};
