#include "processor/ProcessorTestSupport.h"

#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "processor/StateChunkFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// The group Solo, Mute and Lock switches pass their value on to the four
// modules of their group when the host, the editor, a MIDI controller or a
// patch load changes them. A host restore is no such change: a project
// reopens with each module's own Solo, Mute and Lock as it was saved, also
// where a module differs from its group's switch, whatever the instance held
// before and whichever way the chunk is applied.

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
