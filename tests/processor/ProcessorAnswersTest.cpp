/*
 * Checks the fixed answers UlkaAudioProcessor gives a host: its name, MIDI flags, zero tail,
 * editor, a single program named "Default" that ignores selection and renaming, and one stereo
 * output bus with no inputs, of which only mono or stereo layouts are accepted. Each test builds
 * its own processor and queries it directly, with nothing prepared for audio.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout holding one output bus of the given channel set and no input buses, the shape
// checkBusesLayoutSupported receives from a host.
Layout outputLayout (const juce::AudioChannelSet& set)
{
    Layout layout;
    layout.outputBuses.add (set);
    return layout;
}
}

TEST (ProcessorAnswers, FixedHostAnswers)
{
    UlkaAudioProcessor p;
    EXPECT_EQ (p.getName(), "Ulka");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

// The single program is a name only: a host selecting or renaming a program
// must not load, reset or rename anything.
TEST (ProcessorAnswers, SelectingOrRenamingAProgramChangesNothing)
{
    UlkaAudioProcessor p;
    auto* tune = p.getParameterState().getParameter ("GlobalTune");
    auto* mix = p.getParameterState().getParameter ("voice3vco1mix");
    ASSERT_NE (tune, nullptr);
    ASSERT_NE (mix, nullptr);
    // Both parameters are moved off their starting values first, so that any reset by the program
    // calls would show as a change; the tune is given as a plain frequency and converted to
    // normalised.
    tune->setValueNotifyingHost (tune->convertTo0to1 (432.0f));
    mix->setValueNotifyingHost (0.125f);
    const float tuneBefore = tune->getValue();

    // Besides 0, an index past the single program and a negative one are tried; none may change
    // anything.
    for (const int program : { 0, 3, -1 })
        p.setCurrentProgram (program);
    p.changeProgramName (0, "Renamed");

    EXPECT_EQ (tune->getValue(), tuneBefore);
    EXPECT_EQ (mix->getValue(), 0.125f);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
}

TEST (ProcessorAnswers, OneStereoOutputBusNamedOutputAndNoInput)
{
    UlkaAudioProcessor p;
    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);
    const auto* bus = p.getBus (false, 0);
    ASSERT_NE (bus, nullptr);
    EXPECT_EQ (bus->getName(), "Output");
    EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (bus->isEnabledByDefault());
}

TEST (ProcessorAnswers, AcceptsOnlyMonoOrStereoOutput)
{
    UlkaAudioProcessor p;

    struct Case { juce::AudioChannelSet set; bool accepted; };
    const Case cases[] = {
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::quadraphonic(), false },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (outputLayout (c.set)), c.accepted) << c.set.getDescription();

    // A layout with no buses at all is refused too.
    EXPECT_FALSE (p.checkBusesLayoutSupported (Layout {}));
}
