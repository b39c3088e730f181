/*
 * Tests the reverb preset loader: how a request string such as "lrp,4" becomes a preset index, and
 * how each index from 0 to 4 loads its installed XML file into the eight matrix-reverb parameters.
 * It also checks that a bad index or an unreadable file leaves every parameter as it was. The
 * fixture points the common application data folder at a fresh temporary directory and copies the
 * factory presets there, so tests can overwrite preset files freely. On teardown it restores the
 * previous folder and deletes the directory. Parameter values are read back in plain units, in the
 * fixed order of reverbIds.
 */
#include "sequencer/presets/ReverbPresetFile.h"

#include "patchstore/Paths.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
// Index i of every Values array, expected or read back, refers to reverbIds[i], so expected arrays
// below must follow this order.
const std::array<const char*, 8> reverbIds { "MatrixReverbSplit", "MatrixReverbPreDelay", "MatrixReverbSize",
                                             "MatrixReverbDecay", "MatrixReverbModFrequency", "MatrixReverbModDepth",
                                             "MatrixReverbDamping", "MatrixReverbMix" };

using Values = std::array<double, 8>;

// A machine-wide folder of the test's own holding the factory reverb
// presets as the install script copies them.
class ReverbPresetFileTest : public ::testing::Test
{
protected:
    ReverbPresetFileTest()
    {
        // With the folder redirected, ReverbPresetFile::getPresetFile resolves under root, as the
        // full-path check in EachIndexLoadsItsInstalledFile shows.
        Paths::setCommonApplicationDataFolderForTesting (root);
        const juce::File factory (juce::String (ULKA_TEST_DATA_DIR) + "/../src/resources/factory/ReverbPresets");
        // A failed copy, for example a missing factory folder, is reported, but construction goes
        // on and the load tests then fail on their own.
        EXPECT_TRUE (factory.copyDirectoryTo (presets));
    }

    ~ReverbPresetFileTest() override
    {
        // Restores the folder captured in previousRoot, then removes the whole temporary tree,
        // including any preset files a test rewrote.
        Paths::setCommonApplicationDataFolderForTesting (previousRoot);
        root.deleteRecursively();
    }

    Values values()
    {
        Values v {};

        for (size_t i = 0; i < v.size(); ++i)
        {
            auto* param = processor->getParameterState().getParameter (reverbIds[i]);
            // getValue is normalised to 0..1, and convertFrom0to1 turns it back into the
            // parameter's own range. A missing ID reads as -1000 so that expectValues fails on it
            // instead of dereferencing null.
            v[i] = param == nullptr ? -1000.0 : static_cast<double> (param->convertFrom0to1 (param->getValue()));
        }

        return v;
    }

    void expectValues (const Values& expected, const std::string& context)
    {
        const auto actual = values();

        // The 1e-4 tolerance absorbs float error from the round trip through normalised storage;
        // the context string names the preset or case in the failure message.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-4) << reverbIds[i] << ", " << context;
    }

    void writePreset (int index, const juce::String& text)
    {
        // An ASSERT inside a void helper only returns from the helper, so the calling test still
        // runs its load and checks after a failed write.
        ASSERT_TRUE (ReverbPresetFile::getPresetFile (index).replaceWithText (text, false, false, nullptr));
    }

    // Members are initialised before the constructor body runs, so this captures the real folder
    // before the constructor redirects it.
    juce::File previousRoot = Paths::getCommonApplicationDataFolder();
    // A nonexistent child of the temp directory gives each fixture its own empty root.
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("reverb-root", "", false);
    juce::File presets = root.getChildFile ("Application Support/Kestrow/Ulka/ReverbPresets");
    std::unique_ptr<UlkaAudioProcessor> processor = std::make_unique<UlkaAudioProcessor>();
};
}

