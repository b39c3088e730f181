/*
 * Checks the sequencer preset file, a single line of 38 comma-terminated numbers in a fixed
 * parameter order, saved from and loaded into the processor's parameter state. The fields table
 * gives each parameter in file order, with its default and one other value inside its range. The
 * fixture gives each test a fresh processor and a scratch folder, and sets or checks every field
 * through either column of the table. Tests cover the id order, the exact bytes of a default save,
 * a round trip, rejection of malformed files with nothing changed, parsing and clamping of odd
 * values, and saves that fail without touching files already there.
 */
#include "sequencer/presets/SequencerPresetFile.h"

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
// The stored fields in file order, each with its default and a value inside
// its range that differs from the default.
struct Field
{
    const char* id;
    double defaultValue;
    double otherValue;
};

// Each otherValue differs from its default, so a field that is skipped or lands in the wrong
// parameter fails the round trip; the order has to match getParameterIds.
const std::array<Field, 38> fields { {
    { "Sequencer1", 60, 10 }, { "Sequencer2", 60, 21 }, { "Sequencer3", 60, 32 }, { "Sequencer4", 60, 43 },
    { "Sequencer5", 60, 54 }, { "Sequencer6", 60, 65 }, { "Sequencer7", 60, 76 }, { "Sequencer8", 60, 127 },
    { "Sequencer1Gate", 0.5, 0.1 }, { "Sequencer2Gate", 0.5, 0.25 }, { "Sequencer3Gate", 0.5, 0.33 }, { "Sequencer4Gate", 0.5, 0.4 },
    { "Sequencer5Gate", 0.5, 0.6 }, { "Sequencer6Gate", 0.5, 0.75 }, { "Sequencer7Gate", 0.5, 0.9 }, { "Sequencer8Gate", 0.5, 1 },
    { "Sequencer1Velo", 64, 0 }, { "Sequencer2Velo", 64, 1 }, { "Sequencer3Velo", 64, 20 }, { "Sequencer4Velo", 64, 40 },
    { "Sequencer5Velo", 64, 80 }, { "Sequencer6Velo", 64, 100 }, { "Sequencer7Velo", 64, 120 }, { "Sequencer8Velo", 64, 127 },
    { "Sequencer2Swing", 0.5, 0.75 }, { "Sequencer4Swing", 0.5, 0.2 }, { "Sequencer6Swing", 0.5, 0.66 }, { "Sequencer8Swing", 0.5, 0 },
    { "SequencerOutput", 0, 1 }, { "SequencerRate", 12, 3 }, { "SequencerSteps", 8, 5 }, { "SequencerStart", 1, 4 },
    { "SequencerStartTavo", 1, 6 }, { "SequencerOctaves", 1, 3 }, { "SequencerMode", 0, 2 }, { "SequencerScale", 0, 17 },
    { "SequencerHold", 0, 2 }, { "SequencerSet", 1, 0 },
} };

class SequencerPresetFileTest : public ::testing::Test
{
protected:
    SequencerPresetFileTest()
    {
        folder.createDirectory();
    }

    ~SequencerPresetFileTest() override
    {
        folder.deleteRecursively();
    }

    double plain (const juce::String& id)
    {
        auto* param = processor->getParameterState().getParameter (id);
        // An unknown id gives -1000, which lies far from every value in the table, so the
        // comparison fails instead of dereferencing null.
        return param == nullptr ? -1000.0 : static_cast<double> (param->convertFrom0to1 (param->getValue()));
    }

    void set (const juce::String& id, double value)
    {
        auto* param = processor->getParameterState().getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        // Plain values go through the parameter's own normalisation, as a host edit would.
        param->setValueNotifyingHost (param->convertTo0to1 (static_cast<float> (value)));
    }

    // value picks the column, &Field::defaultValue or &Field::otherValue.
    void setAll (double Field::*value)
    {
        for (const auto& f : fields)
            set (f.id, f.*value);
    }

    void expectAll (double Field::*value, const juce::String& context)
    {
        for (const auto& f : fields)
            EXPECT_NEAR (plain (f.id), f.*value, 1.0e-5 * juce::jmax (1.0, std::abs (f.*value))) << f.id << ", " << context;
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // A name that does not exist yet, so each test gets a new, empty folder.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("seq-presets", "", false);
    std::unique_ptr<UlkaAudioProcessor> processor = std::make_unique<UlkaAudioProcessor>();
};
}

TEST (SequencerPresetFile, ListsTheThirtyEightIdsInFileOrder)
{
    const auto& ids = SequencerPresetFile::getParameterIds();

    // The message counts fields from 1.
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ (ids[i], juce::String (fields[i].id)) << "field " << i + 1;
}

TEST_F (SequencerPresetFileTest, DefaultsAreWrittenAsOneLineOfCommaTerminatedNumbers)
{
    const auto target = file ("defaults.seq");
    ASSERT_TRUE (SequencerPresetFile::save (processor->getParameterState(), target));

    // Numbers are written in their shortest form (60, 0.5), and the last field ends with a comma
    // too.
    const juce::String expected { "60,60,60,60,60,60,60,60,"
                                  "0.5,0.5,0.5,0.5,0.5,0.5,0.5,0.5,"
                                  "64,64,64,64,64,64,64,64,"
                                  "0.5,0.5,0.5,0.5,"
                                  "0,12,8,1,1,1,0,0,0,1," };

    EXPECT_EQ (target.loadFileAsString(), expected);
    EXPECT_FALSE (target.loadFileAsString().containsAnyOf ("\r\n"));
    // Size equal to the UTF-8 length of the expected text, so no byte-order mark comes first.
    EXPECT_EQ (target.getSize(), (juce::int64) expected.getNumBytesAsUTF8()) << "no byte-order mark, nothing after the last comma";
}

