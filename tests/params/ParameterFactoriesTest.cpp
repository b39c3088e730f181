/*
 * Checks the processor's static parameter factories. Each must build the expected class with the
 * given range, default and shown default text, and keep ID and name exactly. Typed texts must read
 * back limited to the range, unreadable texts must leave the value as it is, and a shown text
 * typed back must show the same text. factoryCases holds one parameter per factory and is shared
 * by three of the tests; the typed-text test lists its own inputs with results in each parameter's
 * plain range.
 */
#include "params/KwAudioParameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using Make = std::function<std::unique_ptr<juce::RangedAudioParameter>()>;

struct FactoryCase
{
    const char* name;
    Make make;
    // Decides which class the first test casts to and whether step and round-trip checks treat the
    // parameter as whole numbers.
    bool isInt;            // Kw_AudioParameterInt, else juce::AudioParameterFloat
    // Plain values in the parameter's own units, not normalised.
    float min, max, defaultValue;
    const char* defaultText;
};

// One parameter of every factory, made as the layout makes them.
const std::vector<FactoryCase>& factoryCases()
{
    using P = UlkaAudioProcessor;
    // Built once on first use; each make lambda still creates a fresh parameter per call, so tests
    // that change values never share one.
    static const std::vector<FactoryCase> cases {
        { "frequency", [] { return P::createFrequencyParameter ("GlobalTune", "Global Tune", 430.0f, 450.0f, 440.0f); },
          false, 430.0f, 450.0f, 440.0f, "440Hz" },
        { "percentage", [] { return P::createPercentageParameter ("voice1vco1pulse", " VCO1 Pulse Width"); },
          false, 0.0f, 1.0f, 0.5f, "50 %" },
        { "mix", [] { return P::createMixParameter ("voice1vco1mix", " VCO1 Mix", "Saw", "Square"); },
          false, 0.0f, 1.0f, 0.5f, "Off" },
        { "pan", [] { return P::createPanParameter ("voice1pan", " Pan", 0.5f); },
          false, 0.0f, 1.0f, 0.5f, "50/50" },
        { "pan default 0", [] { return P::createPanParameter ("voice1vcfmode", " VCF Mode", 0.0f); },
          false, 0.0f, 1.0f, 0.0f, "100/0" },
        { "time base 3", [] { return P::createTimeBaseParameter ("voice1env1decay", " ENV1 Decay", 0.0f, 4.5f, 0.0f, 3); },
          false, 0.0f, 4.5f, 0.0f, "0ms" },
        { "time base 1", [] { return P::createTimeBaseParameter ("DelayTimeLeft", "Delay Time Left", 0.01f, 1.0f, 0.2f, 1); },
          false, 0.01f, 1.0f, 0.2f, "200ms" },
        { "level", [] { return P::createLevelParameter ("voice1master", " Amp", 0.7f); },
          false, 0.0f, 1.0f, 0.7f, "-3.10 dB" },
        { "cutoff", [] { return P::createFilterCutoffParameter ("voice1vcfcutoff", " VCF Cutoff"); },
          false, 0.0f, 1.0f, 0.7f, "5313Hz" },
        { "sync frequency", [] { return P::createSyncFrequencyParameter ("voice1LFOSYNCRATE", " LFO Rate"); },
          true, 0.0f, 15.0f, 10.0f, "1/4" },
        { "sync intro", [] { return P::createSyncLfoIntroParameter ("voice1LFOSYNCINTRO", " LFO Intro Sync"); },
          true, 0.0f, 15.0f, 10.0f, "5/4" },
        { "sync delay", [] { return P::createSyncDelayTimeParameter ("DelayTimeLeftSynced", "Delay Time Left Synced"); },
          true, 0.0f, 13.0f, 5.0f, "1/8" },
        { "sequencer rate", [] { return P::createSequencerRateParameter ("SequencerRate", "Sequencer Rate"); },
          true, 0.0f, 15.0f, 12.0f, "1/8" },
    };
    return cases;
}

// Maps a normalised value into the parameter's own range, e.g. 5/13 of the sync delay's 0 to 13
// gives 5.
float ownValue (const juce::RangedAudioParameter& p, float normalised)
{
    return p.convertFrom0to1 (normalised);
}
} // namespace