// The request's trailing signed number is the index. A missing or non-numeric tail gives 0, and a
// number too large to fit comes back as 1000000.
TEST (ReverbPresetFile, TheIndexIsTheSignedNumberAtTheEnd)
{
    struct Case { const char* request; int index; };
    const Case cases[] {
        { "lrp,4", 4 }, { "lrp,0", 0 }, { "lrp,", 0 }, { "lrp", 0 }, { "lrp,5", 5 },
        { "lrp,-1", -1 }, { "lrp,12", 12 }, { "lrp,x", 0 }, { "lrp,99999999999999999999", 1000000 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ReverbPresetFile::readIndex (c.request), c.index) << c.request;
}

TEST_F (ReverbPresetFileTest, EachIndexLoadsItsInstalledFile)
{
    // The values the installed files hold, in parameter order.
    ASSERT_TRUE (ReverbPresetFile::load (processor->getParameterState(), 4));
    // Index 4 is the fifth installed file.
    expectValues ({ 1.0, 0.15, 1.0, 0.92, 0.3, 0.45, -0.4, 0.4 }, "05 Reverb - Fucking Large");

    // "lrp," reads as index 0, so this loads the first file.
    ASSERT_TRUE (ReverbPresetFile::load (processor->getParameterState(), ReverbPresetFile::readIndex ("lrp,")));
    expectValues ({ 1.0, 0.05, 0.1, 0.15, 1.0, 0.1, 0.3, 0.2 }, "01 Reverb - Slapback");

    EXPECT_EQ (ReverbPresetFile::getPresetFile (2).getFullPathName(),
               root.getFullPathName() + "/Application Support/Kestrow/Ulka/ReverbPresets/03 Reverb - Medium.xml");
}

TEST_F (ReverbPresetFileTest, ABadIndexOrFileChangesNothing)
{
    const auto before = values();

    // Valid indices are 0 to 4; 5 and -1 must both fail without touching any parameter.
    EXPECT_FALSE (ReverbPresetFile::load (processor->getParameterState(), 5));
    EXPECT_FALSE (ReverbPresetFile::load (processor->getParameterState(), -1));
    expectValues (before, "indices outside 0-4");

    struct Case { const char* name; const char* text; };
    const Case cases[] {
        { "empty", "" },
        { "not XML", "MatrixReverbMix=0.9" },
        { "cut short", "<ReverbPreset><PARAM id=\"MatrixReverbMix\" value=\"0.9\"/>" },
    };

    for (const auto& c : cases)
    {
        // Each case overwrites the second preset file. The cut-short text holds a complete PARAM
        // element but an unclosed root, so the whole file must be rejected rather than applied in
        // part.
        writePreset (1, c.text);
        EXPECT_FALSE (ReverbPresetFile::load (processor->getParameterState(), 1)) << c.name;
        expectValues (before, c.name);
    }

    // Deleting the file covers the case where the index is valid but its file is gone.
    ASSERT_TRUE (ReverbPresetFile::getPresetFile (1).deleteFile());
    EXPECT_FALSE (ReverbPresetFile::load (processor->getParameterState(), 1));
    expectValues (before, "missing");
}

TEST_F (ReverbPresetFileTest, TheValueIsTheSecondAttributeWhateverItsName)
{
    // Loading index 3 first gives a known baseline that is not the defaults, so the parameters the
    // hand-written file leaves out can be told apart.
    ASSERT_TRUE (ReverbPresetFile::load (processor->getParameterState(), 3));
    const auto large = values();

    writePreset (0, "<?xml version=\"1.0\"?>\n"
                    "<Anything>\n"
                    "  <PARAM value=\"0.9\" id=\"MatrixReverbSplit\"/>\n"           // second attribute is the id: 0
                    "  <X id=\"MatrixReverbPreDelay\" amount=\"0.25 seconds\"/>\n"  // leading number
                    "  <PARAM id=\"MatrixReverbSize\"/>\n"                          // no value: 0
                    "  <PARAM id=\"MatrixReverbDecay\" value=\"1e999\"/>\n"         // not finite: 0
                    "  <PARAM id=\"MatrixReverbModFrequency\" value=\"9\"/>\n"      // clamped to 5
                    "  <PARAM id=\"MatrixReverbDamping\" value=\"abc\"/>\n"         // unreadable: 0
                    "  <PARAM id=\"MatrixReverbDamping\" value=\"0.7\"/>\n"         // only the first counts
                    "  <PARAM id=\"matrixreverbmodDepth\" value=\"0.8\"/>\n"        // the id compares exactly
                    "</Anything>\n");

    // The root tag ("Anything") and the element tag ("X") do not matter: only the id attribute and
    // the second attribute's value are read.
    ASSERT_TRUE (ReverbPresetFile::load (processor->getParameterState(), 0));

    // Mod depth and mix are not named: they keep the large room's values.
    expectValues ({ 0.0, 0.25, 0.0, 0.0, 5.0, large[5], 0.0, large[7] }, "hand-written preset");
}