TEST_F (SequencerPresetFileTest, SavingAndLoadingRestoresEveryValue)
{
    setAll (&Field::otherValue);
    const auto target = file ("pattern.seq");
    ASSERT_TRUE (SequencerPresetFile::save (processor->getParameterState(), target));

    // Resetting to defaults makes a load that changed nothing fail the check below.
    setAll (&Field::defaultValue);
    expectAll (&Field::defaultValue, "before loading");

    ASSERT_TRUE (SequencerPresetFile::load (processor->getParameterState(), target));
    expectAll (&Field::otherValue, "after loading");
}

TEST_F (SequencerPresetFileTest, AFileThatIsNoSequencerPresetChangesNothing)
{
    // Starting away from the defaults means a partly applied file would show up as a change.
    setAll (&Field::otherValue);

    juce::String full;

    // Thirty-eight well-formed fields of "1,"; each case breaks this one way.
    for (int i = 0; i < 38; ++i)
        full << "1,";

    // Replaces field index with text and joins the fields again with commas.
    const auto withField = [&full] (int index, const juce::String& text)
    {
        auto parts = juce::StringArray::fromTokens (full, ",", "");
        parts.set (index, text);
        return parts.joinIntoString (",");
    };

    struct Case { const char* name; juce::String text; };
    const Case cases[] {
        { "ten fields", "1,2,3,4,5,6,7,8,0.1,0.2," },
        { "thirty-seven fields", full.dropLastCharacters (2) },
        { "a field of letters", withField (20, "abc") },
        { "an empty field", withField (3, "") },
        { "a number with text after it", withField (5, "12abc") },
        { "a number too large for a double", withField (9, "1e999") },
        { "not a number", withField (9, "nan") },
        { "an empty file", "" },
        { "other text", "<?xml version=\"1.0\"?><pattern/>" },
    };

    for (const auto& c : cases)
    {
        const auto target = file (juce::String (c.name) + ".seq");
        // Written as plain bytes, with no Unicode header and no line-ending conversion.
        ASSERT_TRUE (target.replaceWithText (c.text, false, false, nullptr));
        EXPECT_FALSE (SequencerPresetFile::load (processor->getParameterState(), target)) << c.name;
        // Rejection is all or nothing: even 37 valid fields leave every parameter as it was.
        expectAll (&Field::otherValue, c.name);
    }

    EXPECT_FALSE (SequencerPresetFile::load (processor->getParameterState(), file ("missing.seq")));
    EXPECT_FALSE (SequencerPresetFile::load (processor->getParameterState(), folder));
    // An empty File is what a cancelled file chooser gives.
    EXPECT_FALSE (SequencerPresetFile::load (processor->getParameterState(), juce::File()));
    expectAll (&Field::otherValue, "missing file, folder, cancelled chooser");
}

TEST_F (SequencerPresetFileTest, ValuesAreReadAsNumbersAndClampedIntoTheirRanges)
{
    juce::StringArray parts;

    // Starts from the in-range other values as text.
    for (const auto& f : fields)
        parts.add (juce::String (f.otherValue));

    parts.set (0, "1e2");       // a note in exponent form
    parts.set (1, " 7 ");       // spaces around a number
    parts.set (16, "500");      // velocity above its range
    parts.set (9, "-3");        // gate below its range
    parts.set (33, "0");        // octaves start at 1
    parts.add ("99");           // fields after the 38th are ignored
    parts.add ("junk");

    const auto target = file ("odd.seq");
    ASSERT_TRUE (target.replaceWithText (parts.joinIntoString (",") + ",", false, false, nullptr));
    // Extra fields after the 38th do not make the load fail.
    ASSERT_TRUE (SequencerPresetFile::load (processor->getParameterState(), target));

    // "1e2" reads as 100 and " 7 " as 7.
    EXPECT_EQ (plain ("Sequencer1"), 100.0);
    EXPECT_EQ (plain ("Sequencer2"), 7.0);
    // 500 is clamped to the top of the velocity range, 127; -3 to gate 0; 0 to octave 1.
    EXPECT_EQ (plain ("Sequencer1Velo"), 127.0);
    EXPECT_EQ (plain ("Sequencer2Gate"), 0.0);
    EXPECT_EQ (plain ("SequencerOctaves"), 1.0);
    // SequencerSet is the 38th field with value 0; the extra 99 after it must not be read into it.
    EXPECT_EQ (plain ("SequencerSet"), 0.0);
}

TEST_F (SequencerPresetFileTest, AFailedSaveLeavesNoFileAndAnExistingOneAsItWas)
{
    // Root may write anywhere, so the folder is made impossible instead: it
    // would lie inside a plain file.
    const auto plainFile = file ("plain.txt");
    ASSERT_TRUE (plainFile.replaceWithText ("keep", false, false, nullptr));
    // A path beneath a plain file cannot be made, and the save must not create the sub folder.
    EXPECT_FALSE (SequencerPresetFile::save (processor->getParameterState(), plainFile.getChildFile ("sub/p.seq")));
    EXPECT_FALSE (plainFile.getChildFile ("sub").exists());

    // A folder in the way of the target is not replaced.
    const auto folderTarget = file ("taken.seq");
    ASSERT_TRUE (folderTarget.getChildFile ("inside.txt").create().wasOk());
    // A folder at the target path is kept, with its contents.
    EXPECT_FALSE (SequencerPresetFile::save (processor->getParameterState(), folderTarget));
    EXPECT_TRUE (folderTarget.getChildFile ("inside.txt").existsAsFile());

    EXPECT_FALSE (SequencerPresetFile::save (processor->getParameterState(), juce::File()));
    // None of the failed saves touched the plain file.
    EXPECT_EQ (plainFile.loadFileAsString(), "keep");
}
