/*
 * Builds one voice module: it creates the module's engine parameters in a fixed order, binds most
 * of them to a change callback and an ID, and puts two envelopes, with their four parameters each,
 * into the same list. After the parameters it sets the base-rate values and fills the map of
 * parameters that follow the edit mode, then attaches the module and its envelopes to the host's
 * state. fillParameterMap walks the finished list, so every create call has to come before it. The
 * destructor frees everything in the list, and the map only borrows those pointers.
 */
#include "engine/voice/ulkavoice.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"
#include "params/ParameterSuffix.h"

#include <algorithm>
#include <string>

// Sixteen labels for the sync-rate menus, longest first. The LFO and VCO3 sync rates use them over
// 0..15, so their default of 10 is "1/4".
const std::array<const char*, 16> ulkavoice::syncRateTexts {
    "16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4",
    "2/4", "3/8", "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32"
};

// The same sixteen labels in reverse, shortest first, for the two sync-intro menus. Their default
// of 0 is "1/32".
const std::array<const char*, 16> ulkavoice::syncIntroTexts {
    "1/32", "1/16", "1/8T", "1/8", "3/16", "1/4", "3/8", "2/4",
    "3/4", "4/4", "5/4", "6/4", "7/4", "8/4", "12/4", "16/4"
};

namespace
{
// Allocates with new and hands the pointer to the caller. The only place it is freed is the
// destructor's walk over the module's parameter list.
SimpleParam* makeParam (const char* name, float defaultValue, float minimum, float maximum,
                        SimpleParamType type, bool smoothed, const char* unit)
{
    return new SimpleParam (name, defaultValue, minimum, maximum, type, smoothed, unit);
}

// Appends the labels in array order and turns option texts on. The overload below does the same
// for a braced list written at the call.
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
    // unit - 0.5 is scaled by 0.01. For example, a unit of 0.8 gives 0.003 and a unit of 0.25
    // gives -0.0025.
    const auto unit = static_cast<float> (kestrow::EngineRandom::nextUnit());
    return static_cast<float> ((static_cast<double> (unit) - 0.5) * 0.01);
}

// Short aliases for the makeParam calls below.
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
    // jassert checks only in debug builds. The bank has to be initialised before this point,
    // because the create calls read its wave 0, its tables and its curves.
    jassert (wavetables != nullptr && wavetables->isInitialised());
    jassert (processor != nullptr);

    // Points at the module's own unity value, so the pointer is not null from construction on.
    pitchState.vibratoFactor = &unityVibrato;

    // For module 3 this gives the name "TAVO3/" and the prefix "voice3". moduleId puts that prefix
    // in front of every TAVO suffix.
    name = "TAVO" + std::to_string (moduleIndex) + "/";
    idPrefix = "voice" + juce::String (moduleIndex);
    // The LED index counts from zero, so module 1 drives LED 0.
    noteState.ledModuleIndex = moduleIndex - 1;
    noteState.ledOn = false;

    // Each VCO gets its own offset, drawn once for the module's lifetime.
    tuningState.vco1RandomOffset = randomTuningOffset();
    tuningState.vco2RandomOffset = randomTuningOffset();
    tuningState.vco3RandomOffset = randomTuningOffset();

    // In creation order, which is the order of the parameter list.
    createPitchAndPanParameters();
    createLfoParameters();
    // The envelopes come before createPressureAndVelocityParameters, which reads
    // env1->parameters[3] and env2->parameters[3].
    createEnvelopes();
    createOscillatorParameters();
    createFilterParameters();
    createGateParameters();
    createVco3Parameters();
    createPressureAndVelocityParameters();
    createTuningAndIntroParameters();

    // Until setSampleRate runs the module works at the base rate.
    rateState.samplePeriod = 1.0 / sampleRate;
    // The same base-rate value is kept here doubled.
    rateState.twiceRate = 2.0 * sampleRate;

    // Any parameter appended after this call would be missing from parameterMap.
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
    createBoundParameter (engineParams.portamentoParam, makeParam ("Portamento", 0.0f, 0.0f, 5.0f, Float, true, ""),
                          [this] (float v) { portamentoChanged (v); }, Global::GlobalPortamento);
    // The bend range is an Int from 0 to 48 with a default of 2. It is bound to a global ID, so
    // every module shares it.
    createBoundParameter (engineParams.pitchbendAmountParam, makeParam ("Pitchbend Amount", 2.0f, 0.0f, 48.0f, Int, false, ""),
                          [this] (float v) { pitchbendAmountChanged (v); }, Global::GlobalBendRange);
    // An internal parameter is only appended to the list. No callback or queue is attached to it
    // here.
    createInternalParameter (engineParams.pitchbendParam, makeParam ("Pitchbend", 0.0f, -1.0f, 1.0f, Float, true, ""));

    // The bank hands out its oscillator table as a record; only the pointer
    // and the length are kept.
    rateState.sineTable = wavetables->getWave (0).data;
    // When this length equals WavetableHandler::TableLength, vco3SineAt computes the cosine for
    // the index instead of reading sineTable.
    rateState.sineTableSize = static_cast<int> (wavetables->getWave (0).length);

    // The pan defaults to the centre, 0.5. fillParameterMap leaves it out, so each module keeps
    // its own pan.
    createBoundParameter (engineParams.panParam, makeParam ("Pan", 0.5f, 0.0f, 1.0f, Float, true, "pn"),
                          [this] (float v) { panChanged (v); }, moduleId (TAVO::pan));
    createBoundParameter (engineParams.vco1AmplitudeVelocityParam, makeParam ("VCO1 Amplitude Velocity", 0.0f, -1.0f, 1.0f, Float, true, ""),
                          [this] (float v) { vco1AmplitudeVelocityChanged (v); }, moduleId (TAVO::VCO1V));
}

