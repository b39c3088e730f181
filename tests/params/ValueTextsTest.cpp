/*
 * Tests the text conversions in kestrow::ValueTexts that show parameter values and read typed text
 * back. Each kind of value has a ToText function that gives the shown string and a FromText
 * function that returns an optional. The helpers expectTexts and expectValues run lists of cases
 * through them. Later tests check that divisions and sequencer modes map to and from their index
 * in a name table, and that blank or NaN text gives no value while other unreadable text gives a
 * default. The last test checks that every shown text, read back, gives a value that shows the
 * same text again.
 */
#include "params/ValueTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace vt = kestrow::ValueTexts;

namespace
{
// One expected display: the value passed in and the exact string it must show as.
struct ToTextCase
{
    float value;
    const char* text;
};

// One expected reading: typed text and the value it must read as, within the tolerance passed to
// expectValues.
struct FromTextCase
{
    const char* text;
    float value;
};

void expectTexts (const std::function<juce::String (float)>& toText, const std::vector<ToTextCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (toText (c.value), juce::String (c.text)) << "value " << c.value;
}

void expectValues (const std::function<std::optional<float> (const juce::String&)>& fromText,
                   const std::vector<FromTextCase>& cases, float tolerance = 1.0e-5f)
{
    for (const auto& c : cases)
    {
        const auto value = fromText (c.text);
        // An ASSERT inside the helper returns from the helper, so the first text that gives no
        // value skips the remaining cases of that call.
        ASSERT_TRUE (value.has_value()) << "text \"" << c.text << "\"";
        EXPECT_NEAR (*value, c.value, tolerance) << "text \"" << c.text << "\"";
    }
}

// Values from lo to hi in n steps, both ends included.
std::vector<float> sweep (float lo, float hi, int n)
{
    std::vector<float> values;

    // The loop runs up to i == n, so it gives n + 1 values, and each value is computed from i
    // directly so rounding does not add up step by step; sweep (0, 1, 4) gives 0, 0.25, 0.5, 0.75
    // and 1.
    for (int i = 0; i <= n; ++i)
        values.push_back (lo + (hi - lo) * static_cast<float> (i) / static_cast<float> (n));

    return values;
}
} // namespace

//==============================================================================
TEST (ValueTexts, NumberForms)
{
    // Six significant digits, with trailing zeros dropped and an exponent form once the number is
    // too large or too small, as 1234567 becoming 1.23457e+06 and 0.00005 becoming 5e-05.
    EXPECT_EQ (vt::generalForm (440.0f), "440");
    EXPECT_EQ (vt::generalForm (33.4f), "33.4");
    EXPECT_EQ (vt::generalForm (0.001f), "0.001");
    EXPECT_EQ (vt::generalForm (1234567.0f), "1.23457e+06");
    EXPECT_EQ (vt::generalForm (0.00005f), "5e-05");

    EXPECT_EQ (vt::twoDecimalForm (-6.0206f), "-6.02");
    EXPECT_EQ (vt::twoDecimalForm (0.0f), "0.00");
    EXPECT_EQ (vt::twoDecimalForm (12.345678f), "12.35");

    // Reads the longest number at the start after skipping blanks, so -12.5e1xyz gives -125 and
    // +3/16 stops at the slash; text with no number gives 0, while inf and nan are read as such.
    EXPECT_FLOAT_EQ (vt::leadingNumber ("  -12.5e1xyz"), -125.0f);
    EXPECT_FLOAT_EQ (vt::leadingNumber ("+3/16"), 3.0f);
    EXPECT_FLOAT_EQ (vt::leadingNumber ("abc"), 0.0f);
    EXPECT_FLOAT_EQ (vt::leadingNumber (""), 0.0f);
    EXPECT_TRUE (std::isinf (vt::leadingNumber ("inf")));
    EXPECT_TRUE (std::isnan (vt::leadingNumber ("nan")));
}

