#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

// The module preset formats: the ".tavo" text the instrument writes (60 plain
// values, each followed by ",", nothing else) and the two XML layouts it also
// reads. Pure text handling; which module the values go to, and how, is the
// processor's business.
class TavoPresetFile
{
public:
    static constexpr int numValues = 60;

    // A ".tavo" file is well under a kilobyte; anything this large is not one.
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    using Values = std::array<double, numValues>;

    // The 60 module parameter suffixes in file order. Level, pan, mute, solo,
    // the velocity function, the tracking curve and the lock are not among
    // them: a preset gives a module its sound, not its place in the mix.
    static const std::array<juce::String, numValues>& getParameterSuffixes();

    // A number standing alone in text: surrounding white space allowed, then
    // an optional sign, digits with an optional point and an optional
    // exponent, and nothing else. Empty text, letters, trailing characters
    // and values too large for a double read as no number.
    static std::optional<double> readNumber (const juce::String& text);

    // The first count fields of text in which every field ends with ",":
    // each must be a number (readNumber). Too few fields, or one that is not
    // a number, give nothing; text after the last field read is ignored.
    static std::optional<std::vector<double>> readFields (const juce::String& text, int count);

    // The values of ".tavo" text. Text after the 60th field is ignored; text
    // with fewer than 60 fields or any field that is not a number is not a
    // module preset, and gives nothing.
    static std::optional<Values> parseText (const juce::String& text);

    // A plain value as written into a ".tavo" file: point as separator, at
    // most six significant digits, no trailing zeros, exponent form for very
    // small or large magnitudes.
    static juce::String formatValue (double plainValue);

    // The ".tavo" text for values in file order.
    static juce::String createText (const Values& values);

    // What an XML module preset holds.
    struct XmlReading
    {
        enum class Kind
        {
            notXmlPreset,   // neither XML layout: the caller reads the file as ".tavo" text
            nothingToApply, // a layout was recognised but names another instrument or has no values
            values          // entries: (position in the suffix list, plain value)
        };

        Kind kind = Kind::notXmlPreset;
        std::vector<std::pair<int, double>> entries;
    };

    // Reads an XML document (root may be null when the text did not parse).
    // Element layout: "metadata" holds "instrument" with the text "TAVO", and
    // "parameter_data" holds one element per suffix whose text is the value;
    // element names compare ignoring case. Attribute layout: "metadata" has
    // no "instrument" element, a child of the root carries the attribute
    // instrument="TAVO", and the children of "parameter_data" carry "id"
    // (the bare suffix) and "value". A value that is not a number is skipped.
    static XmlReading readXml (const juce::XmlElement* root);

    TavoPresetFile() = delete;
};
