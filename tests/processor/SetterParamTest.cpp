#include "processor/ProcessorTestSupport.h"

#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "processor/StateChunkFormat.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Parameters whose change sets other parameters: the group Solo, Mute and
// Lock switches pass their value on to the four modules of their group, a
// rhythm sets the step velocities and swings, the reset buttons their steps,
// "SEQ Set" and "SEQ Hold" each other. They do so when the host, the editor,
// a MIDI controller or a patch load changes them. A host restore is no such
// change: a project reopens with every value as it was saved, also where the
// user edited what such a parameter had set, whatever the instance held
// before and whichever way the chunk is applied. A change made after the
// restore has returned passes on again, also before the first block.

namespace
{
using ulka::test::Bytes;
using ulka::test::hostValue;
using ulka::test::makeProcessor;
using ulka::test::restoreState;
using ulka::test::saveState;
using ulka::test::setHostValue;
using ulka::test::settle;

namespace PS = ParameterSuffix;
namespace SN = Constants::StateNodes;

// The six group switches, in this order in Switches::groups.
const std::array<const juce::String*, 6> groupSwitchIds { &PS::Global::LowerModuleSolo, &PS::Global::LowerModuleMute,
                                                          &PS::Global::LowerModuleLock, &PS::Global::UpperModuleSolo,
                                                          &PS::Global::UpperModuleMute, &PS::Global::UpperModuleLock };

// Modules 1-8 as "0"/"1" per module, the group switches as "0"/"1" each in
// the order above.
struct Switches
{
    std::string solo, mute, lock, groups;

