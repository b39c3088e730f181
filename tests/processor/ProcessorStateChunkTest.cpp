#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"

#include "params/KwAudioParameters.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "processor/StateChunkFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
using ulka::test::hostValue;
using ulka::test::makeProcessor;
using ulka::test::setHostValue;

namespace PS = ParameterSuffix;
namespace SN = Constants::StateNodes;

using ulka::test::Bytes;
using ulka::test::moduleLocks;
using ulka::test::restoreState;
using ulka::test::saveState;

// A current-form chunk of the given text, made by hand.
void setLengthField (Bytes& chunk, std::uint32_t length)
{
    if (chunk.size() < 8)
        return;

    for (size_t i = 0; i < 4; ++i)
        chunk[4 + i] = static_cast<std::uint8_t> (length >> (8 * i));
}

Bytes currentChunk (const std::string& text)
{
    const std::string bytes = std::string ("\x56\x43\x32\x21", 4) + std::string (4, '\0') + text + std::string (1, '\0');
    Bytes chunk (bytes.begin(), bytes.end());
    setLengthField (chunk, static_cast<std::uint32_t> (chunk.size() - 9));
    return chunk;
}

// Restores on a thread with a stack as small as hosts give their worker
// threads, where a parser that recursed once per nested element would run out.
void restoreOnSmallStack (UlkaAudioProcessor& p, const Bytes& chunk)
{
    struct HostThread : juce::Thread
    {
        HostThread (UlkaAudioProcessor& processorToUse, const Bytes& chunkToUse)
            : juce::Thread ("host", 256 * 1024), processor (processorToUse), bytes (chunkToUse) {}

        void run() override { restoreState (processor, bytes); }

        UlkaAudioProcessor& processor;
        const Bytes& bytes;
    };

    HostThread thread (p, chunk);
    thread.startThread();
    thread.waitForThreadToExit (-1);
}

// Every parameter a patch or host state carries: all but the placeholders.
std::vector<juce::RangedAudioParameter*> realParameters (UlkaAudioProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> result;

    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            if (dynamic_cast<Kw_AudioParameterPlaceholder*> (ranged) == nullptr)
                result.push_back (ranged);

    return result;
}

std::vector<float> normalisedValues (UlkaAudioProcessor& p)
{
    std::vector<float> values;

    for (auto* param : p.getParameters())
        values.push_back (param->getValue());

    return values;
}

void randomise (UlkaAudioProcessor& p, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (auto* param : realParameters (p))
        param->setValueNotifyingHost (unit (random));
}

void setModuleLock (UlkaAudioProcessor& p, int moduleNumber, int locked)
{
    p.getPerInstanceState().getChildWithProperty (SN::VoiceId, juce::String (moduleNumber)).setProperty (SN::TavoLock, locked, nullptr);
}

void loadNamedPatch (UlkaAudioProcessor& p, const juce::String& name)
{
    juce::ValueTree patch ("patch");
    patch.appendChild (juce::ValueTree ("metadata", { { "name", name } }), nullptr);
    patch.appendChild (p.getPatchManager().getParameterDataFromTreeState(), nullptr);
    p.getPatchManager().restoreState (patch);
}

juce::String currentPatchName (UlkaAudioProcessor& p)
{
    return p.getPatchManager().currentMetadata.getProperty ("name").toString();
}

// Controller assignments in the handler's table, over all controllers.
int countMappings (UlkaAudioProcessor& p)
{
    int count = 0;

    for (int controller = 0; controller < 128; ++controller)
        p.getMidiCCHandler().forEachMappingOf (controller, [&count] (const MidiCCHandler::Mapping&) { ++count; });

    return count;
}

//==============================================================================
// Legacy chunks: a 4-byte header nothing reads, then big-endian key/value
// records; the long form ends in the earlier version's XML text.
void putRecord (Bytes& chunk, size_t index, std::int32_t key, float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    const auto offset = 4 + index * 8;

    for (int i = 0; i < 4; ++i)
    {
        chunk[offset + static_cast<size_t> (i)] = static_cast<std::uint8_t> (static_cast<std::uint32_t> (key) >> (24 - 8 * i));
        chunk[offset + 4 + static_cast<size_t> (i)] = static_cast<std::uint8_t> (bits >> (24 - 8 * i));
    }
}

// The first bytes of a legacy chunk: a header nothing reads, which may hold
// anything, the current magic included.
const std::array<std::array<std::uint8_t, 4>, 2> legacyHeaders { { { 'R', 'A', 0, 0 }, { 0x56, 0x43, 0x32, 0x21 } } };

