#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The value texts of the host parameters: what a value shows as, and how a
// typed text is read back. Every "...ToText" function takes the value in the
// parameter's own range (never the normalised 0..1 value) and the host's
// maximum length, which no text here uses. Every "...FromText" function gives
// a value in the parameter's own range and leaves limiting it to the parameter.
//
// A reader gives no value (std::nullopt) for a text that holds nothing to read
// (empty or blanks only) and for one whose number reads as not-a-number: a
// host must never be able to push NaN into the engine, and a cleared entry
// field should leave the parameter where it was. The *Texts() makers below
// turn such a "no value" into the parameter's current value.
//
// None of these functions keeps changeable state; all may be called from any
// thread.
namespace kestrow::ValueTexts
{
//==============================================================================
// Division tables and sequencer modes. An index outside 1..top shows the
// index-0 name. The rate and intro tables hold the same names in opposite
// orders; they are not interchangeable.
inline constexpr int numRateDivisions = 16;
inline constexpr int numIntroDivisions = 16;
inline constexpr int numDelayDivisions = 14;
inline constexpr int numSequencerModes = 5;

juce::String rateDivisionName (int index);
juce::String introDivisionName (int index);
juce::String delayDivisionName (int index);
juce::String sequencerModeName (int mode);

//==============================================================================
// Number forms shared by the texts.

// %g with six significant digits, a point as separator (what juce::String
// makes of a float).
juce::String generalForm (float number);

// Exactly two decimals (%.2f).
juce::String twoDecimalForm (float number);

// The text's leading number as the library reads it (blanks skipped, optional
// sign, digits, point, exponent, or the words for infinity and not-a-number),
// in single precision; 0 when the text starts with no number.
float leadingNumber (const juce::String& text);

//==============================================================================
// The value-text pairs.

// Gain 0..1 in decibels: "+0.00 dB", "-6.02 dB", "-INF dB".
juce::String levelToText (float gain, int maximumLength = 0);
std::optional<float> levelFromText (const juce::String& text);

// 0..1 as a whole percentage: "50 %".
juce::String percentageToText (float value, int maximumLength = 0);
std::optional<float> percentageFromText (const juce::String& text);

// 0..1 as left share / right share: 0.3 shows "70/30". Reads a shown
// "left/right" text by its right share, a bare number as the right share.
juce::String panToText (float value, int maximumLength = 0);
std::optional<float> panFromText (const juce::String& text);

// The filter cutoff 0..1 in Hz under the fourth-power law, 40 Hz to 22000 Hz:
// "1413Hz".
juce::String cutoffToText (float value, int maximumLength = 0);
std::optional<float> cutoffFromText (const juce::String& text);

// A frequency kept in Hz: "440Hz".
juce::String frequencyToText (float hertz, int maximumLength = 0);
std::optional<float> frequencyFromText (const juce::String& text);

// A 0..1 blend between two named sides: "Off" in the middle, otherwise the
// distance from the middle in percent and the side's label, "33.4% Saw".
// A shown text reads back to its side; a bare number is the value itself.
juce::String mixToText (float value, const juce::String& lowerLabel, const juce::String& upperLabel, int maximumLength = 0);
std::optional<float> mixFromText (const juce::String& text, const juce::String& lowerLabel, const juce::String& upperLabel);

// A time kept in seconds, shown in milliseconds times a time base:
// 1 s with time base 3 shows "3000ms".
juce::String timeToText (float seconds, int timeBase, int maximumLength = 0);
std::optional<float> timeFromText (const juce::String& text, int timeBase);

// A time in seconds to the millisecond: "1.235s".
juce::String secondsToText (float seconds, int maximumLength = 0);
std::optional<float> secondsFromText (const juce::String& text);

// Tempo-synced divisions by table index. A division's name reads back as its
// own index ("3/16" is rate index 11); any other text is read as a bare index.
juce::String rateDivisionToText (int index, int maximumLength = 0);
std::optional<int> rateDivisionFromText (const juce::String& text);
juce::String introDivisionToText (int index, int maximumLength = 0);
std::optional<int> introDivisionFromText (const juce::String& text);
juce::String delayDivisionToText (int index, int maximumLength = 0);
std::optional<int> delayDivisionFromText (const juce::String& text);

// The sequencer's play mode: "->", "<-", "-><-", "Random", "Chord". A mode's
// name reads back as its number; any other text is read as a bare number.
juce::String sequencerModeToText (int mode, int maximumLength = 0);
std::optional<int> sequencerModeFromText (const juce::String& text);

// The module copy and paste switches: always "On", and every text reads as on.
juce::String constantOnToText (bool value, int maximumLength = 0);
bool constantOnFromText (const juce::String& text);

//==============================================================================
// Ready-to-install function pairs for the parameter classes.
//
// A reader exists before the parameter it belongs to, so each pair carries a
// fallback that is bound to the parameter once it is made (bindTo). An
// unreadable text then gives the parameter's current value, so it changes
// nothing; before binding it gives the default handed to the maker. Make one
// pair per parameter: the fallback points at exactly one parameter.
class ReadFallback
{
public:
    explicit ReadFallback (float defaultValue) noexcept : defaultOwnValue (defaultValue) {}

    void bind (const juce::RangedAudioParameter& p) noexcept { parameter.store (&p); }

    // The bound parameter's value in its own range, or the default.
    float ownValue() const noexcept;

private:
    std::atomic<const juce::RangedAudioParameter*> parameter { nullptr };
    const float defaultOwnValue;
};

struct FloatTextPair
{
    std::function<juce::String (float, int)> toText;
    std::function<float (const juce::String&)> fromText;
    std::shared_ptr<ReadFallback> fallback;

    void bindTo (const juce::RangedAudioParameter& p) const noexcept { fallback->bind (p); }
};

struct IntTextPair
{
    std::function<juce::String (int, int)> toText;
    std::function<int (const juce::String&)> fromText;
    std::shared_ptr<ReadFallback> fallback;

    void bindTo (const juce::RangedAudioParameter& p) const noexcept { fallback->bind (p); }
};

struct BoolTextPair
{
    std::function<juce::String (bool, int)> toText;
    std::function<bool (const juce::String&)> fromText;
};

FloatTextPair levelTexts (float defaultValue);
FloatTextPair percentageTexts (float defaultValue);
FloatTextPair panTexts (float defaultValue);
FloatTextPair cutoffTexts (float defaultValue);
FloatTextPair frequencyTexts (float defaultValue);
FloatTextPair mixTexts (const juce::String& lowerLabel, const juce::String& upperLabel, float defaultValue);
FloatTextPair timeTexts (int timeBase, float defaultValue);
FloatTextPair secondsTexts (float defaultValue);
IntTextPair rateDivisionTexts (int defaultIndex);
IntTextPair introDivisionTexts (int defaultIndex);
IntTextPair delayDivisionTexts (int defaultIndex);
IntTextPair sequencerModeTexts (int defaultMode);
BoolTextPair constantOnTexts();
} // namespace kestrow::ValueTexts
