#include "params/KwAudioParameters.h"
#include "params/LegacyKeyLayout.h"
#include "params/ParameterSuffix.h"
#include "processor/PluginProcessor.h"
#include "support/BareProcessor.h"
#include "support/HangGuard.h"
#include "support/ParameterLayoutGolden.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <typeinfo>
#include <utility>

namespace ulka::test
{
namespace
{
// Just enough of a processor to hold a parameter state built from the layout,
// so these tests see the parameters exactly as the plug-in client does
// (getParameters() is host order) without building the rest of the instrument.
class LayoutHost final : public ulka::test::BareProcessor
{
public:
    LayoutHost() : state (*this, nullptr, "savedParams", UlkaAudioProcessor::createParameterLayout()) {}

    const juce::String getName() const override { return "LayoutHost"; }

    juce::AudioProcessorValueTreeState state;
};

juce::String classNameOf (const juce::AudioProcessorParameter& p)
{
    const auto& t = typeid (p);
    if (t == typeid (Kw_AudioParameterPlaceholder)) return "Kw_AudioParameterPlaceholder";
    if (t == typeid (Kw_AudioParameterBool))        return "Kw_AudioParameterBool";
    if (t == typeid (Kw_AudioParameterInt))         return "Kw_AudioParameterInt";
    if (t == typeid (juce::AudioParameterBool))     return "juce::AudioParameterBool";
    if (t == typeid (juce::AudioParameterInt))      return "juce::AudioParameterInt";
    if (t == typeid (juce::AudioParameterFloat))    return "juce::AudioParameterFloat";
    return juce::String ("unexpected class ") + t.name();
}

const juce::RangedAudioParameter& ranged (const juce::AudioProcessorParameter* p)
{
    return *dynamic_cast<const juce::RangedAudioParameter*> (p);
}

std::vector<GoldenParameter> golden()
{
    return readGoldenLayout (goldenLayoutFile (ULKA_TEST_DATA_DIR));
}

class ParameterLayout : public ::testing::Test
{
protected:
    LayoutHost host;
    const juce::Array<juce::AudioProcessorParameter*>& params = host.getParameters();
};
} // namespace

//==============================================================================
TEST_F (ParameterLayout, EverySlotMatchesTheGoldenTable)
{
    const auto rows = golden();
    ASSERT_EQ (rows.size(), 753u) << "golden table unreadable or incomplete";
    ASSERT_EQ (params.size(), 753);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& want = rows[i];
        ASSERT_EQ (want.index, static_cast<int> (i)) << "golden row " << i << " malformed or out of order";

        const auto* p = params[static_cast<int> (i)];
        const auto& r = ranged (p);
        const auto& range = r.getNormalisableRange();
        const auto where = "host index " + std::to_string (i) + " (" + want.id.toStdString() + ")";

        EXPECT_EQ (p->getParameterIndex(), static_cast<int> (i)) << where;
        EXPECT_EQ (r.getParameterID(), want.id) << where;
        EXPECT_EQ (r.getVersionHint(), want.version) << where;
        EXPECT_EQ (r.getName (1024), want.name) << where;
        EXPECT_EQ (classNameOf (*p), want.className) << where;
        EXPECT_FLOAT_EQ (range.start, static_cast<float> (want.minValue)) << where;
        EXPECT_FLOAT_EQ (range.end, static_cast<float> (want.maxValue)) << where;
        EXPECT_FLOAT_EQ (range.interval, static_cast<float> (want.step)) << where;
        EXPECT_FLOAT_EQ (range.skew, 1.0f) << where;
        EXPECT_FALSE (range.symmetricSkew) << where;
        EXPECT_NEAR (r.convertFrom0to1 (r.getDefaultValue()), want.defaultValue, 1.0e-5) << where;
        EXPECT_EQ (p->isAutomatable(), want.automatable) << where;
        EXPECT_EQ (p->isMetaParameter(), want.meta) << where;
        EXPECT_EQ (p->getLabel(), juce::String()) << where;
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter) << where;
        EXPECT_EQ (p->getCurrentValueAsText(), want.defaultText) << where;
    }
}