// Key 238 is module 3's cutoff, key 8 the global tuning. The first record of
// 238 holds 0.25; every later one repeats the key with 0.75.
Bytes legacyChunk (size_t size, int numRecords, const std::array<std::uint8_t, 4>& header = legacyHeaders[0])
{
    Bytes chunk (size, 0);
    std::copy (header.begin(), header.end(), chunk.begin());

    putRecord (chunk, 0, 238, 0.25f);
    putRecord (chunk, 1, 8, 445.0f);

    for (int i = 2; i < numRecords; ++i)
        putRecord (chunk, static_cast<size_t> (i), 238, 0.75f);

    return chunk;
}

void putLegacyText (Bytes& chunk, const std::string& text)
{
    // Zero bytes between characters are the earlier version's padding.
    size_t at = 5636;

    for (char c : text)
    {
        chunk[at] = static_cast<std::uint8_t> (c);
        at += 2;
    }
}

const std::string legacyDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<savedParams>\r\n"
    "  <MidiCCMappings><Mapping ParameterID=\"voice1vcfcutoff\" CCNumber=\"-1\"/>"
    "<Mapping ParameterID=\"voice2vcfresonance\" CCNumber=\"74\"/></MidiCCMappings>\r\n"
    "  <PresetBrowser><Patch name=\"Foo\"/></PresetBrowser>\r\n</savedParams>\r\n";
}

