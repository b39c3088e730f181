#include "processor/EffectsRack.h"

#include "engine/framework/SimpleObject.h"
#include "params/ParameterSuffix.h"

#include <algorithm>
#include <cmath>

// The stereo delay and the reverbs behind the two module groups: their engine
// parameters and the shared delay-length and feedback callbacks. Lines 1 and
// 2 are the lower group's left and right, lines 3 and 4 the upper group's;
// each pair cross-feeds. Everything here except construction runs on the
// audio thread (or in prepareToPlay): no allocation, no lock.

namespace
{
namespace PS = ParameterSuffix;
using Type = SimpleParamType;

// Feedback is held below 1 so that the loop always dies away.
constexpr double maxDelayFeedback = 0.97;

// Puts a feedback amount on the path the crossover chooses, the other path at 0.
void setFeedbackPath (InterpDelay& line, bool crossover, double amount) noexcept
{
    line.feedback = crossover ? 0.0 : amount;
    line.crossGain = crossover ? amount : 0.0;
}

// The one-pole low-pass in the feedback loop: y = (1 - a) x + a y.
void setFeedbackFilter (InterpDelay& line, double a) noexcept
{
    a = std::clamp (a, static_cast<double> (line.dampingMin), static_cast<double> (line.dampingMax));
    line.damping = a;
    line.dampingComplement = 1.0 - a;
    line.dampingCoefficient = a;
}

// Moves the line's read point to exactly `length` samples behind its write
// point, at once: a synced time must not bend the pitch on its way there.
void jumpToLength (InterpDelay& line, float length) noexcept
{
    // Clamped before the conversion: a very slow tempo gives lengths beyond
    // the range of int.
    const double whole = std::floor (static_cast<double> (length));
    const int n = static_cast<int> (std::clamp (whole, 1.0, static_cast<double> (InterpDelay::maxDelay)));

    double position = static_cast<double> (line.writeIndex - n);
    while (position < 0.0)
        position += InterpDelay::ringSize;

    line.readPosition = position;
    line.speed = 1.0;
    line.delaySamples = static_cast<double> (n) + (static_cast<double> (length) - whole);
    line.glideCounter = 0.0f;
}

// Long feedback gets darker repeats: 0.3 up to half feedback, rising to 0.4.
float delayFeedbackFilterCoefficient (float feedback) noexcept
{
    const double v = static_cast<double> (feedback);
    return static_cast<float> (v > 0.5 ? (v - 0.5) * 0.2 + 0.3 : 0.3);
}
}

//==============================================================================
EffectsRack::EffectsRack (Host hostToUse) noexcept : host (hostToUse)
{
}

void EffectsRack::addParameter (SimpleParam*& member, const char* engineName, float defaultValue, float minimum,
                                float maximum, SimpleParamType type, bool smoothed, const char* unit,
                                std::function<void (float)> callback, const juce::String& id)
{
    member = new SimpleParam (engineName, defaultValue, minimum, maximum, type, smoothed, unit);
    host.engine.initialiseParameter (member, std::move (callback), id, true);
}

//==============================================================================
float EffectsRack::delayDivisionBeats (int index) noexcept
{
    // "1/32", "1/16T", "1/16", "1/16d", "1/8T", "1/8", "1/8d", "1/4T", "1/4",
    // "1/4d", "2/4T", "2/4", "2/4d", "4/4".
    static constexpr float beats[numDelayDivisions] = {
        0.125f, 1.0f / 6.0f, 0.25f, 0.375f, 1.0f / 3.0f, 0.5f, 0.75f,
        2.0f / 3.0f, 1.0f, 1.5f, 4.0f / 3.0f, 2.0f, 3.0f, 4.0f
    };

    return beats[std::clamp (index, 0, numDelayDivisions - 1)];
}

