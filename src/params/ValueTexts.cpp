/*
 * Converts parameter values to display text and back. It covers levels in decibels, whole
 * percentages, pan as left/right shares, filter cutoff on a fourth-power hertz curve, two-sided
 * mixes, times, and names taken from fixed division and mode tables. Parsing reads a leading
 * number, so trailing units such as "dB", "Hz" or "ms" are skipped. Most FromText readers return
 * an empty optional for text they can't read. The Texts factories pair one formatter with one
 * reader and a shared ReadFallback, so a failed read yields the attached parameter's current
 * value, or the given default before a parameter is attached.
 */
#include "params/ValueTexts.h"

#include <array>
#include <cmath>
#include <limits>

namespace kestrow::ValueTexts
{
namespace
{
// A name's position in its table is the index the parser returns and the formatter takes; rate
// runs from longest to shortest, intro from shortest to longest.
constexpr std::array<const char*, numRateDivisions> rateDivisions {
    "16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4",
    "2/4", "3/8", "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32"
};

constexpr std::array<const char*, numIntroDivisions> introDivisions {
    "1/32", "1/16", "1/8T", "1/8", "3/16", "1/4", "3/8", "2/4",
    "3/4", "4/4", "5/4", "6/4", "7/4", "8/4", "12/4", "16/4"
};

constexpr std::array<const char*, numDelayDivisions> delayDivisions {
    "1/32", "1/16T", "1/16", "1/16d", "1/8T", "1/8", "1/8d",
    "1/4T", "1/4", "1/4d", "2/4T", "2/4", "2/4d", "4/4"
};

constexpr std::array<const char*, numSequencerModes> sequencerModes {
    "->", "<-", "-><-", "Random", "Chord"
};

// The result is the name at the index, with out-of-range indices mapped to the first entry. For
// example, rateDivisionName (20) and rateDivisionName (-1) both give "16/4".
template <std::size_t N>
juce::String nameAt (const std::array<const char*, N>& table, int index)
{
    // Index 0 stands in for anything outside the table.
    const auto i = (index >= 1 && index < static_cast<int> (N)) ? static_cast<std::size_t> (index) : 0u;
    return table[i];
}

// The text is trimmed and then compared case-insensitively in table order, and the first match
// wins. For example, " 1/8t" gives 13 in rateDivisions.
template <std::size_t N>
std::optional<int> indexOfName (const std::array<const char*, N>& table, const juce::String& text)
{
    const auto trimmed = text.trim();

    for (std::size_t i = 0; i < N; ++i)
        if (trimmed.equalsIgnoreCase (table[i]))
            return static_cast<int> (i);

    return std::nullopt;
}

struct NumberReading
{
    float value = 0.0f;
    bool found = false;                    // false: the text starts with no number
    juce::String::CharPointerType rest;    // what follows the number
};

// The double is read from the start of the text and narrowed to float. found is true only when the
// end pointer moved past the leading blanks, that is, when some number was actually consumed.
NumberReading readNumber (juce::String::CharPointerType text)
{
    const auto start = text.findEndOfWhitespace();
    auto end = text;
    const auto value = juce::CharacterFunctions::readDoubleValue (end);
    return { static_cast<float> (value), end != start, end };
}

bool hasNothingToRead (const juce::String& text)
{
    return ! text.containsNonWhitespaceChars();
}

// The leading number, or nothing for an empty text or one that reads as NaN.
std::optional<float> readableNumber (const juce::String& text)
{
    if (hasNothingToRead (text))
        return std::nullopt;

    const auto x = leadingNumber (text);

    if (std::isnan (x))
        return std::nullopt;

    return x;
}

std::optional<float> unlessNaN (float value)
{
    if (std::isnan (value))
        return std::nullopt;

    return value;
}

// Cut toward zero. Limited first so that infinities and huge numbers stay
// defined; the parameter limits the index to its own range afterwards.
int truncatedIndex (float x)
{
    // For example, 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int> (juce::jlimit (-1.0e9f, 1.0e9f, x));
}

// Numeric text becomes an index, so "3.7" gives 3. Blank text or a NaN reading gives nothing.
std::optional<int> readIndex (const juce::String& text)
{
    if (const auto x = readableNumber (text))
        return truncatedIndex (*x);

    return std::nullopt;
}

// Halves away from zero (2.5 gives 3), unlike juce::roundToInt.
long long roundHalfAway (double x)
{
    // Non-finite input gives 0, and the clamp keeps llround inside the long long range.
    if (! std::isfinite (x))
        return 0;

    return std::llround (juce::jlimit (-1.0e15, 1.0e15, x));
}
} // namespace

//==============================================================================
juce::String rateDivisionName (int index)  { return nameAt (rateDivisions, index); }
juce::String introDivisionName (int index) { return nameAt (introDivisions, index); }
juce::String delayDivisionName (int index) { return nameAt (delayDivisions, index); }
juce::String sequencerModeName (int mode)  { return nameAt (sequencerModes, mode); }

juce::String generalForm (float number)   { return juce::String (number); }
juce::String twoDecimalForm (float number) { return juce::String (number, 2); }

// The found flag is dropped here, so callers screen for blank text or NaN themselves.
float leadingNumber (const juce::String& text)
{
    return readNumber (text.getCharPointer()).value;
}

//==============================================================================
juce::String levelToText (float gain, int)
{
    auto decibels = -100.0f;

    // Gain of 0 or less stays at -100. Otherwise 20 times log10 maps 0.5 to -6.02 and 2 to +6.02,
    // and anything at or below -100 dB is shown as "-INF dB".
    if (gain > 0.0f)
        decibels = juce::jmax (20.0f * std::log10 (gain), -100.0f);

    if (decibels <= -100.0f)
        return "-INF dB";

    // Zero and positive levels get a plus sign, so gain 1 gives "+0.00 dB".
    return (decibels >= 0.0f ? "+" : "") + twoDecimalForm (decibels) + " dB";
}

std::optional<float> levelFromText (const juce::String& text)
{
    // This is the inverse of levelToText: "-6 dB" gives about 0.501, and -100 or lower gives gain
    // 0 to match "-INF dB".
    if (const auto x = readableNumber (text))
        return *x > -100.0f ? std::pow (10.0f, *x * 0.05f) : 0.0f;

    return std::nullopt;
}

juce::String percentageToText (float value, int)
{
    // The value times 100 is rounded to a whole percent, so 0.256 shows as 26.
    return generalForm (std::round (value * 100.0f)) + " %";
}

std::optional<float> percentageFromText (const juce::String& text)
{
    // For example, "26 %" gives 0.26.
    if (const auto x = readableNumber (text))
        return *x / 100.0f;

    return std::nullopt;
}

juce::String panToText (float value, int)
{
    // Value 0.3 gives a right share of 30 and the text "70/30", the left share being what remains
    // of 100.
    const auto right = roundHalfAway (static_cast<double> (value * 100.0f));
    return juce::String (100 - right) + "/" + juce::String (right);
}

std::optional<float> panFromText (const juce::String& text)
{
    if (hasNothingToRead (text))
        return std::nullopt;

    auto reading = readNumber (text.getCharPointer());

    // The shown form is "left/right": the right share is the value.
    if (reading.found)
    {
        auto afterFirst = reading.rest.findEndOfWhitespace();

        // "70/30" reads as 0.3. A lone "30" also gives 0.3. "70/" has no second number, so the
        // first gives 0.7.
        if (*afterFirst == '/')
        {
            const auto second = readNumber (afterFirst + 1);

            if (second.found)
                reading = second;
        }
    }

    return unlessNaN (reading.value / 100.0f);
}

juce::String cutoffToText (float value, int)
{
    const auto v = static_cast<double> (value);
    // The curve runs from 40 Hz at 0 to 22000 Hz at 1. Value 0.5 gives 0.0625 * 21960 + 40 =
    // 1412.5, which rounds half away to "1413Hz".
    return juce::String (roundHalfAway (v * v * v * v * 21960.0 + 40.0)) + "Hz";
}

std::optional<float> cutoffFromText (const juce::String& text)
{
    if (hasNothingToRead (text))
        return std::nullopt;

    // Texts that sort at or before "0" ("0" itself, or a first character
    // such as a blank, a sign or a point) mean the bottom of the range.
    const auto first = text[0];

    if (first < '0' || text == "0")
        return 0.0f;

    const auto hertz = leadingNumber (text);

    if (std::isnan (hertz))
        return std::nullopt;

    // Anything below the 40 Hz floor of the curve maps to the bottom.
    if (hertz < 40.0f)
        return 0.0f;

    // This inverts the fourth-power curve and caps the result at 1 above 22000 Hz. For example,
    // 1412.5 gives 0.25 to the power 0.25... more precisely 0.0625 to the power 0.25, which is
    // 0.5.
    return juce::jmin (std::pow ((hertz - 40.0f) / 21960.0f, 0.25f), 1.0f);
}

juce::String frequencyToText (float hertz, int)
{
    return generalForm (hertz) + "Hz";
}

std::optional<float> frequencyFromText (const juce::String& text)
{
    return readableNumber (text);
}

juce::String mixToText (float value, const juce::String& lowerLabel, const juce::String& upperLabel, int)
{
    // Only a value of exactly 0.5 shows "Off".
    if (value == 0.5f)
        return "Off";

    // The distance from the middle is given as a percent of the half-range and rounded half up to
    // two decimals. For example, 0.25 shows "50% " plus lowerLabel, and 0.8 shows 60 plus
    // upperLabel.
    const auto distance = static_cast<float> (std::abs (static_cast<double> (value) - 0.5) * 200.0);
    const auto shown = static_cast<float> (std::floor (static_cast<double> (distance) * 100.0 + 0.5) / 100.0);

    return generalForm (shown) + "% " + (value < 0.5f ? lowerLabel : upperLabel);
}

std::optional<float> mixFromText (const juce::String& text, const juce::String& lowerLabel, const juce::String& upperLabel)
{
    if (hasNothingToRead (text))
        return std::nullopt;

    // "Off" is checked before any number is read, because it has no leading number.
    if (text.trim().equalsIgnoreCase ("Off"))
        return 0.5f;

    const auto reading = readNumber (text.getCharPointer());

    if (std::isnan (reading.value))
        return std::nullopt;

    // The shown form, "<distance>% <label>": the distance from the middle in
    // percent toward the labelled side.
    if (reading.found)
    {
        auto rest = reading.rest.findEndOfWhitespace();

        // The percent sign is optional, so "50 Dry" reads the same as "50% Dry".
        if (*rest == '%')
            ++rest;

        const auto label = juce::String (rest).trim();
        // With lowerLabel "Dry", "50% Dry" gives 0.5 - 50 / 200 = 0.25; with upperLabel "Wet",
        // "60% Wet" gives 0.8. The lower label is checked first, and an empty label never matches,
        // so an unlabelled "0.3" falls through to 0.3.
        const auto towardEnd = reading.value / 200.0f;

        if (lowerLabel.isNotEmpty() && label.equalsIgnoreCase (lowerLabel))
            return 0.5f - towardEnd;

        if (upperLabel.isNotEmpty() && label.equalsIgnoreCase (upperLabel))
            return 0.5f + towardEnd;
    }

    // Any other text: the number is the value itself.
    return reading.value;
}

juce::String timeToText (float seconds, int timeBase, int)
{
    // The stored value times timeBase is shown in milliseconds, so 0.1 with timeBase 2 shows
    // 200ms.
    return generalForm (seconds * 1000.0f * static_cast<float> (timeBase)) + "ms";
}

std::optional<float> timeFromText (const juce::String& text, int timeBase)
{
    // A zero time base would divide by zero, so the text reads as nothing and the fallback
    // applies.
    if (timeBase == 0)
        return std::nullopt;

    // For example, "200ms" with timeBase 2 gives 0.1.
    if (const auto x = readableNumber (text))
        return unlessNaN (*x / 1000.0f / static_cast<float> (timeBase));

    return std::nullopt;
}

juce::String secondsToText (float seconds, int)
{
    // The value is rounded to whole milliseconds before formatting, so 1.23456 becomes about
    // 1.235.
    return generalForm (std::round (seconds * 1000.0f) / 1000.0f) + "s";
}

std::optional<float> secondsFromText (const juce::String& text)
{
    return readableNumber (text);
}

juce::String rateDivisionToText (int index, int)  { return rateDivisionName (index); }
juce::String introDivisionToText (int index, int) { return introDivisionName (index); }
juce::String delayDivisionToText (int index, int) { return delayDivisionName (index); }

std::optional<int> rateDivisionFromText (const juce::String& text)
{
    // Names are tried before numbers, because "1/4" would otherwise read as index 1. A plain
    // number such as "3" is taken as the index and is not limited here.
    if (const auto named = indexOfName (rateDivisions, text))
        return named;

    return readIndex (text);
}

std::optional<int> introDivisionFromText (const juce::String& text)
{
    if (const auto named = indexOfName (introDivisions, text))
        return named;

    return readIndex (text);
}

std::optional<int> delayDivisionFromText (const juce::String& text)
{
    if (const auto named = indexOfName (delayDivisions, text))
        return named;

    return readIndex (text);
}

juce::String sequencerModeToText (int mode, int) { return sequencerModeName (mode); }

std::optional<int> sequencerModeFromText (const juce::String& text)
{
    if (const auto named = indexOfName (sequencerModes, text))
        return named;

    return readIndex (text);
}

// The formatter always shows "On" and the reader always gives true, whatever is passed in.
juce::String constantOnToText (bool, int) { return "On"; }
bool constantOnFromText (const juce::String&) { return true; }

//==============================================================================
float ReadFallback::ownValue() const noexcept
{
    // The parameter is loaded atomically. When one is set, its normalised value is converted back
    // to its own range, so a failed read leaves the parameter at its current value. With no
    // parameter, the default given at construction is used.
    if (const auto* p = parameter.load())
        return p->convertFrom0to1 (p->getValue());

    return defaultOwnValue;
}

namespace
{
template <typename Reader>
FloatTextPair makeFloatPair (std::function<juce::String (float, int)> toText, Reader reader, float defaultValue)
{
    // The fallback is shared between the reader lambda and the returned pair, so a parameter
    // stored through the pair's fallback is seen by every copy of fromText.
    auto fallback = std::make_shared<ReadFallback> (defaultValue);

    auto fromText = [reader, fallback] (const juce::String& text)
    {
        if (const auto value = reader (text))
            return *value;

        return fallback->ownValue();
    };

    return { std::move (toText), std::move (fromText), std::move (fallback) };
}

template <typename Reader>
IntTextPair makeIntPair (std::function<juce::String (int, int)> toText, Reader reader, int defaultValue)
{
    auto fallback = std::make_shared<ReadFallback> (static_cast<float> (defaultValue));

    auto fromText = [reader, fallback] (const juce::String& text)
    {
        if (const auto value = reader (text))
            return *value;

        // The fallback is held as a float and rounded to the nearest int, so 2.6 gives 3.
        return juce::roundToInt (fallback->ownValue());
    };

    return { std::move (toText), std::move (fromText), std::move (fallback) };
}
} // namespace

FloatTextPair levelTexts (float defaultValue)      { return makeFloatPair (levelToText, levelFromText, defaultValue); }
FloatTextPair percentageTexts (float defaultValue) { return makeFloatPair (percentageToText, percentageFromText, defaultValue); }
FloatTextPair panTexts (float defaultValue)        { return makeFloatPair (panToText, panFromText, defaultValue); }
FloatTextPair cutoffTexts (float defaultValue)     { return makeFloatPair (cutoffToText, cutoffFromText, defaultValue); }
FloatTextPair frequencyTexts (float defaultValue)  { return makeFloatPair (frequencyToText, frequencyFromText, defaultValue); }
FloatTextPair secondsTexts (float defaultValue)    { return makeFloatPair (secondsToText, secondsFromText, defaultValue); }

FloatTextPair mixTexts (const juce::String& lowerLabel, const juce::String& upperLabel, float defaultValue)
{
    // The labels are captured by value, so both functions keep working after the caller's strings
    // are gone.
    return makeFloatPair ([lowerLabel, upperLabel] (float v, int length) { return mixToText (v, lowerLabel, upperLabel, length); },
                          [lowerLabel, upperLabel] (const juce::String& t) { return mixFromText (t, lowerLabel, upperLabel); },
                          defaultValue);
}

FloatTextPair timeTexts (int timeBase, float defaultValue)
{
    return makeFloatPair ([timeBase] (float v, int length) { return timeToText (v, timeBase, length); },
                          [timeBase] (const juce::String& t) { return timeFromText (t, timeBase); },
                          defaultValue);
}

IntTextPair rateDivisionTexts (int defaultIndex)  { return makeIntPair (rateDivisionToText, rateDivisionFromText, defaultIndex); }
IntTextPair introDivisionTexts (int defaultIndex) { return makeIntPair (introDivisionToText, introDivisionFromText, defaultIndex); }
IntTextPair delayDivisionTexts (int defaultIndex) { return makeIntPair (delayDivisionToText, delayDivisionFromText, defaultIndex); }
IntTextPair sequencerModeTexts (int defaultMode)  { return makeIntPair (sequencerModeToText, sequencerModeFromText, defaultMode); }

BoolTextPair constantOnTexts()
{
    // This reader never fails, so no fallback is built.
    return { constantOnToText, constantOnFromText };
}
} // namespace kestrow::ValueTexts
