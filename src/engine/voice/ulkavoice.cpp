#include "engine/voice/ulkavoice.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"
#include "params/ParameterSuffix.h"

#include <algorithm>
#include <string>

const std::array<const char*, 16> ulkavoice::syncRateTexts {
    "16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4",
    "2/4", "3/8", "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32"
};

const std::array<const char*, 16> ulkavoice::syncIntroTexts {
    "1/32", "1/16", "1/8T", "1/8", "3/16", "1/4", "3/8", "2/4",
    "3/4", "4/4", "5/4", "6/4", "7/4", "8/4", "12/4", "16/4"
};

namespace
{
SimpleParam* makeParam (const char* name, float defaultValue, float minimum, float maximum,
                        SimpleParamType type, bool smoothed, const char* unit)
{
    return new SimpleParam (name, defaultValue, minimum, maximum, type, smoothed, unit);
}

template <std::size_t N>
void addOptionTexts (SimpleParam* param, const std::array<const char*, N>& texts)
{
    for (auto* text : texts)
        param->addOptionMenuText (text);

    param->showOptionTexts = true;
}

void addOptionTexts (SimpleParam* param, std::initializer_list<const char*> texts)
{
    for (auto* text : texts)
        param->addOptionMenuText (text);

    param->showOptionTexts = true;
}

// A fixed tuning offset in -0.005..0.005 Hz, so that no two modules beat in
// perfect unison.
float randomTuningOffset()
{
    const auto unit = static_cast<float> (kestrow::EngineRandom::nextUnit());
    return static_cast<float> ((static_cast<double> (unit) - 0.5) * 0.01);
}

constexpr auto Float = SimpleParamType::Float;
constexpr auto Int = SimpleParamType::Int;
constexpr auto Bool = SimpleParamType::Bool;
} // namespace

ulkavoice::ulkavoice (WavetableHandler* bank,
                      int moduleNumber,
                      juce::AudioProcessorValueTreeState& state,
                      VoiceModuleHost* host)
    : wavetables (bank),
      moduleIndex (moduleNumber),
      parameterState (&state),
      processor (host)
{
    jassert (wavetables != nullptr && wavetables->isInitialised());
    jassert (processor != nullptr);

    vibratoFactor = &unityVibrato;

    name = "TAVO" + std::to_string (moduleIndex) + "/";
    idPrefix = "voice" + juce::String (moduleIndex);
    ledModuleIndex = moduleIndex - 1;
    ledOn = false;

    vco1RandomOffset = randomTuningOffset();
    vco2RandomOffset = randomTuningOffset();
    vco3RandomOffset = randomTuningOffset();

    // In creation order, which is the order of the parameter list.
    createPitchAndPanParameters();
    createLfoParameters();
    createEnvelopes();
    createOscillatorParameters();
    createFilterParameters();
    createGateParameters();
    createVco3Parameters();
    createPressureAndVelocityParameters();
    createTuningAndIntroParameters();

    // Until setSampleRate runs the module works at the base rate.
    samplePeriod = 1.0 / sampleRate;
    twiceRate = 2.0 * sampleRate;

    fillParameterMap();

    // The envelopes' parameters are also in this module's list, so they are
    // bound twice; the host parameter keeps a single listener registration.
    attachJuceParameters (*parameterState);
    env1->attachJuceParameters (*parameterState);
    env2->attachJuceParameters (*parameterState);
}

void ulkavoice::createPitchAndPanParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;
    namespace Global = ParameterSuffix::Global;

    // Glide, bend range and the bend amount (the last is internal and stays 0).
    createBoundParameter (portamentoParam, makeParam ("Portamento", 0.0f, 0.0f, 5.0f, Float, true, ""),
                          [this] (float v) { portamentoChanged (v); }, Global::GlobalPortamento);
    createBoundParameter (pitchbendAmountParam, makeParam ("Pitchbend Amount", 2.0f, 0.0f, 48.0f, Int, false, ""),
                          [this] (float v) { pitchbendAmountChanged (v); }, Global::GlobalBendRange);
    createInternalParameter (pitchbendParam, makeParam ("Pitchbend", 0.0f, -1.0f, 1.0f, Float, true, ""));

    // The bank hands out its oscillator table as a record; only the pointer
    // and the length are kept.
    sineTable = wavetables->getWave (0).data;
    sineTableSize = static_cast<int> (wavetables->getWave (0).length);

    createBoundParameter (panParam, makeParam ("Pan", 0.5f, 0.0f, 1.0f, Float, true, "pn"),
                          [this] (float v) { panChanged (v); }, moduleId (TAVO::pan));
    createBoundParameter (vco1AmplitudeVelocityParam, makeParam ("VCO1 Amplitude Velocity", 0.0f, -1.0f, 1.0f, Float, true, ""),
                          [this] (float v) { vco1AmplitudeVelocityChanged (v); }, moduleId (TAVO::VCO1V));
}