TEST (ValueTexts, Level)
{
    // Shows 20 * log10 of the value with two decimals and a sign, so 0.5 gives -6.0206, shown as
    // -6.02 dB; 0.00001, which is -100 dB, and anything lower, including zero and negative values,
    // shows as -INF dB.
    expectTexts ([] (float v) { return vt::levelToText (v); },
                 { { 1.0f, "+0.00 dB" }, { 0.5f, "-6.02 dB" }, { 0.1f, "-20.00 dB" },
                   { 0.00002f, "-93.98 dB" }, { 0.00001f, "-INF dB" }, { 0.000001f, "-INF dB" },
                   { 0.0f, "-INF dB" }, { -1.0f, "-INF dB" } });

    // Reading inverts that as 10 to the power dB / 20, so -99 gives 1.122e-5 and 6 gives 1.995,
    // while -100 and -INF read as silence; text with no number reads as 0 dB, which is 1.
    expectValues (vt::levelFromText,
                  { { "+0.00 dB", 1.0f }, { "-INF dB", 0.0f }, { "-100", 0.0f }, { "-20 dB", 0.1f },
                    { "-99", 1.1220185e-5f }, { "6", 1.9952623f },
                    { "abc", 1.0f } }); // no number: 0 dB

    // Checked alone with a wider tolerance, since -6.02 dB is only about 0.50003, not exactly 0.5.
    const auto half = vt::levelFromText ("-6.02 dB");
    ASSERT_TRUE (half.has_value());
    EXPECT_NEAR (*half, 0.5f, 0.0001f);
}

TEST (ValueTexts, Percentage)
{
    // Shows the value times 100, rounded to a whole number: 0.333 gives 33, and 0.125, which is
    // 12.5, gives 13.
    expectTexts ([] (float v) { return vt::percentageToText (v); },
                 { { 0.5f, "50 %" }, { 0.333f, "33 %" }, { 0.0f, "0 %" }, { 1.0f, "100 %" },
                   { 0.125f, "13 %" } }); // halves round away from zero

    // Reading divides the leading number by 100, so text with no number reads as 0.
    expectValues (vt::percentageFromText,
                  { { "50 %", 0.5f }, { "33", 0.33f }, { "100 %", 1.0f }, { "abc", 0.0f } });
}

TEST (ValueTexts, Pan)
{
    // Shown as left/right, with right = value * 100 rounded and left = 100 - right: 0.3 gives
    // 70/30 and 0.125 gives 87/13.
    expectTexts ([] (float v) { return vt::panToText (v); },
                 { { 0.0f, "100/0" }, { 0.3f, "70/30" }, { 0.5f, "50/50" }, { 1.0f, "0/100" },
                   { 0.125f, "87/13" } });

    // A bare number is the right share; the shown "left/right" reads by its right share.
    expectValues (vt::panFromText,
                  { { "30", 0.3f }, { "70/30", 0.3f }, { " 70 / 30 ", 0.3f }, { "100/0", 0.0f },
                    { "0/100", 1.0f }, { "70/", 0.7f }, { "abc", 0.0f } });
}

TEST (ValueTexts, Cutoff)
{
    // Whole hertz, from 40Hz at 0 to 22000Hz at 1; 0.5 shows 1413Hz and 0.7 shows 5313Hz, so the
    // scale is not linear.
    expectTexts ([] (float v) { return vt::cutoffToText (v); },
                 { { 0.0f, "40Hz" }, { 0.5f, "1413Hz" }, { 0.7f, "5313Hz" }, { 1.0f, "22000Hz" } });

    // Frequencies at or below 40 read as 0 and those at or above 22000 read as 1, so out-of-range
    // text is clamped rather than rejected.
    expectValues (vt::cutoffFromText,
                  { { "40", 0.0f }, { "20", 0.0f }, { "0", 0.0f }, { "-5", 0.0f }, { ".5", 0.0f },
                    { "+1000", 0.0f },  // sorts before "0"
                    { "1000", 0.45730f }, { "1413Hz", 0.5f }, { "5313Hz", 0.7f },
                    { "22000Hz", 1.0f }, { "99999", 1.0f }, { "abc", 0.0f } },
                  1.0e-4f);
}

