/*
 * Checks what constructing a voice module leaves behind, on eight modules built on the test host
 * for each test. A 78-row table of expected parameters, in list order, drives most checks:
 * expectedName and expectedId turn a row into the name and host ID for a module number, and
 * expectedInMap picks the rows the ID map should hold. Further tests cover what construction
 * queues, how binding takes host ranges and values, how host edits reach modules, the tables taken
 * from the shared bank, option texts, the state set before the first block and the per-module
 * tuning offsets.
 */
#include "engine/voice/VoiceModuleTestHost.h"

#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using ulka::test::EightVoiceModules;
using ulka::test::sharedWavetables;

namespace
{
// How an engine parameter is bound: to "voice" + N + suffix, to a global ID
// shared by all modules, or to nothing.
enum class Binding { module, global, internal };

// One row per entry of a module's parameter list; the same table serves all eight modules, with
// the module number filled in by expectedName and expectedId.
struct ExpectedParam
{
    const char* name;       // "#" stands for the module number
    Binding binding;
    const char* id;         // suffix for module bindings, full ID for global ones
    SimpleParamType type;
    // The engine's own default, which binding keeps even when the host's value differs, as the
    // binding test shows.
    float defaultValue;
    bool smoothed;
    // Short unit tag compared as a plain string; empty for parameters without one.
    const char* unit;
};

// One-letter aliases keep each table row on a single line.
constexpr auto F = SimpleParamType::Float;
constexpr auto I = SimpleParamType::Int;
constexpr auto B = SimpleParamType::Bool;
constexpr auto M = Binding::module;
constexpr auto G = Binding::global;
constexpr auto X = Binding::internal;

// A module's parameter list, in order: its own parameters 1-12, the four of
// each envelope, then its own parameters 13-70.
const std::vector<ExpectedParam> expectedList {
    { "Portamento", G, "GlobalPortamento", F, 0.0f, true, "" },
    { "Pitchbend Amount", G, "GlobalBendRange", I, 2.0f, false, "" },
    { "Pitchbend", X, "", F, 0.0f, true, "" },
    { "Pan", M, "pan", F, 0.5f, true, "pn" },
    { "VCO1 Amplitude Velocity", M, "VCO1V", F, 0.0f, true, "" },
    { "LFO Wave", M, "LFOWV", I, 0.0f, false, "" },
    { "LFO Rate", M, "lforate", F, 2.0f, true, "Hz" },
    { "LFO Depth", X, "", F, 0.4f, false, "" },
    { "LFO Sync", M, "lfosync", B, 0.0f, false, "" },
    { "LFO Sync Rate", M, "LFOSYNCRATE", I, 10.0f, false, "" },
    { "LFO Retrigger", M, "LFORetrigger", B, 0.0f, false, "" },
    { "LFO Intro", M, "LFOINT", F, 0.0f, true, "ms" },
    { "ENV1/Attack", M, "env1attack", F, 0.0f, false, "ae" },
    { "ENV1/Decay", M, "env1decay", F, 0.1f, false, "ae" },
    { "ENV1/Sustain", M, "env1sustain", F, 1.0f, false, "%" },
    { "Scale", X, "", F, 0.0f, false, "" },
    { "ENV2/Attack", M, "env2attack", F, 0.0f, false, "ae" },
    { "ENV2/Decay", M, "env2decay", F, 0.1f, false, "ae" },
    { "ENV2/Sustain", M, "env2sustain", F, 1.0f, false, "%" },
    { "Scale", X, "", F, 0.0f, false, "" },
    { "VCO1 Frequency", M, "vco1frequency", F, 0.0f, true, "" },
    { "VCO1 Pulse Width", M, "vco1pulse", F, 0.5f, true, "%" },
    { "VCO2 Pulse Width", M, "vco2pulse", F, 0.5f, true, "%" },
    { "VCO1 Mix", M, "vco1mix", F, 0.0f, true, "wx" },
    { "VCO2 Mix", M, "vco2mix", F, 0.5f, true, "wx" },
    { "VCO1 Modulation", M, "vco1mod", F, 0.5f, true, "mx" },
    { "VCO2 Modulation", M, "vco2mod", F, 0.5f, true, "mx" },
    { "VCO1 Modulation Source", M, "vco1modsource", I, 0.0f, false, "" },
    { "VCO2 Modulation Source", M, "vco2modsource", I, 0.0f, false, "" },
    { "VCO2 Frequency", M, "vco2frequency", F, 0.0f, true, "" },
    { "FQ Scale", X, "", I, 6.0f, false, "" },
    { "Filter Cutoff", M, "vcfcutoff", F, 0.7f, true, "cf" },
    { "Filter Resonance", M, "vcfresonance", F, 0.0f, true, "" },
    { "Filter Mode", M, "vcfmode", F, 0.0f, true, "pn" },
    { "Filter Modulation Depth", M, "vcfmoddepth", F, 0.5f, true, "fm" },
    { "Filter Modulation Source", M, "vcfmodsource", I, 0.0f, false, "" },
    { "Filter Velocity", M, "vcfvelocity", F, 0.0f, true, "" },
    { "Filter Vel Fnc", M, "VCFVELFUNC", I, 9.0f, false, "" },
    { "Filter Keyscale", M, "vcfkeyscale", F, 0.0f, true, "" },
    { "Filter Keyscale Centre", M, "vcfkeyscalecentre", I, 64.0f, false, "" },
    { "Filter Keyscale Curve", M, "vcfkeyscalecurve", B, 0.0f, false, "" },
    { "VCO Sync", M, "oscsync", B, 0.0f, false, "" },
    { "Amplitude", M, "master", F, 0.6f, true, "%" },
    { "Mute", M, "mute", B, 0.0f, false, "" },
    { "Solo#", M, "solo", B, 0.0f, false, "" },
    { "Lock#", M, "lock", B, 0.0f, false, "" },
    { "Octave", G, "GlobalOctaveShift", I, 0.0f, false, "" },
    { "Bandpass", M, "Bandpass", B, 0.0f, false, "" },
    { "VCO2 Velocity", M, "VCO2V", F, 0.0f, false, "" },
    { "VCO3 Mix", M, "VCO3MX", F, 0.5f, true, "3x" },
    { "VCO3 Velocity", M, "VCO3V", F, 0.0f, false, "" },
    { "VCO3 Frequency", M, "VCO3FQ", F, 0.0f, true, "" },
    { "VCO3 External Source", M, "VCO3EXT", B, 0.0f, false, "" },
    { "VCO3 Lfo Mode", M, "VCO3LFOMODE", I, 0.0f, false, "" },
    { "VCO3 Env Source", M, "VCO3ENVSOURCE", I, 1.0f, false, "" },
    { "VCO3 Out Wave", M, "VCO3WAVEOUT", I, 1.0f, false, "" },
    { "Pressure Amount", M, "PRESSUREAMOUNT", F, 1.0f, false, "" },
    { "Pressure Destination", M, "PRESSUREDEST", I, 0.0f, false, "" },
    { "Filter Resonance Velocity", M, "VCFRESVEL", F, 0.0f, false, "" },
    { "Filter Mode Velocity", M, "VCFMODEVEL", F, 0.0f, false, "" },
    { "VCO1 Modulation Velocity", M, "VCO1MODVEL", F, 0.0f, false, "" },
    { "VCO2 Modulation Velocity", M, "VCO2MODVEL", F, 0.0f, false, "" },
    { "ENV1 Velocity", M, "ENV1VEL", F, 0.0f, false, "" },
    { "ENV2 Velocity", M, "ENV2VEL", F, 0.0f, false, "" },
    { "Global Tune", G, "GlobalTune", I, 440.0f, true, "" },
    { "VCO1 Coarse", G, "VCO1GlobalFrequency", I, 0.0f, false, "" },
    { "VCO2 Coarse", G, "VCO2GlobalFrequency", I, 0.0f, false, "" },
    { "VCO3 Intro", M, "VCO3Intro", F, 0.0f, true, "ms" },
    { "VCO3 Retrigger", M, "VCO3Retrigger", B, 0.0f, false, "" },
    { "Amplitude Velocity", M, "AmpVelocity", F, 0.0f, false, "" },
    { "Amplitude Pressure", M, "AmpPressureTrim", F, 0.0f, false, "" },
    { "VCO1 Modulation Pressure", M, "V1MPressureTrim", F, 0.0f, false, "" },
    { "VCO2 Modulation Pressure", M, "V2MPressureTrim", F, 0.0f, false, "" },
    { "LFO Rate Pressure", M, "LFORatePressureTrim", F, 0.0f, false, "" },
    { "LFO Sync Intro", M, "LFOSYNCINTRO", I, 0.0f, false, "" },
    { "VCO3 Sync Rate", M, "VCO3SYNCFREQ", I, 10.0f, false, "" },
    { "VCO3 Sync Intro", M, "VCO3SYNCINTRO", I, 0.0f, false, "" },
    { "VCO3 Lfo Rate", M, "VCO3LFOFREQ", F, 2.0f, true, "Hz" },
};

// Replaces only the first '#': for module 5 "Solo#" becomes "Solo5", while names without one, such
// as "Mute", come back unchanged.
std::string expectedName (const ExpectedParam& e, int moduleNumber)
{
    std::string n = e.name;
    const auto hash = n.find ('#');

    if (hash != std::string::npos)
        n.replace (hash, 1, std::to_string (moduleNumber));

    return n;
}

// Builds the host ID a row should bind to: module rows get "voice" plus the number, so module 3
// and "vcfcutoff" give "voice3vcfcutoff"; global rows use their ID as is for every module.
juce::String expectedId (const ExpectedParam& e, int moduleNumber)
{
    switch (e.binding)
    {
        case Binding::module: return "voice" + juce::String (moduleNumber) + e.id;
        case Binding::global: return e.id;
        case Binding::internal: break;
    }

    // Internal rows leave the switch and get an empty ID, matching parameters with no host
    // binding.
    return {};
}

// The map holds what follows the edit mode across modules: module-bound
// parameters except pan and the three gates, envelopes included.
bool expectedInMap (const ExpectedParam& e)
{
    static const std::set<std::string> ownOnly { "pan", "mute", "solo", "lock" };
    // Of the 78 rows, 5 are internal and 6 global, leaving 67 module-bound; dropping the four
    // own-only suffixes leaves the 63 keys the map test asserts.
    return e.binding == Binding::module && ownOnly.count (e.id) == 0;
}

// A fresh EightVoiceModules per test, so queued entries and host values set by one test never
// reach another.
class VoiceModuleConstruction : public ::testing::Test
{
protected:
    EightVoiceModules voices;
};
} // namespace