// Independent of the golden table: the totals the layout must add up to.
TEST_F (ParameterLayout, CountsPerClassAndFlag)
{
    std::map<juce::String, int> perKind;
    std::set<juce::String> ids;
    int meta = 0, notAutomatable = 0, version2 = 0, globalPlaceholders = 0;

    for (auto* p : params)
    {
        auto kind = classNameOf (*p);
        if (kind == "juce::AudioParameterFloat")
            kind << (ranged (p).getNormalisableRange().interval == 0.0f ? " continuous" : " step");

        ++perKind[kind];
        ids.insert (ranged (p).getParameterID());
        meta += p->isMetaParameter() ? 1 : 0;
        notAutomatable += p->isAutomatable() ? 0 : 1;
        version2 += p->getVersionHint() == 2 ? 1 : 0;

        if (p->getParameterIndex() < 92 && kind == "Kw_AudioParameterPlaceholder")
            ++globalPlaceholders;
    }

    const std::map<juce::String, int> expected {
        { "juce::AudioParameterFloat step", 205 },
        { "juce::AudioParameterFloat continuous", 182 },
        { "Kw_AudioParameterInt", 169 },
        { "juce::AudioParameterBool", 88 },
        { "Kw_AudioParameterBool", 12 },
        { "juce::AudioParameterInt", 1 },
        { "Kw_AudioParameterPlaceholder", 96 },
    };
    EXPECT_EQ (perKind, expected);
    EXPECT_EQ (ids.size(), 753u) << "parameter IDs must be unique";
    EXPECT_EQ (meta, 13);
    EXPECT_EQ (notAutomatable, 97); // the 96 placeholders and "GlobalZoomState"
    EXPECT_EQ (version2, 9);
    EXPECT_EQ (globalPlaceholders, 71);

    EXPECT_TRUE (host.state.getParameter ("SequencerRhythm")->isMetaParameter());
    EXPECT_FALSE (host.state.getParameter ("GlobalZoomState")->isAutomatable());
}

// What the host is told about stepping: the library's int reports itself
// continuous, ours discrete with one step per whole value.
TEST_F (ParameterLayout, HostSeesDiscreteIntegersAndSwitches)
{
    for (auto* p : params)
    {
        const auto kind = classNameOf (*p);
        const auto& range = ranged (p).getNormalisableRange();
        const auto where = ranged (p).getParameterID().toStdString();

        if (kind == "Kw_AudioParameterInt")
        {
            EXPECT_TRUE (p->isDiscrete()) << where;
            EXPECT_FALSE (p->isBoolean()) << where;
            EXPECT_EQ (p->getNumSteps(), juce::roundToInt (range.end - range.start) + 1) << where;
        }
        else if (kind == "juce::AudioParameterInt" || kind == "juce::AudioParameterFloat")
        {
            EXPECT_FALSE (p->isDiscrete()) << where;
            EXPECT_FALSE (p->isBoolean()) << where;
        }
        else
        {
            EXPECT_TRUE (p->isDiscrete()) << where;
            EXPECT_TRUE (p->isBoolean()) << where;
            EXPECT_EQ (p->getNumSteps(), 2) << where;
        }
    }

    EXPECT_EQ (host.state.getParameter ("SequencerSteps")->getNumSteps(), 8);
    EXPECT_EQ (host.state.getParameter ("GlobalOctaveShift")->getNumSteps(), 3);
}

//==============================================================================
// Each slot's value text is the pair its row names; the texts at both ends of
// the range tell the pairs (and a mix's labels, a time's base) apart.
TEST_F (ParameterLayout, EverySlotShowsItsOwnValueTexts)
{
    using Ends = std::pair<juce::String, juce::String>;
    const std::map<juce::String, Ends> fixedEnds {
        { "percentage", { "0 %", "100 %" } },
        { "pan", { "100/0", "0/100" } },
        { "level", { "-INF dB", "+0.00 dB" } },
        { "cutoff", { "40Hz", "22000Hz" } },
        { "rateDivision", { "16/4", "1/32" } },
        { "introDivision", { "1/32", "16/4" } },
        { "delayDivision", { "1/32", "4/4" } },
        { "sequencerMode", { "->", "Chord" } },
        { "constantOn", { "On", "On" } },
    };
    // Texts that depend on the slot's range: (kind, min, max).
    const std::map<juce::String, Ends> rangedEnds {
        { "seconds 0 5", { "0s", "5s" } },
        { "seconds 0 1", { "0s", "1s" } },
        { "frequency 430 450", { "430Hz", "450Hz" } },
        { "frequency 0.1 12", { "0.1Hz", "12Hz" } },
        { "time:3 0 2.2", { "0ms", "6600ms" } },
        { "time:3 0 4.5", { "0ms", "13500ms" } },
        { "time:1 0 10", { "0ms", "10000ms" } },
        { "time:1 0.01 1", { "10ms", "1000ms" } },
    };

    const auto rows = golden();
    ASSERT_EQ (rows.size(), 753u);

    for (const auto& row : rows)
    {
        const auto* p = params[row.index];
        const auto where = row.id.toStdString() + " (" + row.valueText.toStdString() + ")";
        Ends want;

        if (row.valueText == "library")
        {
            if (row.className == "juce::AudioParameterFloat")
                want = { juce::String (row.minValue, 2), juce::String (row.maxValue, 2) };
            else if (row.className.contains ("Int"))
                want = { juce::String (juce::roundToInt (row.minValue)), juce::String (juce::roundToInt (row.maxValue)) };
            else
                want = { "Off", "On" };
        }
        else if (row.valueText.startsWith ("mix:"))
        {
            const auto labels = row.valueText.fromFirstOccurrenceOf (":", false, false);
            want = { "100% " + labels.upToFirstOccurrenceOf ("|", false, false),
                     "100% " + labels.fromFirstOccurrenceOf ("|", false, false) };
        }
        else if (auto fixed = fixedEnds.find (row.valueText); fixed != fixedEnds.end())
        {
            want = fixed->second;
        }
        else
        {
            const auto key = row.valueText + " " + juce::String (row.minValue) + " " + juce::String (row.maxValue);
            const auto found = rangedEnds.find (key);
            ASSERT_NE (found, rangedEnds.end()) << "no expected texts for " << key;
            want = found->second;
        }

        EXPECT_EQ (p->getText (0.0f, 1024), want.first) << where;
        EXPECT_EQ (p->getText (1.0f, 1024), want.second) << where;
    }
}