TEST (ValueTexts, Frequency)
{
    // The general number form with Hz appended, so 430.5 keeps its decimal while 12 shows none.
    expectTexts ([] (float v) { return vt::frequencyToText (v); },
                 { { 440.0f, "440Hz" }, { 0.1f, "0.1Hz" }, { 12.0f, "12Hz" }, { 430.5f, "430.5Hz" } });

    expectValues (vt::frequencyFromText, { { "440Hz", 440.0f }, { "0.1", 0.1f }, { "abc", 0.0f } });
}

TEST (ValueTexts, Mix)
{
    // Mix texts are centred on 0.5, shown as Off. Below it, the first label's share is (0.5 - v) *
    // 200 percent; above it, the second label's share is (v - 0.5) * 200. So 0.333 gives 33.4% Saw
    // and 0.75 gives 50% Square.
    const auto saw = [] (float v) { return vt::mixToText (v, "Saw", "Square"); };
    expectTexts (saw, { { 0.5f, "Off" }, { 0.0f, "100% Saw" }, { 0.333f, "33.4% Saw" },
                        { 0.25f, "50% Saw" }, { 0.75f, "50% Square" }, { 1.0f, "100% Square" } });

    // Reading matches Off and the labels regardless of case and surrounding blanks; when no label
    // matches, the leading number is taken as the value, so 50% Triangle reads as 50.
    const auto readSaw = [] (const juce::String& t) { return vt::mixFromText (t, "Saw", "Square"); };
    expectValues (readSaw,
                  { { "Off", 0.5f }, { " off ", 0.5f }, { "100% Saw", 0.0f }, { "33.4% Saw", 0.333f },
                    { "50% Saw", 0.25f }, { "50% Square", 0.75f }, { "50 % square", 0.75f },
                    { "100% Square", 1.0f },
                    { "0.25", 0.25f }, { "50", 50.0f },  // a bare number is the value itself
                    { "50% Triangle", 50.0f }, { "abc", 0.0f } });

    // Labels with digits and blanks of their own.
    EXPECT_EQ (vt::mixToText (0.25f, "VCO3 Wave", "Noise"), "50% VCO3 Wave");
    // The label is matched as a whole, so the 3 inside VCO3 Wave does not disturb reading the 50
    // before it.
    const auto wave = vt::mixFromText ("50% VCO3 Wave", "VCO3 Wave", "Noise");
    ASSERT_TRUE (wave.has_value());
    EXPECT_FLOAT_EQ (*wave, 0.25f);
}

TEST (ValueTexts, Time)
{
    // Shows value * base seconds in milliseconds: with base 3, 2.2 gives 6600ms and 4.5 gives
    // 13500ms.
    expectTexts ([] (float v) { return vt::timeToText (v, 3); },
                 { { 1.0f, "3000ms" }, { 2.2f, "6600ms" }, { 0.0f, "0ms" }, { 4.5f, "13500ms" } });
    expectTexts ([] (float v) { return vt::timeToText (v, 1); },
                 { { 0.2f, "200ms" }, { 0.01f, "10ms" }, { 10.0f, "10000ms" } });

    // Reading is the inverse, so 6600 with base 3 gives 6600 / (1000 * 3) = 2.2.
    expectValues ([] (const juce::String& t) { return vt::timeFromText (t, 3); },
                  { { "6600", 2.2f }, { "3000ms", 1.0f }, { "abc", 0.0f } });
    expectValues ([] (const juce::String& t) { return vt::timeFromText (t, 1); },
                  { { "200ms", 0.2f }, { "10000ms", 10.0f } });
}

TEST (ValueTexts, Seconds)
{
    // At most three decimals, with trailing zeros dropped, so 0.0005 rounds up to 0.001s and 5
    // shows as 5s.
    expectTexts ([] (float v) { return vt::secondsToText (v); },
                 { { 1.23456f, "1.235s" }, { 0.0f, "0s" }, { 0.0005f, "0.001s" }, { 5.0f, "5s" },
                   { 0.1f, "0.1s" } });

    expectValues (vt::secondsFromText, { { "1.235s", 1.235f }, { "0.1", 0.1f }, { "abc", 0.0f } });
}

