#include "host/HostFixture.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace ulka::test
{
// A project saved from one instance reopens in another: the state travels
// through the VST3 client's own stream, and every automatable parameter comes
// back as it was.
TEST_F (HostFixture, AStateSavedFromOneInstanceRestoresIntoAnother)
{
    auto source = load (48000.0, 512);
    auto target = load (48000.0, 512);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    const auto& sourceParams = source->getParameters();
    const auto& targetParams = target->getParameters();
    ASSERT_GT (sourceParams.size(), 753);
    ASSERT_EQ (sourceParams.size(), targetParams.size());

    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    int randomised = 0;

    // The layout's 753; the client's own parameters behind them are not ours.
    for (int i = 0; i < 753; ++i)
    {
        if (! sourceParams[i]->isAutomatable())
            continue;

        sourceParams[i]->setValueNotifyingHost (unit (random));
        ++randomised;
    }

    ASSERT_EQ (randomised, 656) << "the 657 real parameters less the one that is not automatable";

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);
    target->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (int i = 0; i < 753; ++i)
    {
        if (! sourceParams[i]->isAutomatable())
            continue;

        // The host keeps the value it sent, the plug-in the value its range
        // snaps it to: compare what the host shows.
        EXPECT_EQ (targetParams[i]->getCurrentValueAsText(), sourceParams[i]->getCurrentValueAsText())
            << "host index " << i << " (" << sourceParams[i]->getName (64) << ")";
    }

    // Exactly: the restored instance saves the very state it was given.
    juce::MemoryBlock again;
    target->getStateInformation (again);
    EXPECT_TRUE (again == state);
}

namespace
{
const char* const privateTrailerName = "JUCEPrivateData";
constexpr size_t privateTrailerNameSize = 15;

// JUCE's VST3 hosting keeps a plug-in's state as the component's stream,
// base64 in its own XML.
juce::MemoryBlock componentStreamOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock stream;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (const auto* component = xml->getChildByName ("IComponent"))
            stream.fromBase64Encoding (component->getAllSubText());

    return stream;
}

juce::MemoryBlock hostStateWith (const juce::MemoryBlock& componentStream)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentStream.toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

void writeTrailerSize (juce::MemoryBlock& stream, juce::uint64 size)
{
    const auto at = stream.getSize() - privateTrailerNameSize - sizeof (juce::uint64);
    for (size_t i = 0; i < sizeof (juce::uint64); ++i)
        stream[at + i] = static_cast<char> ((size >> (8 * i)) & 0xff);
}

// The chunk with its trailer's contents replaced: the client writes eight zero
// bytes, its private data (a value tree in JUCE's binary form), the data's
// size and the trailer's name.
juce::MemoryBlock withPrivateData (const juce::MemoryBlock& chunk, const juce::MemoryBlock& privateData)
{
    const auto sizeAt = chunk.getSize() - privateTrailerNameSize - sizeof (juce::uint64);
    const auto oldSize = static_cast<size_t> (juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (chunk.getData()) + sizeAt));
    const auto pluginPart = sizeAt - oldSize - sizeof (juce::uint64);

    juce::MemoryOutputStream out;
    out.write (chunk.getData(), pluginPart);
    out.writeInt64 (0);
    out.write (privateData.getData(), privateData.getSize());
    out.writeInt64 (static_cast<juce::int64> (privateData.getSize()));
    out.write (privateTrailerName, privateTrailerNameSize);
    return out.getMemoryBlock();
}

