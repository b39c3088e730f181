/*
 * Reads and writes the values of a TAVO module preset, each addressed by its position in a fixed
 * table of parameter suffixes. Text presets are comma-separated numbers. createText writes them,
 * and parseText reads them back through readFields and readNumber, which accept only one plain
 * decimal per field. For XML, readXml needs a metadata child of the root and then picks a layout.
 * An instrument element under metadata selects the element layout; otherwise the attribute layout
 * is tried. Both layouts collect (index, value) pairs and mark whether there is anything to apply.
 */
#include "processor/TavoPresetFile.h"

#include "params/ParameterSuffix.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::String instrumentName { "TAVO" };
const juce::String metadataTag { "metadata" };
const juce::String instrumentTag { "instrument" };
const juce::String parameterDataTag { "parameter_data" };
const juce::Identifier instrumentAttribute { "instrument" };
const juce::Identifier idAttribute { "id" };
const juce::Identifier valueAttribute { "value" };

// The first child whose tag equals name ignoring case. Done by hand: the
// framework's own lookup insists on the exact case in debug builds.
const juce::XmlElement* childIgnoringCase (const juce::XmlElement& parent, const juce::String& name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;

    return nullptr;
}

// Same search as above, but the tag case must match. The attribute layout relies on this exact
// match.
const juce::XmlElement* childExactly (const juce::XmlElement& parent, const juce::String& name)
{
    for (const auto* child : parent.getChildIterator())
        if (child->getTagName() == name)
            return child;

    return nullptr;
}

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

TavoPresetFile::XmlReading readElementLayout (const juce::XmlElement& root, const juce::XmlElement& instrument)
{
    using Kind = TavoPresetFile::XmlReading::Kind;
    TavoPresetFile::XmlReading reading;
    // Set before any check, so a wrong instrument text or a missing data block both report nothing
    // to apply, rather than the default reading.
    reading.kind = Kind::nothingToApply;

    // The whole text, spaces included: " TAVO" names no module preset.
    if (instrument.getAllSubText() != instrumentName)
        return reading;

    const auto* data = childIgnoringCase (root, parameterDataTag);

    if (data == nullptr)
        return reading;

    const auto& suffixes = TavoPresetFile::getParameterSuffixes();

    // A suffix with no element, or whose text is not a number, is skipped. The entries keep table
    // order and hold only what the file supplies.
    for (int i = 0; i < TavoPresetFile::numValues; ++i)
        if (const auto* element = childIgnoringCase (*data, suffixes[(size_t) i]))
            if (const auto value = TavoPresetFile::readNumber (element->getAllSubText()))
                reading.entries.emplace_back (i, *value);

    reading.kind = Kind::values;
    return reading;
}

TavoPresetFile::XmlReading readAttributeLayout (const juce::XmlElement& root)
{
    using Kind = TavoPresetFile::XmlReading::Kind;
    TavoPresetFile::XmlReading reading;

    bool namesModulePreset = false;

    // Any direct child whose instrument attribute equals TAVO marks the file as a module preset.
    for (const auto* child : root.getChildIterator())
    {
        if (child->hasAttribute (instrumentAttribute.toString())
            && child->getStringAttribute (instrumentAttribute) == instrumentName)
        {
            namesModulePreset = true;
            break;
        }
    }

    // A whole-instrument patch has this layout too; it is not a module preset.
    if (! namesModulePreset)
        return reading;

    reading.kind = Kind::nothingToApply;
    const auto* data = childExactly (root, parameterDataTag);

    if (data == nullptr)
        return reading;

    const auto& suffixes = TavoPresetFile::getParameterSuffixes();

    // For each suffix, only the first entry with a matching id counts, even when its value is
    // unreadable. The break keeps later duplicates from being tried.
    for (int i = 0; i < TavoPresetFile::numValues; ++i)
    {
        for (const auto* entry : data->getChildIterator())
        {
            if (entry->getStringAttribute (idAttribute) != suffixes[(size_t) i])
                continue;

            if (const auto value = TavoPresetFile::readNumber (entry->getStringAttribute (valueAttribute)))
                reading.entries.emplace_back (i, *value);

            break;
        }
    }

    reading.kind = Kind::values;
    return reading;
}
}

