#include "processor/ProcessorTestSupport.h"

#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"

#include <gtest/gtest.h>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;

void renderWithMidi (UlkaAudioProcessor& p, juce::MidiBuffer midi)
{
    juce::AudioBuffer<float> buffer (2, 64);
    p.processBlock (buffer, midi);
}

bool anyModuleSounding (const UlkaAudioProcessor& p)
{
    for (auto* voice : p.voices)
        if (! voice->isFinished())
            return true;
    return false;
}

// Changes a property of a "user" tree the processor listens to.
void changeSetting (UlkaAudioProcessor& p, juce::ValueTree& user, const juce::Identifier& property, const juce::var& value)
{
    user.setProperty (property, value, nullptr);
    p.valueTreePropertyChanged (user, property);
}
}

TEST (ProcessorUserSettings, FlagSettingsReachTheEngine)
{
    auto p = makeProcessor();
    juce::ValueTree user ("user");

    changeSetting (*p, user, "allowTailOffOnTransportStop", true);
    EXPECT_TRUE (p->tailOffOnTransportStop.load());
    changeSetting (*p, user, "allowTailOffOnTransportStop", false);
    EXPECT_FALSE (p->tailOffOnTransportStop.load());

    changeSetting (*p, user, "legatoPortamentoState", true);
    EXPECT_TRUE (p->voiceAllocator->legatoPortamento.load());

    changeSetting (*p, user, "filterTracking", true);
    for (auto* voice : p->voices)
    {
        EXPECT_TRUE (voice->keyscaleCurveOn.load());
        EXPECT_TRUE (voice->keyscaleCurveChanged.load());
    }

    // The next block takes the change.
    prepare (*p, 48000.0, 64);
    ulka::test::renderBlocks (*p, 1);
    for (auto* voice : p->voices)
        EXPECT_FALSE (voice->keyscaleCurveChanged.load());

    // The same property in another tree is not a user setting.
    juce::ValueTree other ("somethingElse");
    other.setProperty ("allowTailOffOnTransportStop", true, nullptr);
    p->valueTreePropertyChanged (other, "allowTailOffOnTransportStop");
    EXPECT_FALSE (p->tailOffOnTransportStop.load());
}

TEST (ProcessorUserSettings, AMidiChannelChangeSilencesTheVoicesOnTheAudioThread)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);
    ulka::test::renderBlocks (*p, 2);

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    renderWithMidi (*p, notes);
    ASSERT_TRUE (anyModuleSounding (*p));
    ASSERT_FALSE (p->voiceAllocator->lowerHeldNotes.empty());

    juce::ValueTree user ("user");
    changeSetting (*p, user, "activeMidiChannel", 5);
    EXPECT_EQ (p->activeMidiChannel.load(), 5);
    EXPECT_FALSE (p->midiChannelChanging.load());
    // The message thread left the allocator alone.
    EXPECT_FALSE (p->voiceAllocator->lowerHeldNotes.empty());

    ulka::test::renderBlocks (*p, 1);
    EXPECT_TRUE (p->voiceAllocator->lowerHeldNotes.empty());
    EXPECT_TRUE (p->voiceAllocator->upperHeldNotes.empty());
    EXPECT_FALSE (anyModuleSounding (*p));
}

TEST (ProcessorUserSettings, OtherSettingsLeaveTheEngineAlone)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    renderWithMidi (*p, notes);
    ASSERT_TRUE (anyModuleSounding (*p));

    juce::ValueTree user ("user");
    for (const char* property : { "isBrowserVisible", "width", "height", "zuzFontSize", "parameterDisplayTimerLength" })
        changeSetting (*p, user, property, 1);

    ulka::test::renderBlocks (*p, 1);
    EXPECT_TRUE (anyModuleSounding (*p));
    EXPECT_FALSE (p->voiceAllocator->lowerHeldNotes.empty());
    for (const auto& slot : p->tavoLockFlags)
        EXPECT_FALSE (slot.flag.load());
}