// Private data whose counts claim far more than the data holds, or nests
// deeper than any reader's stack: a reader that trusted them would loop or
// allocate for minutes, or run off its stack.
std::vector<juce::MemoryBlock> privateDataThatDoesNotFit()
{
    std::vector<juce::MemoryBlock> data;

    {
        juce::MemoryOutputStream out;
        out.writeString (privateTrailerName);
        out.writeCompressedInt (0x7fffffff); // properties
        data.push_back (out.getMemoryBlock());
    }
    {
        juce::MemoryOutputStream out;
        out.writeString (privateTrailerName);
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        out.writeCompressedInt (7);
        out.writeByte (7); // an array of
        out.writeCompressedInt (0x7fffffff); // elements
        data.push_back (out.getMemoryBlock());
    }
    {
        juce::MemoryOutputStream out;
        out.writeString (privateTrailerName);
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        out.writeCompressedInt (0x7fffffff);
        out.writeByte (8); // binary data of that many bytes
        data.push_back (out.getMemoryBlock());
    }
    {
        juce::MemoryOutputStream out;
        out.writeString (privateTrailerName);
        out.writeCompressedInt (0);
        out.writeCompressedInt (0x7fffffff); // children
        data.push_back (out.getMemoryBlock());
    }
    {
        juce::MemoryOutputStream out;

        for (int depth = 0; depth < 200000; ++depth)
        {
            out.writeString ("n");
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
        }

        data.push_back (out.getMemoryBlock());
    }

    return data;
}

// Deterministic damage to a real chunk: cut short anywhere (densely in the
// client's trailer at its end), single and multiple bit flips (half of them in
// the trailer), trailer sizes that do not fit the chunk, and trailers whose
// contents do not fit themselves.
std::vector<juce::MemoryBlock> damagedVersionsOf (const juce::MemoryBlock& chunk)
{
    std::vector<juce::MemoryBlock> damaged;
    const auto size = chunk.getSize();
    const size_t trailerRegion = 64;

    const auto truncated = [&] (size_t length) { damaged.emplace_back (chunk.getData(), length); };

    for (size_t cut = 1; cut <= trailerRegion; ++cut)
        truncated (size - cut);

    for (size_t length = 0; length < size - trailerRegion; length += std::max<size_t> (1, size / 500))
        truncated (length);

    std::mt19937 random (95);
    const auto anyByte = [&] { return std::uniform_int_distribution<size_t> (0, size - 1) (random); };
    const auto trailerByte = [&] { return std::uniform_int_distribution<size_t> (size - trailerRegion, size - 1) (random); };
    const auto anyBit = [&] { return std::uniform_int_distribution<int> (0, 7) (random); };

    for (int i = 0; i < 1200; ++i)
    {
        auto copy = chunk;
        const int flips = 1 + (i % 4);

        for (int f = 0; f < flips; ++f)
        {
            const auto at = (i % 2 == 0) ? trailerByte() : anyByte();
            copy[at] = static_cast<char> (copy[at] ^ (1 << anyBit()));
        }

        damaged.push_back (std::move (copy));
    }

    std::vector<juce::uint64> sizes { size - privateTrailerNameSize - 2 * sizeof (juce::uint64) + 1,
                                      size, size + 1, 2 * size,
                                      0x7fffffffull, 0x80000000ull, 0xffffffffull, 0x100000000ull,
                                      0x000400000000001dull, 0x7fffffffffffffffull, 0x8000000000000000ull,
                                      ~0ull, ~0ull - 1 };

    for (juce::uint64 bit = 0; bit < 64; ++bit)
        sizes.push_back (1ull << bit);

    std::uniform_int_distribution<juce::uint64> any64;

    while (sizes.size() < 400)
        sizes.push_back (any64 (random));

    for (const auto trailerSize : sizes)
    {
        auto copy = chunk;
        writeTrailerSize (copy, trailerSize);
        damaged.push_back (std::move (copy));
    }

    for (const auto& privateData : privateDataThatDoesNotFit())
        damaged.push_back (withPrivateData (chunk, privateData));

    return damaged;
}
}