//==============================================================================
const std::array<juce::String, TavoPresetFile::numValues>& TavoPresetFile::getParameterSuffixes()
{
    namespace T = ParameterSuffix::TAVO;

    // Position i in this table is value i in text presets and the index stored in XML entries, so
    // reordering it changes what existing files mean.
    static const std::array<juce::String, numValues> suffixes {
        T::vco1freq, T::vco1mod, T::vco1modsource, T::vco1pulse, T::oscsync,
        T::vco2freq, T::vco2mod, T::vco2modsource, T::vco2pulse, T::env1attack,
        T::env1decay, T::env1sustain, T::lforate, T::LFOSYNCRATE, T::vcfcutoff,
        T::vcfresonance, T::vcfvelocity, T::vcfkeyscale, T::VCO1V, T::VCO2V,
        T::vcfmode, T::vcfmoddepth, T::vcfmodsource, T::vco1mix, T::vco2mix,
        T::env2attack, T::env2decay, T::env2sustain, T::Bandpass, T::VCO3MX,
        T::VCO3V, T::VCO3FQ, T::VCO3LFOFREQ, T::VCO3SYNCFREQ, T::VCO3EXT,
        T::LFOSYNC, T::LFOWV, T::LFOINT, T::LFOSYNCINTRO, T::LFORetrigger,
        T::VCO3LFOMODE, T::VCO3ENVSOURCE, T::VCO3WAVEOUT, T::vcfkeyscalecentre, T::PRESSUREAMOUNT,
        T::AmpPressureTrim, T::V1MPressureTrim, T::V2MPressureTrim, T::LFORatePressureTrim, T::PRESSUREDEST,
        T::VCFRESVEL, T::VCFMODEVEL, T::VCO1MODVEL, T::VCO2MODVEL, T::ENV1VEL,
        T::ENV2VEL, T::VCO3Intro, T::VCO3SYNCINTRO, T::VCO3Retrigger, T::AmpVelocity
    };

    return suffixes;
}

std::optional<double> TavoPresetFile::readNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();

    // The hand scan checks that the trimmed text is one whole number before converting it. For
    // example, "-.5e3" passes (sign, point, one digit, exponent digits), while "1.5x" is refused.
    if (*p == '+' || *p == '-')
        ++p;

    int mantissaDigits = 0;

    while (isDigit (*p)) { ++p; ++mantissaDigits; }

    if (*p == '.')
    {
        ++p;
        while (isDigit (*p)) { ++p; ++mantissaDigits; }
    }

    // A lone sign or point carries no digits, so "-" and "." fail here.
    if (mantissaDigits == 0)
        return std::nullopt;

    if (*p == 'e' || *p == 'E')
    {
        ++p;

        if (*p == '+' || *p == '-')
            ++p;

        // An exponent marker must be followed by at least one digit, so "2e" and "2e+" are
        // refused.
        if (! isDigit (*p))
            return std::nullopt;

        while (isDigit (*p))
            ++p;
    }

    // Anything left over, such as a second point or a letter, rejects the field.
    if (! p.isEmpty())
        return std::nullopt;

    const double value = trimmed.getDoubleValue();

    // Text that passes the scan can still convert to a value that is not finite.
    if (! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::optional<std::vector<double>> TavoPresetFile::readFields (const juce::String& text, int count)
{
    std::vector<double> values;
    values.reserve ((size_t) juce::jmax (0, count));
    int start = 0;

    for (int i = 0; i < count; ++i)
    {
        // Too few fields: the file is cut short or is no preset at all.
        // (An empty field is caught below: it holds no number.)
        if (start > text.length())
            return std::nullopt;

        const int comma = text.indexOfChar (start, ',');
        const int end = comma < 0 ? text.length() : comma;
        const auto value = readNumber (text.substring (start, end));

        if (! value)
            return std::nullopt;

        values.push_back (*value);
        // With no comma left, start jumps past the end, so the next field trips the check above.
        // Example: "1,2" with count 3 leaves start at 4, which exceeds length 3, and the result is
        // nullopt.
        start = comma < 0 ? text.length() + 1 : comma + 1;
    }

    return values;
}

std::optional<TavoPresetFile::Values> TavoPresetFile::parseText (const juce::String& text)
{
    // Exactly numValues fields are read. Whatever follows them, including the trailing comma
    // createText writes, is left unread.
    const auto fields = readFields (text, numValues);

    if (! fields)
        return std::nullopt;

    Values values {};
    std::copy (fields->begin(), fields->end(), values.begin());
    return values;
}

juce::String TavoPresetFile::formatValue (double plainValue)
{
    return juce::String (plainValue);
}

juce::String TavoPresetFile::createText (const Values& values)
{
    juce::String text;
    // Twelve bytes per value is only a size hint; the string still grows when needed.
    text.preallocateBytes (numValues * 12);

    // Every value, the last included, is followed by a comma.
    for (const auto value : values)
        text << formatValue (value) << ",";

    return text;
}

TavoPresetFile::XmlReading TavoPresetFile::readXml (const juce::XmlElement* root)
{
    // A missing or childless root, like a missing metadata child, yields the default reading.
    if (root == nullptr || root->getNumChildElements() == 0)
        return {};

    const auto* metadata = childIgnoringCase (*root, metadataTag);

    if (metadata == nullptr)
        return {};

    // An instrument child under metadata settles the layout. The attribute layout is never tried
    // after it, even if the element layout finds nothing.
    if (const auto* instrument = childIgnoringCase (*metadata, instrumentTag))
        return readElementLayout (*root, *instrument);

    return readAttributeLayout (*root);
}
