#include "processor/PluginProcessor.h"

UlkaAudioProcessor::UlkaAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, juce::Identifier ("savedParams"), createParameterLayout())
{
}

UlkaAudioProcessor::~UlkaAudioProcessor() = default;

const juce::String UlkaAudioProcessor::getName() const { return "Ulka"; }
double UlkaAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool UlkaAudioProcessor::acceptsMidi() const { return true; }
bool UlkaAudioProcessor::producesMidi() const { return false; }
bool UlkaAudioProcessor::isMidiEffect() const { return false; }

void UlkaAudioProcessor::prepareToPlay (double, int) {}
void UlkaAudioProcessor::releaseResources() {}

void UlkaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* UlkaAudioProcessor::createEditor()
{
    // Stand-in until the instrument's own editor exists: hosts that were told
    // there is an editor must get one.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool UlkaAudioProcessor::hasEditor() const { return true; }

int UlkaAudioProcessor::getNumPrograms() { return 1; }
int UlkaAudioProcessor::getCurrentProgram() { return 0; }
void UlkaAudioProcessor::setCurrentProgram (int) {}

// A nameless program is rejected by VST3 validators and shows as a blank entry
// in hosts, so the single program carries a name.
const juce::String UlkaAudioProcessor::getProgramName (int) { return "Default"; }
void UlkaAudioProcessor::changeProgramName (int, const juce::String&) {}

void UlkaAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void UlkaAudioProcessor::setStateInformation (const void*, int) {}

bool UlkaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;

    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new UlkaAudioProcessor();
}