void ulkavoice::createLfoParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // LFO
    const auto lfoWaveCount = static_cast<int> (wavetables->getLfoWaveList().size());
    createBoundParameter (engineParams.lfoWaveParam, makeParam ("LFO Wave", 0.0f, 0.0f, static_cast<float> (lfoWaveCount - 1), Int, false, ""),
                          [this] (float v) { lfoWaveChanged (v); }, moduleId (TAVO::LFOWV));
    addOptionTexts (engineParams.lfoWaveParam, { "Triangle", "Sine", "Ramp", "Half Square", "Square", "Noise" });
    createBoundParameter (engineParams.lfoRateParam, makeParam ("LFO Rate", 2.0f, 0.1f, 12.0f, Float, true, "Hz"),
                          [this] (float v) { lfoRateChanged (v); }, moduleId (TAVO::lforate));
    createInternalParameter (engineParams.lfoDepthParam, makeParam ("LFO Depth", 0.4f, 0.0f, 1.0f, Float, false, ""));
    prepareLfoTables();
    createBoundParameter (engineParams.lfoSyncParam, makeParam ("LFO Sync", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { setTavoLfoSyncCallback (v); }, moduleId (TAVO::LFOSYNC));
    // The default of 10 selects "1/4" in syncRateTexts.
    createBoundParameter (engineParams.lfoSyncRateParam, makeParam ("LFO Sync Rate", 10.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { lfoSyncRateChanged (v); }, moduleId (TAVO::LFOSYNCRATE));
    addOptionTexts (engineParams.lfoSyncRateParam, syncRateTexts);
    // Read by the note start where it is used.
    createBoundParameter (engineParams.lfoRetriggerParam, makeParam ("LFO Retrigger", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [] (float) {}, moduleId (TAVO::LFORetrigger));
    createBoundParameter (engineParams.lfoIntroParam, makeParam ("LFO Intro", 0.0f, 0.0f, 10.0f, Float, true, "ms"),
                          [this] (float v) { lfoIntroChanged (v); }, moduleId (TAVO::LFOINT));
    // Uses the same bank table as the VCO3 intro curve, vco3IntroCurve.
    lfoSettings.lfoIntroCurve = wavetables->getTable (55);
}

void ulkavoice::createOscillatorParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // Oscillators
    createBoundParameter (engineParams.vco1FrequencyParam, makeParam ("VCO1 Frequency", 0.0f, -24.0f, 24.0f, Float, true, ""),
                          [this] (float v) { vco1FrequencyCallback (v); }, moduleId (TAVO::vco1freq));
    createBoundParameter (engineParams.vco1PulseWidthParam, makeParam ("VCO1 Pulse Width", 0.5f, 0.0f, 1.0f, Float, true, "%"),
                          [this] (float v) { vco1PulseWidthChanged (v); }, moduleId (TAVO::vco1pulse));
    createBoundParameter (engineParams.vco2PulseWidthParam, makeParam ("VCO2 Pulse Width", 0.5f, 0.0f, 1.0f, Float, true, "%"),
                          [this] (float v) { vco2PulseWidthChanged (v); }, moduleId (TAVO::vco2pulse));
    createBoundParameter (engineParams.vco1MixParam, makeParam ("VCO1 Mix", 0.0f, 0.0f, 1.0f, Float, true, "wx"),
                          [this] (float v) { vco1MixChanged (v); }, moduleId (TAVO::vco1mix));
    createBoundParameter (engineParams.vco2MixParam, makeParam ("VCO2 Mix", 0.5f, 0.0f, 1.0f, Float, true, "wx"),
                          [this] (float v) { vco2MixChanged (v); }, moduleId (TAVO::vco2mix));
    createBoundParameter (engineParams.vco1ModulationParam, makeParam ("VCO1 Modulation", 0.5f, 0.0f, 1.0f, Float, true, "mx"),
                          [this] (float v) { vco1ModulationChanged (v); }, moduleId (TAVO::vco1mod));
    createBoundParameter (engineParams.vco2ModulationParam, makeParam ("VCO2 Modulation", 0.5f, 0.0f, 1.0f, Float, true, "mx"),
                          [this] (float v) { vco2ModulationChanged (v); }, moduleId (TAVO::vco2mod));
    // Both modulation sources are Ints from 0 to 2 with three labels. Only the first label
    // differs: ENV1 for VCO1 and ENV2 for VCO2.
    createBoundParameter (engineParams.vco1ModulationSourceParam, makeParam ("VCO1 Modulation Source", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco1ModulationSourceChanged (v); }, moduleId (TAVO::vco1modsource));
    addOptionTexts (engineParams.vco1ModulationSourceParam, { "ENV1", "EXT SRC", "LFO" });
    createBoundParameter (engineParams.vco2ModulationSourceParam, makeParam ("VCO2 Modulation Source", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco2ModulationSourceChanged (v); }, moduleId (TAVO::vco2modsource));
    addOptionTexts (engineParams.vco2ModulationSourceParam, { "ENV2", "EXT SRC", "LFO" });
    createBoundParameter (engineParams.vco2FrequencyParam, makeParam ("VCO2 Frequency", 0.0f, -24.0f, 24.0f, Float, true, ""),
                          [this] (float v) { vco2FrequencyCallback (v); }, moduleId (TAVO::vco2freq));

    // FQ Scale is internal, so no callback is attached to it. buildFrequencyGainTable, called
    // next, picks the fade curve from its value once, at construction.
    createInternalParameter (engineParams.fqScaleParam, makeParam ("FQ Scale", 6.0f, 0.0f, 17.0f, Int, false, ""));
    buildFrequencyGainTable();
}

void ulkavoice::createFilterParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // Filter
    createBoundParameter (engineParams.filterCutoffParam, makeParam ("Filter Cutoff", 0.7f, 0.0f, 1.0f, Float, true, "cf"),
                          [this] (float v) { filterCutoffChanged (v); }, moduleId (TAVO::vcfcutoff));
    createBoundParameter (engineParams.filterResonanceParam, makeParam ("Filter Resonance", 0.0f, 0.0f, 1.0f, Float, true, ""),
                          [this] (float v) { filterResonanceChanged (v); }, moduleId (TAVO::vcfresonance));
    createBoundParameter (engineParams.filterModeParam, makeParam ("Filter Mode", 0.0f, 0.0f, 1.0f, Float, true, "pn"),
                          [this] (float v) { filterModeChanged (v); }, moduleId (TAVO::vcfmode));
    createBoundParameter (engineParams.filterModulationDepthParam, makeParam ("Filter Modulation Depth", 0.5f, 0.0f, 1.0f, Float, true, "fm"),
                          [this] (float v) { filterModulationDepthChanged (v); }, moduleId (TAVO::vcfmoddepth));
    createBoundParameter (engineParams.filterModulationSourceParam, makeParam ("Filter Modulation Source", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { filterModulationSourceChanged (v); }, moduleId (TAVO::vcfmodsource));
    // The value is discarded. setVCFCutoffVelocity recomputes the cutoff's velocity term, and the
    // keyscale parameter below shares the same callback.
    createBoundParameter (engineParams.filterVelocityParam, makeParam ("Filter Velocity", 0.0f, -1.0f, 1.0f, Float, true, ""),
                          [this] (float) { setVCFCutoffVelocity(); }, moduleId (TAVO::vcfvelocity));
    createBoundParameter (engineParams.filterVelFncParam, makeParam ("Filter Vel Fnc", 9.0f, 0.0f, 17.0f, Int, false, ""),
                          [this] (float v) { filterVelFncChanged (v); }, moduleId (TAVO::VCFVELFUNC));
    createBoundParameter (engineParams.filterKeyscaleParam, makeParam ("Filter Keyscale", 0.0f, -1.0f, 1.0f, Float, true, ""),
                          [this] (float) { setVCFCutoffVelocity(); }, moduleId (TAVO::vcfkeyscale));
    createBoundParameter (engineParams.filterKeyscaleCentreParam, makeParam ("Filter Keyscale Centre", 64.0f, 0.0f, 127.0f, Int, false, ""),
                          [this] (float v) { filterKeyscaleCentreChanged (v); }, moduleId (TAVO::vcfkeyscalecentre));
    filterSettings.cutoffVelocityOffset = 0.0f;
    // Reads the Vel Fnc parameter's value at this point to choose the velocity response curve.
    // After this, filterVelFncChanged handles later changes.
    noteState.velocityCurve = wavetables->getResponseCurve (static_cast<int> (engineParams.filterVelFncParam->getValue()));
    filterSettings.keyscaleCurve = wavetables->getTable (62);
    // Starts at 64, the same as the Keyscale Centre parameter's default.
    filterSettings.keyscaleCentre = 64;
    createBoundParameter (engineParams.filterKeyscaleCurveParam, makeParam ("Filter Keyscale Curve", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { filterKeyscaleCurveChanged (v); }, moduleId (TAVO::vcfkeyscalecurve));
}

void ulkavoice::createGateParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;
    namespace Global = ParameterSuffix::Global;

    // A Bool with no smoothing. vcoSyncChanged receives 0 or 1.
    createBoundParameter (engineParams.vcoSyncParam, makeParam ("VCO Sync", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { vcoSyncChanged (v); }, moduleId (TAVO::oscsync));
    createBoundParameter (engineParams.amplitudeParam, makeParam ("Amplitude", 0.6f, 0.0f, 1.0f, Float, true, "%"),
                          [this] (float v) { amplitudeChanged (v); }, moduleId (TAVO::master));

    // Runs between the amplitude and gate parameters. Besides the pan lines, it also clears
    // noteState.muted before Mute is bound.
    setUpPanLines();

    // Module gates. "Mute" is not queued here: it first applies when the
    // sample rate is set or when it changes, so that building the engine
    // sends no activity events.
    createBoundParameter (engineParams.muteParam, makeParam ("Mute", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { muteChanged (v); }, moduleId (TAVO::Mute), false);
    // Solo and Lock carry the module number in their names, for example "Solo3" and "Lock3". Mute
    // does not.
    const auto soloName = "Solo" + std::to_string (moduleIndex);
    createBoundParameter (engineParams.soloParam, makeParam (soloName.c_str(), 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { soloChanged (v); }, moduleId (TAVO::Solo));
    const auto lockName = "Lock" + std::to_string (moduleIndex);
    // Any value other than 0 locks the module.
    createBoundParameter (engineParams.lockParam, makeParam (lockName.c_str(), 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { setLocked (v != 0.0f); }, moduleId (TAVO::lock));
    // Octave is bound to a global ID and ranges from -1 to 1.
    createBoundParameter (engineParams.octaveParam, makeParam ("Octave", 0.0f, -1.0f, 1.0f, Int, false, ""),
                          [this] (float v) { octaveChanged (v); }, Global::GlobalOctaveShift);
    createBoundParameter (engineParams.bandpassParam, makeParam ("Bandpass", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { bandpassChanged (v); }, moduleId (TAVO::Bandpass));
    createBoundParameter (engineParams.vco2VelocityParam, makeParam ("VCO2 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco2VelocityChanged (v); }, moduleId (TAVO::VCO2V));
}

void ulkavoice::createVco3Parameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // VCO3 and the mixer
    createBoundParameter (engineParams.vco3MixParam, makeParam ("VCO3 Mix", 0.5f, 0.0f, 1.0f, Float, true, "3x"),
                          [this] (float v) { vco3MixChanged (v); }, moduleId (TAVO::VCO3MX));
    createBoundParameter (engineParams.vco3VelocityParam, makeParam ("VCO3 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco3VelocityChanged (v); }, moduleId (TAVO::VCO3V));
    createBoundParameter (engineParams.vco3FrequencyParam, makeParam ("VCO3 Frequency", 0.0f, -24.0f, 24.0f, Float, true, ""),
                          [this] (float v) { vco3FrequencyCallback (v); }, moduleId (TAVO::VCO3FQ));
    createBoundParameter (engineParams.vco3ExternalSourceParam, makeParam ("VCO3 External Source", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [this] (float v) { vco3ExternalSourceChanged (v); }, moduleId (TAVO::VCO3EXT));
    // The mode is read where it is used (VCO3 frequency and intro).
    createBoundParameter (engineParams.vco3LfoModeParam, makeParam ("VCO3 Lfo Mode", 0.0f, 0.0f, 2.0f, Int, false, ""),
                          [] (float) {}, moduleId (TAVO::VCO3LFOMODE));
    // Env Source and Out Wave both default to 1. For Out Wave that is "Sine" in the labels added
    // below.
    createBoundParameter (engineParams.vco3EnvSourceParam, makeParam ("VCO3 Env Source", 1.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco3EnvSourceChanged (v); }, moduleId (TAVO::VCO3ENVSOURCE));
    createBoundParameter (engineParams.vco3OutWaveParam, makeParam ("VCO3 Out Wave", 1.0f, 0.0f, 2.0f, Int, false, ""),
                          [this] (float v) { vco3OutWaveChanged (v); }, moduleId (TAVO::VCO3WAVEOUT));
    addOptionTexts (engineParams.vco3OutWaveParam, { "Saw", "Sine", "Square" });
}

void ulkavoice::createPressureAndVelocityParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;

    // Pressure and velocity amounts
    createBoundParameter (engineParams.pressureAmountParam, makeParam ("Pressure Amount", 1.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { pressureAmountChanged (v); }, moduleId (TAVO::PRESSUREAMOUNT));
    // Every destination has its own depth; the choice itself changes nothing.
    createBoundParameter (engineParams.pressureDestinationParam, makeParam ("Pressure Destination", 0.0f, 0.0f, 4.0f, Int, false, ""),
                          [] (float) {}, moduleId (TAVO::PRESSUREDEST));
    // Five labels for the range 0..4. The empty callback means the choice itself is never pushed
    // anywhere.
    addOptionTexts (engineParams.pressureDestinationParam, { "Filter", "Amplitude", "VCO1 MOD", "VCO2 MOD", "LFO Rate" });
    createBoundParameter (engineParams.filterResonanceVelocityParam, makeParam ("Filter Resonance Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { filterResonanceVelocityChanged (v); }, moduleId (TAVO::VCFRESVEL));
    createBoundParameter (engineParams.filterModeVelocityParam, makeParam ("Filter Mode Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { filterModeVelocityChanged (v); }, moduleId (TAVO::VCFMODEVEL));
    createBoundParameter (engineParams.vco1ModulationVelocityParam, makeParam ("VCO1 Modulation Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco1ModulationVelocityChanged (v); }, moduleId (TAVO::VCO1MODVEL));
    createBoundParameter (engineParams.vco2ModulationVelocityParam, makeParam ("VCO2 Modulation Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco2ModulationVelocityChanged (v); }, moduleId (TAVO::VCO2MODVEL));
    createBoundParameter (engineParams.env1VelocityParam, makeParam ("ENV1 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { env1VelocityChanged (v); }, moduleId (TAVO::ENV1VEL));
    // This is an alias to the envelope's fourth parameter, its velocity "Scale", not a new
    // parameter. The list already owns it from createEnvelopes, so the destructor deletes it once.
    engineParams.env1ScaleParam = env1->parameters[3];
    createBoundParameter (engineParams.env2VelocityParam, makeParam ("ENV2 Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { env2VelocityChanged (v); }, moduleId (TAVO::ENV2VEL));
    engineParams.env2ScaleParam = env2->parameters[3];
}

void ulkavoice::createTuningAndIntroParameters()
{
    namespace TAVO = ParameterSuffix::TAVO;
    namespace Global = ParameterSuffix::Global;

    // Tuning, shared by all modules through the global IDs.
    createBoundParameter (engineParams.globalTuneParam, makeParam ("Global Tune", 440.0f, 430.0f, 450.0f, Int, true, ""),
                          [this] (float v) { globalTuneChanged (v); }, Global::GlobalTune);
    createBoundParameter (engineParams.vco1CoarseParam, makeParam ("VCO1 Coarse", 0.0f, 0.0f, 12.0f, Int, false, ""),
                          [this] (float v) { vco1CoarseChanged (v); }, Global::VCO1GlobalFrequency);
    createBoundParameter (engineParams.vco2CoarseParam, makeParam ("VCO2 Coarse", 0.0f, 0.0f, 12.0f, Int, false, ""),
                          [this] (float v) { vco2CoarseChanged (v); }, Global::VCO2GlobalFrequency);

    createBoundParameter (engineParams.vco3IntroParam, makeParam ("VCO3 Intro", 0.0f, 0.0f, 10.0f, Float, true, "ms"),
                          [this] (float v) { vco3IntroChanged (v); }, moduleId (TAVO::VCO3Intro));
    // The same bank table as lfoIntroCurve.
    vco3Settings.vco3IntroCurve = wavetables->getTable (55);
    // Read by the note start where it is used.
    createBoundParameter (engineParams.vco3RetriggerParam, makeParam ("VCO3 Retrigger", 0.0f, 0.0f, 1.0f, Bool, false, ""),
                          [] (float) {}, moduleId (TAVO::VCO3Retrigger));
    createBoundParameter (engineParams.amplitudeVelocityParam, makeParam ("Amplitude Velocity", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { amplitudeVelocityChanged (v); }, moduleId (TAVO::AmpVelocity));
    createBoundParameter (engineParams.amplitudePressureParam, makeParam ("Amplitude Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { amplitudePressureChanged (v); }, moduleId (TAVO::AmpPressureTrim));
    createBoundParameter (engineParams.vco1ModulationPressureParam, makeParam ("VCO1 Modulation Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco1ModulationPressureChanged (v); }, moduleId (TAVO::V1MPressureTrim));
    createBoundParameter (engineParams.vco2ModulationPressureParam, makeParam ("VCO2 Modulation Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { vco2ModulationPressureChanged (v); }, moduleId (TAVO::V2MPressureTrim));
    createBoundParameter (engineParams.lfoRatePressureParam, makeParam ("LFO Rate Pressure", 0.0f, -1.0f, 1.0f, Float, false, ""),
                          [this] (float v) { lfoRatePressureChanged (v); }, moduleId (TAVO::LFORatePressureTrim));
    createBoundParameter (engineParams.lfoSyncIntroParam, makeParam ("LFO Sync Intro", 0.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { lfoSyncIntroChanged (v); }, moduleId (TAVO::LFOSYNCINTRO));
    addOptionTexts (engineParams.lfoSyncIntroParam, syncIntroTexts);
    // VCO3 Frequency, VCO3 Sync Rate and VCO3 Lfo Rate all call vco3FrequencyCallback, each
    // passing its own value.
    createBoundParameter (engineParams.vco3SyncRateParam, makeParam ("VCO3 Sync Rate", 10.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { vco3FrequencyCallback (v); }, moduleId (TAVO::VCO3SYNCFREQ));
    addOptionTexts (engineParams.vco3SyncRateParam, syncRateTexts);
    createBoundParameter (engineParams.vco3SyncIntroParam, makeParam ("VCO3 Sync Intro", 0.0f, 0.0f, 15.0f, Int, false, ""),
                          [this] (float v) { vco3SyncIntroChanged (v); }, moduleId (TAVO::VCO3SYNCINTRO));
    addOptionTexts (engineParams.vco3SyncIntroParam, syncIntroTexts);
    createBoundParameter (engineParams.vco3LfoRateParam, makeParam ("VCO3 Lfo Rate", 2.0f, 0.1f, 12.0f, Float, true, "Hz"),
                          [this] (float v) { vco3FrequencyCallback (v); }, moduleId (TAVO::VCO3LFOFREQ));
}

// Deletes each listed parameter once. parameterMap holds only borrowed pointers, so it is cleared
// without any deletes.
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
    // Returns nullptr when there is no host. Every caller in this file, the envelopes' constructor
    // included, receives that nullptr as its queue.
    return processor != nullptr ? processor->getEngineParameterQueue() : nullptr;
}

void ulkavoice::createBoundParameter (SimpleParam*& member,
                                      SimpleParam* created,
                                      std::function<void (float)> callback,
                                      const juce::String& id,
                                      bool callNow)
{
    // The member is set before initialiseParameter takes it by reference, so the hook sees the new
    // parameter.
    member = created;
    initialiseParameter (member, std::move (callback), id, callNow);
}

void ulkavoice::createInternalParameter (SimpleParam*& member, SimpleParam* created)
{
    // The parameter is appended to the list without a callback, an ID or the queue.
    member = created;
    appendParameter (member);
}

juce::String ulkavoice::moduleId (const juce::String& suffix) const
{
    // For example, the prefix "voice2" and a suffix give "voice2" followed by that suffix.
    return idPrefix + suffix;
}

void ulkavoice::createEnvelopes()
{
    // Builds two envelopes, named "1" and "2". The first becomes env1 and the second env2.
    for (int k = 1; k <= 2; ++k)
    {
        // Each envelope gets the module's index and the processor's queue, which may be nullptr.
        auto* envelope = new AnalogEnvelope (std::to_string (k), moduleIndex, engineParameterQueue());
        // Clears the display name that the envelope set up itself.
        envelope->name = "";
        appendChild (envelope);

        // The module's list owns the envelope's parameters: attack, decay,
        // sustain and the velocity "Scale".
        for (std::size_t i = 0; i < 4; ++i)
            appendParameter (envelope->parameters[i]);

        (k == 1 ? env1 : env2) = envelope;
    }

    // Both envelope outputs read as 0 until the first render.
    lastRendered.env1Out = 0.0;
    lastRendered.env2Out = 0.0;
}

void ulkavoice::buildFrequencyGainTable()
{
    // Oscillators fade out towards the top of their range instead of aliasing.
    rateState.frequencyFadeCurve = wavetables->getResponseCurve (static_cast<int> (engineParams.fqScaleParam->getValue()));

    // maxOscFrequency caps the frequency the oscillator stages use. With this scale a frequency of
    // 11500 maps to lastIndex, and 5750 to half of it. Vco3Stage multiplies each frequency by the
    // scale to find its fade-table index.
    rateState.maxOscFrequency = 11500.0f;
    rateState.frequencyGainScale = static_cast<float> (WavetableHandler::lastIndex) / 11500.0f;
}

void ulkavoice::setUpPanLines()
{
    // Both delay lines are set up the same way: no cross gain, no feedback, full wet gain and
    // modulation off.
    for (auto* line : { &panLines.panDelayLeft, &panLines.panDelayRight })
    {
        line->crossGain = 0.0;
        line->feedback = 0.0;
        line->wetGain = 1.0;
        // Puts 1.0 into the line's damping range. If 1.0 is above dampingMax, the damping becomes
        // dampingMax.
        line->damping = std::clamp (1.0, static_cast<double> (line->dampingMin), static_cast<double> (line->dampingMax));
        // The complement and the coefficient are derived from the clamped damping. At 1.0 the
        // complement is 0.
        line->dampingComplement = 1.0 - line->damping;
        line->dampingCoefficient = line->damping;
        line->modulationOn = false;
    }

    noteState.muted = false;
}

void ulkavoice::fillParameterMap()
{
    // Everything that follows the edit mode across modules: not the module's
    // pan and gates, not the global-bound or internal parameters, and not the
    // envelopes' velocity holders.
    const SimpleParam* excluded[] = { engineParams.panParam, engineParams.muteParam, engineParams.soloParam, engineParams.lockParam,
                                      engineParams.portamentoParam, engineParams.pitchbendAmountParam, engineParams.octaveParam,
                                      engineParams.globalTuneParam, engineParams.vco1CoarseParam, engineParams.vco2CoarseParam };

    for (auto* param : parameters)
    {
        // Parameters without an ID stay out of the map.
        if (param->parameterID.isEmpty())
            continue;

        if (std::find (std::begin (excluded), std::end (excluded), param) != std::end (excluded))
            continue;

        // If two parameters share an ID, the later one in the list replaces the earlier one.
        parameterMap[param->parameterID] = param;
    }
}

SimpleParam* ulkavoice::parameterFor (const juce::String& id) const
{
    const auto found = parameterMap.find (id);
    // Returns nullptr for unknown IDs, and also for the excluded parameters and those without an
    // ID.
    return found != parameterMap.end() ? found->second : nullptr;
}