// Walks every module's list against the table by index, so a moved, missing or extra entry fails;
// bound entries must point at the host's very parameter object and carry both hooks, internal ones
// neither.
TEST_F (VoiceModuleConstruction, ParameterListHoldsEveryEngineParameterInCreationOrder)
{
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE ("module " + std::to_string (n));
        auto& m = voices.module (n);
        ASSERT_EQ (m.parameters.size(), expectedList.size());
        // Pins the count as well, so a row added to the table and the list together still fails
        // here.
        ASSERT_EQ (m.parameters.size(), 78u);

        for (std::size_t i = 0; i < expectedList.size(); ++i)
        {
            const auto& e = expectedList[i];
            const auto* p = m.parameters[i];
            SCOPED_TRACE ("entry " + std::to_string (i) + " " + e.name);
            ASSERT_NE (p, nullptr);
            EXPECT_EQ (p->name, expectedName (e, n));
            EXPECT_EQ (p->parameterID, expectedId (e, n));
            EXPECT_EQ (p->type, e.type);
            EXPECT_FLOAT_EQ (p->defaultValue, e.defaultValue);
            EXPECT_EQ (p->smoothed, e.smoothed);
            EXPECT_EQ (p->unit, e.unit);

            // Internal rows have no host parameter and no hooks; bound rows resolve by ID, so for
            // a global row all eight modules point at the one shared host parameter.
            if (e.binding == Binding::internal)
            {
                EXPECT_EQ (p->hostParameter, nullptr);
                EXPECT_FALSE (p->changeHook) << "internal parameters are never queued";
                EXPECT_FALSE (p->callback);
            }
            else
            {
                EXPECT_EQ (p->hostParameter, voices.host.parameters.getParameter (expectedId (e, n)));
                EXPECT_TRUE (p->changeHook);
                EXPECT_TRUE (p->callback);
            }
        }
    }
}