void ulkavoice::createLfoParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // LFO
    const auto lfoWaveCount = static_cast<int> (wavetables->getLfoWaveList().size());
    createBoundParameter (lfoWaveParam, makeParam ("LFO Wave", 0.0f, 0.0f, static_cast<float> (lfoWaveCount - 1), Int, false, ""),
                          [this] (float v) { lfoWaveChanged (v); }, moduleId (TAVO::LFOWV));
    addOptionTexts (lfoWaveParam, { "Triangle", "Sine", "Ramp", "Half Square", "Square", "Noise" });
    createBoundParameter (lfoRateParam, makeParam ("LFO Rate", 2.0f, 0.1f, 12.0f, Float, true, "Hz"),
                          [this] (float v) { lfoRateChanged (v); }, moduleId (TAVO::lforate));
    createInternalParameter (lfoDepthParam, makeParam ("LFO Depth", 0.4f, 0.0f, 1.0f, Float, false, ""));
    prepareLfoTables();
    createBoundParameter (lfoSyncParam, makeParam ("LFO Sync", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { setTavoLfoSyncCallback (v); }, moduleId (TAVO::LFOSYNC));
    createBoundParameter (lfoSyncRateParam, makeParam ("LFO Sync Rate", 10.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { lfoSyncRateChanged (v); }, moduleId (TAVO::LFOSYNCRATE));
    addOptionTexts (lfoSyncRateParam, syncRateTexts);
    // Read by the note start where it is used.
    createBoundParameter (lfoRetriggerParam, makeParam ("LFO Retrigger", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [] (float) {}, moduleId (TAVO::LFORetrigger));
    createBoundParameter (lfoIntroParam, makeParam ("LFO Intro", 0.0f, 0.0f, 10.0f, Float, true, "ms"),
                          [this] (float v) { lfoIntroChanged (v); }, moduleId (TAVO::LFOINT));
    lfoIntroCurve = wavetables->getTable (55);
}

void ulkavoice::createOscillatorParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // Oscillators
    createBoundParameter (vco1FrequencyParam, makeParam ("VCO1 Frequency", 0.0f, -24.0f, 24.0f, Float, true, ""),
                          [this] (float v) { vco1FrequencyCallback (v); }, moduleId (TAVO::vco1freq));
    createBoundParameter (vco1PulseWidthParam, makeParam ("VCO1 Pulse Width", 0.5f, 0.0f, 1.0f, Float, true, "%"),
                          [this] (float v) { vco1PulseWidthChanged (v); }, moduleId (TAVO::vco1pulse));
    createBoundParameter (vco2PulseWidthParam, makeParam ("VCO2 Pulse Width", 0.5f, 0.0f, 1.0f, Float, true, "%"),
                          [this] (float v) { vco2PulseWidthChanged (v); }, moduleId (TAVO::vco2pulse));
    createBoundParameter (vco1MixParam, makeParam ("VCO1 Mix", 0.0f, 0.0f, 1.0f, Float, true, "wx"),
                          [this] (float v) { vco1MixChanged (v); }, moduleId (TAVO::vco1mix));
    createBoundParameter (vco2MixParam, makeParam ("VCO2 Mix", 0.5f, 0.0f, 1.0f, Float, true, "wx"),
                          [this] (float v) { vco2MixChanged (v); }, moduleId (TAVO::vco2mix));
    createBoundParameter (vco1ModulationParam, makeParam ("VCO1 Modulation", 0.5f, 0.0f, 1.0f, Float, true, "mx"),
                          [this] (float v) { vco1ModulationChanged (v); }, moduleId (TAVO::vco1mod));
    createBoundParameter (vco2ModulationParam, makeParam ("VCO2 Modulation", 0.5f, 0.0f, 1.0f, Float, true, "mx"),
                          [this] (float v) { vco2ModulationChanged (v); }, moduleId (TAVO::vco2mod));
    createBoundParameter (vco1ModulationSourceParam, makeParam ("VCO1 Modulation Source", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco1ModulationSourceChanged (v); }, moduleId (TAVO::vco1modsource));
    addOptionTexts (vco1ModulationSourceParam, { "ENV1", "EXT SRC", "LFO" });
    createBoundParameter (vco2ModulationSourceParam, makeParam ("VCO2 Modulation Source", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco2ModulationSourceChanged (v); }, moduleId (TAVO::vco2modsource));
    addOptionTexts (vco2ModulationSourceParam, { "ENV2", "EXT SRC", "LFO" });
    createBoundParameter (vco2FrequencyParam, makeParam ("VCO2 Frequency", 0.0f, -24.0f, 24.0f, Float, true, ""),
                          [this] (float v) { vco2FrequencyCallback (v); }, moduleId (TAVO::vco2freq));

    createInternalParameter (fqScaleParam, makeParam ("FQ Scale", 6.0f, 0.0f, 17.0f, Int, false, ""));
    buildFrequencyGainTable();
}

void ulkavoice::createFilterParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // Filter
    createBoundParameter (filterCutoffParam, makeParam ("Filter Cutoff", 0.7f, 0.0f, 1.0f, Float, true, "cf"),
                          [this] (float v) { filterCutoffChanged (v); }, moduleId (TAVO::vcfcutoff));
    createBoundParameter (filterResonanceParam, makeParam ("Filter Resonance", 0.0f, 0.0f, 1.0f, Float, true, ""),
                          [this] (float v) { filterResonanceChanged (v); }, moduleId (TAVO::vcfresonance));
    createBoundParameter (filterModeParam, makeParam ("Filter Mode", 0.0f, 0.0f, 1.0f, Float, true, "pn"),
                          [this] (float v) { filterModeChanged (v); }, moduleId (TAVO::vcfmode));
    createBoundParameter (filterModulationDepthParam, makeParam ("Filter Modulation Depth", 0.5f, 0.0f, 1.0f, Float, true, "fm"),
                          [this] (float v) { filterModulationDepthChanged (v); }, moduleId (TAVO::vcfmoddepth));
    createBoundParameter (filterModulationSourceParam, makeParam ("Filter Modulation Source", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { filterModulationSourceChanged (v); }, moduleId (TAVO::vcfmodsource));
    createBoundParameter (filterVelocityParam, makeParam ("Filter Velocity", 0.0f, -1.0f, 1.0f, Float, true, ""),
                          [this] (float) { setVCFCutoffVelocity(); }, moduleId (TAVO::vcfvelocity));
    createBoundParameter (filterVelFncParam, makeParam ("Filter Vel Fnc", 9.0f, 0.0f, 17.0f, Int, false, ""),
                          [this] (float v) { filterVelFncChanged (v); }, moduleId (TAVO::VCFVELFUNC));
    createBoundParameter (filterKeyscaleParam, makeParam ("Filter Keyscale", 0.0f, -1.0f, 1.0f, Float, true, ""),
                          [this] (float) { setVCFCutoffVelocity(); }, moduleId (TAVO::vcfkeyscale));
    createBoundParameter (filterKeyscaleCentreParam, makeParam ("Filter Keyscale Centre", 64.0f, 0.0f, 127.0f, Int, false, ""),
                          [this] (float v) { filterKeyscaleCentreChanged (v); }, moduleId (TAVO::vcfkeyscalecentre));
    cutoffVelocityOffset = 0.0f;
    velocityCurve = wavetables->getResponseCurve (static_cast<int> (filterVelFncParam->getValue()));
    keyscaleCurve = wavetables->getTable (62);
    keyscaleCentre = 64;
    createBoundParameter (filterKeyscaleCurveParam, makeParam ("Filter Keyscale Curve", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { filterKeyscaleCurveChanged (v); }, moduleId (TAVO::vcfkeyscalecurve));
}

void ulkavoice::createGateParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;
    namespace Global = ParameterSuffix::Global;

    createBoundParameter (vcoSyncParam, makeParam ("VCO Sync", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { vcoSyncChanged (v); }, moduleId (TAVO::oscsync));
    createBoundParameter (amplitudeParam, makeParam ("Amplitude", 0.6f, 0.0f, 1.0f, Float, true, "%"),
                          [this] (float v) { amplitudeChanged (v); }, moduleId (TAVO::master));

    setUpPanLines();

    // Module gates. "Mute" is not queued here: it first applies when the
    // sample rate is set or when it changes, so that building the engine
    // sends no activity events.
    createBoundParameter (muteParam, makeParam ("Mute", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { muteChanged (v); }, moduleId (TAVO::Mute), false);
    const auto soloName = "Solo" + std::to_string (moduleIndex);
    createBoundParameter (soloParam, makeParam (soloName.c_str(), 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { soloChanged (v); }, moduleId (TAVO::Solo));
    const auto lockName = "Lock" + std::to_string (moduleIndex);
    createBoundParameter (lockParam, makeParam (lockName.c_str(), 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { setLocked (v != 0.0f); }, moduleId (TAVO::lock));
    createBoundParameter (octaveParam, makeParam ("Octave", 0.0f, -1.0f, 1.0f, Int, false, ""),
                          [this] (float v) { octaveChanged (v); }, Global::GlobalOctaveShift);
    createBoundParameter (bandpassParam, makeParam ("Bandpass", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { bandpassChanged (v); }, moduleId (TAVO::Bandpass));
    createBoundParameter (vco2VelocityParam, makeParam ("VCO2 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco2VelocityChanged (v); }, moduleId (TAVO::VCO2V));
}

void ulkavoice::createVco3Parameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // VCO3 and the mixer
    createBoundParameter (vco3MixParam, makeParam ("VCO3 Mix", 0.5f, 0.0f, 1.0f, Float, true, "3x"),
                          [this] (float v) { vco3MixChanged (v); }, moduleId (TAVO::VCO3MX));
    createBoundParameter (vco3VelocityParam, makeParam ("VCO3 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco3VelocityChanged (v); }, moduleId (TAVO::VCO3V));
    createBoundParameter (vco3FrequencyParam, makeParam ("VCO3 Frequency", 0.0f, -24.0f, 24.0f, Float, true, ""),
                          [this] (float v) { vco3FrequencyCallback (v); }, moduleId (TAVO::VCO3FQ));
    createBoundParameter (vco3ExternalSourceParam, makeParam ("VCO3 External Source", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { vco3ExternalSourceChanged (v); }, moduleId (TAVO::VCO3EXT));
    // The mode is read where it is used (VCO3 frequency and intro).
    createBoundParameter (vco3LfoModeParam, makeParam ("VCO3 Lfo Mode", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [] (float) {}, moduleId (TAVO::VCO3LFOMODE));
    createBoundParameter (vco3EnvSourceParam, makeParam ("VCO3 Env Source", 1.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco3EnvSourceChanged (v); }, moduleId (TAVO::VCO3ENVSOURCE));
    createBoundParameter (vco3OutWaveParam, makeParam ("VCO3 Out Wave", 1.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco3OutWaveChanged (v); }, moduleId (TAVO::VCO3WAVEOUT));
    addOptionTexts (vco3OutWaveParam, { "Saw", "Sine", "Square" });
}

void ulkavoice::createPressureAndVelocityParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // Pressure and velocity amounts
    createBoundParameter (pressureAmountParam, makeParam ("Pressure Amount", 1.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { pressureAmountChanged (v); }, moduleId (TAVO::PRESSUREAMOUNT));
    // Every destination has its own depth; the choice itself changes nothing.
    createBoundParameter (pressureDestinationParam, makeParam ("Pressure Destination", 0.0f, 0.0f, 4.0f, Int, false, ""),
                          [] (float) {}, moduleId (TAVO::PRESSUREDEST));
    addOptionTexts (pressureDestinationParam, { "Filter", "Amplitude", "VCO1 MOD", "VCO2 MOD", "LFO Rate" });
    createBoundParameter (filterResonanceVelocityParam, makeParam ("Filter Resonance Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { filterResonanceVelocityChanged (v); }, moduleId (TAVO::VCFRESVEL));
    createBoundParameter (filterModeVelocityParam, makeParam ("Filter Mode Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { filterModeVelocityChanged (v); }, moduleId (TAVO::VCFMODEVEL));
    createBoundParameter (vco1ModulationVelocityParam, makeParam ("VCO1 Modulation Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco1ModulationVelocityChanged (v); }, moduleId (TAVO::VCO1MODVEL));
    createBoundParameter (vco2ModulationVelocityParam, makeParam ("VCO2 Modulation Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco2ModulationVelocityChanged (v); }, moduleId (TAVO::VCO2MODVEL));
    createBoundParameter (env1VelocityParam, makeParam ("ENV1 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { env1VelocityChanged (v); }, moduleId (TAVO::ENV1VEL));
    env1ScaleParam = env1->parameters[3];
    createBoundParameter (env2VelocityParam, makeParam ("ENV2 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { env2VelocityChanged (v); }, moduleId (TAVO::ENV2VEL));
    env2ScaleParam = env2->parameters[3];
}

void ulkavoice::createTuningAndIntroParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;
    namespace Global = ParameterSuffix::Global;

    // Tuning, shared by all modules through the global IDs.
    createBoundParameter (globalTuneParam, makeParam ("Global Tune", 440.0f, 430.0f, 450.0f, Int, true, ""),
                          [this] (float v) { globalTuneChanged (v); }, Global::GlobalTune);
    createBoundParameter (vco1CoarseParam, makeParam ("VCO1 Coarse", 0.0f, 0.0f, 12.0f, Int, false, ""),
                          [this] (float v) { vco1CoarseChanged (v); }, Global::VCO1GlobalFrequency);
    createBoundParameter (vco2CoarseParam, makeParam ("VCO2 Coarse", 0.0f, 0.0f, 12.0f, Int, false, ""),
                          [this] (float v) { vco2CoarseChanged (v); }, Global::VCO2GlobalFrequency);

    createBoundParameter (vco3IntroParam, makeParam ("VCO3 Intro", 0.0f, 0.0f, 10.0f, Float, true, "ms"),
                          [this] (float v) { vco3IntroChanged (v); }, moduleId (TAVO::VCO3Intro));
    vco3IntroCurve = wavetables->getTable (55);
    // Read by the note start where it is used.
    createBoundParameter (vco3RetriggerParam, makeParam ("VCO3 Retrigger", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [] (float) {}, moduleId (TAVO::VCO3Retrigger));
    createBoundParameter (amplitudeVelocityParam, makeParam ("Amplitude Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { amplitudeVelocityChanged (v); }, moduleId (TAVO::AmpVelocity));
    createBoundParameter (amplitudePressureParam, makeParam ("Amplitude Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { amplitudePressureChanged (v); }, moduleId (TAVO::AmpPressureTrim));
    createBoundParameter (vco1ModulationPressureParam, makeParam ("VCO1 Modulation Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco1ModulationPressureChanged (v); }, moduleId (TAVO::V1MPressureTrim));
    createBoundParameter (vco2ModulationPressureParam, makeParam ("VCO2 Modulation Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco2ModulationPressureChanged (v); }, moduleId (TAVO::V2MPressureTrim));
    createBoundParameter (lfoRatePressureParam, makeParam ("LFO Rate Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { lfoRatePressureChanged (v); }, moduleId (TAVO::LFORatePressureTrim));
    createBoundParameter (lfoSyncIntroParam, makeParam ("LFO Sync Intro", 0.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { lfoSyncIntroChanged (v); }, moduleId (TAVO::LFOSYNCINTRO));
    addOptionTexts (lfoSyncIntroParam, syncIntroTexts);
    createBoundParameter (vco3SyncRateParam, makeParam ("VCO3 Sync Rate", 10.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { vco3FrequencyCallback (v); }, moduleId (TAVO::VCO3SYNCFREQ));
    addOptionTexts (vco3SyncRateParam, syncRateTexts);
    createBoundParameter (vco3SyncIntroParam, makeParam ("VCO3 Sync Intro", 0.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { vco3SyncIntroChanged (v); }, moduleId (TAVO::VCO3SYNCINTRO));
    addOptionTexts (vco3SyncIntroParam, syncIntroTexts);
    createBoundParameter (vco3LfoRateParam, makeParam ("VCO3 Lfo Rate", 2.0f, 0.1f, 12.0f, Float, true, "Hz"),
                          [this] (float v) { vco3FrequencyCallback (v); }, moduleId (TAVO::VCO3LFOFREQ));
}

ulkavoice::~ulkavoice()
{
    // The list holds every engine parameter of the module, the envelopes'
    // included; the envelopes themselves go with the base part.
    for (auto* param : parameters)
        delete param;

    parameters.clear();
    parameterMap.clear();
}

//==============================================================================
void ulkavoice::initialiseParameter (SimpleParam*& param,
                                     std::function<void (float)> callback,
                                     juce::String id,
                                     bool callNow)
{
    // The hook pushes the parameter into the processor's queue, which the
    // audio thread drains at block start; a full queue drops the push.
    initialiseQueuedParameter (param, std::move (callback), std::move (id), callNow, engineParameterQueue());
}

EngineParameterQueue* ulkavoice::engineParameterQueue() const noexcept
{
    return processor != nullptr ? processor->getEngineParameterQueue() : nullptr;
}

void ulkavoice::createBoundParameter (SimpleParam*& member,
                                      SimpleParam* created,
                                      std::function<void (float)> callback,
                                      const juce::String& id,
                                      bool callNow)
{
    member = created;
    initialiseParameter (member, std::move (callback), id, callNow);
}

void ulkavoice::createInternalParameter (SimpleParam*& member, SimpleParam* created)
{
    member = created;
    appendParameter (member);
}

juce::String ulkavoice::moduleId (const juce::String& suffix) const
{
    return idPrefix + suffix;
}

void ulkavoice::createEnvelopes()
{
    for (int k = 1; k <= 2; ++k)
    {
        auto* envelope = new AnalogEnvelope (std::to_string (k), moduleIndex, engineParameterQueue());
        envelope->name = "";
        appendChild (envelope);

        // The module's list owns the envelope's parameters: attack, decay,
        // sustain and the velocity "Scale".
        for (std::size_t i = 0; i < 4; ++i)
            appendParameter (envelope->parameters[i]);

        (k == 1 ? env1 : env2) = envelope;
    }

    lastRendered.env1Out = 0.0;
    lastRendered.env2Out = 0.0;
}

void ulkavoice::buildFrequencyGainTable()
{
    // Oscillators fade out towards the top of their range instead of aliasing.
    frequencyFadeCurve = wavetables->getResponseCurve (static_cast<int> (fqScaleParam->getValue()));

    maxOscFrequency = 11500.0f;
    frequencyGainScale = static_cast<float> (WavetableHandler::lastIndex) / 11500.0f;
}

void ulkavoice::setUpPanLines()
{
    for (auto* line : { &panDelayLeft, &panDelayRight })
    {
        line->crossGain = 0.0;
        line->feedback = 0.0;
        line->wetGain = 1.0;
        line->damping = std::clamp (1.0, static_cast<double> (line->dampingMin), static_cast<double> (line->dampingMax));
        line->dampingComplement = 1.0 - line->damping;
        line->dampingCoefficient = line->damping;
        line->modulationOn = false;
    }

    muted = false;
}

void ulkavoice::fillParameterMap()
{
    // Everything that follows the edit mode across modules: not the module's
    // pan and gates, not the global-bound or internal parameters, and not the
    // envelopes' velocity holders.
    const SimpleParam* excluded[] = { panParam, muteParam, soloParam, lockParam,
                                      portamentoParam, pitchbendAmountParam, octaveParam,
                                      globalTuneParam, vco1CoarseParam, vco2CoarseParam };

    for (auto* param : parameters)
    {
        if (param->parameterID.isEmpty())
            continue;

        if (std::find (std::begin (excluded), std::end (excluded), param) != std::end (excluded))
            continue;

        parameterMap[param->parameterID] = param;
    }
}

SimpleParam* ulkavoice::parameterFor (const juce::String& id) const
{
    const auto found = parameterMap.find (id);
    return found != parameterMap.end() ? found->second : nullptr;
}
