#include "host/HostFixture.h"
#include "support/SlowUserFolder.h"

#include <cmath>

namespace ulka::test
{
namespace
{
// Runs the instance like a host: prepare, then a number of blocks. A chord
// starts in the first block and ends halfway. Every sample must be a finite
// number within the output clipper's reach. Returns the largest absolute sample.
float renderBlocks (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, int numBlocks)
{
    plugin.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    for (int b = 0; b < numBlocks; ++b)
    {
        buffer.clear();
        midi.clear();

        for (const int note : { 48, 60, 64, 67 })
        {
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), blockSize / 2);
            else if (b == numBlocks / 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        }

        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = buffer.getSample (ch, i);
                EXPECT_TRUE (std::isfinite (s));
                EXPECT_LE (std::abs (s), 1.5f);
                peak = std::max (peak, std::abs (s));
            }
    }

    plugin.releaseResources();
    return peak;
}

// The plug-in's user patch folder and the library file it writes after a
// scan, below this process's (isolated) home.
juce::File userPatchFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Audio/Presets/Kestrow/Ulka");
}

juce::File libraryFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Application Support/Kestrow/Ulka/ZUZ_md_lib.xml");
}
}

TEST_F (HostFixture, BundleIsDescribedAsTheKestrowInstrument)
{
    ASSERT_TRUE (bundle().isDirectory()) << bundle().getFullPathName();

    const auto desc = describe();
    EXPECT_EQ (desc.name, "Ulka");
    EXPECT_EQ (desc.manufacturerName, "Kestrow");
    EXPECT_EQ (desc.version, "2.5.1");
    EXPECT_TRUE (desc.isInstrument);
    EXPECT_TRUE (desc.category.contains ("Instrument"));
    EXPECT_TRUE (desc.category.contains ("Synth"));
    EXPECT_EQ (desc.numInputChannels, 0);
    EXPECT_EQ (desc.numOutputChannels, 2);
}

TEST_F (HostFixture, InstanceAnswersLikeAnInstrument)
{
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Ulka");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
    // JUCE's VST3 hosting lists programs only through a program-change
    // parameter, which a plug-in with a single program does not expose; the
    // program itself is checked on the processor directly.
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (HostFixture, RendersAtEveryRateAndBlockSize)
{
    auto plugin = load (44100.0, 512);
    ASSERT_NE (plugin, nullptr);

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int block : { 1, 64, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block));
            // Roughly a quarter second per combination, at least a few blocks.
            const int blocks = std::max (4, static_cast<int> (rate / 4.0) / block);
            renderBlocks (*plugin, rate, block, blocks);
        }
}

TEST_F (HostFixture, StateSurvivesASaveAndRestore)
{
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto other = load (48000.0, 512);
    ASSERT_NE (other, nullptr);
    other->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));

    juce::MemoryBlock again;
    other->getStateInformation (again);
    EXPECT_EQ (saved, again);

    // A chunk of rubbish must be ignored, never crash the instance.
    const char rubbish[] = "not a state chunk at all";
    other->setStateInformation (rubbish, static_cast<int> (sizeof (rubbish)));
    renderBlocks (*other, 48000.0, 512, 8);
}

// Hosts create and release instances back to back. Each instance here scans
// a user folder that holds the start-up patch (so it loads at construction)
// and a file of 100,000 nested elements (about 700 kB) that keeps the scan
// busy, and is released right after a short chord, while the plug-in's own
// message thread is still running what the construction queued for it.
TEST_F (HostFixture, FiftyInstancesCreatedAndReleasedOverASlowUserFolder)
{
    const auto folder = userPatchFolder();
    ASSERT_TRUE (folder.createDirectory());
    const juce::File startUpPatch (juce::String (ULKA_TEST_DATA_DIR)
                                   + "/../src/resources/factory/Presets/Alpha Patches V2/Standing On The Shoulders Of Giants V2.xml");
    ASSERT_TRUE (startUpPatch.copyFileTo (folder.getChildFile (startUpPatch.getFileName())));

    ASSERT_TRUE (writeDeeplyNestedPatch (folder.getChildFile ("Deeply Nested.xml")));

    for (int i = 0; i < 50; ++i)
    {
        SCOPED_TRACE ("instance " + juce::String (i + 1));

        // Without a library file every instance scans the folders.
        libraryFile().deleteFile();
        auto plugin = load (48000.0, 512);
        ASSERT_NE (plugin, nullptr);

        if (i % 2 == 0)
        {
            EXPECT_GT (renderBlocks (*plugin, 48000.0, 512, 8), 0.0f);
        }
    }

    folder.deleteRecursively();
    libraryFile().deleteFile();
}
}