// Uses module 5 so the number shows in the name "TAVO5/", the prefix "voice5" and the zero-based
// LED index 4; before any note the module is finished and its note is -1.
TEST_F (VoiceModuleConstruction, IdentityEnvelopesAndParameterMembers)
{
    auto& m = voices.module (5);
    EXPECT_EQ (m.name, "TAVO5/");
    EXPECT_EQ (m.parameterIdPrefix(), "voice5");
    EXPECT_EQ (m.moduleNumber(), 5);
    EXPECT_EQ (m.notes().ledModuleIndex, 4);
    EXPECT_TRUE (m.isFinished());
    EXPECT_EQ (m.note, -1);

    // The envelopes are the module's only children, unnamed so that they add
    // nothing to full parameter names, and their parameters sit in the
    // module's list at the envelopes' place.
    ASSERT_EQ (m.children.size(), 2u);
    ASSERT_NE (m.envelope1(), nullptr);
    ASSERT_NE (m.envelope2(), nullptr);
    EXPECT_EQ (m.children[0], m.envelope1());
    EXPECT_EQ (m.children[1], m.envelope2());

    // Envelope k's first four parameters sit at list positions 12 + 4k to 15 + 4k: ENV1 at 12-15
    // and ENV2 at 16-19, the same pointers as the table rows there.
    for (int k = 0; k < 2; ++k)
    {
        auto* env = k == 0 ? m.envelope1() : m.envelope2();
        EXPECT_EQ (env->name, "");
        EXPECT_EQ (env->parent, &m);
        ASSERT_GE (env->parameters.size(), 4u);

        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ (m.parameters[12 + 4 * static_cast<std::size_t> (k) + i], env->parameters[i]);
    }

    // The fourth envelope entry is the internal "Scale" row, which the module also reaches through
    // its own scale members.
    EXPECT_EQ (m.engineParameters().env1ScaleParam, m.envelope1()->parameters[3]);
    EXPECT_EQ (m.engineParameters().env2ScaleParam, m.envelope2()->parameters[3]);
    EXPECT_EQ (m.engineParameters().filterCutoffParam->getFullParamName(), "TAVO5/Filter Cutoff");
    // The unnamed envelope adds no segment, so "ENV2/" comes from the parameter's own name after
    // the module's "TAVO5/".
    EXPECT_EQ (m.envelope2()->parameters[1]->getFullParamName(), "TAVO5/ENV2/Decay");

    // Spot checks that the named members point at their list entries.
    EXPECT_EQ (m.engineParameters().portamentoParam, m.parameters[0]);
    // Indices 11 and 20 are the "LFO Intro" and "VCO1 Frequency" rows of the table.
    EXPECT_EQ (m.engineParameters().lfoIntroParam, m.parameters[11]);
    EXPECT_EQ (m.engineParameters().vco1FrequencyParam, m.parameters[20]);
    EXPECT_EQ (m.engineParameters().filterKeyscaleCurveParam->parameterID, "voice5vcfkeyscalecurve");
    EXPECT_EQ (m.engineParameters().filterKeyscaleCentreParam->parameterID, "voice5vcfkeyscalecentre");
    // Solo and Lock carry the module number from the '#' in their rows; Mute has none.
    EXPECT_EQ (m.engineParameters().soloParam->name, "Solo5");
    EXPECT_EQ (m.engineParameters().lockParam->name, "Lock5");
    EXPECT_EQ (m.engineParameters().muteParam->name, "Mute");
    // "VCO3 Lfo Rate" is the last of the 78 rows.
    EXPECT_EQ (m.engineParameters().vco3LfoRateParam, m.parameters.back());
}