// A project with a damaged chunk must not take the host down or hang it when
// it opens: the client's trailer is read only where it fits in the chunk and
// its counts fit in the trailer, and whatever reaches the instrument is read
// without trusting it. Afterwards the instance still takes a good chunk
// exactly.
TEST_F (HostFixture, DamagedChunksNeverCrashAndAGoodChunkStillRestoresExactly)
{
    auto instance = load (48000.0, 512);
    ASSERT_NE (instance, nullptr);

    const auto& params = instance->getParameters();
    std::mt19937 random (17);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int i = 0; i < 753 && i < params.size(); ++i)
        if (params[i]->isAutomatable())
            params[i]->setValueNotifyingHost (unit (random));

    // The client keeps its bypass switch in its trailer: on here, so that the
    // good chunk's trailer has to be read, not only skipped.
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    bypass->setValueNotifyingHost (1.0f);

    juce::MemoryBlock good;
    instance->getStateInformation (good);
    const auto goodStream = componentStreamOf (good);
    ASSERT_GT (goodStream.getSize(), 200u);
    ASSERT_EQ (0, std::memcmp (static_cast<const char*> (goodStream.getData()) + goodStream.getSize() - privateTrailerNameSize,
                               privateTrailerName, privateTrailerNameSize))
        << "the client appends its own trailer; the damage below aims at it";

    // The shortest chunk that claims far more trailer than it holds.
    const unsigned char shortest[] = { 0x1d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00,
                                       'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a' };
    auto damaged = damagedVersionsOf (goodStream);
    damaged.emplace (damaged.begin(), shortest, sizeof (shortest));
    ASSERT_GE (damaged.size(), 2000u);

    for (const auto& chunk : damaged)
    {
        const auto state = hostStateWith (chunk);
        instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    }

    // Start from elsewhere, so that the good chunk has something to change.
    // Every module unlocked: a locked module keeps its values through a
    // restore, and the lamps follow the host's lock switches on the message
    // thread.
    for (int i = 0; i < 753 && i < params.size(); ++i)
        if (params[i]->isAutomatable())
            params[i]->setValueNotifyingHost (params[i]->getName (64).endsWith (" Lock") ? 0.0f : unit (random));

    bypass->setValueNotifyingHost (0.0f);

    // The instance's own message thread takes up the unlocks a moment later;
    // until then a restore rightly keeps the modules that are still locked.
    bool exact = false;

    for (const auto giveUp = juce::Time::getMillisecondCounter() + 5000;
         ! exact && juce::Time::getMillisecondCounter() < giveUp;)
    {
        juce::Thread::sleep (30);
        instance->setStateInformation (good.getData(), static_cast<int> (good.getSize()));
        juce::MemoryBlock again;
        instance->getStateInformation (again);
        exact = componentStreamOf (again) == goodStream;
    }

    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_TRUE (exact);
}
}

namespace ulka::test
{
namespace
{
// The instrument's own chunk inside a host state: magic, the text's length
// (little-endian), the XML text; the client's trailer follows.
juce::ValueTree instrumentStateOf (const juce::MemoryBlock& hostState)
{
    const auto stream = componentStreamOf (hostState);
    const auto* bytes = static_cast<const char*> (stream.getData());

    if (stream.getSize() < 9 || std::memcmp (bytes, "\x56\x43\x32\x21", 4) != 0)
        return {};

    const auto length = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (length > stream.getSize() - 8)
        return {};

    if (const auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + 8, static_cast<int> (length))))
        return juce::ValueTree::fromXml (*xml);

    return {};
}

// Each module's "solo", "mute" and "lock" and the six group switches as the
// plug-in's own state holds them, "0"/"1" each ("?" where it holds none).
std::string moduleSwitchesOf (const juce::ValueTree& state)
{
    const auto data = state.getChildWithName ("patch").getChildWithName ("parameter_data");

    const auto bit = [&data] (const juce::String& id)
    {
        const auto param = data.getChildWithProperty ("id", id);
        return param.isValid() ? (static_cast<double> (param.getProperty ("value")) >= 0.5 ? '1' : '0') : '?';
    };

    std::string text;

    for (const char* suffix : { "solo", "mute", "lock" })
    {
        text += suffix;
        text += ' ';

        for (int m = 1; m <= 8; ++m)
            text += bit ("voice" + juce::String (m) + suffix);

        text += ", ";
    }

    text += "groups ";

    for (const char* id : { "LowerModuleSolo", "LowerModuleMute", "LowerModuleLock",
                            "UpperModuleSolo", "UpperModuleMute", "UpperModuleLock" })
        text += bit (id);

    return text;
}