    bool operator== (const Switches& other) const
    {
        return solo == other.solo && mute == other.mute && lock == other.lock && groups == other.groups;
    }
};

std::ostream& operator<< (std::ostream& out, const Switches& s)
{
    return out << "solo " << s.solo << ", mute " << s.mute << ", lock " << s.lock << ", groups " << s.groups;
}

std::string bits (const std::vector<int>& values)
{
    std::string text;
    for (auto v : values)
        text += v < 0 ? '?' : (v != 0 ? '1' : '0');
    return text;
}

// What the host parameters hold.
Switches hostSwitches (UlkaAudioProcessor& p)
{
    std::vector<int> groups;
    for (const auto* id : groupSwitchIds)
        groups.push_back (hostValue (p, *id) >= 0.5f ? 1 : 0);

    return { bits (ulka::test::moduleSwitches (p, PS::TAVO::Solo)), bits (ulka::test::moduleSwitches (p, PS::TAVO::Mute)),
             bits (ulka::test::parameterLocks (p)), bits (groups) };
}

// What the engine modules obey; the groups as the host parameters hold them
// (the engine keeps no state of its own for them).
Switches engineSwitches (UlkaAudioProcessor& p)
{
    std::vector<int> solo, mute;
    for (auto* voice : p.getVoices())
    {
        solo.push_back (voice->soloed ? 1 : 0);
        mute.push_back (voice->notes().muted ? 1 : 0);
    }

    return { bits (solo), bits (mute), bits (ulka::test::engineLocks (p)), hostSwitches (p).groups };
}

// What a chunk holds: the parameter values, and the locks from the
// per-instance tree (those go to the LOCK lamps); a lock parameter that
// disagrees with its module's node shows as "?".
Switches chunkSwitches (const Bytes& chunk)
{
    const auto xml = StateChunkFormat::readCurrent (chunk.data(), chunk.size());

    if (xml == nullptr)
        return { "unreadable", {}, {}, {} };

    const auto state = juce::ValueTree::fromXml (*xml);
    const auto data = state.getChildWithName ("patch").getChildWithName ("parameter_data");
    const auto instance = state.getChildWithName (SN::PerInstanceState);

    const auto value = [&data] (const juce::String& id)
    {
        const auto param = data.getChildWithProperty ("id", id);
        return param.isValid() ? (static_cast<double> (param.getProperty ("value")) >= 0.5 ? 1 : 0) : -1;
    };

    std::vector<int> solo, mute, lock, groups;

    for (int m = 1; m <= 8; ++m)
    {
        solo.push_back (value (PS::moduleParameterId (m, PS::TAVO::Solo)));
        mute.push_back (value (PS::moduleParameterId (m, PS::TAVO::Mute)));
        const int treeLock = instance.getChildWithProperty (SN::VoiceId, juce::String (m)).getProperty (SN::TavoLock, -1);
        lock.push_back (treeLock == value (PS::moduleParameterId (m, PS::TAVO::lock)) ? treeLock : -1);
    }

    for (const auto* id : groupSwitchIds)
        groups.push_back (value (*id));

    return { bits (solo), bits (mute), bits (lock), bits (groups) };
}

void pressLockButton (UlkaAudioProcessor& p, int moduleNumber, int locked)
{
    p.getPerInstanceState().getChildWithProperty (SN::VoiceId, juce::String (moduleNumber)).setProperty (SN::TavoLock, locked, nullptr);
}

// How the host hands the chunk over.
enum class Path
{
    messageThread, // on the message thread
    hostThread,    // on a host's thread while the message thread dispatches
    queued         // on a host's thread while the message thread waits for it: applied when it runs
};

const char* describe (Path path)
{
    switch (path)
    {
        case Path::messageThread: return "on the message thread";
        case Path::hostThread: return "on a host thread";
        case Path::queued: return "queued for the message thread";
    }

    return "";
}

void restoreBy (Path path, UlkaAudioProcessor& p, const Bytes& chunk)
{
    switch (path)
    {
        case Path::messageThread:
            restoreState (p, chunk);
            return;

        case Path::hostThread:
            ulka::test::onHostThread ([&] { restoreState (p, chunk); });
            return;

        case Path::queued:
        {
            // The message thread joins without dispatching, so the restore
            // cannot hold it; the empty call then lets it catch up.
            std::thread host ([&] { restoreState (p, chunk); });
            host.join();
            ulka::test::onHostThread ([] {});
            return;
        }
    }
}

// Every group switch set against the chunk's, and every module unlocked
// again one by one, so that the instance's own locks keep nothing through
// the restore: its modules' solo and mute then follow its switches.
void makeLive (UlkaAudioProcessor& p, const std::string& chunkGroups)
{
    ulka::test::prepare (p, 48000.0, 64);

    for (size_t i = 0; i < groupSwitchIds.size(); ++i)
        setHostValue (p, *groupSwitchIds[i], chunkGroups[i] == '1' ? 0.0f : 1.0f);

    settle (p);

    for (int m = 1; m <= 8; ++m)
        setHostValue (p, PS::moduleParameterId (m, PS::TAVO::lock), 0.0f);

    settle (p);
}

struct Case
{
    const char* name;
    std::function<void (UlkaAudioProcessor&)> make; // on a settled instance, settling after each step
    Switches expected;
    // A switch the case meets, and its group's first module: after the
    // restore, changes of it reach the four modules again.
    const juce::String* groupSwitch;
    int firstModule;
    const juce::String* suffix;
};

std::vector<Case> cases()
{
    const auto set = [] (const juce::String& id, float value)
    {
        return [id, value] (UlkaAudioProcessor& p) { setHostValue (p, id, value); settle (p); };
    };

    const auto then = [] (std::function<void (UlkaAudioProcessor&)> a, std::function<void (UlkaAudioProcessor&)> b)
    {
        return [a, b] (UlkaAudioProcessor& p) { a (p); b (p); };
    };

    const auto lockButton = [] (int m, int locked)
    {
        return [m, locked] (UlkaAudioProcessor& p) { pressLockButton (p, m, locked); settle (p); };
    };

    const auto id = [] (int m, const juce::String& suffix) { return PS::moduleParameterId (m, suffix); };

    return {
        { "only module 5 soloed", set (id (5, PS::TAVO::Solo), 1.0f),
          { "00001000", "00000000", "00000000", "000000" }, &PS::Global::UpperModuleSolo, 5, &PS::TAVO::Solo },
        { "only module 3 muted", set (id (3, PS::TAVO::Mute), 1.0f),
          { "00000000", "00100000", "00000000", "000000" }, &PS::Global::LowerModuleMute, 1, &PS::TAVO::Mute },
        { "upper Solo on, then module 5 un-soloed",
          then (set (PS::Global::UpperModuleSolo, 1.0f), set (id (5, PS::TAVO::Solo), 0.0f)),
          { "00000111", "00000000", "00000000", "000100" }, &PS::Global::UpperModuleSolo, 5, &PS::TAVO::Solo },
        { "lower Solo on, then module 2 un-soloed",
          then (set (PS::Global::LowerModuleSolo, 1.0f), set (id (2, PS::TAVO::Solo), 0.0f)),
          { "10110000", "00000000", "00000000", "100000" }, &PS::Global::LowerModuleSolo, 1, &PS::TAVO::Solo },
        { "upper Mute on, then module 8 un-muted",
          then (set (PS::Global::UpperModuleMute, 1.0f), set (id (8, PS::TAVO::Mute), 0.0f)),
          { "00000000", "00001110", "00000000", "000010" }, &PS::Global::UpperModuleMute, 5, &PS::TAVO::Mute },
        { "lower Mute on, then module 1 un-muted",
          then (set (PS::Global::LowerModuleMute, 1.0f), set (id (1, PS::TAVO::Mute), 0.0f)),
          { "00000000", "01110000", "00000000", "010000" }, &PS::Global::LowerModuleMute, 1, &PS::TAVO::Mute },
        { "upper Lock on, then module 6 unlocked with its LOCK button",
          then (set (PS::Global::UpperModuleLock, 1.0f), lockButton (6, 0)),
          { "00000000", "00000000", "00001011", "000001" }, &PS::Global::UpperModuleLock, 5, &PS::TAVO::lock },
        { "lower Lock on, then module 2 unlocked with its LOCK button",
          then (set (PS::Global::LowerModuleLock, 1.0f), lockButton (2, 0)),
          { "00000000", "00000000", "10110000", "001000" }, &PS::Global::LowerModuleLock, 1, &PS::TAVO::lock },
        { "upper Lock off, module 6 locked with its LOCK button", lockButton (6, 1),
          { "00000000", "00000000", "00000100", "000000" }, &PS::Global::UpperModuleLock, 5, &PS::TAVO::lock },
    };
}

// The four modules of a group as the host parameters and the engine hold
// their switch with the given suffix.
std::string groupOf (const std::string& moduleBits, int firstModule)
{
    return moduleBits.substr (static_cast<size_t> (firstModule - 1), 4);
}

const std::string* field (const Switches& s, const juce::String& suffix)
{
    if (&suffix == &PS::TAVO::Solo)
        return &s.solo;
    if (&suffix == &PS::TAVO::Mute)
        return &s.mute;
    return &s.lock;
}
}