//==============================================================================
TEST (ProcessorStateChunk, TheChunkIsMagicLengthSingleLineXmlAndAZeroByte)
{
    auto p = makeProcessor();
    const auto chunk = saveState (*p);

    ASSERT_GT (chunk.size(), 9u);
    EXPECT_EQ (Bytes (chunk.begin(), chunk.begin() + 4), (Bytes { 0x56, 0x43, 0x32, 0x21 }));

    const auto length = static_cast<std::uint32_t> (chunk[4]) | static_cast<std::uint32_t> (chunk[5]) << 8
                      | static_cast<std::uint32_t> (chunk[6]) << 16 | static_cast<std::uint32_t> (chunk[7]) << 24;
    EXPECT_EQ (length, chunk.size() - 9);
    EXPECT_EQ (chunk.back(), 0);

    const std::string text (chunk.begin() + 8, chunk.end() - 1);
    EXPECT_EQ (text.find_first_of ("\r\n"), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE>", 0), 0u) << text.substr (0, 80);

    // Nothing loaded yet: the patch holds only its parameter data, one
    // "PARAM" per real parameter (97 global, 560 module); then the locks.
    const auto state = juce::ValueTree::fromXml (text);
    ASSERT_EQ (state.getNumChildren(), 2);
    const auto patch = state.getChild (0);
    EXPECT_TRUE (patch.hasType ("patch"));
    ASSERT_EQ (patch.getNumChildren(), 1);
    EXPECT_TRUE (patch.getChild (0).hasType ("parameter_data"));
    EXPECT_EQ (patch.getChild (0).getNumChildren(), 657);
    EXPECT_EQ (patch.getChild (0).getChildWithProperty ("id", PS::Global::GlobalTune).getProperty ("value").toString(), "440.0");
    EXPECT_TRUE (state.getChild (1).isEquivalentTo (p->getPerInstanceState()));
}

TEST (ProcessorStateChunk, AFreshInstanceGetsEveryValueThePatchNameAndTheLocksBack)
{
    std::mt19937 random (42);
    auto source = makeProcessor();
    loadNamedPatch (*source, "Round & \"trip\" <1>");
    randomise (*source, random);
    setModuleLock (*source, 3, 1);
    setModuleLock (*source, 6, 1);
    const auto chunk = saveState (*source);

    // A host restores on a thread of its own.
    auto target = makeProcessor();
    ulka::test::onHostThread ([&] { restoreState (*target, chunk); });

    const auto sourceParams = realParameters (*source);
    const auto targetParams = realParameters (*target);
    ASSERT_EQ (sourceParams.size(), 657u);
    ASSERT_EQ (targetParams.size(), 657u);

    int differing = 0;

    for (size_t i = 0; i < sourceParams.size(); ++i)
    {
        const auto* s = sourceParams[i];
        const auto* t = targetParams[i];

        if (s->convertFrom0to1 (s->getValue()) != t->convertFrom0to1 (t->getValue()))
        {
            ++differing;
            ADD_FAILURE() << s->paramID << ": " << s->convertFrom0to1 (s->getValue())
                          << " came back as " << t->convertFrom0to1 (t->getValue());
        }
    }

    EXPECT_EQ (differing, 0);
    EXPECT_EQ (currentPatchName (*target), "Round & \"trip\" <1>");
    // The random host lock parameters locked modules of their own as well;
    // the chunk holds those before the source's tree has followed them.
    std::vector<int> sourceLocks;
    for (int m = 1; m <= 8; ++m)
        sourceLocks.push_back (hostValue (*source, PS::moduleParameterId (m, PS::TAVO::lock)) >= 0.5f ? 1 : 0);
    ASSERT_EQ (sourceLocks[2], 1);
    ASSERT_EQ (sourceLocks[5], 1);
    EXPECT_EQ (moduleLocks (*target), sourceLocks);

    // The restored locks went to the audio thread's hand-off slots.
    EXPECT_TRUE (target->getModuleLockSlots()[2].flag.load());
    EXPECT_EQ (target->getModuleLockSlots()[2].value.load(), 1);
    EXPECT_EQ (target->getModuleLockSlots()[4].value.load(), sourceLocks[4]);

    // And the restored instance saves what it was given.
    EXPECT_EQ (saveState (*target), chunk);
}

// Automatable parameters, each set alone away from its default (to the far
// end of its range), saved, and reopened in a fresh instance: after blocks
// have run, the instance saves the very chunk it was given. Every module's
// Solo, Mute and Lock and every group switch, and every 16th of the others
// (all of them take minutes): the module switches among them meet group
// switches that are off.
TEST (ProcessorStateChunk, EachParameterSetAloneReopensExactlyAfterBlocksHaveRun)
{
    const auto isModuleOrGroupSwitch = [] (const juce::String& id)
    {
        for (int m = 1; m <= 8; ++m)
            for (const auto* suffix : { &PS::TAVO::Solo, &PS::TAVO::Mute, &PS::TAVO::lock })
                if (id == PS::moduleParameterId (m, *suffix))
                    return true;

        return id.endsWith ("ModuleSolo") || id.endsWith ("ModuleMute") || id.endsWith ("ModuleLock");
    };

    std::vector<int> swept;
    int automatable = 0;
    int switches = 0;

    {
        auto layout = makeProcessor();
        const auto& params = layout->getParameters();

        for (int i = 0; i < params.size(); ++i)
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (params[i]);

            if (ranged == nullptr || ! ranged->isAutomatable())
                continue;

            const bool isSwitch = isModuleOrGroupSwitch (ranged->paramID);
            switches += isSwitch ? 1 : 0;

            if (isSwitch || automatable++ % 16 == 0)
                swept.push_back (i);
        }
    }

    ASSERT_EQ (automatable + switches, 656);
    ASSERT_EQ (switches, 30) << "16 module Solo and Mute, 8 module Lock, 6 group switches";

    juce::StringArray wrong;

    for (const int index : swept)
    {
        auto source = makeProcessor();
        ulka::test::prepare (*source, 48000.0, 64);
        auto* param = source->getParameters()[index];
        param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
        ulka::test::settle (*source);
        const auto chunk = saveState (*source);

        auto target = makeProcessor();
        ulka::test::prepare (*target, 48000.0, 64);
        restoreState (*target, chunk);
        ulka::test::settle (*target);

        if (const auto back = saveState (*target); back != chunk)
            wrong.add (param->getName (64) + ": " + ulka::test::chunkDifferences (chunk, back));
    }

    EXPECT_TRUE (wrong.isEmpty()) << wrong.size() << " of " << swept.size() << " came back otherwise:\n"
                                  << wrong.joinIntoString ("\n");
}