TEST (ValueTexts, DivisionTablesAndModes)
{
    // Each table lists the names in index order; intro holds the rate names reversed, so the same
    // name sits at different indices, as 3/16 does at 11 in rate and at 4 in intro.
    const std::vector<const char*> rate { "16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4",
                                          "2/4", "3/8", "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32" };
    const std::vector<const char*> intro { "1/32", "1/16", "1/8T", "1/8", "3/16", "1/4", "3/8", "2/4",
                                           "3/4", "4/4", "5/4", "6/4", "7/4", "8/4", "12/4", "16/4" };
    const std::vector<const char*> delay { "1/32", "1/16T", "1/16", "1/16d", "1/8T", "1/8", "1/8d",
                                           "1/4T", "1/4", "1/4d", "2/4T", "2/4", "2/4d", "4/4" };
    const std::vector<const char*> modes { "->", "<-", "-><-", "Random", "Chord" };

    struct Kind
    {
        const char* name;
        std::function<juce::String (int)> toText;
        std::function<std::optional<int> (const juce::String&)> fromText;
        const std::vector<const char*>& table;
    };

    // Each kind pairs a shower and a reader with the table they must agree with, so one loop
    // checks all four kinds.
    const std::vector<Kind> kinds {
        { "rate", [] (int i) { return vt::rateDivisionToText (i); }, vt::rateDivisionFromText, rate },
        { "intro", [] (int i) { return vt::introDivisionToText (i); }, vt::introDivisionFromText, intro },
        { "delay", [] (int i) { return vt::delayDivisionToText (i); }, vt::delayDivisionFromText, delay },
        { "mode", [] (int i) { return vt::sequencerModeToText (i); }, vt::sequencerModeFromText, modes },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        // top is one past the last index, so it is the first index outside the table.
        const auto top = static_cast<int> (kind.table.size());

        // Every name shows at its index and reads back as that index.
        for (int i = 0; i < top; ++i)
        {
            EXPECT_EQ (kind.toText (i), juce::String (kind.table[static_cast<std::size_t> (i)]));
            EXPECT_EQ (kind.fromText (kind.table[static_cast<std::size_t> (i)]), std::optional<int> (i));
        }

        // Outside the table: the index-0 name.
        for (const auto outside : { -1, top, top + 7, 1000 })
            EXPECT_EQ (kind.toText (outside), juce::String (kind.table[0])) << outside;

        // Any other text is a bare index, cut toward zero; no number is 0.
        EXPECT_EQ (kind.fromText ("3"), std::optional<int> (3));
        // Truncation is toward zero, so 2.9 gives 2 and -2.9 gives -2, not -3; the leading blank
        // is skipped.
        EXPECT_EQ (kind.fromText (" 2.9"), std::optional<int> (2));
        EXPECT_EQ (kind.fromText ("-2.9"), std::optional<int> (-2));
        // Unlike blank text, which gives no value in a later test, text without a number reads as
        // index 0.
        EXPECT_EQ (kind.fromText ("xyz"), std::optional<int> (0));
    }

    // A division's own name wins over its leading number.
    EXPECT_EQ (vt::rateDivisionFromText ("3/16"), std::optional<int> (11));
    EXPECT_EQ (vt::rateDivisionFromText ("12/4"), std::optional<int> (1));
    EXPECT_EQ (vt::introDivisionFromText ("3/16"), std::optional<int> (4));
    // Names match regardless of case and surrounding blanks, so 1/8t finds 1/8T at index 13.
    EXPECT_EQ (vt::rateDivisionFromText (" 1/8t "), std::optional<int> (13));
    EXPECT_EQ (vt::delayDivisionFromText ("1/16D"), std::optional<int> (3));
    EXPECT_EQ (vt::sequencerModeFromText ("random"), std::optional<int> (3));
    // 5 is one past the five modes, so it falls back to the index-0 name.
    EXPECT_EQ (vt::sequencerModeToText (5), "->");

    // Huge and infinite numbers stay defined; the parameter limits them.
    EXPECT_GT (*vt::rateDivisionFromText ("inf"), 15);
    EXPECT_LT (*vt::rateDivisionFromText ("-1e30"), 0);
}

