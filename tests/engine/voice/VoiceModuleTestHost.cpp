/*
 * Builds the test host: one wavetable bank shared by every test, a bare stereo processor holding
 * the processor's own parameter layout, edits of host parameters by plain value, and eight modules
 * made in order 1 to 8 on one host.
 */
#include "engine/voice/VoiceModuleTestHost.h"

#include "engine/dsp/WavetableHandler.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "processor/PluginProcessor.h"

namespace ulka::test
{
WavetableHandler& sharedWavetables()
{
    static WavetableHandler bank;
    // The comma expression runs initialiseWaveforms only once, on the first call, through
    // static-local initialisation; every later call reuses the filled bank.
    static const bool built = (bank.initialiseWaveforms(), true);
    juce::ignoreUnused (built);
    return bank;
}

VoiceModuleTestHost::VoiceModuleTestHost()
    : BareProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "savedParams", UlkaAudioProcessor::createParameterLayout())
{
}

VoiceModuleTestHost::~VoiceModuleTestHost() = default;

void VoiceModuleTestHost::setHostValue (const juce::String& id, float plainValue)
{
    auto* param = parameters.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

std::vector<SimpleParam*> VoiceModuleTestHost::takeQueued()
{
    std::vector<SimpleParam*> taken;
    SimpleParam* p = nullptr;

    while (queue.pop (p))
        taken.push_back (p);

    return taken;
}

EightVoiceModules::EightVoiceModules()
{
    for (int i = 1; i <= 8; ++i)
        modules[static_cast<std::size_t> (i - 1)] = std::make_unique<ulkavoice> (&sharedWavetables(), i, host.parameters, &host);
}

EightVoiceModules::~EightVoiceModules() = default;
}
