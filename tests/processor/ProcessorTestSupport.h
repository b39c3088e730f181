#pragma once

#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "processor/PluginProcessor.h"
#include "processor/StateChunkFormat.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace ulka::test
{
// The processor is far too large for a test's stack.
inline std::unique_ptr<UlkaAudioProcessor> makeProcessor()
{
    return std::make_unique<UlkaAudioProcessor>();
}

// Runs call on a thread of its own, as a host's thread, while this (the
// message) thread dispatches messages until it has returned, calling
// betweenMessages after each turn, and then until it has handled what the
// call left for it: what the call changes off the message thread is changed
// while the message thread is held, or handed to it when it does not come
// soon enough.
template <typename Call, typename Between>
void onHostThread (Call&& call, Between&& betweenMessages)
{
    std::atomic<bool> done { false };
    std::thread host ([&] { call(); done.store (true); });

    while (! done.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        betweenMessages();
    }

    host.join();

    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { handled->store (true); });

    while (! handled->load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

// Off the message thread: posts a marker and waits until the message thread
// has handled it, and so everything posted before it. False when that takes
// longer than limitMs.
inline bool messageThreadCaughtUp (double limitMs)
{
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { handled->store (true); });

    const auto due = juce::Time::getMillisecondCounterHiRes() + limitMs;

    while (! handled->load())
    {
        if (juce::Time::getMillisecondCounterHiRes() > due)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

template <typename Call>
void onHostThread (Call&& call)
{
    onHostThread (std::forward<Call> (call), [] {});
}

// Sets up the processor the way a host does before it starts calling processBlock.
inline void prepare (UlkaAudioProcessor& p, double sampleRate, int blockSize, int outputChannels = 2)
{
    if (outputChannels == 1)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        p.setBusesLayout (mono);
    }

    p.setPlayConfigDetails (0, outputChannels, sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

// A host transport the test moves by hand.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        if (hasSamplePosition)
            info.setTimeInSamples (samplePosition);
        if (looping)
        {
            info.setIsLooping (true);
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { loopStart, loopEnd });
        }
        return info;
    }

    bool hasPosition = true;
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
    // The host's own sample count, and its loop, when it reports them.
    bool hasSamplePosition = false;
    juce::int64 samplePosition = 0;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;
};

// Runs count empty blocks: applies queued parameter changes and lets ramps land.
inline void renderBlocks (UlkaAudioProcessor& p, int count, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;

    for (int i = 0; i < count; ++i)
        p.processBlock (buffer, midi);
}

// A host parameter's plain value; -1 when there is no such parameter.
inline float hostValue (UlkaAudioProcessor& p, const juce::String& id)
{
    auto* param = p.getParameterState().getParameter (id);
    return param == nullptr ? -1.0f : param->convertFrom0to1 (param->getValue());
}

// Sets a host parameter by plain value and notifies its listeners, as an
// edit or automation does.
inline void setHostValue (UlkaAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.getParameterState().getParameter (id);

    if (param == nullptr)
    {
        ADD_FAILURE() << "no host parameter " << id;
        return;
    }

    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// A host's save and restore of the instance, as bytes.
using Bytes = std::vector<std::uint8_t>;

inline Bytes saveState (UlkaAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

inline void restoreState (UlkaAudioProcessor& p, const Bytes& chunk)
{
    p.setStateInformation (chunk.data(), static_cast<int> (chunk.size()));
}

// The values of a chunk's "PARAM"s by id, and its modules' locks as "lockN".
inline std::map<juce::String, juce::String> chunkValues (const Bytes& chunk)
{
    std::map<juce::String, juce::String> values;
    const auto xml = StateChunkFormat::readCurrent (chunk.data(), chunk.size());

    if (xml == nullptr)
        return values;

    const auto state = juce::ValueTree::fromXml (*xml);

    for (const auto& param : state.getChildWithName ("patch").getChildWithName ("parameter_data"))
        values[param.getProperty ("id").toString()] = param.getProperty ("value").toString();

    for (const auto& node : state.getChildWithName (Constants::StateNodes::PerInstanceState))
        values["lock" + node.getProperty (Constants::StateNodes::VoiceId).toString()]
            = node.getProperty (Constants::StateNodes::TavoLock).toString();

    return values;
}

// Where a chunk read back differs from the one saved, as "id saved -> back".
inline juce::String chunkDifferences (const Bytes& saved, const Bytes& back)
{
    const auto before = chunkValues (saved);
    auto after = chunkValues (back);
    juce::StringArray lines;

    for (const auto& [id, value] : before)
        if (after[id] != value)
            lines.add (id + " " + value + " -> " + after[id]);

    return lines.isEmpty() ? juce::String ("the same values, other bytes") : lines.joinIntoString (", ");
}

// Each module's lock as the per-instance tree holds it, -1 where it has none.
inline std::vector<int> moduleLocks (UlkaAudioProcessor& p)
{
    std::vector<int> locks;

    for (int moduleNumber = 1; moduleNumber <= UlkaAudioProcessor::numModules; ++moduleNumber)
        locks.push_back (p.getPerInstanceState().getChildWithProperty (Constants::StateNodes::VoiceId, juce::String (moduleNumber))
                             .getProperty (Constants::StateNodes::TavoLock, -1));

    return locks;
}

// Each module's lock as its engine module obeys it.
inline std::vector<int> engineLocks (UlkaAudioProcessor& p)
{
    std::vector<int> locks;

    for (auto* voice : p.getVoices())
        locks.push_back (voice->isLocked() ? 1 : 0);

    return locks;
}

// Each module's 0/1 switch with the given suffix ("solo", "mute", "lock") as
// its host parameter holds it.
inline std::vector<int> moduleSwitches (UlkaAudioProcessor& p, const juce::String& suffix)
{
    std::vector<int> values;

    for (int moduleNumber = 1; moduleNumber <= UlkaAudioProcessor::numModules; ++moduleNumber)
        values.push_back (hostValue (p, ParameterSuffix::moduleParameterId (moduleNumber, suffix)) >= 0.5f ? 1 : 0);

    return values;
}

inline std::vector<int> parameterLocks (UlkaAudioProcessor& p)
{
    return moduleSwitches (p, ParameterSuffix::TAVO::lock);
}

// Blocks and messages enough for a change from any side to settle: a group
// switch reaches its modules' parameters in one block and the engine in the
// next; a module's tree lock follows its parameter on the message thread,
// shortly after. Three rounds at least, then until the engine, the tree and
// the host parameters agree on every lock, solo and mute, or two seconds have
// passed (the checks then tell).
inline void settle (UlkaAudioProcessor& p)
{
    const auto engineSwitches = [&p] (const std::function<bool (const ulkavoice&)>& read)
    {
        std::vector<int> values;

        for (auto* voice : p.getVoices())
            values.push_back (read (*voice) ? 1 : 0);

        return values;
    };

    const auto agreed = [&]
    {
        return engineLocks (p) == moduleLocks (p) && moduleLocks (p) == parameterLocks (p)
            && engineSwitches ([] (const ulkavoice& v) { return v.soloed; }) == moduleSwitches (p, ParameterSuffix::TAVO::Solo)
            && engineSwitches ([] (const ulkavoice& v) { return v.notes().muted; }) == moduleSwitches (p, ParameterSuffix::TAVO::Mute);
    };

    const auto due = juce::Time::getMillisecondCounterHiRes() + 2000.0;

    for (int round = 0;; ++round)
    {
        renderBlocks (p, 1);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        if ((round >= 2 && agreed()) || juce::Time::getMillisecondCounterHiRes() > due)
            return;
    }
}
}