// The reading direction is installed with the showing one: the text shown at
// the top of the range reads back as the top. (Pairs whose shown text does not
// read back as itself by design, such as pan, mix, divisions and modes, are
// left to the value-text tests.)
TEST_F (ParameterLayout, ShownTopValueReadsBack)
{
    const juce::StringArray roundTrips { "library", "seconds", "frequency", "percentage", "level", "cutoff" };

    for (const auto& row : golden())
    {
        const auto* p = params[row.index];
        const auto kind = row.valueText.upToFirstOccurrenceOf (":", false, false);

        if (roundTrips.contains (kind) || kind == "time")
        {
            EXPECT_NEAR (p->getValueForText (p->getText (1.0f, 1024)), 1.0f, 1.0e-4f) << row.id;
        }

        if (kind == "constantOn")
        {
            EXPECT_EQ (p->getValueForText ("Off"), 1.0f) << row.id << ": copy and paste always read as on";
        }
    }
}

//==============================================================================
TEST_F (ParameterLayout, EveryListedIdNamesAParameter)
{
    namespace PS = ParameterSuffix;
    const auto exists = [this] (const juce::String& id) { return host.state.getParameter (id) != nullptr; };

    for (int n = 1; n <= 8; ++n)
        for (const auto& suffix : PS::TAVO::tavoParameterList)
            if (suffix != PS::deactivated)
            {
                EXPECT_TRUE (exists (PS::moduleParameterId (n, suffix))) << PS::moduleParameterId (n, suffix);
            }

    const auto checkList = [&] (const auto& list, const char* listName)
    {
        for (const auto& id : list)
            if (id != PS::deactivated)
            {
                EXPECT_TRUE (exists (id)) << id << " from " << listName;
            }
    };
    checkList (PS::Sequencer::seqParameterList, "sequencer list");
    checkList (PS::Delay::delayParameterList, "delay list");
    checkList (PS::Reverb::reverbParameterList, "reverb list");
    checkList (PS::midiMappableParams, "MIDI-mappable list");

    // The legacy list also holds the bare module suffixes "copy" and "paste",
    // which name no parameter.
    for (const auto& id : PS::presetParameterList)
    {
        if (id == PS::deactivated)
            continue;

        const bool namesNothing = id == PS::TAVO::copy || id == PS::TAVO::paste;
        EXPECT_EQ (exists (id), ! namesNothing) << id << " from the legacy list";
    }

    // IDs that look plausible but name nothing.
    for (const char* id : { "GlobalLegatoPoramento", "voice8LFOSYNC", "voice1vco1freq", "voice01vco1frequency",
                            "voice3vcavelocity", "voice3VCFType", "voice3VCFKEYFUNC", "voice9vcfcutoff" })
        EXPECT_FALSE (exists (id)) << id;
}

// Older states number parameters by key; for keys 0..692 the host index must
// be the same number, or automation recorded against older versions would
// land on the wrong parameter. Keys 11 and 12 are the one known swap.
TEST_F (ParameterLayout, HostIndexKeepsTheOlderKeyNumbering)
{
    for (int key = 0; key < 693; ++key)
    {
        const auto id = LegacyKeyLayout::parameterIdForKey (key);
        auto* p = host.state.getParameter (id);

        if (p == nullptr)
        {
            // Keys of retired or marker entries: the host keeps a placeholder
            // there (GlobalCyclePosition took the free slot 3).
            const auto* slot = params[key];
            EXPECT_TRUE (key == 3 || dynamic_cast<const Kw_AudioParameterPlaceholder*> (slot) != nullptr)
                << "key " << key << " names nothing but host index " << key << " is " << ranged (slot).getParameterID();
            continue;
        }

        const int expectedIndex = key == 11 ? 12 : key == 12 ? 11 : key;
        EXPECT_EQ (p->getParameterIndex(), expectedIndex) << "key " << key << " (" << id << ")";
    }
}

//==============================================================================
TEST (ParameterLayoutBuild, TakesMillisecondsNotSeconds)
{
    using Clock = std::chrono::steady_clock;
    auto best = Clock::duration::max();

    for (int run = 0; run < 3; ++run)
    {
        const auto start = Clock::now();
        LayoutHost host;
        best = std::min (best, Clock::now() - start);
        ASSERT_EQ (host.getParameters().size(), 753);
    }

    // A few milliseconds on a quiet machine; the bound leaves room for a
    // loaded build box while still catching anything quadratic or blocking.
    const double bestMs = std::chrono::duration<double, std::milli> (best).count();
    EXPECT_LT (bestMs, hangLimitMs (5.0));
}
}