// The map must equal the expected key set exactly: 63 keys on both sides, every map key expected,
// each value's ID equal to its key, and each value a pointer already held in the list.
TEST_F (VoiceModuleConstruction, ParameterMapHoldsTheLinkableParametersOnly)
{
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE ("module " + std::to_string (n));
        auto& m = voices.module (n);

        std::set<juce::String> expectedKeys;

        for (std::size_t i = 0; i < expectedList.size(); ++i)
            if (expectedInMap (expectedList[i]))
                expectedKeys.insert (expectedId (expectedList[i], n));

        // Guards the table itself, so a wrong row can't shrink both sides of the comparison alike.
        ASSERT_EQ (expectedKeys.size(), 63u);
        ASSERT_EQ (m.parametersById().size(), 63u);

        for (const auto& [key, param] : m.parametersById())
        {
            EXPECT_EQ (expectedKeys.count (key), 1u) << key;
            ASSERT_NE (param, nullptr);
            EXPECT_EQ (param->parameterID, key);
            EXPECT_NE (std::find (m.parameters.begin(), m.parameters.end(), param), m.parameters.end()) << key;
        }

        const auto prefix = "voice" + juce::String (n);

        // Own-only IDs and the six global IDs never appear as keys, for every module.
        for (const auto& absent : { prefix + "pan", prefix + "mute", prefix + "solo", prefix + "lock",
                                    juce::String ("GlobalTune"), juce::String ("GlobalPortamento"),
                                    juce::String ("GlobalBendRange"), juce::String ("GlobalOctaveShift"),
                                    juce::String ("VCO1GlobalFrequency"), juce::String ("VCO2GlobalFrequency") })
            EXPECT_EQ (m.parametersById().count (absent), 0u) << absent;

        // Named members and envelope entries are the same objects the map hands out.
        EXPECT_EQ (m.parametersById().at (prefix + "vcfcutoff"), m.engineParameters().filterCutoffParam);
        EXPECT_EQ (m.parametersById().at (prefix + "master"), m.engineParameters().amplitudeParam);
        EXPECT_EQ (m.parametersById().at (prefix + "env2decay"), m.envelope2()->parameters[1]);
    }
}