// Hosts save and restore projects on threads of their own (an autosave
// among them), also while the user loads patches on the message thread.
// Every chunk saved meanwhile is whole: it reads back as a state that names
// one of the patches and carries a lock node for each module. A save that
// races a load only rarely lands while the current patch's node is half
// rewritten, so a listener on that node also saves right then, on whichever
// thread rewrites it: a save that read the node itself rather than the
// published copy would then miss the patch's name every time. Run under
// AddressSanitizer this also shows that no thread reads a tree another one
// has freed.
TEST (ProcessorStateChunk, SavesAndRestoresOnTwoThreadsWhilePatchesLoad)
{
    const juce::StringArray restoredNames { "Restored A", "Restored B" };
    const juce::StringArray loadedNames { "Loaded 1", "Loaded 2", "Loaded 3" };

    std::vector<Bytes> restored;
    {
        auto donor = makeProcessor();
        for (int i = 0; i < restoredNames.size(); ++i)
        {
            loadNamedPatch (*donor, restoredNames[i]);
            setModuleLock (*donor, 3 + i, 1);
            restored.push_back (saveState (*donor));
        }
    }

    auto p = makeProcessor();
    loadNamedPatch (*p, loadedNames[0]);

    struct SaveMidRewrite : juce::ValueTree::Listener
    {
        explicit SaveMidRewrite (UlkaAudioProcessor& processorToSave) : processor (processorToSave) {}

        // The node's children go one by one before the new ones come in. A
        // few dozen such saves, from both threads, are plenty.
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override
        {
            if (taken.fetch_add (1) >= 64)
                return;

            auto chunk = saveState (processor);
            const std::lock_guard<std::mutex> lock (mutex);
            chunks.push_back (std::move (chunk));
        }

        UlkaAudioProcessor& processor;
        std::atomic<int> taken { 0 };
        std::mutex mutex;
        std::vector<Bytes> chunks;
    };

    auto currentPatchNode = p->getPatchManager().currentPatch;
    ASSERT_TRUE (currentPatchNode.isValid());
    SaveMidRewrite midRewrite (*p);
    currentPatchNode.addListener (&midRewrite);

    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, restores { 0 };
    std::vector<Bytes> saved;

    std::thread saver ([&]
    {
        for (; ! done.load(); ++saves)
            saved.push_back (saveState (*p));
    });

    // The message thread loads patches between its messages until both
    // threads have been at it for a while.
    int loads = 0;

    ulka::test::onHostThread ([&]
    {
        for (; ! done.load(); ++restores)
            restoreState (*p, restored[static_cast<size_t> (restores.load()) % restored.size()]);
    },
    [&]
    {
        if (loads < 12 || saves.load() < 4 || restores.load() < 4)
            loadNamedPatch (*p, loadedNames[loads++ % loadedNames.size()]);
        else
            done.store (true);
    });

    saver.join();
    currentPatchNode.removeListener (&midRewrite);
    ASSERT_FALSE (midRewrite.chunks.empty());

    for (const auto* chunks : { &saved, &midRewrite.chunks })
    {
        for (const auto& chunk : *chunks)
        {
            const auto xml = StateChunkFormat::readCurrent (chunk.data(), chunk.size());
            ASSERT_NE (xml, nullptr);
            const auto state = juce::ValueTree::fromXml (*xml);
            const auto name = state.getChildWithName ("patch").getChildWithName ("metadata").getProperty ("name").toString();
            EXPECT_TRUE (restoredNames.contains (name) || loadedNames.contains (name)) << "\"" << name << "\"";
            EXPECT_EQ (state.getChildWithName (SN::PerInstanceState).getNumChildren(), 8);
        }
    }

    // Once the threads are done, the instance holds what it is given last.
    restoreState (*p, restored[1]);
    EXPECT_EQ (currentPatchName (*p), "Restored B");
    EXPECT_EQ (moduleLocks (*p), (std::vector<int> { 0, 0, 1, 1, 0, 0, 0, 0 }));
}

