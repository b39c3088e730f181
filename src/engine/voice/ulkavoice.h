#pragma once

#include "engine/dsp/InterpDelay.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/framework/SimpleObject.h"
#include "engine/voice/render/ControlStage.h"
#include "engine/voice/render/PairStage.h"
#include "engine/voice/render/Vco3Stage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class AnalogEnvelope;
class SimpleParam;
class VoiceModuleHost;
struct VoiceSegmentInputs;

// One TAVO voice module: a complete monophonic voice with three oscillators,
// noise, a multimode filter, two envelopes, an LFO, an amplifier and a pan
// stage. The processor owns eight of them on the heap.
//
// The class is implemented in these files:
//   ulkavoice.cpp            construction, the engine parameters, destruction
//   ulkavoice_notes.cpp      notes, tempo, rate, pitch, pressure, lock,
//                            vintage and detune, the spread tables, and the
//                            setters the processor and the allocator use
//   ulkavoice_callbacks.cpp  the sound callbacks of the engine parameters
//   ulkavoice_render.cpp     the rendering, over runs of samples, with
//                            ulkavoice_filter.cpp, ulkavoice_amplifier.cpp,
//                            ulkavoice_groups.cpp and the stages in render/
//
// Threads: construction and destruction on the message thread; everything
// else on the audio thread, except the host-parameter listeners inside the
// engine parameters, the two atomic filter-tracking flags
// (switchKeyscaleCurve), and the parameter lookups (parametersById,
// parameterFor) and identity, which read what construction fixed and serve
// the editor and the processor on the message thread as well.
class ulkavoice : public SimpleObject,
                  public juce::ChangeBroadcaster
{
public:
    // moduleNumber is 1..8. The bank must be initialised, the parameter state
    // must hold the full host layout, and host must outlive the module.
    ulkavoice (WavetableHandler* bank,
               int moduleNumber,
               juce::AudioProcessorValueTreeState& state,
               VoiceModuleHost* host);
    ~ulkavoice() override;

    //==========================================================================
    // SimpleObject protocol

    // Stores callback and ID, installs the hook that queues the parameter for
    // the audio thread, queues it once when callNow is set, and appends it.
    void initialiseParameter (SimpleParam*& param,
                              std::function<void (float)> callback,
                              juce::String id,
                              bool callNow) override;

    void setSampleRate (double rate) override;                // notes
    void setTempo (double bpm, double position) override;     // notes
    void on (int noteNumber, int noteVelocity, int delaySamples) override; // notes
    void off (int noteNumber, int delay) override;            // notes
    void reset() override;                                    // notes
    void getSample (double* left, double* right) override;    // render
    void preRender() override;                                // render

    //==========================================================================
    // What the processor, the allocator and the editor set and read. Each
    // setter runs on the thread its comment names; none allocates.

    int moduleNumber() const noexcept { return moduleIndex; }   // 1..8
    const juce::String& parameterIdPrefix() const noexcept { return idPrefix; }
    const VoiceModuleHost* moduleHost() const noexcept { return processor; }
    const WavetableHandler* wavetableBank() const noexcept { return wavetables; }

    // Full host ID -> engine parameter (see parameterMap below), and one
    // entry of it, or null for an ID the module does not bind.
    const std::map<juce::String, SimpleParam*>& parametersById() const noexcept { return parameterMap; }
    SimpleParam* parameterFor (const juce::String& id) const;

    // The edit mode the processor last passed on (message thread).
    void setEditMode (int mode) noexcept { editMode = mode; }
    int getEditMode() const noexcept { return editMode; }

    bool isLocked() const noexcept { return noteState.locked; }

    // The allocator's note flags (audio thread): legato (the envelopes
    // follow), whether the next note skips its glide, and a note still held
    // under a newer one.
    void setLegato (bool shouldBeLegato) noexcept;
    void setSkipGlide (bool shouldSkip) noexcept { noteState.skipGlide = shouldSkip; }
    void setReleased (bool isReleased) noexcept { noteState.released = isReleased; }

    // The processor's MIDI and settings (audio thread): the sustain pedal,
    // "Portamento Split", and the bend wheel at position -1..1, scaled by
    // the module's bend range.
    void setSustained (bool down) noexcept { noteState.sustained = down; }
    void setPortamentoOff (bool off) noexcept { noteState.portamentoOff = off; }
    void bendPitchTo (double position) noexcept;
    void setPitchBendTarget (double ratio) noexcept { pitchState.pitchBendTarget = ratio; }

    // The vibrato multiplier the pitch follows: the processor's group factor
    // or a unity value it owns; it must outlive the module's rendering.
    void pointVibratoAt (const float* factor) noexcept { pitchState.vibratoFactor = factor; }

    // The processor's pink and white noise rings (48000 values each, owned by
    // the processor) and where the noise and the two drifts start reading.
    // Before the first sample is rendered.
    void useNoiseRings (const double* pink, const double* white, int noiseAt, int drift1At, int drift2At) noexcept;

    // The filter-tracking setting (message thread); the processor takes the
    // change at the start of a block (audio thread) and then re-runs
    // setVCFCutoffVelocity.
    void switchKeyscaleCurve (bool on) noexcept;
    bool takeKeyscaleCurveChange() noexcept;

    //==========================================================================
    // Notes and modulation (ulkavoice_notes.cpp)

    // Recompute one oscillator's target frequency and start its glide. The
    // argument is not used; they double as parameter callbacks.
    void vco1FrequencyCallback (float);
    void vco2FrequencyCallback (float);
    void vco3FrequencyCallback (float);

    // Step each frequency ramp, run its callback, and put the glide at its
    // target (no glide pending). Used at reset and when a note has ended.
    void settleGlides();

    // Cutoff velocity and key tracking; also run by the processor after the
    // filter-tracking setting changed.
    void setVCFCutoffVelocity();

    // "LFO Sync" callback; also re-run by setTempo and setVintage.
    void setTavoLfoSyncCallback (float sync);

    // Channel pressure 0..1 for this module.
    void setPressure (float newPressure);

    // Module lock: the listed parameters ignore host changes while locked.
    void setLocked (bool shouldBeLocked);

    // Global analogue spread and oscillator detune, amount 0..1.
    void setVintage (float amount);
    void setDetune (float amount);

    // Cycle length in beats of tempo-sync division 0..15 ("16/4" .. "1/32");
    // 0 for any other index.
    static float syncDivisionBeatsFor (int index) noexcept;

    // The division table itself, shared with the processor.
    static const std::array<float, 16> syncDivisionBeats;

    // Per-module spread tables, entry moduleIndex - 1 (or 8 - moduleIndex
    // where a table is read reversed).
    static const std::array<float, 8> cutoffSpread;
    static const std::array<float, 8> vco1DetuneSpread;
    static const std::array<float, 8> vco2DetuneSpread;
    static const std::array<float, 8> env1AttackSpread;
    static const std::array<float, 8> env1DecaySpread;
    static const std::array<float, 8> env1GainSpread;
    static const std::array<float, 8> env2AttackSpread;
    static const std::array<float, 8> env2DecaySpread;
    static const std::array<float, 8> env2GainSpread;
    static const std::array<float, 8> vco1PulseSpread;
    static const std::array<float, 8> vco2PulseSpread;
    static const std::array<float, 8> resonanceSpread;
    static const std::array<float, 8> vco1DetunePivot;
    static const std::array<float, 8> vco2DetunePivot;

    //==========================================================================
    // Sound callbacks of the engine parameters (ulkavoice_callbacks.cpp).
    // Each receives the parameter's ramped value. Parameters whose callback
    // is one of the operations above ("LFO Sync", "Lock", the frequencies,
    // "Filter Velocity", "Filter Keyscale") call those directly.

    void portamentoChanged (float seconds);
    void pitchbendAmountChanged (float semitones);
    void octaveChanged (float shift);
    void vco1CoarseChanged (float semitones);
    void vco2CoarseChanged (float semitones);
    void globalTuneChanged (float hertz);

    void vco1PulseWidthChanged (float width);
    void vco2PulseWidthChanged (float width);
    void vco1MixChanged (float mix);
    void vco2MixChanged (float mix);
    void vco1ModulationChanged (float amount);
    void vco2ModulationChanged (float amount);
    void vcoSyncChanged (float on);
    void vco3MixChanged (float mix);
    void vco3OutWaveChanged (float wave);
    void vco3ExternalSourceChanged (float on);
    void vco3EnvSourceChanged (float source);

    void vco1ModulationSourceChanged (float source);
    void vco2ModulationSourceChanged (float source);
    void filterModulationSourceChanged (float source);
    void filterModulationDepthChanged (float depth);
    void pressureAmountChanged (float amount);
    void amplitudePressureChanged (float depth);
    void vco1ModulationPressureChanged (float depth);
    void vco2ModulationPressureChanged (float depth);
    void lfoRatePressureChanged (float depth);

    void lfoWaveChanged (float wave);
    void lfoRateChanged (float hertz);
    void lfoSyncRateChanged (float division);
    void lfoIntroChanged (float seconds);
    void lfoSyncIntroChanged (float division);
    void vco3IntroChanged (float seconds);
    void vco3SyncIntroChanged (float division);

    void filterCutoffChanged (float cutoff);
    void filterResonanceChanged (float resonanceValue);
    void filterResonanceVelocityChanged (float amount);
    void filterModeChanged (float mode);
    void filterModeVelocityChanged (float amount);
    void filterVelFncChanged (float curveIndex);
    void filterKeyscaleCentreChanged (float centre);
    void filterKeyscaleCurveChanged (float on);
    void bandpassChanged (float on);

    void vco1AmplitudeVelocityChanged (float amount);
    void vco2VelocityChanged (float amount);
    void vco3VelocityChanged (float amount);
    void vco1ModulationVelocityChanged (float amount);
    void vco2ModulationVelocityChanged (float amount);
    void amplitudeChanged (float level);
    void amplitudeVelocityChanged (float amount);
    void env1VelocityChanged (float amount);
    void env2VelocityChanged (float amount);

    void panChanged (float position);
    void muteChanged (float on);
    void soloChanged (float on);

    //==========================================================================
    // Helpers shared by the note and callback code (ulkavoice_notes.cpp)

    // A parameter's value as a callback sees it: a new target starts the ramp
    // (one step), otherwise the value already reached, so that callbacks
    // reading one another's parameters do not run a ramp ahead. Int and Bool
    // values are truncated toward zero.
    static float currentValueOf (SimpleParam& param) noexcept;

    // Samples per beat at the module's tempo, rounded to single precision. A
    // tempo of 0 (or any unusable one) is replaced by 120, and stored.
    float samplesPerBeat() noexcept;

    // An intro's step (table positions per sample) for an intro lasting the
    // given samples, counted in whole samples; an intro of no samples takes
    // one. A synced intro at the slowest tempo and a high rate lasts longer
    // than int counts (16 beats at 0.01 bpm and 384 kHz are some 4e10
    // samples): such a length counts as int's largest, which is still hours
    // of intro, rather than overflowing the conversion.
    static float introStepFor (double samples) noexcept;

    // The current note's velocity on the chosen response curve.
    float velocityResponse() const noexcept;

    // What a modulation routing (such as vco1ModSource) takes its values
    // from: the stage that makes them, or unity, a level of 1 that no stage
    // makes.
    enum class Source
    {
        env1, env2, lfo, extSource, noise, vco3Saw, vco3Sine, vco3Square, unity
    };

    // Builds lfoWaveTables once, at construction: every table wave of the
    // bank times the (constant) LFO depth, so that changing the wave on the
    // audio thread only moves a pointer.
    void prepareLfoTables();

    //==========================================================================
    // Rendering (ulkavoice_render.cpp; the stages and kernels in render/,
    // the filter, amplifier and group files beside it)

    // Renders up to numSamples samples, adding them to left[0..] and
    // right[0..]; stops after the sample on which the module ends. What the
    // processor advanced for the whole run comes in shared. getSample is one
    // sample of this with the processor's state as it stands. Virtual so
    // that a stand-in module can render its own way.
    virtual void renderSamples (const VoiceSegmentInputs& shared, double* left, double* right, int numSamples);

    // The longest run renderRun takes at once.
    static constexpr int maxRunLength = 256;

    // Renders count samples from sample offset of the shared run, or fewer:
    // a run ends after the module's last sample and before a delayed note
    // start (which then opens the next run). Returns the samples rendered.
    int renderRun (const VoiceSegmentInputs& shared, int offset, double* left, double* right, int count);

    // Renders count modules as the processor's loop over them would: each
    // unfinished module's renderSamples in turn, adding to left and right in
    // module order. The filter recursions of the modules whose first run
    // takes all numSamples run side by side, which gives the same bits.
    static void renderGroup (ulkavoice* const* modules, int count, const VoiceSegmentInputs& shared,
                             double* left, double* right, int numSamples);

    // The same for modules that each add into their own left and right.
    static void renderModules (ulkavoice* const* modules, int count, const VoiceSegmentInputs& shared,
                               double* const* lefts, double* const* rights, int numSamples);

    // The most modules renderModules takes at once.
    static constexpr int maxGroupModules = 8;

    // What a run leaves between its first part (up to the folded filter
    // steps) and the rest (filter recursion, amplifier, pan lines, end of
    // the note). Allocated at construction, so that a group of modules can
    // hold their runs' first parts at once.
    struct RunScratch;
    struct RunScratchDeleter
    {
        void operator() (RunScratch*) const noexcept;
    };
    static RunScratch* makeRunScratch();

    // The end of a run's first part: the filter's coefficients and folded
    // steps for the run's filter inputs, kept in runScratch with the
    // envelope and what the rest of the run needs.
    void finishRunFront (const double* filterControl, const double* filterInput, const double* envelope,
                         int length, bool ends) noexcept;

    // The rest of the run whose first part renderRun left in runScratch;
    // recursionDone when the filter's outputs and states are already there.
    void renderRunBack (double* left, double* right, bool recursionDone) noexcept;

    // VCO3's sine at a phase 0..1.
    double vco3SineAt (double phase) const noexcept;

    // VCO3's sine on the last sample rendered. Worked out when asked for:
    // the mixer and EXT SRC take their own per sample, so that no run pays
    // for a sine nothing hears.
    double vco3Sine() const noexcept;

    // The filter's cutoff for each control value of a run (the last one is
    // kept in LastSample::filterCutoffHz) and its coefficients.
    void filterCoefficients (const double* control, double* gOut, double* eOut, double* dOut, int length) noexcept;

    // The delayed part of a note-on: pitch, velocity amounts, LED event.
    // Runs once per on(), from getSample when the start delay has passed.
    void startPendingNote();

    //==========================================================================
    // The last sample's values. The render writes them at the end of each
    // run; the filter's states, last input and cutoff and the smoothed
    // amplitude carry on into the next run, the rest is kept only to be
    // looked at: by the tests (runs against single samples, the reference
    // voice) and in the debugger.
    struct LastSample
    {
        // VCO1 and VCO2: frequency (Hz), the shifted saw's phase, the level
        // by frequency, the main saw and the oscillator's whole output.
        double vco1Frequency = 0.0, vco1ShiftedPhase = 0.0, vco1Gain = 0.0, vco1MainOut = 0.0, vco1Out = 0.0;
        double vco2Frequency = 0.0, vco2ShiftedPhase = 0.0, vco2Gain = 0.0, vco2MainOut = 0.0, vco2Out = 0.0;

        // VCO3: frequency, level by frequency, its waves (the sine's phase;
        // its value: vco3Sine()), the mixer's share and EXT SRC.
        double vco3Frequency = 0.0, vco3Gain = 0.0;
        double vco3SawOut = 0.0, vco3SquareOut = 0.0, vco3SinePhase = 0.0;
        double vco3MixOut = 0.0, extSourceOut = 0.0;

        double env1Out = 0.0, env2Out = 0.0;

        // The filter's outputs, its two states and its last input; its
        // cutoff in Hz: 40..22000, and below the filter's Nyquist frequency
        // at low sample rates.
        double svfLowPass = 0.0, svfHighPass = 0.0, svfBandPass = 0.0;
        double svfState1 = 0.0, svfState2 = 0.0, svfPreviousInput = 0.0;
        double filterCutoffHz = 0.0;

        float amplitudeSmoothed = 0.0f;
    };

    const LastSample& lastSample() const noexcept { return lastRendered; }

    //==========================================================================
    // The module's settings and state by concern. The parameter callbacks,
    // the note code and the render write them; everyone else reads them
    // through the const views below (the tests check what a callback
    // prepared this way).

    // The engine parameters, in creation order. All owned through the
    // parameter list (the destructor deletes the list).
    struct EngineParameters
    {
        SimpleParam* portamentoParam = nullptr;              // "GlobalPortamento"
        SimpleParam* pitchbendAmountParam = nullptr;         // "GlobalBendRange"
        SimpleParam* pitchbendParam = nullptr;               // internal
        SimpleParam* panParam = nullptr;
        SimpleParam* vco1AmplitudeVelocityParam = nullptr;
        SimpleParam* lfoWaveParam = nullptr;
        SimpleParam* lfoRateParam = nullptr;
        SimpleParam* lfoDepthParam = nullptr;                // internal
        SimpleParam* lfoSyncParam = nullptr;
        SimpleParam* lfoSyncRateParam = nullptr;
        SimpleParam* lfoRetriggerParam = nullptr;
        SimpleParam* lfoIntroParam = nullptr;
        SimpleParam* vco1FrequencyParam = nullptr;
        SimpleParam* vco1PulseWidthParam = nullptr;
        SimpleParam* vco2PulseWidthParam = nullptr;
        SimpleParam* vco1MixParam = nullptr;
        SimpleParam* vco2MixParam = nullptr;
        SimpleParam* vco1ModulationParam = nullptr;
        SimpleParam* vco2ModulationParam = nullptr;
        SimpleParam* vco1ModulationSourceParam = nullptr;
        SimpleParam* vco2ModulationSourceParam = nullptr;
        SimpleParam* vco2FrequencyParam = nullptr;
        SimpleParam* fqScaleParam = nullptr;                 // internal
        SimpleParam* filterCutoffParam = nullptr;
        SimpleParam* filterResonanceParam = nullptr;
        SimpleParam* filterModeParam = nullptr;
        SimpleParam* filterModulationDepthParam = nullptr;
        SimpleParam* filterModulationSourceParam = nullptr;
        SimpleParam* filterVelocityParam = nullptr;
        SimpleParam* filterVelFncParam = nullptr;
        SimpleParam* filterKeyscaleParam = nullptr;
        SimpleParam* filterKeyscaleCentreParam = nullptr;
        SimpleParam* filterKeyscaleCurveParam = nullptr;     // the tracking-curve switch
        SimpleParam* vcoSyncParam = nullptr;
        SimpleParam* amplitudeParam = nullptr;
        SimpleParam* muteParam = nullptr;
        SimpleParam* soloParam = nullptr;
        SimpleParam* lockParam = nullptr;
        SimpleParam* octaveParam = nullptr;                  // "GlobalOctaveShift"
        SimpleParam* bandpassParam = nullptr;
        SimpleParam* vco2VelocityParam = nullptr;
        SimpleParam* vco3MixParam = nullptr;
        SimpleParam* vco3VelocityParam = nullptr;
        SimpleParam* vco3FrequencyParam = nullptr;
        SimpleParam* vco3ExternalSourceParam = nullptr;
        SimpleParam* vco3LfoModeParam = nullptr;
        SimpleParam* vco3EnvSourceParam = nullptr;
        SimpleParam* vco3OutWaveParam = nullptr;
        SimpleParam* pressureAmountParam = nullptr;
        SimpleParam* pressureDestinationParam = nullptr;
        SimpleParam* filterResonanceVelocityParam = nullptr;
        SimpleParam* filterModeVelocityParam = nullptr;
        SimpleParam* vco1ModulationVelocityParam = nullptr;
        SimpleParam* vco2ModulationVelocityParam = nullptr;
        SimpleParam* env1VelocityParam = nullptr;
        SimpleParam* env2VelocityParam = nullptr;
        SimpleParam* globalTuneParam = nullptr;              // "GlobalTune"
        SimpleParam* vco1CoarseParam = nullptr;              // "VCO1GlobalFrequency"
        SimpleParam* vco2CoarseParam = nullptr;              // "VCO2GlobalFrequency"
        SimpleParam* vco3IntroParam = nullptr;
        SimpleParam* vco3RetriggerParam = nullptr;
        SimpleParam* amplitudeVelocityParam = nullptr;
        SimpleParam* amplitudePressureParam = nullptr;
        SimpleParam* vco1ModulationPressureParam = nullptr;
        SimpleParam* vco2ModulationPressureParam = nullptr;
        SimpleParam* lfoRatePressureParam = nullptr;
        SimpleParam* lfoSyncIntroParam = nullptr;
        SimpleParam* vco3SyncRateParam = nullptr;
        SimpleParam* vco3SyncIntroParam = nullptr;
        SimpleParam* vco3LfoRateParam = nullptr;

        // Each envelope's "Scale" parameter (entry 3 of its list): the
        // velocity offset of its attack time.
        SimpleParam* env1ScaleParam = nullptr;
        SimpleParam* env2ScaleParam = nullptr;
    };

    // Note start, gates and the flags the allocator and the processor set.
    struct NoteState
    {
        int startDelay = 0;
        int delayCounter = 0;
        int pendingNote = 0;
        int pendingVelocity = 0;
        int pitchNote = 0;              // -1 once the note has finished
        bool legato = false;            // set by the allocator
        bool released = true;
        bool sustained = false;         // set by the processor's sustain pedal
        bool skipGlide = false;         // set by the allocator
        bool portamentoOff = false;     // set by the processor ("Portamento Split")
        bool locked = false;
        int ledModuleIndex = 0;         // moduleIndex - 1
        bool ledOn = false;
        bool muted = false;
        int velocityIndex = 0;          // 0..65535 on the velocity curve
        int keyIndex = 0;               // 0..65535 on the key-tracking curve
        const float* velocityCurve = nullptr;
    };

    // Pitch targets, glides and bends.
    struct PitchState
    {
        double vco1TargetFrequency = 0.0;
        double vco2TargetFrequency = 0.0;
        float vco3TargetFrequency = 0.0f;
        float vco1GlideStep = 0.0f;
        float vco2GlideStep = 0.0f;
        float vco3GlideStep = 0.0f;
        int glideSamples = 150;
        int bendRangeSemitones = 0;
        double pitchBendTarget = 1.0;   // set by the processor's MIDI handling
        double bendParamTarget = 1.0;

        // The processor points this at its group's vibrato multiplier or at
        // a unity value; until then it points at the module's own unity.
        const float* vibratoFactor = nullptr;
    };

    // What the sample rate and the shared tables give every oscillator.
    struct RateAndTables
    {
        float maxOscFrequency = 11500.0f;
        // The bank's 65536-entry fade curve by frequency: an oscillator's
        // level is 1 minus its entry. Read in place, shared by every module.
        const float* frequencyFadeCurve = nullptr;
        float frequencyGainScale = 0.0f;             // 65535 / 11500
        double samplePeriod = 0.0;
        double twiceRate = 0.0;

        // The processor's two noise rings of 48000 values (useNoiseRings).
        const double* pinkNoiseRing = nullptr;
        const double* whiteNoiseRing = nullptr;

        // VCO3's sine table.
        const float* sineTable = nullptr;
        int sineTableSize = 0;
    };

    // VCO1 and VCO2: pulse widths, saw levels, modulation depths and
    // sources, velocity and pressure shares, hard sync.
    struct PairSettings
    {
        float vco1PulseWidth = 0.0f;
        double vco1MainLevel = 0.0;
        double vco1ShiftedLevel = 0.0;
        float vco1MainVelocity = 0.0f;
        float vco1ShiftedVelocity = 0.0f;
        double vco1FmDepth = 0.0;
        double vco1PwmDepth = 0.0;
        float vco1FmVelocity = 0.0f;
        float vco1PwmVelocity = 0.0f;
        float vco1FmPressure = 0.0f;
        float vco1PwmPressure = 0.0f;
        Source vco1ModSource = Source::env1;     // env1, extSource or lfo

        float vco2PulseWidth = 0.0f;
        double vco2MainLevel = 1.0;
        double vco2ShiftedLevel = 0.0;
        float vco2MainVelocity = 0.0f;
        float vco2ShiftedVelocity = 0.0f;
        double vco2FmDepth = 0.0;
        double vco2PwmDepth = 0.0;
        float vco2FmVelocity = 0.0f;
        float vco2PwmVelocity = 0.0f;
        float vco2FmPressure = 0.0f;
        float vco2PwmPressure = 0.0f;
        Source vco2ModSource = Source::env2;     // env2, extSource or lfo

        bool syncOn = false;
    };

    // VCO3, the mixer and EXT SRC.
    struct Vco3AndMixer
    {
        Source vco3OutWave = Source::vco3Sine;   // vco3Saw, vco3Sine or vco3Square
        float vco3MixLevel = 0.0f;
        float noiseMixLevel = 0.0f;
        float vco3VelocityLevel = 0.0f;
        float noiseVelocityLevel = 0.0f;
        Source extSourceInput = Source::vco3Sine; // noise or the VCO3 wave
        Source vco3EnvSource = Source::unity;    // env1, unity or env2
        float vco3IntroStep = 0.0f;
        const float* vco3IntroCurve = nullptr;
    };

    // The LFO, its intro and its tempo sync.
    struct LfoSettings
    {
        int lfoWave = 0;                         // 0 .. noiseLfoWave
        // The LFO wave times its depth: points into the wave slots, at the
        // zero slot until the "LFO Wave" callback first runs.
        const float* lfoTable = nullptr;
        // One 65536-sample slot per table wave (Triangle .. Square) scaled by
        // the LFO depth, then one zero slot: the bank's shared copy at the
        // usual depth, otherwise the module's own (prepareLfoTables).
        const float* lfoWaveBase = nullptr;
        float lfoDepth = 0.0f;
        float lfoStep = 0.0f;
        float lfoRatePressure = 0.0f;
        float lfoIntroStep = 0.0f;
        const float* lfoIntroCurve = nullptr;
        bool lfoSyncOn = false;
        float lfoPeriodSamples = 0.2f;
        float lfoVintageOffset = 0.0f;
        float syncIntroBase = 15.0f;
        double tempoBpm = 0.0;          // 0 reads as 120, and 120 is stored back
    };

    // The filter: cutoff and its offsets, modulation, key tracking,
    // resonance, mode weights and ranges.
    struct FilterShape
    {
        float cutoffSquared = 1.0f;
        float cutoffVelocityOffset = 0.0f;
        float filterPressure = 0.0f;
        float filterModDepth = 0.5f;
        Source filterModSource = Source::env2;   // env2, extSource or lfo
        float cutoffVintageOffset = 0.0f;
        float resonanceVintageOffset = 0.0f;
        float modeVintageOffset = 0.0f;
        float keyscaleFactor = 1.0f;
        const float* keyscaleCurve = nullptr;
        int keyscaleCentre = 64;
        float resonanceCubed = 0.2f;
        float resonance = 0.0f;
        float modeVelocityOffset = 0.0f;
        float highPassWeight = 0.0f;
        float lowPassWeight = 0.0f;
        bool bandPass = false;
        float cutoffMinHz = 40.0f;
        float cutoffMaxHz = 22000.0f;
        float cutoffRangeHz = 21960.0f;
        float qBase = 0.45f;
        float qRange = 21.55f;
    };

    // The amplifier's level and its offsets, and the pan.
    struct AmplifierAndPan
    {
        float amplitudeVelocityOffset = 0.0f;
        float amplitudeLevel = 1.0f;
        float amplitudePressure = 0.0f;
        float panGainLeft = 0.0f;
        float panGainRight = 0.0f;
        float panPosition = 0.0f;
        float panLaw = 0.7f;
        float maxPanDelay = 0.01f;
    };

    // Octave, the per-module random offsets, vintage and detune spreads,
    // and channel pressure with its depths.
    struct TuningAndPressure
    {
        float octaveFactor = 1.0f;
        float vco1RandomOffset = 0.0f;  // Hz, fixed per module
        float vco2RandomOffset = 0.0f;
        float vco3RandomOffset = 0.0f;
        float vco1DetuneFactor = 0.0f;
        float vco2DetuneFactor = 0.0f;
        float vco1DetuneOffset = 0.0f;  // semitones
        float vco2DetuneOffset = 0.0f;
        float vco1PulseDetune = 0.0f;
        float vco2PulseDetune = 0.0f;
        float pressure = 0.0f;
        float pressureAmount = 0.0f;
        float amplitudePressureDepth = 0.0f;
        float vco1ModPressureDepth = 0.0f;
        float vco2ModPressureDepth = 0.0f;
        float lfoRatePressureDepth = 0.0f;
        float vco1ModPressure = 0.0f;
        float vco2ModPressure = 0.0f;
    };

    // The render's stages, each with the state it carries from sample to
    // sample (glides, intros, LFO, ring positions, smoothers; VCO3's phase;
    // the pair's phases and FM powers).
    struct Stages
    {
        kestrow::voicerender::ControlStage controlStage;
        kestrow::voicerender::Vco3Stage vco3Stage;
        kestrow::voicerender::PairStage pairStage;
    };

    // The pan micro-delays. They never delay by more than their 10 ms floor
    // (the pan itself asks for at most 1 ms): 16384 samples hold that up to
    // 1.6 MHz. Each rate uses only the part of the ring that the floor needs.
    static constexpr int panRingSize = 16384;
    static constexpr double panLongestDelaySeconds = 0.001;
    struct PanLines
    {
        InterpDelay panDelayLeft { panRingSize, panLongestDelaySeconds };
        InterpDelay panDelayRight { panRingSize, panLongestDelaySeconds };
    };

    const EngineParameters& engineParameters() const noexcept { return engineParams; }
    const NoteState& notes() const noexcept { return noteState; }
    const PitchState& pitch() const noexcept { return pitchState; }
    const RateAndTables& rateAndTables() const noexcept { return rateState; }
    const PairSettings& pair() const noexcept { return pairSettings; }
    const Vco3AndMixer& vco3() const noexcept { return vco3Settings; }
    const LfoSettings& lfo() const noexcept { return lfoSettings; }
    const FilterShape& filter() const noexcept { return filterSettings; }
    const AmplifierAndPan& amplifierAndPan() const noexcept { return outputSettings; }
    const TuningAndPressure& tuning() const noexcept { return tuningState; }
    const Stages& stages() const noexcept { return renderStages; }
    const PanLines& panDelayLines() const noexcept { return panLines; }

    // The two envelopes: children of the module (deleted by the base).
    AnalogEnvelope* envelope1() const noexcept { return env1; }
    AnalogEnvelope* envelope2() const noexcept { return env2; }

    // The filter-tracking setting and whether a change of it waits for the
    // processor.
    bool keyscaleCurveIsOn() const noexcept { return keyscaleCurveOn.load(); }
    bool keyscaleCurveChangePending() const noexcept { return keyscaleCurveChanged.load(); }

    static constexpr int noiseLfoWave = WavetableHandler::numLfoWaves - 1;   // the last, sampled and held

    // What a sample carries into the next, open for writing, with the glide
    // targets and the pair's settings that shape it: for code that renders
    // the module's samples by other means and must leave what the render
    // would, or that sets such state up directly (past the callbacks'
    // ranges, or to see a reset clear it). The render, the notes and the
    // callbacks never go through it.
    struct CarriedState
    {
        LastSample& last;
        Stages& stages;
        PanLines& panLines;
        NoteState& notes;
        PitchState& pitch;
        PairSettings& pair;
    };
    CarriedState carriedState() noexcept { return { lastRendered, renderStages, panLines, noteState, pitchState, pairSettings }; }

private:
    // The render's stages read the module through its const views; the two
    // oscillator stages, the module's own rendering split over files, also
    // keep the run's last sample in it (keepLast).
    friend class kestrow::voicerender::Vco3Stage;
    friend class kestrow::voicerender::PairStage;

    // Identity and ownership.
    WavetableHandler* wavetables = nullptr;          // not owned
    int moduleIndex = 0;                             // 1..8
    juce::AudioProcessorValueTreeState* parameterState = nullptr; // not owned
    VoiceModuleHost* processor = nullptr;            // not owned
    juce::String idPrefix;                           // "voice" + moduleIndex

    // Full host ID -> engine parameter: the 57 module-bound parameters other
    // than pan, mute, solo and lock, and the envelopes' attack, decay and
    // sustain. The processor links and sets edit modes through it; the
    // editor reaches a module's parameters by ID through it.
    std::map<juce::String, SimpleParam*> parameterMap;

    // The edit mode (0 group, 1 single, 2 offset) last passed on by the
    // processor; the engine itself does not read it.
    int editMode = 1;

    EngineParameters engineParams;
    AnalogEnvelope* env1 = nullptr;
    AnalogEnvelope* env2 = nullptr;

    NoteState noteState;
    PitchState pitchState;
    float unityVibrato = 1.0f;
    RateAndTables rateState;
    PairSettings pairSettings;
    Vco3AndMixer vco3Settings;
    LfoSettings lfoSettings;
    // The module's own LFO wave slots, filled at construction where the
    // depth is not the usual one.
    std::unique_ptr<float[]> lfoWaveTables;
    FilterShape filterSettings;
    // Written by the processor's settings listener (message thread) and the
    // curve switch's callback; the processor consumes the change flag at the
    // start of a block.
    std::atomic<bool> keyscaleCurveOn { false };
    std::atomic<bool> keyscaleCurveChanged { false };
    AmplifierAndPan outputSettings;
    PanLines panLines;
    TuningAndPressure tuningState;
    LastSample lastRendered;
    Stages renderStages;

    // A run's first part and, while deferRunBack is set, renderRun stopping
    // there: renderModules runs the rest later.
    std::unique_ptr<RunScratch, RunScratchDeleter> runScratch { makeRunScratch() };
    bool deferRunBack = false;

    // The texts of the tempo-synced rate options, index = value, and of the
    // intro options (the same divisions in reverse order).
    static const std::array<const char*, 16> syncRateTexts;
    static const std::array<const char*, 16> syncIntroTexts;

    // Sets up one host-bound engine parameter: creates it, keeps it in its
    // member, installs its callback and queue hook, queues it (callNow) and
    // appends it to the list.
    void createBoundParameter (SimpleParam*& member,
                               SimpleParam* created,
                               std::function<void (float)> callback,
                               const juce::String& id,
                               bool callNow = true);

    // An internal parameter: no host parameter, no callback, never queued.
    void createInternalParameter (SimpleParam*& member, SimpleParam* created);

    // The processor's queue, or null without a processor.
    EngineParameterQueue* engineParameterQueue() const noexcept;

    // The module's host ID for a suffix: idPrefix + suffix.
    juce::String moduleId (const juce::String& suffix) const;

    // The engine parameters by concern, created in this order.
    void createPitchAndPanParameters();
    void createLfoParameters();
    void createOscillatorParameters();
    void createFilterParameters();
    void createGateParameters();
    void createVco3Parameters();
    void createPressureAndVelocityParameters();
    void createTuningAndIntroParameters();
    void createEnvelopes();
    void buildFrequencyGainTable();
    void setUpPanLines();
    void fillParameterMap();

    JUCE_DECLARE_NON_COPYABLE (ulkavoice)
};