TEST (ValueTexts, ConstantOn)
{
    // Both states show On, and every text, including off, 0 and an empty string, reads as true.
    EXPECT_EQ (vt::constantOnToText (false), "On");
    EXPECT_EQ (vt::constantOnToText (true), "On");

    for (const auto* text : { "off", "Off", "0", "false", "", "On" })
        EXPECT_TRUE (vt::constantOnFromText (text)) << text;
}

TEST (ValueTexts, UnreadableTextsGiveNoValue)
{
    using FloatReader = std::function<std::optional<float> (const juce::String&)>;
    using IntReader = std::function<std::optional<int> (const juce::String&)>;

    const std::vector<std::pair<const char*, FloatReader>> floatReaders {
        { "level", vt::levelFromText },
        { "percentage", vt::percentageFromText },
        { "pan", vt::panFromText },
        { "cutoff", vt::cutoffFromText },
        { "frequency", vt::frequencyFromText },
        { "mix", [] (const juce::String& t) { return vt::mixFromText (t, "Saw", "Square"); } },
        { "time", [] (const juce::String& t) { return vt::timeFromText (t, 3); } },
        { "seconds", vt::secondsFromText },
    };

    const std::vector<std::pair<const char*, IntReader>> intReaders {
        { "rate", vt::rateDivisionFromText },
        { "intro", vt::introDivisionFromText },
        { "delay", vt::delayDivisionFromText },
        { "mode", vt::sequencerModeFromText },
    };

    // Blank text and NaN, with or without a unit after it, give no value from every reader,
    // whereas text such as abc in the earlier tests gives a default.
    for (const auto* text : { "", "   ", "\t", "nan", "NaN dB", "NAN%" })
    {
        for (const auto& [name, reader] : floatReaders)
            EXPECT_FALSE (reader (text).has_value()) << name << " \"" << text << "\"";

        for (const auto& [name, reader] : intReaders)
            EXPECT_FALSE (reader (text).has_value()) << name << " \"" << text << "\"";
    }

    // A signed NaN is no value either, except as a cutoff, where any text that
    // sorts before "0" is the bottom of the range.
    EXPECT_FALSE (vt::percentageFromText ("-nan").has_value());
    EXPECT_FALSE (vt::rateDivisionFromText ("+nan").has_value());
    EXPECT_EQ (vt::cutoffFromText ("-nan"), std::optional<float> (0.0f));

    // Reading a shown pan or a time with a zero base must not give NaN either.
    EXPECT_FALSE (vt::panFromText ("70/nan").has_value());
    // With a base of 0 the reading would divide by zero, so this case must give no value.
    EXPECT_FALSE (vt::timeFromText ("0", 0).has_value());
}