// Each case saved, then reopened in a fresh instance and in one that holds
// other switches, by every way a host hands a chunk over; after blocks and
// messages have run, the engine, the host parameters, the LOCK lamps' tree
// and the next save all hold the chunk's switches. Then the group's switch,
// changed twice by the host, reaches its four modules again.
TEST (GroupSwitches, ARestoreLeavesEveryModulesSwitchesAsSavedAndLaterChangesStillPassOn)
{
    for (const auto& c : cases())
    {
        auto source = makeProcessor();
        ulka::test::prepare (*source, 48000.0, 64);
        settle (*source);
        c.make (*source);
        const auto chunk = saveState (*source);

        SCOPED_TRACE (c.name);
        ASSERT_EQ (chunkSwitches (chunk), c.expected) << "the saved chunk";

        for (const bool live : { false, true })
        {
            for (const auto path : { Path::messageThread, Path::hostThread, Path::queued })
            {
                SCOPED_TRACE (std::string (live ? "into a live instance, " : "into a fresh instance, ") + describe (path));

                auto target = makeProcessor();

                if (live)
                    makeLive (*target, c.expected.groups);
                else
                    ulka::test::prepare (*target, 48000.0, 64);

                restoreBy (path, *target, chunk);
                settle (*target);

                EXPECT_EQ (engineSwitches (*target), c.expected) << "engine";
                EXPECT_EQ (hostSwitches (*target), c.expected) << "host parameters";
                EXPECT_EQ (ulka::test::moduleLocks (*target), ulka::test::engineLocks (*target)) << "LOCK lamps' tree";
                EXPECT_EQ (chunkSwitches (saveState (*target)), c.expected) << "next save";

                const float restored = hostValue (*target, *c.groupSwitch) >= 0.5f ? 1.0f : 0.0f;

                for (const float value : { 1.0f - restored, restored })
                {
                    setHostValue (*target, *c.groupSwitch, value);
                    settle (*target);

                    const std::string four (4, value != 0.0f ? '1' : '0');
                    EXPECT_EQ (groupOf (*field (hostSwitches (*target), *c.suffix), c.firstModule), four)
                        << *c.groupSwitch << " set to " << value << ": host parameters";
                    EXPECT_EQ (groupOf (*field (engineSwitches (*target), *c.suffix), c.firstModule), four)
                        << *c.groupSwitch << " set to " << value << ": engine";
                }
            }
        }
    }
}