//==============================================================================
void EffectsRack::registerDelayParameters()
{
    // 1 runs delay and reverb, 0 skips both.
    addParameter (delayBypassParam, "Delay Bypass", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                  [this] (float) { bypassed = delayBypassParam->getValue() == 0.0f; },
                  PS::Delay::DelayBypass);

    // The times are in seconds, whatever the unit text says.
    addParameter (delayLeftParam, "Delay Left", 0.2f, 0.01f, 1.0f, Type::Float, true, "ms",
                  [this] (float) { updateDelayTimes(); },
                  PS::Delay::DelayTimeLeft);

    addParameter (delayRightParam, "Delay Right", 0.25f, 0.01f, 1.0f, Type::Float, true, "ms",
                  [this] (float) { updateDelayTimes(); },
                  PS::Delay::DelayTimeRight);

    addParameter (delayFeedbackParam, "Delay Feedback", 0.7f, 0.0f, 1.0f, Type::Float, true, "%",
                  [this] (float) { updateDelayFeedback(); },
                  PS::Delay::DelayFeedback);

    addParameter (delayMixParam, "Delay Mix", 0.45f, 0.0f, 1.0f, Type::Float, true, "%",
                  [this] (float)
                  {
                      const double gain = static_cast<double> (delayMixParam->getValue());
                      for (auto& line : delayLines)
                          line.wetGain = gain;
                  },
                  PS::Delay::DelayMix);

    // Their starting values, until the first block brings the parameters'.
    wireDelayLines();

    addParameter (delayLfoDepthParam, "Delay LFO Depth", 0.2f, 0.0f, 0.25f, Type::Float, false, "",
                  [this] (float)
                  {
                      const double depth = static_cast<double> (delayLfoDepthParam->getValue());
                      for (auto& line : delayLines)
                          line.modDepth = depth;
                  },
                  PS::Delay::DelayLFODepth);

    addParameter (delayLfoRateParam, "Delay LFO Rate", 0.1f, 0.05f, 7.0f, Type::Float, true, "Hz",
                  [this] (float)
                  {
                      const double rate = static_cast<double> (delayLfoRateParam->getValue());
                      for (auto& line : delayLines)
                      {
                          line.modRate = rate;

                          // Before the line has a rate, setSampleRate
                          // derives the step from modRate.
                          if (line.sampleRate > 0.0)
                              line.modIncrement = InterpDelay::modTableSize / line.sampleRate
                                                * (line.modBaseRate + rate);
                      }
                  },
                  PS::Delay::DelayLFORate);

    addParameter (delaySyncParam, "Delay Sync", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                  [this] (float) { updateDelayTimes(); },
                  PS::Delay::DelaySync);

    addParameter (delayCrossoverParam, "Delay Crossover", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                  [this] (float) { delayCrossoverChanged(); },
                  PS::Delay::DelayCrossover);

    addParameter (delaySplitParam, "Delay Split", 1.0f, 0.0f, 2.0f, Type::Int, false, "",
                  [this] (float) { delaySplit = static_cast<int> (delaySplitParam->getValue()); },
                  PS::Delay::DelaySplit);
    delaySplit = 1;

    addParameter (delayLeftSyncParam, "Delay Left Sync", 5.0f, 0.0f, 13.0f, Type::Int, false, "",
                  [this] (float) { updateDelayTimes(); },
                  PS::Delay::DelayTimeLeftSynced);

    addParameter (delayRightSyncParam, "Delay Right Sync", 5.0f, 0.0f, 13.0f, Type::Int, false, "",
                  [this] (float) { updateDelayTimes(); },
                  PS::Delay::DelayTimeRightSynced);

    addParameter (delayHighpassParam, "Delay Highpass", 0.0f, 0.0f, 1.0f, Type::Float, false, "",
                  [this] (float) { delayHighpassChanged(); },
                  PS::Delay::DelayHighpass);

    for (auto& line : delayLines)
    {
        line.highPassGain = 1.0;
        line.highPassFeedback = 1.0;
    }
}

void EffectsRack::registerReverbParameters()
{
    // The reverbs get these values from the audio block every sample.
    const auto addReverbValue = [this] (SimpleParam*& member, const char* engineName, float defaultValue,
                            float minimum, float maximum, float& destination, const juce::String& id)
    {
        addParameter (member, engineName, defaultValue, minimum, maximum, Type::Float, false, "",
                      [param = &member, value = &destination] (float) { *value = (*param)->getValue(); },
                      id);
    };

    addParameter (reverbSplitParam, "Matrix Reverb Split", 1.0f, 0.0f, 2.0f, Type::Int, false, "",
                  [this] (float) { reverbSplit = static_cast<int> (reverbSplitParam->getValue()); },
                  PS::Reverb::MatrixReverbSplit);

    addReverbValue (reverbPreDelayParam, "Matrix Reverb Predelay", 0.1f, 0.0f, 1.0f, reverbPreDelay,
                    PS::Reverb::MatrixReverbPreDelay);
    addReverbValue (reverbSizeParam, "Matrix Reverb Size ", 0.2f, 0.0f, 1.0f, reverbSize,
                    PS::Reverb::MatrixReverbSize);
    addReverbValue (reverbDecayParam, "Matrix Reverb Decay", 0.5f, 0.0f, 1.0f, reverbDecay,
                    PS::Reverb::MatrixReverbDecay);
    addReverbValue (reverbModFrequencyParam, "Matrix Reverb Mod Frequency", 1.0f, 0.05f, 5.0f, reverbModFrequency,
                    PS::Reverb::MatrixReverbModFrequency);
    addReverbValue (reverbModDepthParam, "Matrix Reverb Mod Depth", 0.3f, 0.0f, 1.0f, reverbModDepth,
                    PS::Reverb::MatrixReverbModDepth);
    addReverbValue (reverbDampingParam, "Matrix Reverb Damping", 0.0f, -1.0f, 1.0f, reverbDamping,
                    PS::Reverb::MatrixReverbDamping);
    addReverbValue (reverbMixParam, "Matrix Reverb Mix", 0.2f, 0.0f, 1.0f, reverbMix,
                    PS::Reverb::MatrixReverbMix);
}