// Listeners and panels on the message thread read the trees a restore
// changes (the per-instance tree it replaces and the current patch's node;
// its values go into the parameters at once, as automation does). A restore
// on a host's thread, in either form, changes them only while the message
// thread waits, or hands them to the message thread when it does not come
// soon: a message thread that kept running would see the watcher's slowed
// change under way.
TEST (ProcessorStateChunk, ARestoreOnAHostThreadChangesTheTreesOnlyWhileTheMessageThreadWaits)
{
    auto donor = makeProcessor();
    setModuleLock (*donor, 4, 1);
    auto longLegacy = legacyChunk (39684, 704);
    putLegacyText (longLegacy, legacyDocument);

    const std::pair<const char*, Bytes> chunks[] { { "current form", saveState (*donor) }, { "long legacy form", longLegacy } };

    // Marks the restore's changes as under way for a while, when they come
    // off the message thread.
    struct Watcher : juce::ValueTree::Listener
    {
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { slowChange(); }
        void valueTreeRedirected (juce::ValueTree&) override { slowChange(); }

        void slowChange()
        {
            if (juce::MessageManager::existsAndIsCurrentThread())
            {
                ++changes;
                return;
            }

            changing.store (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
            changing.store (false);
            ++changes;
        }

        std::atomic<bool> changing { false };
        std::atomic<int> changes { 0 };
    };

    for (const auto& [form, chunk] : chunks)
    {
        SCOPED_TRACE (form);
        auto p = makeProcessor();
        Watcher watcher;
        // The current patch's node exists from the first patch on; it is
        // that node the restores below rewrite.
        restoreState (*p, chunk);
        auto currentPatchNode = p->getPatchManager().currentPatch;
        ASSERT_TRUE (currentPatchNode.isValid());
        p->getPerInstanceState().addListener (&watcher);
        currentPatchNode.addListener (&watcher);

        int seenChanging = 0;

        ulka::test::onHostThread ([&p, &chunk = chunk]
        {
            for (int i = 0; i < 4; ++i)
                restoreState (*p, chunk);
        },
        [&] { seenChanging += watcher.changing.load() ? 1 : 0; });

        currentPatchNode.removeListener (&watcher);
        p->getPerInstanceState().removeListener (&watcher);

        EXPECT_GE (watcher.changes.load(), 4) << "the restores reached the watcher";
        EXPECT_EQ (seenChanging, 0) << "the message thread ran while the restore changed the trees";
    }

    // And the restores applied what the chunks hold.
    auto p = makeProcessor();
    ulka::test::onHostThread ([&p, &chunks] { restoreState (*p, chunks[0].second); });
    EXPECT_EQ (moduleLocks (*p), (std::vector<int> { 0, 0, 0, 1, 0, 0, 0, 0 }));
}

// Unlike a patch load, a host restore also sets the tuning, the meta
// parameters and the group lock switches; the locks in force are the
// restoring instance's, and a later patch load is a patch load again.
// A project saved at "Global Tempo" 0 reopens at 0, on either thread and
// after the change notice has come: the 120 for a tempo of 0 is for patches.
TEST (ProcessorStateChunk, AHostRestoreKeepsATempoOfZero)
{
    auto donor = makeProcessor();
    setHostValue (*donor, PS::Global::GlobalTempo, 0.0f);
    ASSERT_EQ (hostValue (*donor, PS::Global::GlobalTempo), 0.0f);
    const auto chunk = saveState (*donor);

    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "host thread" : "message thread");
        auto p = makeProcessor();

        if (onHostThread)
        {
            ulka::test::onHostThread ([&] { restoreState (*p, chunk); });
        }
        else
        {
            restoreState (*p, chunk);
        }

        EXPECT_EQ (hostValue (*p, PS::Global::GlobalTempo), 0.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (hostValue (*p, PS::Global::GlobalTempo), 0.0f) << "after the change notice";
        EXPECT_EQ (currentPatchName (*p), currentPatchName (*donor));
    }
}

TEST (ProcessorStateChunk, TheInstancesLocksHoldDuringTheRestoreAndPatchLoadsStayAsTheyWere)
{
    auto source = makeProcessor();
    setHostValue (*source, PS::Global::GlobalTune, 432.0f);
    setHostValue (*source, PS::Global::UpperModuleLock, 1.0f);
    setHostValue (*source, PS::Global::UpperModuleSolo, 1.0f);
    setHostValue (*source, PS::moduleParameterId (2, PS::TAVO::vcfcutoff), 0.2f);
    setHostValue (*source, PS::moduleParameterId (4, PS::TAVO::vcfcutoff), 0.3f);
    setHostValue (*source, PS::Sequencer::SequencerRate, 3.0f);
    setModuleLock (*source, 7, 1);
    const auto chunk = saveState (*source);

    auto target = makeProcessor();
    setModuleLock (*target, 2, 1);
    setHostValue (*target, PS::moduleParameterId (2, PS::TAVO::vcfcutoff), 0.9f);
    target->getParameterState().state.getChildWithName (SN::SequencerLockState).setProperty (SN::LockState, 1, nullptr);
    setHostValue (*target, PS::Sequencer::SequencerRate, 7.0f);

    restoreState (*target, chunk);

    EXPECT_FLOAT_EQ (hostValue (*target, PS::Global::GlobalTune), 432.0f);
    EXPECT_FLOAT_EQ (hostValue (*target, PS::Global::UpperModuleLock), 1.0f);
    EXPECT_FLOAT_EQ (hostValue (*target, PS::Global::UpperModuleSolo), 1.0f);
    EXPECT_FLOAT_EQ (hostValue (*target, PS::moduleParameterId (4, PS::TAVO::vcfcutoff)), 0.3f);
    EXPECT_FLOAT_EQ (hostValue (*target, PS::moduleParameterId (2, PS::TAVO::vcfcutoff)), 0.9f) << "module 2 was locked";
    EXPECT_FLOAT_EQ (hostValue (*target, PS::Sequencer::SequencerRate), 7.0f) << "the sequencer was locked";
    EXPECT_EQ (moduleLocks (*target), (std::vector<int> { 0, 0, 0, 0, 0, 0, 1, 0 }));

    // A patch load after it keeps the tuning and the meta parameters.
    auto patch = target->getPatchManager().createPatchTemplateWithDefaultParameters();
    target->getPatchManager().restoreState (patch);
    EXPECT_FLOAT_EQ (hostValue (*target, PS::Global::GlobalTune), 432.0f);
    EXPECT_FLOAT_EQ (hostValue (*target, PS::Global::UpperModuleSolo), 1.0f);
    EXPECT_FLOAT_EQ (hostValue (*target, PS::Global::UpperModuleLock), 1.0f);
}