namespace
{
// Host parameter ids and the plain values given them, in order.
using Values = std::vector<std::pair<juce::String, float>>;

void apply (UlkaAudioProcessor& p, const Values& values)
{
    for (const auto& [id, value] : values)
        setHostValue (p, id, value);
}

juce::String stepId (int step, const char* what)
{
    return "Sequencer" + juce::String (step) + what;
}

// The same kind of value for each of the eight steps.
Values steps (const char* what, std::array<float, 8> values)
{
    Values result;
    for (int step = 1; step <= 8; ++step)
        result.emplace_back (stepId (step, what), values[static_cast<size_t> (step - 1)]);
    return result;
}

Values swings (std::array<float, 4> values)
{
    return { { PS::Sequencer::Sequencer2Swing, values[0] }, { PS::Sequencer::Sequencer4Swing, values[1] },
             { PS::Sequencer::Sequencer6Swing, values[2] }, { PS::Sequencer::Sequencer8Swing, values[3] } };
}

Values operator+ (Values a, const Values& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// A parameter that sets others, the value it is set to, then what the user
// makes of each parameter it set; and another state, which a live instance
// holds before the chunk reopens in it.
struct Setter
{
    const char* name;
    Values set, edits, other;
};

// The sequencer's; the group switches' cases are those of GroupSwitches above.
std::vector<Setter> setters()
{
    namespace S = PS::Sequencer;
    return {
        { "rhythm 3, then velocities and swings edited", { { S::SequencerRhythm, 3.0f } },
          steps ("Velo", { 38, 127, 0, 90, 127, 12, 64, 100 }) + swings ({ 0.9f, 0.1f, 0.3f, 0.6f }),
          { { S::SequencerRhythm, 7.0f } } },
        { "gates reset, then gates edited", { { S::SequencerGatesReset, 1.0f } },
          steps ("Gate", { 0.1f, 0.9f, 0.25f, 0.5f, 0.75f, 0.33f, 1.0f, 0.0f }),
          steps ("Gate", { 0.8f, 0.8f, 0.8f, 0.8f, 0.2f, 0.2f, 0.2f, 0.2f }) },
        { "velocities reset, then velocities edited", { { S::SequencerVelosReset, 1.0f } },
          steps ("Velo", { 38, 127, 0, 90, 64, 12, 5, 100 }), steps ("Velo", { 1, 2, 3, 4, 5, 6, 7, 8 }) },
        { "swings reset, then swings edited", { { S::SequencerSwingReset, 1.0f } },
          swings ({ 0.9f, 0.1f, 0.3f, 0.6f }), swings ({ 0.2f, 0.2f, 0.8f, 0.8f }) },
        { "note entry set, then holding chosen", { { S::SequencerSet, 0.0f } }, { { S::SequencerHold, 2.0f } },
          { { S::SequencerHold, 1.0f } } },
        { "holding chosen, then note entry set", { { S::SequencerHold, 1.0f } }, { { S::SequencerSet, 2.0f } },
          { { S::SequencerSet, 0.0f } } },
    };
}
}

// Each of the sequencer's parameters that set others is set, then each
// parameter it set is edited, and the project saved: once with blocks
// played after each step, as a user works, and once at once, before the
// audio thread has run the setter's change (a host may save at any moment).
// The chunk reopens in a fresh instance (restored on the message thread),
// then in the same instance once it holds another state (restored on a
// host's thread); after blocks and messages have run, the instance saves the
// very chunk it was given.
TEST (SetterParams, AReopenedProjectKeepsWhatWasEditedAfterEveryParameterThatSetsOthers)
{
    juce::StringArray wrong;
    int reopened = 0;

    for (const auto& setter : setters())
    {
        for (const bool played : { true, false })
        {
            auto source = makeProcessor();
            ulka::test::prepare (*source, 48000.0, 64);

            apply (*source, setter.set);
            if (played)
                settle (*source);

            apply (*source, setter.edits);
            if (played)
                settle (*source);

            const auto chunk = saveState (*source);

            // Fresh first; then, given another state, the same instance is live.
            auto target = makeProcessor();
            ulka::test::prepare (*target, 48000.0, 64);

            for (const bool live : { false, true })
            {
                if (live)
                {
                    apply (*target, setter.other);
                    settle (*target);
                    ulka::test::onHostThread ([&] { restoreState (*target, chunk); });
                }
                else
                {
                    restoreState (*target, chunk);
                }

                settle (*target);
                ++reopened;

                if (const auto back = saveState (*target); back != chunk)
                    wrong.add (juce::String (setter.name) + (played ? ", played" : ", saved at once")
                               + (live ? ", into a live instance: " : ", into a fresh instance: ")
                               + ulka::test::chunkDifferences (chunk, back));
            }
        }
    }

    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " of " << reopened << " came back otherwise:\n"
                                  << wrong.joinIntoString ("\n");
}

namespace
{
// A group switch, the first module of its group and the suffix of what it
// sets in each module.
struct GroupSwitch
{
    const juce::String* id;
    int firstModule;
    const juce::String* suffix;
    const char* name;
};

const GroupSwitch groupSwitches[] {
    { &PS::Global::LowerModuleSolo, 1, &PS::TAVO::Solo, "lower Solo" },
    { &PS::Global::LowerModuleMute, 1, &PS::TAVO::Mute, "lower Mute" },
    { &PS::Global::LowerModuleLock, 1, &PS::TAVO::lock, "lower Lock" },
    { &PS::Global::UpperModuleSolo, 5, &PS::TAVO::Solo, "upper Solo" },
    { &PS::Global::UpperModuleMute, 5, &PS::TAVO::Mute, "upper Mute" },
    { &PS::Global::UpperModuleLock, 5, &PS::TAVO::lock, "upper Lock" },
};

// The four modules of a group as their host parameters and their engine
// modules hold the switch with the given suffix: "host 0000, engine 0000".
std::string groupState (UlkaAudioProcessor& p, int firstModule, const juce::String& suffix)
{
    std::vector<int> engine;

    for (int m = firstModule; m < firstModule + 4; ++m)
    {
        const auto& voice = *p.getVoices()[static_cast<size_t> (m - 1)];
        const bool on = &suffix == &PS::TAVO::Solo ? voice.soloed
                        : &suffix == &PS::TAVO::Mute ? voice.notes().muted
                                                     : voice.isLocked();
        engine.push_back (on ? 1 : 0);
    }

    return "host " + groupOf (bits (ulka::test::moduleSwitches (p, suffix)), firstModule) + ", engine " + bits (engine);
}
}

// A restore sets a group switch, with its modules as the project held them
// (one of the four the other way), and the host changes the switch right
// after the restore has returned, before the audio thread has run a block:
// automation at the start of a song, or a host that sends its own values
// after a restore. Every module of the group follows the host's change: in
// a fresh instance, the switch saved on and turned off, the restore on the
// message thread; then in the same instance, live, with its switch on, the
// switch saved off and turned on, the restore on a host's thread.
TEST (SetterParams, AHostsChangeRightAfterARestoreReachesEveryModuleOfTheGroup)
{
    for (const auto& [id, first, suffix, name] : groupSwitches)
    {
        SCOPED_TRACE (name);

        // The switch as saved, with the group's second module the other way.
        std::array<Bytes, 2> saved; // off, on
        auto source = makeProcessor();
        ulka::test::prepare (*source, 48000.0, 64);

        for (const int on : { 1, 0 })
        {
            setHostValue (*source, *id, static_cast<float> (on));
            settle (*source);
            setHostValue (*source, PS::moduleParameterId (first + 1, *suffix), static_cast<float> (1 - on));
            settle (*source);
            saved[static_cast<size_t> (on)] = saveState (*source);
        }

        auto target = makeProcessor();
        ulka::test::prepare (*target, 48000.0, 64);

        restoreState (*target, saved[1]);
        setHostValue (*target, *id, 0.0f);
        settle (*target);
        EXPECT_EQ (groupState (*target, first, *suffix), "host 0000, engine 0000") << "saved on, turned off";

        setHostValue (*target, *id, 1.0f);
        settle (*target);
        ulka::test::onHostThread ([&]
        {
            restoreState (*target, saved[0]);
            setHostValue (*target, *id, 1.0f);
        });
        settle (*target);
        EXPECT_EQ (groupState (*target, first, *suffix), "host 1111, engine 1111") << "saved off, turned on";
    }
}

namespace
{
// An instance played on an audio thread of its own, block after block, until
// it goes; the calling thread is the message thread.
class AudioThread
{
public:
    explicit AudioThread (UlkaAudioProcessor& p)
        : thread ([this, &p]
          {
              while (! stop.load())
              {
                  ulka::test::renderBlocks (p, 1);
                  blocks.fetch_add (1);
                  std::this_thread::sleep_for (std::chrono::microseconds (200));
              }
          })
    {
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
    }