// Construction queues each bound parameter once, module after module in build order and, within a
// module, in list order; internal parameters and Mute are left out.
TEST (VoiceModuleQueueing, ConstructionQueuesEveryBoundParameterButMuteOnceInListOrder)
{
    EightVoiceModules voices;
    // takeQueued empties the queue, so this holds exactly what the eight constructors pushed.
    const auto queued = voices.host.takeQueued();

    std::vector<SimpleParam*> expected;

    for (int n = 1; n <= 8; ++n)
    {
        auto& m = voices.module (n);

        // 78 rows minus 5 internal minus Mute leaves 72 per module.
        for (std::size_t i = 0; i < expectedList.size(); ++i)
            if (expectedList[i].binding != Binding::internal && std::string (expectedList[i].id) != "mute")
                expected.push_back (m.parameters[i]);
    }

    // 66 of the module's own parameters and three per envelope.
    EXPECT_EQ (expected.size(), 8u * 72u);
    // Vector equality checks order as well as content.
    EXPECT_EQ (queued, expected);
}

TEST_F (VoiceModuleConstruction, BindingTakesTheHostRangeAndValueButKeepsTheEngineDefault)
{
    auto& m = voices.module (2);

    struct Case
    {
        SimpleParam* param;
        float minimum, maximum, target, defaultValue;
    };

    const Case cases[] = {
        { m.engineParameters().amplitudeParam, 0.0f, 1.0f, 0.7f, 0.6f },
        { m.engineParameters().vco1MixParam, 0.0f, 1.0f, 0.5f, 0.0f },
        { m.engineParameters().pressureAmountParam, -1.0f, 1.0f, 0.0f, 1.0f },
        { m.engineParameters().vco3OutWaveParam, 0.0f, 2.0f, 0.0f, 1.0f },
        { m.engineParameters().lfoSyncIntroParam, 0.0f, 15.0f, 10.0f, 0.0f },
        { m.engineParameters().vco3SyncIntroParam, 0.0f, 15.0f, 10.0f, 0.0f },
        { m.engineParameters().lfoWaveParam, 0.0f, 5.0f, 0.0f, 0.0f },
        { m.engineParameters().globalTuneParam, 430.0f, 450.0f, 440.0f, 440.0f },
        { m.engineParameters().filterVelFncParam, 0.0f, 17.0f, 9.0f, 9.0f },
        { m.envelope1()->parameters[1], 0.0f, 4.5f, 0.0f, 0.1f },
        // Internal parameters keep their own range and value.
        { m.engineParameters().lfoDepthParam, 0.0f, 1.0f, 0.4f, 0.4f },
        { m.engineParameters().fqScaleParam, 0.0f, 17.0f, 6.0f, 6.0f },
        { m.engineParameters().pitchbendParam, -1.0f, 1.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.param->name);
        EXPECT_FLOAT_EQ (c.param->minimum, c.minimum);
        EXPECT_FLOAT_EQ (c.param->maximum, c.maximum);
        // The target is compared with a tolerance, since it is a float taken from the host
        // parameter.
        EXPECT_NEAR (c.param->target.load(), c.target, 1.0e-4f);
        EXPECT_FLOAT_EQ (c.param->defaultValue, c.defaultValue);
    }
}