// The engine's locks follow the tree whenever it changed: before the first
// block (whose drain carries every module's "lock" parameter at 0) or after
// it, by a host restore or a plain write, and they stay over later blocks.
TEST (ProcessorStateChunk, TheEngineHoldsTheRestoredLocksFromTheFirstBlockOn)
{
    auto source = makeProcessor();
    setModuleLock (*source, 3, 1);
    setModuleLock (*source, 6, 1);
    const auto chunk = saveState (*source);

    const auto render = [] (UlkaAudioProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    };

    struct Case
    {
        const char* name;
        bool blockFirst;
        std::function<void (UlkaAudioProcessor&)> lock;
    };

    const auto restore = [&chunk] (UlkaAudioProcessor& p) { restoreState (p, chunk); };
    const auto restoreOnAHostThread = [&chunk] (UlkaAudioProcessor& p)
    {
        ulka::test::onHostThread ([&] { restoreState (p, chunk); });
    };
    const auto writeTree = [] (UlkaAudioProcessor& p)
    {
        setModuleLock (p, 3, 1);
        setModuleLock (p, 6, 1);
    };

    const Case cases[] { { "restore before the first block", false, restore },
                         { "restore on a host thread before the first block", false, restoreOnAHostThread },
                         { "tree written before the first block", false, writeTree },
                         { "restore after the first block", true, restore },
                         { "restore on a host thread after the first block", true, restoreOnAHostThread } };

    const std::vector<int> expected { 0, 0, 1, 0, 0, 1, 0, 0 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor();
        ulka::test::prepare (*p, 48000.0, 64);

        if (c.blockFirst)
        {
            setModuleLock (*p, 2, 1); // one the restore takes off
            render (*p);
        }

        c.lock (*p);
        EXPECT_EQ (moduleLocks (*p), expected);

        for (int block = 1; block <= 3; ++block)
        {
            render (*p);
            std::vector<int> engine;
            for (auto* voice : p->getVoices())
                engine.push_back (voice->notes().locked ? 1 : 0);
            EXPECT_EQ (engine, expected) << "after block " << block;
        }
    }
}

TEST (ProcessorStateChunk, ChunksThatAreNotStatesChangeNothingButTheShowPatchNameFlag)
{
    auto donor = makeProcessor();
    setHostValue (*donor, PS::Global::GlobalTune, 430.0f);
    const auto valid = saveState (*donor);
    const std::string validText (valid.begin() + 8, valid.end() - 1);

    Bytes badMagic = valid;
    badMagic[3] = 0x22;
    Bytes zeroLength = valid;
    setLengthField (zeroLength, 0);
    Bytes negativeLength = valid;
    setLengthField (negativeLength, 0x80000000u);
    Bytes shortLegacyPlusOne = legacyChunk (5557, 694);
    Bytes longLegacyMinusOne = legacyChunk (39683, 703);

    std::string deep = "<STATE>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a b=\"/>\">";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    deep += "</STATE>";

    const struct
    {
        const char* what;
        Bytes chunk;
    } cases[] = {
        { "empty", {} },
        { "magic and length only", Bytes (valid.begin(), valid.begin() + 8) },
        { "another magic", badMagic },
        { "a length of 0", zeroLength },
        { "a negative length", negativeLength },
        { "a zero first text byte", currentChunk (std::string (1, '\0') + validText) },
        { "another root", currentChunk ("<?xml version=\"1.0\"?> <STATES><patch/></STATES>") },
        { "malformed XML", currentChunk (validText.substr (0, validText.size() / 2)) },
        { "a DTD with entities", currentChunk ("<!DOCTYPE STATE [<!ENTITY a \"<patch/>\">]><STATE>&a;</STATE>") },
        { "an unknown entity", currentChunk ("<STATE><patch/>&a;</STATE>") },
        { "a comment", currentChunk ("<STATE><!-- --><patch/></STATE>") },
        { "100000 nested elements", currentChunk (deep) },
        { "5557 bytes without magic", shortLegacyPlusOne },
        { "39683 bytes without magic", longLegacyMinusOne },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        setHostValue (*p, PS::moduleParameterId (5, PS::TAVO::vcfcutoff), 0.4f);
        setModuleLock (*p, 5, 1);
        loadNamedPatch (*p, "Before");
        const auto values = normalisedValues (*p);
        const auto locks = p->getPerInstanceState();
        p->patchNameShown();

        restoreOnSmallStack (*p, c.chunk);

        EXPECT_EQ (normalisedValues (*p), values);
        EXPECT_EQ (currentPatchName (*p), "Before");
        EXPECT_EQ (p->getPerInstanceState(), locks) << "the per-instance tree was replaced";
        EXPECT_TRUE (p->isPatchNameToShow());
    }
}