TEST (ParameterFactories, ClassRangeStepDefaultAndIdentity)
{
    for (const auto& c : factoryCases())
    {
        SCOPED_TRACE (c.name);
        const auto p = c.make();
        ASSERT_NE (p, nullptr);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, c.min);
        EXPECT_FLOAT_EQ (range.end, c.max);
        // Compared in plain units with a small tolerance, since going through the normalised value
        // can round.
        EXPECT_NEAR (ownValue (*p, p->getDefaultValue()), c.defaultValue, 1.0e-6f);
        // A freshly made parameter's value equals its default.
        EXPECT_NEAR (ownValue (*p, p->getValue()), c.defaultValue, 1.0e-6f);
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (c.defaultText));

        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), juce::String());
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isBoolean());

        if (c.isInt)
        {
            auto* i = dynamic_cast<Kw_AudioParameterInt*> (p.get());
            ASSERT_NE (i, nullptr);
            EXPECT_TRUE (p->isDiscrete());
            // Every int range here starts at 0, so the step count is max + 1, e.g. 0 to 13 gives
            // 14.
            EXPECT_EQ (p->getNumSteps(), static_cast<int> (c.max) + 1);
            EXPECT_FLOAT_EQ (range.interval, 1.0f);
        }
        else
        {
            ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (p.get()), nullptr);
            EXPECT_FALSE (p->isDiscrete());
            // Float factories give a continuous linear range: no interval, skew 1 and no symmetric
            // skew.
            EXPECT_FLOAT_EQ (range.interval, 0.0f);
            EXPECT_FLOAT_EQ (range.skew, 1.0f);
            EXPECT_FALSE (range.symmetricSkew);
        }
    }
}

TEST (ParameterFactories, IdAndNameAreKeptExactly)
{
    const auto p = UlkaAudioProcessor::createMixParameter ("voice8VCO3MX", " VCO3 Mix", "VCO3 Wave", "Noise");
    EXPECT_EQ (p->getParameterID(), "voice8VCO3MX");
    EXPECT_EQ (p->getName (100), " VCO3 Mix");
    p->setValue (0.25f);
    // Default 0.5 shows "Off"; 0.25 lies halfway from there towards the first side and shows 50%
    // of its name, and 1.0 shows all of the second.
    EXPECT_EQ (p->getCurrentValueAsText(), "50% VCO3 Wave");
    p->setValue (1.0f);
    EXPECT_EQ (p->getCurrentValueAsText(), "100% Noise");
}