TEST_F (VoiceModuleConstruction, HostChangesQueueTheBoundParametersOfEveryModuleThatListens)
{
    // Drops what construction queued so only the edits below are seen.
    voices.host.takeQueued();

    // A global ID reaches the same parameter of all eight modules (in the
    // host parameter's listener order, which is not fixed).
    voices.host.setHostValue ("GlobalPortamento", 1.5f);
    auto queued = voices.host.takeQueued();
    // One entry per module: each module's portamento listens to the one global ID.
    ASSERT_EQ (queued.size(), 8u);

    for (int n = 1; n <= 8; ++n)
    {
        auto* portamento = voices.module (n).engineParameters().portamentoParam;
        // Each module's entry appears exactly once, wherever it lands.
        EXPECT_EQ (std::count (queued.begin(), queued.end(), portamento), 1) << "module " << n;
        EXPECT_NEAR (portamento->target.load(), 1.5f, 1.0e-4f);
    }

    // A module ID reaches its own module only; the envelope parameters are
    // bound twice but listen once; "Mute", not queued at construction, still
    // follows its host parameter.
    struct Case
    {
        const char* id;
        SimpleParam* expected;
    };

    const Case cases[] = {
        { "voice3vcfcutoff", voices.module (3).engineParameters().filterCutoffParam },
        { "voice8vcfcutoff", voices.module (8).engineParameters().filterCutoffParam },
        { "voice2env1attack", voices.module (2).envelope1()->parameters[0] },
        { "voice6env2sustain", voices.module (6).envelope2()->parameters[2] },
        { "voice1mute", voices.module (1).engineParameters().muteParam },
        { "voice4vcfkeyscalecurve", voices.module (4).engineParameters().filterKeyscaleCurveParam },
    };

    for (const auto& c : cases)
    {
        // takeQueued after each edit empties the queue, so exactly one entry means no other module
        // reacted and no parameter was queued twice.
        voices.host.setHostValue (c.id, 1.0f);
        queued = voices.host.takeQueued();
        ASSERT_EQ (queued.size(), 1u) << c.id;
        EXPECT_EQ (queued[0], c.expected) << c.id;
    }
}