    // Dispatches messages until the audio thread has run count more blocks.
    void waitForBlocks (int count)
    {
        const auto until = blocks.load() + count;
        const auto due = juce::Time::getMillisecondCounterHiRes() + ulka::test::hangLimitMs (200.0);

        while (blocks.load() < until)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
            ASSERT_LT (juce::Time::getMillisecondCounterHiRes(), due) << "the audio thread stopped";
        }
    }

private:
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
}

// Restore storms: three host threads restore three projects at once while an
// audio thread plays, and once they have returned the host changes the rhythm
// and the upper Lock switch. After blocks, the instance holds one of the
// three projects exactly (restores take turns, and none passes a rhythm or a
// switch on over the values it holds), and then the host's changes: the
// rhythm's velocities and swings, and the upper modules all following the
// switch.
TEST (SetterParams, AfterARestoreStormTheInstanceHoldsOneProjectAndTheHostsChangesPassOn)
{
    namespace S = PS::Sequencer;

    const Values projects[] {
        Values { { S::SequencerRhythm, 3.0f } } + steps ("Velo", { 38, 127, 0, 90, 127, 12, 64, 100 })
            + Values { { PS::Global::UpperModuleLock, 1.0f }, { PS::moduleParameterId (6, PS::TAVO::lock), 0.0f },
                       { PS::Global::LowerModuleSolo, 1.0f }, { PS::moduleParameterId (2, PS::TAVO::Solo), 0.0f } },
        Values { { S::SequencerRhythm, 7.0f } } + swings ({ 0.9f, 0.1f, 0.3f, 0.6f })
            + Values { { PS::moduleParameterId (7, PS::TAVO::lock), 1.0f }, { PS::moduleParameterId (3, PS::TAVO::Solo), 1.0f } },
        Values { { S::SequencerRhythm, 12.0f } } + steps ("Velo", { 1, 2, 3, 4, 5, 6, 7, 8 })
            + Values { { PS::Global::UpperModuleLock, 1.0f }, { PS::moduleParameterId (8, PS::TAVO::lock), 0.0f } },
    };

    std::vector<Bytes> chunks;

    for (const auto& project : projects)
    {
        auto source = makeProcessor();
        ulka::test::prepare (*source, 48000.0, 64);
        settle (*source);

        for (const auto& value : project)
        {
            setHostValue (*source, value.first, value.second);
            settle (*source);
        }

        chunks.push_back (saveState (*source));
    }

    auto target = makeProcessor();
    ulka::test::prepare (*target, 48000.0, 64);
    AudioThread audio (*target);

    // Rhythm 5's velocities and swings.
    const auto rhythm5 = steps ("Velo", { 127, 127, 127, 127, 127, 127, 0, 127 }) + swings ({ 0.75f, 0.75f, 0.75f, 0.5f });

    for (int round = 0; round < 6; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));