//==============================================================================
// Every shown text, typed back, gives the value it shows.
TEST (ValueTexts, ShownTextsReadBackToTheirValue)
{
    // tolerance and relative combine into the allowed error tolerance + relative * v, so
    // fixed-precision texts use only the first and six-digit texts get a margin that grows with
    // the value.
    struct FloatKind
    {
        const char* name;
        std::function<juce::String (float)> toText;
        std::function<std::optional<float> (const juce::String&)> fromText;
        std::vector<float> values;
        float tolerance; // the resolution of the shown text...
        float relative;  // ...and its share of the value, for six significant digits
    };

    // Each fixed tolerance is half a step of the shown text plus a small margin: percentages and
    // pans show hundredths, hence 0.005, and seconds show thousandths, hence 0.0005.
    const std::vector<FloatKind> kinds {
        { "percentage", [] (float v) { return vt::percentageToText (v); }, vt::percentageFromText,
          sweep (0.0f, 1.0f, 997), 0.005f + 1.0e-6f, 0.0f },
        { "pan", [] (float v) { return vt::panToText (v); }, vt::panFromText,
          sweep (0.0f, 1.0f, 997), 0.005f + 1.0e-6f, 0.0f },
        { "mix", [] (float v) { return vt::mixToText (v, "Saw", "Square"); },
          [] (const juce::String& t) { return vt::mixFromText (t, "Saw", "Square"); },
          sweep (0.0f, 1.0f, 997), 0.00003f, 0.0f },
        { "mix labels with digits", [] (float v) { return vt::mixToText (v, "VCO3 Wave", "Noise"); },
          [] (const juce::String& t) { return vt::mixFromText (t, "VCO3 Wave", "Noise"); },
          sweep (0.0f, 1.0f, 101), 0.00003f, 0.0f },
        { "seconds", [] (float v) { return vt::secondsToText (v); }, vt::secondsFromText,
          sweep (0.0f, 5.0f, 997), 0.0005f + 1.0e-6f, 0.0f },
        { "frequency", [] (float v) { return vt::frequencyToText (v); }, vt::frequencyFromText,
          sweep (0.1f, 12.0f, 997), 1.0e-6f, 1.0e-5f },
        { "time base 3", [] (float v) { return vt::timeToText (v, 3); },
          [] (const juce::String& t) { return vt::timeFromText (t, 3); },
          sweep (0.0f, 4.5f, 997), 1.0e-6f, 1.0e-5f },
        { "time base 1", [] (float v) { return vt::timeToText (v, 1); },
          [] (const juce::String& t) { return vt::timeFromText (t, 1); },
          sweep (0.0f, 10.0f, 997), 1.0e-6f, 1.0e-5f },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);

        for (const auto v : kind.values)
        {
            const auto shown = kind.toText (v);
            const auto read = kind.fromText (shown);
            ASSERT_TRUE (read.has_value()) << shown;
            EXPECT_NEAR (*read, v, kind.tolerance + kind.relative * v) << shown;

            // Beyond landing near v, the reading must show as the identical string, so showing and
            // reading settle after one round trip.
            EXPECT_EQ (kind.toText (*read), shown) << v;
        }
    }

    // The cutoff shows whole hertz: the read value shows the same frequency.
    for (const auto v : sweep (0.0f, 1.0f, 997))
    {
        // Only the strings are compared, not the values, since one whole-hertz text stands for a
        // range of values.
        const auto shown = vt::cutoffToText (v);
        const auto read = vt::cutoffFromText (shown);
        ASSERT_TRUE (read.has_value()) << shown;
        EXPECT_EQ (vt::cutoffToText (*read), shown);
    }

    // The level shows hundredths of a decibel; at -100 dB and below it reads as silence.
    for (const auto v : sweep (0.0f, 1.0f, 997))
    {
        const auto shown = vt::levelToText (v);
        const auto read = vt::levelFromText (shown);
        ASSERT_TRUE (read.has_value()) << shown;

        // log10 of 0 is minus infinity, so the silent case is checked by value instead of in
        // decibels.
        if (shown == "-INF dB")
        {
            EXPECT_EQ (*read, 0.0f);
        }
        else
        {
            // Compared in decibels, within half of the shown hundredth plus a margin.
            EXPECT_NEAR (20.0f * std::log10 (*read), 20.0f * std::log10 (v), 0.005f + 1.0e-4f) << shown;
        }
    }

    // Levels down to -80 dB, below the sweep's smallest nonzero value of 1/997, which is about -60
    // dB.
    for (const auto v : { 0.0001f, 0.00011f, 0.001f, 0.0105f })
    {
        const auto read = vt::levelFromText (vt::levelToText (v));
        ASSERT_TRUE (read.has_value());
        EXPECT_NEAR (20.0f * std::log10 (*read), 20.0f * std::log10 (v), 0.005f + 1.0e-4f);
    }
}