// Pointer equality: each module reads the shared bank's tables in place, by bank index.
TEST_F (VoiceModuleConstruction, TablesComeFromTheBank)
{
    auto& bank = sharedWavetables();
    auto& m = voices.module (1);

    EXPECT_EQ (m.rateAndTables().sineTable, bank.getTable (0));
    EXPECT_EQ (m.rateAndTables().sineTableSize, 65536);
    EXPECT_EQ (m.notes().velocityCurve, bank.getTable (53)); // "Filter Vel Fnc" 9 = u^1.5
    EXPECT_EQ (m.filter().keyscaleCurve, bank.getTable (62));
    EXPECT_EQ (m.lfo().lfoIntroCurve, bank.getTable (55));
    EXPECT_EQ (m.vco3().vco3IntroCurve, bank.getTable (55));

    // Oscillator level: 1 minus the quarter sine (curve 6), full at 0 Hz and
    // nearly silent at the 11500 Hz limit.
    EXPECT_EQ (m.rateAndTables().frequencyFadeCurve, bank.getTable (61));
    // Level is 1 minus the curve: at index 0 it is exactly 1, at the last index 65535 below 1e-6.
    EXPECT_FLOAT_EQ (1.0f - m.rateAndTables().frequencyFadeCurve[0], 1.0f);
    EXPECT_LT (1.0f - m.rateAndTables().frequencyFadeCurve[65535], 1.0e-6f);
    // Hz times frequencyGainScale gives the curve index: 11500 Hz maps to 65535, the last entry,
    // and 0 Hz to index 0.
    EXPECT_FLOAT_EQ (m.rateAndTables().frequencyGainScale, 65535.0f / 11500.0f);
    EXPECT_FLOAT_EQ (m.rateAndTables().maxOscFrequency, 11500.0f);

    ASSERT_NE (m.lfo().lfoTable, nullptr);
    // The LFO table's 65536 entries all start at zero.
    EXPECT_TRUE (std::all_of (m.lfo().lfoTable, m.lfo().lfoTable + 65536, [] (float v) { return v == 0.0f; }));
}

// Exactly nine parameters show option texts, with these texts in this order; every other list
// entry has the flag off and no texts.
TEST_F (VoiceModuleConstruction, ChoiceParametersCarryTheirOptionTexts)
{
    auto& m = voices.module (1);
    using Texts = std::vector<std::string>;
    const Texts rates { "16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4",
                        "2/4", "3/8", "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32" };
    // Intro texts are the sync rates reversed: "1/32" first, "16/4" last.
    const Texts intros (rates.rbegin(), rates.rend());

    const std::pair<SimpleParam*, Texts> withTexts[] = {
        { m.engineParameters().lfoWaveParam, { "Triangle", "Sine", "Ramp", "Half Square", "Square", "Noise" } },
        { m.engineParameters().lfoSyncRateParam, rates },
        { m.engineParameters().vco1ModulationSourceParam, { "ENV1", "EXT SRC", "LFO" } },
        { m.engineParameters().vco2ModulationSourceParam, { "ENV2", "EXT SRC", "LFO" } },
        { m.engineParameters().vco3OutWaveParam, { "Saw", "Sine", "Square" } },
        { m.engineParameters().pressureDestinationParam, { "Filter", "Amplitude", "VCO1 MOD", "VCO2 MOD", "LFO Rate" } },
        { m.engineParameters().lfoSyncIntroParam, intros },
        { m.engineParameters().vco3SyncRateParam, rates },
        { m.engineParameters().vco3SyncIntroParam, intros },
    };

    std::set<SimpleParam*> listed;

    for (const auto& [param, texts] : withTexts)
    {
        EXPECT_TRUE (param->showOptionTexts) << param->name;
        EXPECT_EQ (param->optionTexts, texts) << param->name;
        listed.insert (param);
    }

    // The other 69 of the 78 entries, told apart by pointer from the nine above.
    for (auto* param : m.parameters)
    {
        if (listed.count (param) != 0)
            continue;

        EXPECT_FALSE (param->showOptionTexts) << param->name;
        EXPECT_TRUE (param->optionTexts.empty()) << param->name;
    }
}