//==============================================================================
void EffectsRack::wireDelayLines() noexcept
{
    // The delay parameters replace these values at the first block.
    for (int pair = 0; pair < 2; ++pair)
    {
        auto& left = delayLines[static_cast<size_t> (pair * 2)];
        auto& right = delayLines[static_cast<size_t> (pair * 2 + 1)];

        for (auto* line : { &left, &right })
        {
            line->feedback = 0.5;
            line->crossGain = 0.0;
            line->wetGain = 0.5;

            setFeedbackFilter (*line, 0.2);

            // From now on a new length glides instead of jumping.
            line->jumpOnChange = false;
        }

        left.crossSource = &right.lastOutput;
        right.crossSource = &left.lastOutput;

        for (auto* line : { &left, &right })
        {
            line->highPassOn = true;
            line->highPassGain = 1.0;
            line->highPassFeedback = 1.0;
        }
    }

    bypassed = true;
    delaySplit = 1;
}

//==============================================================================
void EffectsRack::updateDelayTimes() noexcept
{
    // Tempo 0 would make a beat endless: keep the lengths as they are.
    if (host.tempo == 0.0 || delaySyncParam == nullptr)
        return;

    const double rate = host.sampleRate;

    if (delaySyncParam->getValue() == 0.0f)
    {
        // Free times glide (the lines limit them to 10 ms .. 262143 samples).
        const auto samplesFor = [rate] (SimpleParam* time)
        {
            return static_cast<int> (static_cast<float> (static_cast<double> (time->getValue()) * rate));
        };

        const int left = samplesFor (delayLeftParam);
        delayLines[0].setDelayTime (left);
        delayLines[2].setDelayTime (left);

        const int right = samplesFor (delayRightParam);
        delayLines[1].setDelayTime (right);
        delayLines[3].setDelayTime (right);
        return;
    }

    const float samplesPerBeat = static_cast<float> (rate / (host.tempo / 60.0));

    const auto syncedLength = [samplesPerBeat] (SimpleParam* division)
    {
        return delayDivisionBeats (static_cast<int> (division->getValue())) * samplesPerBeat;
    };

    const float left = syncedLength (delayLeftSyncParam);
    jumpToLength (delayLines[0], left);
    jumpToLength (delayLines[2], left);

    const float right = syncedLength (delayRightSyncParam);
    jumpToLength (delayLines[1], right);
    jumpToLength (delayLines[3], right);
}

void EffectsRack::updateDelayFeedback() noexcept
{
    if (delayFeedbackParam == nullptr)
        return;

    const float v = delayFeedbackParam->getValue();
    const double amount = std::clamp (static_cast<double> (v), 0.0, maxDelayFeedback);
    const double a = static_cast<double> (delayFeedbackFilterCoefficient (v));

    for (size_t i = 0; i < delayLines.size(); ++i)
    {
        setFeedbackPath (delayLines[i], delayCrossoverOn[i], amount);
        setFeedbackFilter (delayLines[i], a);
    }
}

void EffectsRack::delayCrossoverChanged() noexcept
{
    // Only the path changes: the feedback keeps its level.
    for (size_t i = 0; i < delayLines.size(); ++i)
    {
        auto& line = delayLines[i];
        const bool crossover = delayCrossoverParam->getValue() != 0.0f;
        const double current = line.feedback != 0.0 ? line.feedback : line.crossGain;

        delayCrossoverOn[i] = crossover;
        setFeedbackPath (line, crossover, std::clamp (current, 0.0, maxDelayFeedback));
    }
}

void EffectsRack::delayHighpassChanged() noexcept
{
    // y = b0 (x - previous x) + a1 previous y; 0 passes everything, 1 thins
    // the repeats most.
    for (auto& line : delayLines)
    {
        const float v = delayHighpassParam->getValue();
        const float c = 1.0f - v * v * v;
        line.highPassGain = (1.0 + static_cast<double> (c)) * 0.5;
        line.highPassFeedback = static_cast<double> (c);
    }
}