TEST (ProcessorStateChunk, TolerantReadsOfTheCurrentForm)
{
    auto donor = makeProcessor();
    setHostValue (*donor, PS::Global::GlobalTune, 450.0f);
    setModuleLock (*donor, 4, 1);
    const auto valid = saveState (*donor);
    const std::string validText (valid.begin() + 8, valid.end() - 1);

    Bytes longLength = valid;
    setLengthField (longLength, 0x7fffffffu);

    // A whole state does not fit the short size: a small one, padded behind
    // its zero byte with the length field left as it is.
    Bytes paddedShort = currentChunk ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE><patch><parameter_data>"
                                      "<PARAM id=\"GlobalTune\" value=\"450.0\"/></parameter_data></patch>"
                                      "<perInstanceState><voice id=\"4\" lock=\"1\"/></perInstanceState></STATE>");
    paddedShort.resize (5556, 0);
    Bytes paddedLong = valid;
    ASSERT_LT (valid.size(), 39684u);
    paddedLong.resize (39684, 0);

    juce::String lowerCase (validText);
    lowerCase = lowerCase.replace ("<STATE>", "<state>").replace ("</STATE>", "</state>");

    const struct
    {
        const char* what;
        Bytes chunk;
    } cases[] = {
        { "a length beyond the data", longLength },
        { "padded to the short legacy size", paddedShort },
        { "padded to the long legacy size", paddedLong },
        { "a lower-case root", currentChunk (lowerCase.toStdString()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        restoreState (*p, c.chunk);
        EXPECT_FLOAT_EQ (hostValue (*p, PS::Global::GlobalTune), 450.0f);
        EXPECT_EQ (moduleLocks (*p), (std::vector<int> { 0, 0, 0, 1, 0, 0, 0, 0 }));
    }
}

TEST (ProcessorStateChunk, AStateWithoutPatchOrLocksKeepsTheValuesAndEveryLockButton)
{
    auto p = makeProcessor();
    setHostValue (*p, PS::Global::GlobalTune, 435.0f);
    setModuleLock (*p, 2, 1);

    // No "patch": the values stay; no "perInstanceState": eight fresh nodes.
    restoreState (*p, currentChunk ("<STATE/>"));
    EXPECT_FLOAT_EQ (hostValue (*p, PS::Global::GlobalTune), 435.0f);
    EXPECT_EQ (moduleLocks (*p), (std::vector<int> (8, 0)));

    // The new nodes' lock buttons reach the audio thread: a block takes the
    // hand-offs the restore left waiting, then the lock raises its slot again.
    ulka::test::prepare (*p, 48000.0, 64);
    ulka::test::renderBlocks (*p, 1);
    ASSERT_FALSE (p->getModuleLockSlots()[7].flag.load());
    setModuleLock (*p, 8, 1);
    EXPECT_TRUE (p->getModuleLockSlots()[7].flag.load());
    EXPECT_EQ (p->getModuleLockSlots()[7].value.load(), 1);

    // A per-instance tree that lacks modules is completed.
    restoreState (*p, currentChunk ("<STATE><perInstanceState><voice id=\"5\" lock=\"1\"/></perInstanceState></STATE>"));
    EXPECT_EQ (moduleLocks (*p), (std::vector<int> { 0, 0, 0, 0, 1, 0, 0, 0 }));
    EXPECT_EQ (p->getPerInstanceState().getNumChildren(), 8);
}

TEST (ProcessorStateChunk, TheShortLegacyFormAppliesItsRecordsOverDefaults)
{
    for (const auto& header : legacyHeaders)
    {
        SCOPED_TRACE (header[0] == 'R' ? "header RA" : "header equal to the current magic");
        auto p = makeProcessor();
        const auto delayMix = PS::Delay::DelayMix;
        auto* mix = p->getParameterState().getParameter (delayMix);
        ASSERT_NE (mix, nullptr);
        mix->setValueNotifyingHost (mix->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
        loadNamedPatch (*p, "Before");

        restoreState (*p, legacyChunk (5556, 694, header));

        EXPECT_FLOAT_EQ (hostValue (*p, PS::moduleParameterId (3, PS::TAVO::vcfcutoff)), 0.25f) << "the first record of a key wins";
        EXPECT_FLOAT_EQ (hostValue (*p, PS::Global::GlobalTune), 445.0f);
        EXPECT_EQ (mix->getValue(), mix->getDefaultValue()) << "what the records do not name is at its default";
        EXPECT_EQ (currentPatchName (*p), "");
    }
}

TEST (ProcessorStateChunk, TheLongLegacyFormAlsoBringsMappingsAndThePatchName)
{
    for (const auto& header : legacyHeaders)
    {
        SCOPED_TRACE (header[0] == 'R' ? "header RA" : "header equal to the current magic");
        auto p = makeProcessor();
        auto chunk = legacyChunk (39684, 704, header);
        putLegacyText (chunk, legacyDocument);

        restoreState (*p, chunk);

        EXPECT_FLOAT_EQ (hostValue (*p, PS::moduleParameterId (3, PS::TAVO::vcfcutoff)), 0.25f);
        EXPECT_EQ (currentPatchName (*p), "Foo");
        EXPECT_EQ (countMappings (*p), 1);
        EXPECT_EQ (p->getMidiCCHandler().getAssignedController (PS::moduleParameterId (2, PS::TAVO::vcfresonance)), 74);
        EXPECT_EQ (p->getMidiCCHandler().getAssignedController (PS::moduleParameterId (1, PS::TAVO::vcfcutoff)), -1);

        // A tail that is no XML still applies the values, and nothing else.
        auto q = makeProcessor();
        const auto mappingsBefore = q->getMidiCCHandler().getMappingsTree().createCopy();
        auto garbled = legacyChunk (39684, 704, header);
        putLegacyText (garbled, "<savedParams><MidiCCMappings><Mapping CCNumber=\"74\"");
        restoreState (*q, garbled);
        EXPECT_FLOAT_EQ (hostValue (*q, PS::Global::GlobalTune), 445.0f);
        EXPECT_TRUE (q->getMidiCCHandler().getMappingsTree().isEquivalentTo (mappingsBefore));
        EXPECT_EQ (currentPatchName (*q), "");
    }
}

// Random and mutated chunks: none may crash, hang or corrupt memory (run
// under the sanitizers), and the instance still saves a readable state.
TEST (ProcessorStateChunk, RandomAndMutatedChunksAreHandledSafely)
{
    std::mt19937 random (7);
    auto donor = makeProcessor();
    loadNamedPatch (*donor, "Donor");
    const auto valid = saveState (*donor);
    auto legacy = legacyChunk (39684, 704);
    putLegacyText (legacy, legacyDocument);

    auto p = makeProcessor();
    const auto byte = [&random] { return static_cast<std::uint8_t> (random() & 0xff); };

    for (int round = 0; round < 120; ++round)
    {
        Bytes chunk (round % 4 == 3 ? legacy : valid);

        switch (round % 4)
        {
            case 0: // noise of any size, legacy sizes included
            {
                static const size_t sizes[] = { 3, 9, 64, 5556, 39684 };
                chunk.resize (sizes[random() % 5]);
                std::generate (chunk.begin(), chunk.end(), byte);
                break;
            }
            case 1: // the valid chunk with bytes changed
                for (int i = 0; i < 8; ++i)
                    chunk[random() % chunk.size()] = byte();
                break;
            case 2: // the valid chunk cut short, or with text inserted
                if (random() % 2 == 0)
                    chunk.resize (random() % chunk.size());
                else
                    chunk.insert (chunk.begin() + static_cast<long> (8 + random() % (chunk.size() - 8)), { '<', 'S', '>', '&', '\'' });
                break;
            default: // the long legacy chunk with its text or records changed
                for (int i = 0; i < 16; ++i)
                    chunk[random() % chunk.size()] = byte();
                break;
        }

        restoreState (*p, chunk);
    }

    const auto after = saveState (*p);
    auto check = makeProcessor();
    restoreState (*check, after);
    EXPECT_EQ (saveState (*check), after);
}