// The rhythm, the eight step velocities and the four swings as the plug-in's
// own state holds them: "rhythm 3, velocities 38 127 ..., swings 0.90 ...".
std::string rhythmShapeOf (const juce::ValueTree& state)
{
    const auto data = state.getChildWithName ("patch").getChildWithName ("parameter_data");

    const auto value = [&data] (const juce::String& id, int decimals)
    {
        const auto param = data.getChildWithProperty ("id", id);
        return param.isValid() ? juce::String (static_cast<double> (param.getProperty ("value")), decimals) : juce::String ("?");
    };

    juce::String text = "rhythm " + value ("SequencerRhythm", 0) + ", velocities";

    for (int step = 1; step <= 8; ++step)
        text << " " << value ("Sequencer" + juce::String (step) + "Velo", 0);

    text << ", swings";

    for (const char* id : { "Sequencer2Swing", "Sequencer4Swing", "Sequencer6Swing", "Sequencer8Swing" })
        text << " " << value (id, 2);

    return text.toStdString();
}

// Blocks as a host plays them, with the host's messages between: a group
// switch reaches its modules in the audio thread's blocks.
void playFor (juce::AudioPluginInstance& plugin, int numBlocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    for (int b = 0; b < numBlocks; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}
}

// A project reopens with its modules' own Solo, Mute and Lock, also where a
// module differs from its group's switch, and with the velocities and swings
// the user shaped after choosing a rhythm: saved from the plug-in as a host
// sets parameters, reopened in a fresh instance, played, and read back from
// the plug-in's own state.
TEST_F (HostFixture, SoloedMutedAndLockedModulesAndShapedRhythmsReopenAsSaved)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::pair<const char*, float>>> steps; // normalised; blocks played after each
        std::string (*read) (const juce::ValueTree&);
        std::string expected;
    };

    const Case cases[] {
        { "module 5 soloed", { { { "voice5solo", 1.0f } } }, moduleSwitchesOf,
          "solo 00001000, mute 00000000, lock 00000000, groups 000000" },
        { "module 3 muted", { { { "voice3mute", 1.0f } } }, moduleSwitchesOf,
          "solo 00000000, mute 00100000, lock 00000000, groups 000000" },
        { "upper Solo on, then module 5 un-soloed", { { { "UpperModuleSolo", 1.0f } }, { { "voice5solo", 0.0f } } },
          moduleSwitchesOf, "solo 00000111, mute 00000000, lock 00000000, groups 000100" },
        { "upper Lock on, then module 6 unlocked", { { { "UpperModuleLock", 1.0f } }, { { "voice6lock", 0.0f } } },
          moduleSwitchesOf, "solo 00000000, mute 00000000, lock 00001011, groups 000001" },
        // Rhythm 3 plays every step with the swings 0.25, 0.75, 0.5, 0.5.
        { "rhythm 3, then step 1's velocity and the 2 swing edited",
          { { { "SequencerRhythm", 3.0f / 14.0f } }, { { "Sequencer1Velo", 38.0f / 127.0f }, { "Sequencer2Swing", 0.9f } } },
          rhythmShapeOf, "rhythm 3, velocities 38 127 127 127 127 127 127 127, swings 0.90 0.75 0.50 0.50" },
    };

    const auto indices = hostIndices();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto source = loadAtLayoutDefaults (48000.0, 512);
        ASSERT_NE (source, nullptr);
        source->prepareToPlay (48000.0, 512);
        playFor (*source, 8); // the restore of the defaults taken up before the host sets anything

        for (const auto& step : c.steps)
        {
            for (const auto& [id, value] : step)
                source->getParameters()[indices.at (id)]->setValueNotifyingHost (value);

            playFor (*source, 8);
        }

        juce::MemoryBlock saved;
        source->getStateInformation (saved);
        ASSERT_EQ (c.read (instrumentStateOf (saved)), c.expected) << "the saved project";

        auto reopened = load (48000.0, 512);
        ASSERT_NE (reopened, nullptr);
        reopened->prepareToPlay (48000.0, 512);
        reopened->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        playFor (*reopened, 8);

        juce::MemoryBlock again;
        reopened->getStateInformation (again);
        EXPECT_EQ (c.read (instrumentStateOf (again)), c.expected) << "the reopened project";
    }
}
}