// Module 4 is checked straight after construction, with no sample rate or tempo set by the test.
TEST_F (VoiceModuleConstruction, RenderingStateIsWiredBeforeTheFirstBlock)
{
    auto& m = voices.module (4);

    // Every routing starts at its parameter's default choice.
    using Source = ulkavoice::Source;
    EXPECT_EQ (m.pair().vco1ModSource, Source::env1);
    EXPECT_EQ (m.pair().vco2ModSource, Source::env2);
    EXPECT_EQ (m.filter().filterModSource, Source::env2);
    EXPECT_EQ (m.vco3().vco3EnvSource, Source::unity);
    EXPECT_EQ (m.vco3().vco3OutWave, Source::vco3Sine);
    EXPECT_EQ (m.vco3().extSourceInput, Source::vco3Sine);
    ASSERT_NE (m.pitch().vibratoFactor, nullptr);
    EXPECT_EQ (*m.pitch().vibratoFactor, 1.0f);

    // Rates follow the base sample rate until the processor sets its own.
    EXPECT_DOUBLE_EQ (m.rateAndTables().samplePeriod, 1.0 / 44100.0);
    EXPECT_DOUBLE_EQ (m.rateAndTables().twiceRate, 88200.0);

    // Glide length, first glide value and both bend values start fixed, with the keyscale curve
    // off and the note released.
    EXPECT_EQ (m.pitch().glideSamples, 150);
    EXPECT_FLOAT_EQ (m.stages().controlStage.glide1, 440.0f);
    EXPECT_DOUBLE_EQ (m.pitch().pitchBendTarget, 1.0);
    EXPECT_DOUBLE_EQ (m.stages().controlStage.pitchBend, 1.0);
    EXPECT_FALSE (m.keyscaleCurveIsOn());
    EXPECT_TRUE (m.notes().released);

    // The pan lines write through with no damping until "Pan" sets it, and
    // never modulate their read speed.
    for (const auto* line : { &m.panDelayLines().panDelayLeft, &m.panDelayLines().panDelayRight })
    {
        // Besides damping, feedback and cross gain start at 0 and wet gain at 1.
        EXPECT_EQ (line->damping, 1.0);
        EXPECT_EQ (line->dampingComplement, 0.0);
        EXPECT_EQ (line->dampingCoefficient, 1.0);
        EXPECT_EQ (line->wetGain, 1.0);
        EXPECT_EQ (line->feedback, 0.0);
        EXPECT_EQ (line->crossGain, 0.0);
        EXPECT_FALSE (line->modulationOn);
    }
}

// Each module holds three offsets, one per oscillator, within ±0.005; the set collects all 24 from
// the eight modules.
TEST_F (VoiceModuleConstruction, EachModuleGetsItsOwnSmallTuningOffsets)
{
    std::set<float> offsets;

    for (int n = 1; n <= 8; ++n)
    {
        auto& m = voices.module (n);

        for (float offset : { m.tuning().vco1RandomOffset, m.tuning().vco2RandomOffset, m.tuning().vco3RandomOffset })
        {
            EXPECT_GE (offset, -0.005f);
            EXPECT_LE (offset, 0.005f);
            // Equal values collapse in the set, so its size counts distinct offsets.
            offsets.insert (offset);
        }
    }

    // 24 independent draws: a handful of repeats would mean a broken source.
    EXPECT_GT (offsets.size(), 20u);
}