        ulka::test::onHostThread ([&]
        {
            std::vector<std::thread> hosts;

            for (size_t t = 0; t < chunks.size(); ++t)
                hosts.emplace_back ([&, t] { restoreState (*target, chunks[(t + static_cast<size_t> (round)) % chunks.size()]); });

            for (auto& host : hosts)
                host.join();
        });

        audio.waitForBlocks (4);

        // Told against the project whose rhythm the instance holds.
        const auto back = saveState (*target);
        const auto rhythm = ulka::test::chunkValues (back)[S::SequencerRhythm];
        const auto project = std::find_if (chunks.begin(), chunks.end(), [&rhythm] (const Bytes& chunk)
        {
            return ulka::test::chunkValues (chunk)[S::SequencerRhythm] == rhythm;
        });
        ASSERT_NE (project, chunks.end()) << "rhythm " << rhythm;
        EXPECT_TRUE (ulka::test::chunkValues (back) == ulka::test::chunkValues (*project))
            << "after the restores: " << ulka::test::chunkDifferences (*project, back);

        const float lock = hostValue (*target, PS::Global::UpperModuleLock) >= 0.5f ? 0.0f : 1.0f;

        ulka::test::onHostThread ([&]
        {
            setHostValue (*target, S::SequencerRhythm, 5.0f);
            setHostValue (*target, PS::Global::UpperModuleLock, lock);
        });

        audio.waitForBlocks (4);

        for (const auto& [id, value] : rhythm5)
            EXPECT_NEAR (hostValue (*target, id), value, 1.0e-4f) << id;

        EXPECT_EQ (groupOf (bits (ulka::test::parameterLocks (*target)), 5), std::string (4, lock != 0.0f ? '1' : '0'))
            << "the upper modules' locks";
    }
}