TEST (ParameterFactories, TypedTextsAreReadAndLimitedToTheRange)
{
    using P = UlkaAudioProcessor;
    struct Case
    {
        Make make;
        const char* text;
        float expected; // in the parameter's own range
    };

    // Rows pair each text with its plain result: divisions read back to their index ("3/16" is 11,
    // "12/4" is 1), bare numbers are taken as the index, and anything beyond the range, infinities
    // included, is limited to it ("99" and "inf" give 15, "-4" gives 0). Some texts read back as
    // shown ("5313Hz" as 0.7, "6600ms" as 2.2 at base 3), "250 %" and "+12 dB" stop at the top,
    // and "0" at base 1 stops at the minimum 0.01.
    const std::vector<Case> cases {
        { [] { return P::createSyncFrequencyParameter ("r", "R"); }, "3/16", 11.0f },
        { [] { return P::createSyncFrequencyParameter ("r", "R"); }, "12/4", 1.0f },
        { [] { return P::createSyncFrequencyParameter ("r", "R"); }, "3", 3.0f },
        { [] { return P::createSyncFrequencyParameter ("r", "R"); }, "99", 15.0f },
        { [] { return P::createSyncFrequencyParameter ("r", "R"); }, "-4", 0.0f },
        { [] { return P::createSyncFrequencyParameter ("r", "R"); }, "inf", 15.0f },
        { [] { return P::createSyncFrequencyParameter ("r", "R"); }, "abc", 0.0f },
        { [] { return P::createSyncLfoIntroParameter ("i", "I"); }, "3/16", 4.0f },
        { [] { return P::createSyncDelayTimeParameter ("d", "D"); }, "1/4d", 9.0f },
        { [] { return P::createSyncDelayTimeParameter ("d", "D"); }, "20", 13.0f },
        { [] { return P::createSequencerRateParameter ("s", "S"); }, "1/16", 14.0f },
        { [] { return P::createMixParameter ("m", "M", "Saw", "Square"); }, "50% Square", 0.75f },
        { [] { return P::createMixParameter ("m", "M", "Saw", "Square"); }, "50", 1.0f },
        { [] { return P::createMixParameter ("m", "M", "Saw", "Square"); }, "Off", 0.5f },
        { [] { return P::createPanParameter ("p", "P", 0.5f); }, "70/30", 0.3f },
        { [] { return P::createPanParameter ("p", "P", 0.5f); }, "30", 0.3f },
        { [] { return P::createPercentageParameter ("q", "Q"); }, "250 %", 1.0f },
        { [] { return P::createLevelParameter ("l", "L", 1.0f); }, "-INF dB", 0.0f },
        { [] { return P::createLevelParameter ("l", "L", 1.0f); }, "+12 dB", 1.0f },
        { [] { return P::createFilterCutoffParameter ("c", "C"); }, "5313Hz", 0.7f },
        { [] { return P::createFilterCutoffParameter ("c", "C"); }, "+1000", 0.0f },
        { [] { return P::createTimeBaseParameter ("t", "T", 0.0f, 2.2f, 0.0f, 3); }, "6600ms", 2.2f },
        { [] { return P::createTimeBaseParameter ("t", "T", 0.0f, 2.2f, 0.0f, 3); }, "99999", 2.2f },
        { [] { return P::createTimeBaseParameter ("t", "T", 0.01f, 1.0f, 0.2f, 1); }, "0", 0.01f },
        { [] { return P::createFrequencyParameter ("f", "F", 0.1f, 12.0f, 5.0f); }, "inf", 12.0f },
        { [] { return P::createFrequencyParameter ("f", "F", 0.1f, 12.0f, 5.0f); }, "-inf", 0.1f },
    };

    for (const auto& c : cases)
    {
        const auto p = c.make();
        const auto normalised = p->getValueForText (c.text);
        // The normalised result must itself stay within 0 to 1 before it is mapped back.
        EXPECT_GE (normalised, 0.0f) << c.text;
        EXPECT_LE (normalised, 1.0f) << c.text;
        EXPECT_NEAR (ownValue (*p, normalised), c.expected, 1.0e-4f) << p->getParameterID() << " \"" << c.text << "\"";
    }
}

TEST (ParameterFactories, UnreadableTextsKeepTheCurrentValue)
{
    for (const auto& c : factoryCases())
    {
        SCOPED_TRACE (c.name);
        const auto p = c.make();

        // Away from the default, so that falling back on the default would show.
        p->setValue (0.2f);
        const auto current = p->getValue();
        ASSERT_NE (current, p->getDefaultValue());

        // Blank, spaces, a bare NaN and a NaN followed by a unit.
        for (const auto* text : { "", "   ", "nan", "NaN Hz" })
        {
            const auto normalised = p->getValueForText (text);
            // Checked apart so that a NaN result is reported as such rather than as a mismatch.
            EXPECT_FALSE (std::isnan (normalised)) << text;
            EXPECT_FLOAT_EQ (normalised, current) << "\"" << text << "\"";
        }
    }
}

// The host's own path: show the value, type the shown text back, show again.
TEST (ParameterFactories, ShownTextsTypedBackShowTheSameText)
{
    for (const auto& c : factoryCases())
    {
        SCOPED_TRACE (c.name);
        const auto p = c.make();
        // Ints are stepped through every index from 0 to max, floats through 500 evenly spaced
        // points from 0 to 1.
        const int steps = c.isInt ? static_cast<int> (c.max) : 499;

        for (int step = 0; step <= steps; ++step)
        {
            // E.g. the sync delay's step 5 is normalised 5/13, exactly index 5.
            p->setValue (static_cast<float> (step) / static_cast<float> (steps));
            const auto shown = p->getCurrentValueAsText();
            const auto normalised = p->getValueForText (shown);

            // Text equality is checked for every parameter; the value is compared only for ints,
            // since a float's shown text can also stand for nearby values.
            EXPECT_EQ (p->getText (normalised, 0), shown) << "step " << step;

            if (c.isInt)
            {
                EXPECT_FLOAT_EQ (normalised, p->getValue()) << shown;
            }
        }
    }
}
