/*
 * Checks the text form of a preset file: the list of sixty parameter suffixes that fixes the field
 * order, reading one number from a field, parsing a comma-separated text into sixty values, and
 * formatting values back into text. The writing test also checks that createText ends every value
 * with a comma, which is the layout the parse cases accept.
 */
#include "processor/PresetFileTestSupport.h"
#include "processor/TavoPresetFile.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// n fields "1,2,3,...", each followed by a comma.
juce::String countingFields (int n)
{
    // For n = 3 the loop gives "1,2,3,", so parsed field i, counted from zero, must equal i + 1.
    juce::String text;
    for (int i = 1; i <= n; ++i)
        text << i << ",";
    return text;
}
}

TEST (TavoPresetFile, TheListHoldsSixtyDistinctSuffixesInFileOrderWithoutMixOrLockSettings)
{
    const auto& suffixes = TavoPresetFile::getParameterSuffixes();
    // A set drops duplicates, so a size of 60 proves there are sixty distinct entries.
    const std::set<juce::String> distinct (suffixes.begin(), suffixes.end());
    EXPECT_EQ (distinct.size(), 60u);

    // Every position: two entries swapped would misread every file saved.
    for (size_t i = 0; i < ulka::test::modulePresetFieldOrder.size(); ++i)
        EXPECT_EQ (suffixes[i], ulka::test::modulePresetFieldOrder[i]) << "field " << i + 1;

    // None of these may appear anywhere in the list.
    for (const char* leftOut : { "pan", "master", "mute", "solo", "VCFVELFUNC", "vcfkeyscalecurve", "lock", "deactivated" })
        EXPECT_EQ (distinct.count (leftOut), 0u) << leftOut;
}

TEST (TavoPresetFile, ANumberMustStandAloneInItsField)
{
    struct Case { const char* text; bool isNumber; double value; };
    const Case cases[] {
        { " 0.25", true, 0.25 },
        { "1e-3", true, 0.001 },
        { "-24", true, -24.0 },
        { "+.5", true, 0.5 },
        { "7.", true, 7.0 },
        { "2E+2 ", true, 200.0 },
        { "abc", false, 0.0 },
        { "", false, 0.0 },
        { "  ", false, 0.0 },
        { "0.25abc", false, 0.0 },
        { "1e", false, 0.0 },
        { ".", false, 0.0 },
        { "-", false, 0.0 },
        { "1,5", false, 0.0 },
        { "nan", false, 0.0 },
        { "inf", false, 0.0 },
        { "1e999", false, 0.0 },
        { "0x10", false, 0.0 },
    };

    for (const auto& c : cases)
    {
        // An empty result means no number: trailing text, overflow to infinity, nan, inf and hex
        // are refused, while surrounding spaces are allowed.
        const auto value = TavoPresetFile::readNumber (c.text);
        ASSERT_EQ (value.has_value(), c.isNumber) << '"' << c.text << '"';
        if (c.isNumber)
        {
            EXPECT_DOUBLE_EQ (*value, c.value) << '"' << c.text << '"';
        }
    }
}

TEST (TavoPresetFile, TextNeedsAllSixtyNumericFields)
{
    struct Case { juce::String text; bool valid; };
    // Sixty leading numeric fields are required. Extra fields and a missing final comma are
    // accepted, but 59 fields, a non-numeric field or an empty field between two commas fail.
    const Case cases[] {
        { countingFields (60), true },
        { countingFields (61), true },                        // the rest is ignored
        { countingFields (59) + "60", true },                 // last comma missing
        { countingFields (60) + "\r\n", true },
        { countingFields (59), false },
        { countingFields (30) + "abc," + countingFields (29), false },
        { countingFields (30) + "," + countingFields (29), false }, // an empty field
        { {}, false },
        { "<?xml version=\"1.0\"?><patch/>", false },
    };

    for (const auto& c : cases)
    {
        const auto values = TavoPresetFile::parseText (c.text);
        ASSERT_EQ (values.has_value(), c.valid) << c.text;
        if (c.valid)
        {
            for (int i = 0; i < 60; ++i)
                EXPECT_EQ ((*values)[(size_t) i], i + 1.0);
        }
    }
}

TEST (TavoPresetFile, ValuesAreWrittenWithSixSignificantDigitsAndAPoint)
{
    struct Case { double value; const char* text; };
    // Six significant digits: 0.123456789 rounds to 0.123457, 1234567 and 1e-7 switch to exponent
    // form, and 0.7f widened to double, slightly below 0.7, still prints as 0.7.
    const Case cases[] {
        { 24.0, "24" },
        { -1.0, "-1" },
        { 0.0, "0" },
        { 0.5, "0.5" },
        { static_cast<double> (0.7f), "0.7" },
        { 0.123456789, "0.123457" },
        { 1234567.0, "1.23457e+06" },
        { 1.0e-7, "1e-07" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TavoPresetFile::formatValue (c.value), juce::String (c.text));

    TavoPresetFile::Values values {};
    values.fill (0.5);
    const auto text = TavoPresetFile::createText (values);
    // Comparing lengths with and without commas counts the commas: sixty values give sixty, one
    // after each value including the last.
    EXPECT_EQ (text.length() - text.removeCharacters (",").length(), 60);
    EXPECT_TRUE (text.endsWith (","));
    EXPECT_TRUE (text.startsWith ("0.5,0.5,"));
}
