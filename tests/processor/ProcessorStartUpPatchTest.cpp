/*
 * Checks that a new processor instance, with the factory content installed in the machine-wide
 * folder, finds the start-up patch, applies every stored parameter and writes a library file of
 * six patches. A second instance reads that file instead of scanning again, and a damaged file is
 * rebuilt. InstalledFactoryContent installs the folder and removes it again around each test.
 * expectStartedWithTheStartUpPatch checks the patch name, its path, every value, the library and
 * that a held note sounds.
 */
#include "ProcessorTestSupport.h"

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Kw_GzipHandler.h"
#include "patchstore/Paths.h"

#include <gtest/gtest.h>

namespace
{
namespace BI = BrowserIdentifiers;

const juce::String startUpPatch { "Standing On The Shoulders Of Giants V2" };

// The committed factory content installed into the test run's machine-wide
// folder, with a fresh user folder (no library file). Everything is removed
// afterwards, so later instances in this run find no factory patches again.
class InstalledFactoryContent
{
public:
    InstalledFactoryContent()
    {
        // The factory patches are taken from the "src" folder beside the test data directory.
        const auto source = juce::File (ULKA_TEST_DATA_DIR).getSiblingFile ("src").getChildFile ("resources/factory");
        installed = source.copyDirectoryTo (master);
        // Deleting any library file left by an earlier run forces the first instance to scan
        // instead of reading stale content.
        libraryFile.deleteFile();
    }

    ~InstalledFactoryContent()
    {
        master.deleteRecursively();
        libraryFile.deleteFile();
    }

    juce::File patchFile (const juce::String& name) const
    {
        return master.getChildFile ("Presets/Alpha Patches V2/" + name + ".xml");
    }

    const juce::File master { Paths::getPathToMasterPresetsFolder() };
    const juce::File libraryFile { Paths::getUserApplicationDataFolder().getFullPathName()
                                   + "/Application Support/Kestrow/Ulka/ZUZ_md_lib.xml" };
    // Holds the result of copyDirectoryTo; each test asserts it first, because a failed copy would
    // make every later check fail for an unrelated reason.
    bool installed = false;
};

// Every parameter the start-up patch file stores holds the file's value.
void expectParametersHoldTheFile (UlkaAudioProcessor& p, const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    const auto data = juce::ValueTree::fromXml (*xml).getChildWithName (BI::paramDataID);
    // The patch file must carry exactly 657 parameter entries, one per stored parameter.
    ASSERT_EQ (data.getNumChildren(), 657);

    int differing = 0;

    for (const auto& child : data)
    {
        const auto id = child["id"].toString();
        auto* param = p.getParameterState().getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        // The stored value is read as a double, then narrowed to float to match the parameter's
        // denormalised value.
        const auto expected = static_cast<float> (static_cast<double> (child["value"]));
        const auto range = param->getNormalisableRange();
        // The tolerance scales with the range: a 20 to 20000 range allows about 0.2, while a 0 to
        // 1 range allows 1e-5.
        const auto tolerance = 1.0e-5f * (range.end - range.start);
        if (std::abs (param->convertFrom0to1 (param->getValue()) - expected) > tolerance)
        {
            // Mismatches are counted rather than asserted, so one run reports every differing
            // parameter.
            ++differing;
            ADD_FAILURE() << id << " holds " << param->convertFrom0to1 (param->getValue()) << ", the file " << expected;
        }
    }

    EXPECT_EQ (differing, 0);
}

void expectStartedWithTheStartUpPatch (const InstalledFactoryContent& content)
{
    auto p = ulka::test::makeProcessor();

    EXPECT_EQ (p->getPatchManager().currentMetadata[BI::nameID].toString(), startUpPatch);
    EXPECT_EQ (p->getPatchManager().currentPatchFile, content.patchFile (startUpPatch).getFullPathName());
    expectParametersHoldTheFile (*p, content.patchFile (startUpPatch));

    // The scan found the four slot patches and the two starting patches and
    // wrote the library file.
    const auto stored = Kw_GzipHandler::getValueTreeFromFile (content.libraryFile);
    EXPECT_TRUE (stored.hasType (BI::MetadataLibraryID));
    EXPECT_EQ (stored.getNumChildren(), 6);
    EXPECT_TRUE (stored.getChildWithProperty (BI::nameID, startUpPatch).isValid());
    EXPECT_TRUE (stored.getChildWithProperty (BI::nameID, "Mono").isValid());
    EXPECT_EQ (p->getPatchManager().getLibrary().getLibraryTree().getNumChildren(), 6);

    // The start-up patch plays with its effects on.
    ulka::test::prepare (*p, 48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The note-on goes only into the first block and the MIDI buffer is cleared afterwards. The
    // note is held over 40 blocks of 512 samples, which is 20480 samples or about 0.43 s at 48
    // kHz.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)), 0);
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        p->processBlock (buffer, midi);
        midi.clear();
        // Keeps the largest level of channel 0 seen over all blocks.
        peak = std::max (peak, buffer.getMagnitude (0, 512));
    }
    EXPECT_GT (peak, 0.05f);
}
}

TEST (ProcessorStartUpPatch, AFreshInstanceScansTheFactoryFolderAndAppliesTheStartUpPatch)
{
    InstalledFactoryContent content;
    ASSERT_TRUE (content.installed);

    expectStartedWithTheStartUpPatch (content);

    // The next instance reads the library file instead of scanning.
    const auto written = content.libraryFile.getLastModificationTime();
    expectStartedWithTheStartUpPatch (content);
    EXPECT_EQ (content.libraryFile.getLastModificationTime(), written);
}

TEST (ProcessorStartUpPatch, ADamagedLibraryFileIsRebuiltAndTheStartUpPatchStillApplied)
{
    InstalledFactoryContent content;
    ASSERT_TRUE (content.installed);
    // A fresh user folder may lack the directory, so it is created before the text is written into
    // it.
    ASSERT_TRUE (content.libraryFile.getParentDirectory().createDirectory());
    // The later check expects six library children, which shows the unreadable file was replaced
    // by a rescan.
    ASSERT_TRUE (content.libraryFile.replaceWithText ("this is no library"));

    expectStartedWithTheStartUpPatch (content);
}

TEST (ProcessorStartUpPatch, WithoutFactoryContentTheParametersKeepTheirDefaults)
{
    const juce::File libraryFile (Paths::getUserApplicationDataFolder().getFullPathName()
                                  + "/Application Support/Kestrow/Ulka/ZUZ_md_lib.xml");
    // No factory content is installed here and no library file is left, so the instance finds no
    // patch to apply.
    libraryFile.deleteFile();

    auto p = ulka::test::makeProcessor();

    EXPECT_FALSE (p->getPatchManager().currentPatch.isValid());
    EXPECT_EQ (ulka::test::hostValue (*p, "DelayBypass"), 0.0f);
    EXPECT_EQ (ulka::test::hostValue (*p, "KeyboardVoiceMode"), 1.0f);
}
