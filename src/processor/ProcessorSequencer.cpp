/*
 * Registers the step sequencer's global engine parameters and keeps the pattern fields that the
 * clock reads. Each parameter's callback turns the raw value into a checked integer or float and
 * stores it in a seq field, so the clock never reads parameters for notes, gates, velocities or
 * lengths. Right after registering each parameter, its field is set to the default by hand,
 * because a callback runs only when the drain passes it a value. The remaining handlers turn the
 * sequencer on or off, switch note entry, reshape step lengths from swing, copy rhythm presets,
 * reset groups of steps as one undo batch, and turn the rate and tempo into a per-sample phase
 * increment.
 */
#include "processor/PluginProcessor.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"

#include <algorithm>
#include <cmath>

// The step sequencer's engine parameters and the pattern state their
// callbacks keep. Every callback runs on the audio thread, in the parameter
// drain at the start of a block: stores, allocator calls and host-parameter
// writes only, nothing that allocates.

namespace
{
namespace S = ParameterSuffix::Sequencer;
using Type = SimpleParamType;

// The number of swing parameters. It sizes each preset's swings and seqSwingParams, and it is the
// target count for the swing reset.
constexpr int numSwings = 4;

// Velocities of steps 1-8, then "SEQ 2/4/6/8 Swing", of each rhythm preset.
struct RhythmPreset
{
    // Each velocity is either 127 or 0, and sequencerAdvance treats a velocity of 0 as a rest.
    std::array<float, UlkaAudioProcessor::numSequencerSteps> velocities;
    std::array<float, numSwings> swings;
};

constexpr float P = 127.0f; // the step plays
constexpr float R = 0.0f;   // a rest

// The row index is the SEQ Rhythm value that selects it, so row 0 matches the parameter's default
// of 0.
constexpr std::array<RhythmPreset, UlkaAudioProcessor::numRhythmPresets> rhythmPresets {{
    { { P, P, P, P, P, P, P, P }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    { { P, P, P, P, P, P, P, P }, { 0.75f, 0.75f, 0.75f, 0.75f } },
    { { P, P, P, P, P, P, P, R }, { 0.5f, 0.75f, 0.5f, 0.5f } },
    { { P, P, P, P, P, P, P, P }, { 0.25f, 0.75f, 0.5f, 0.5f } },
    { { P, P, P, P, P, P, P, P }, { 0.25f, 0.25f, 0.75f, 0.5f } },
    { { P, P, P, P, P, P, R, P }, { 0.75f, 0.75f, 0.75f, 0.5f } },
    { { P, P, P, P, R, P, P, R }, { 0.75f, 0.75f, 0.5f, 0.5f } },
    { { P, R, P, R, P, P, P, R }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    { { P, R, P, P, P, R, P, R }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    { { P, P, P, P, R, P, P, R }, { 0.25f, 0.5f, 0.5f, 0.5f } },
    { { R, P, R, P, R, P, R, P }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    { { P, R, P, R, R, P, P, R }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    { { P, P, R, P, P, R, P, P }, { 0.5f, 0.5f, 0.5f, 0.5f } },
    { { P, P, R, P, P, P, R, P }, { 0.75f, 0.5f, 0.75f, 0.5f } },
    { { P, P, P, P, R, P, P, P }, { 0.75f, 0.25f, 0.25f, 0.5f } },
}};

// Menu labels in SEQ Rate's index order 0-15. They are for display only: the beats per step come
// from ulkavoice::syncDivisionBeatsFor, and the default index 12 ("1/8") pairs with the 0.5 beats
// set below.
const char* const rateTexts[UlkaAudioProcessor::numSequencerRates] {
    "16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4",
    "2/4", "3/8", "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32"
};

// Menu labels in SEQ Mode's value order, 0 to 4.
const char* const modeTexts[] { "->", "<-", "-><-", "Random", "Chord" };

// The reset actions keep at most this many undo batches: each press opens
// one, and growing the list on the audio thread would allocate.
constexpr size_t resetBatchCapacity = 64;

// Truncates toward zero, so 7.9 gives 7 and -0.5 gives 0. NaN or infinity gives 0 rather than an
// undefined cast.
int asInt (float value) noexcept
{
    return std::isfinite (value) ? static_cast<int> (value) : 0;
}
}

//==============================================================================
void UlkaAudioProcessor::registerSequencerParameters()
{
    const juce::String* const noteIds[] { &S::Sequencer1, &S::Sequencer2, &S::Sequencer3, &S::Sequencer4,
                                          &S::Sequencer5, &S::Sequencer6, &S::Sequencer7, &S::Sequencer8 };
    const juce::String* const gateIds[] { &S::Sequencer1Gate, &S::Sequencer2Gate, &S::Sequencer3Gate, &S::Sequencer4Gate,
                                          &S::Sequencer5Gate, &S::Sequencer6Gate, &S::Sequencer7Gate, &S::Sequencer8Gate };
    const juce::String* const veloIds[] { &S::Sequencer1Velo, &S::Sequencer2Velo, &S::Sequencer3Velo, &S::Sequencer4Velo,
                                          &S::Sequencer5Velo, &S::Sequencer6Velo, &S::Sequencer7Velo, &S::Sequencer8Velo };

    // Clock state as at a fresh start.
    seqPhase = 0.0;
    // At -1 the first advance raises the counter to 0, so playback begins on the start step.
    seqCounter = -1;
    seqCurrentStep.store (0);
    seqStepGate = 0.5f;
    seqStepLength = 1.0f;
    seqOctaveIndex = 0;
    // -1 marks a step with nothing sounding, and sequencerEndGate skips such steps.
    seqPlayingNotes.fill (-1);
    seqFollowingHost = true;
    seqTransposeKey.store (-1);
    // Room for 127 held notes is reserved up front, so adding held notes later does not reallocate
    // within that size.
    seqHeldNotes.reserve (127);
    // sequencerReset compares the batch list against this reserved capacity, not against a fixed
    // number.
    simpleUndo.batches.reserve (resetBatchCapacity);

    addGlobalEngineParameter (seqOnParam, "SEQ On", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float) { sequencerOnChanged(); }, S::SequencerOn);
    // The default of 0 is written by hand, because the callback runs only on a drain.
    seqOn.store (0);

    addGlobalEngineParameter (seqSyncParam, "SEQ Sync", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float)
                              {
                                  // Turning sync on releases every sounding note, since the clock
                                  // is about to jump to the host position.
                                  seqSync = seqSyncParam->getValue() != 0.0f;
                                  if (seqSync)
                                      SimpleObject::off (-1, 0);
                              },
                              S::SequencerDawSync);
    seqSync = false;

    for (size_t step = 0; step < numSequencerSteps; ++step)
    {
        std::string engineName = "SEQ Note " + std::to_string (step + 1);
        addGlobalEngineParameter (seqNoteParams[step], engineName.c_str(), 60.0f, 0.0f, 127.0f, Type::Int, false, "",
                                  [this, step] (float) { seqNotes[step] = asInt (seqNoteParams[step]->getValue()); },
                                  *noteIds[step]);
        seqNotes[step] = 60;
    }

    // The gate callbacks take the value the drain passes them: the ramp
    // of a smoothed gate advances once per block, not twice.
    for (size_t step = 0; step < numSequencerSteps; ++step)
    {
        std::string engineName = "SEQ Gate " + std::to_string (step + 1);
        addGlobalEngineParameter (seqGateParams[step], engineName.c_str(), 0.5f, 0.0f, 1.0f, Type::Float, true, "%",
                                  [this, step] (float value)
                                  {
                                      // A non-finite gate becomes 0, and any other value is
                                      // clamped to 0-1, so a gate always ends within its step.
                                      seqGates[step] = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
                                  },
                                  *gateIds[step]);
        seqGates[step] = 0.5f;
    }

    for (size_t step = 0; step < numSequencerSteps; ++step)
    {
        std::string engineName = "SEQ Velo " + std::to_string (step + 1);
        addGlobalEngineParameter (seqVeloParams[step], engineName.c_str(), 64.0f, 0.0f, 127.0f, Type::Int, false, "",
                                  [this, step] (float) { seqVelocities[step] = asInt (seqVeloParams[step]->getValue()); },
                                  *veloIds[step]);
        seqVelocities[step] = 64;
    }

    // Only "SEQ 2 Swing" shapes the steps; the other three are kept for
    // patches, presets and the editor.
    addGlobalEngineParameter (seqSwingParams[0], "SEQ 2 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                              [this] (float) { sequencerSwingChanged(); }, S::Sequencer2Swing);
    // Swings 4, 6 and 8 have no callback and are not queued. They change only through presets,
    // resets and the editor.
    addGlobalEngineParameter (seqSwingParams[1], "SEQ 4 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                              nullptr, S::Sequencer4Swing, false);
    addGlobalEngineParameter (seqSwingParams[2], "SEQ 6 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                              nullptr, S::Sequencer6Swing, false);
    addGlobalEngineParameter (seqSwingParams[3], "SEQ 8 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                              nullptr, S::Sequencer8Swing, false);
    // A length of 1 per step is what SEQ 2 Swing's default of 0.5 produces (0.5 × 1.8 + 0.1 =
    // 1.0).
    seqStepLengths.fill (1.0f);

    addGlobalEngineParameter (seqRateParam, "SEQ Rate", 12.0f, 0.0f, 15.0f, Type::Int, false, "",
                              [this] (float) { updateSequencerRate(); }, S::SequencerRate);
    for (const auto* text : rateTexts)
        seqRateParam->addOptionMenuText (text);
    seqRateParam->showOptionTexts = true;
    seqRateIndex = 12;
    seqBeatsPerStep = 0.5f;

    addGlobalEngineParameter (seqLengthParam, "SEQ Length", 8.0f, 1.0f, 8.0f, Type::Int, false, "",
                              [this] (float)
                              {
                                  // Every note is released before the length changes, so no note
                                  // is left sounding on a step that may now fall outside the
                                  // pattern.
                                  SimpleObject::off (-1, 0);
                                  seqLength = std::clamp (asInt (seqLengthParam->getValue()), 1, numSequencerSteps);
                              },
                              S::SequencerSteps);
    seqLength = 8;

    addGlobalEngineParameter (seqStartParam, "SEQ Start", 1.0f, 1.0f, 8.0f, Type::Int, false, "",
                              [this] (float)
                              {
                                  // Shown as 1-8 and stored as 0-7: a value of 3 starts on step
                                  // index 2, and anything out of range is clamped.
                                  seqStart = std::clamp (asInt (seqStartParam->getValue()) - 1, 0, numSequencerSteps - 1);
                              },
                              S::SequencerStart);
    seqStart = 0;

    // Declared Bool so that it reads truncated; it takes the values 0-2.
    addGlobalEngineParameter (seqSetParam, "SEQ Set", 1.0f, 0.0f, 2.0f, Type::Bool, false, "",
                              [this] (float) { sequencerSetChanged(); }, S::SequencerSet);
    seqNoteEntry = false;
    seqEntrySetsLength = false;
    seqEntryPosition = 0;

    // Holding and note entry exclude each other.
    addGlobalEngineParameter (seqHoldParam, "SEQ Hold", 0.0f, 0.0f, 2.0f, Type::Int, false, "",
                              [this] (float)
                              {
                                  // Any holding mode sets SEQ Set to 1, and in sequencerSetChanged
                                  // a value of 1 turns note entry off.
                                  seqHold = asInt (seqHoldParam->getValue());
                                  if (seqHold != 0)
                                      seqSetParam->setValue (1.0f);
                              },
                              S::SequencerHold);
    seqHold = 0;

    addGlobalEngineParameter (seqGateParam, "SEQ Gate", 0.5f, 0.0f, 1.0f, Type::Float, true, "%",
                              nullptr, juce::String(), false);

    addGlobalEngineParameter (seqOutputParam, "SEQ Output", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float)
                              {
                                  // A value of 0 sends the sequencer to module 8. The allocator is
                                  // only reconfigured while the sequencer is on; otherwise
                                  // sequencerOnChanged applies the choice later.
                                  seqToModule8 = seqOutputParam->getValue() == 0.0f;
                                  if (seqOn.load() != 0)
                                      handAllocatorOver (seqToModule8);
                              },
                              S::SequencerOutput);
    seqToModule8 = true;

    addGlobalEngineParameter (seqStartTavoParam, "SEQ Start TAVO", 1.0f, 1.0f, 8.0f, Type::Int, false, "",
                              [this] (float)
                              {
                                  // The same 1-8 to 0-7 mapping as SEQ Start. The result is the
                                  // module where the allocator cycle is placed.
                                  seqStartTavo = std::clamp (asInt (seqStartTavoParam->getValue()) - 1, 0, numSequencerSteps - 1);
                              },
                              S::SequencerStartTavo);
    seqStartTavo = 0;

    addGlobalEngineParameter (seqModeParam, "SEQ Mode", 0.0f, 0.0f, 4.0f, Type::Int, false, "",
                              [this] (float)
                              {
                                  seqMode = asInt (seqModeParam->getValue());
                                  // Any mode change resets the ping-pong direction, so the new
                                  // mode starts forward.
                                  seqBackward = false;
                              },
                              S::SequencerMode);
    for (const auto* text : modeTexts)
        seqModeParam->addOptionMenuText (text);
    seqModeParam->showOptionTexts = true;
    seqMode = seqForward;
    seqBackward = false;

    // Not queued: a preset is applied only when the user picks one.
    addGlobalEngineParameter (seqRhythmParam, "SEQ Rhythm", 0.0f, 0.0f, 14.0f, Type::Float, false, "",
                              [this] (float) { sequencerRhythmChanged(); }, S::SequencerRhythm, false);
    // Starts at the parameter's default, so a first value of 0 counts as already applied and
    // leaves the steps alone.
    seqRhythmApplied = 0.0f;

    addGlobalEngineParameter (seqOctavesParam, "SEQ Octaves", 1.0f, 1.0f, 6.0f, Type::Int, false, "",
                              [this] (float)
                              {
                                  seqOctaves = std::clamp (asInt (seqOctavesParam->getValue()), 1, 6);
                              },
                              S::SequencerOctaves);
    seqOctaves = 1;

    addGlobalEngineParameter (seqResetGateParam, "SEQ Reset Gate", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float)
                              {
                                  // Gates return to the first gate parameter's default. Velocities
                                  // below use the first velocity parameter's default, and swings
                                  // use a fixed 0.5.
                                  sequencerReset (seqResetGateParam, "Seq Reset Gate", seqGateParams.data(),
                                                  numSequencerSteps, seqGateParams[0]->defaultValue);
                              },
                              S::SequencerGatesReset);

    addGlobalEngineParameter (seqResetVelParam, "SEQ Reset Vel", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float)
                              {
                                  sequencerReset (seqResetVelParam, "Seq Reset Vel", seqVeloParams.data(),
                                                  numSequencerSteps, seqVeloParams[0]->defaultValue);
                              },
                              S::SequencerVelosReset);

    // Released like the other two, or the button would stay lit and a
    // second press would change nothing.
    addGlobalEngineParameter (seqResetSwingParam, "SEQ Reset Swing", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float)
                              {
                                  sequencerReset (seqResetSwingParam, "Seq Reset Swing", seqSwingParams.data(),
                                                  numSwings, 0.5f);
                              },
                              S::SequencerSwingReset, false);
}

void UlkaAudioProcessor::registerSequencerScaleParameter()
{
    // Read by the quantiser itself; no callback.
    addGlobalEngineParameter (seqScaleParam, "SEQ Scale", 0.0f, 0.0f, 48.0f, Type::Int, false, "",
                              nullptr, S::SequencerScale, false);
}

//==============================================================================
void UlkaAudioProcessor::sequencerOnChanged()
{
    // The counter goes back to -1 on both on and off, so the next run starts on the start step.
    seqOn.store (asInt (seqOnParam->getValue()));
    seqCounter = -1;

    if (seqOn.load() != 0)
    {
        // When notes go through the allocator, its cycle starts at the SEQ Start TAVO module.
        handAllocatorOver (seqToModule8);
        if (! seqToModule8)
            placeAllocatorCycle (seqStartTavo);
    }
    else
    {
        // Turning off gives the allocator all eight modules back before every note is released.
        handAllocatorOver (false);
        SimpleObject::off (-1, 0);
    }
}

void UlkaAudioProcessor::sequencerSetChanged()
{
    const int value = asInt (seqSetParam->getValue());

    // 0 means entry, 2 means entry that also sets the length, and 1 means no entry. Because the
    // value is truncated, 1.9 reads as 1.
    seqNoteEntry = value == 0 || value == 2;
    seqEntrySetsLength = value == 2;

    if (seqNoteEntry && seqHoldParam->getValue() != 0.0f)
        seqHoldParam->setValue (0.0f);

    // Entry starts again at step 1 over the whole pattern.
    seqEntryPosition = 0;
    SimpleObject::off (-1, 0);
    // seqLength is read again from SEQ Length, clamped to 1-8, whichever way the set mode changed.
    seqLength = std::clamp (asInt (seqLengthParam->getValue()), 1, numSequencerSteps);
}

void UlkaAudioProcessor::sequencerSwingChanged()
{
    // Odd steps take the swung length, even steps the rest of the pair.
    const auto a = static_cast<float> (static_cast<double> (seqSwingParams[0]->getValue()) * 1.8 + 0.1);

    // Steps in pairs: step + 1 stays in range only because the step count is even.
    for (size_t step = 0; step < numSequencerSteps; step += 2)
    {
        seqStepLengths[step] = a;
        seqStepLengths[step + 1] = 2.0f - a;
    }
}

void UlkaAudioProcessor::sequencerRhythmChanged()
{
    const float value = seqRhythmParam->getValue();

    // A host or patch sending the value it already has must not wipe the
    // velocities and swings the user set since.
    if (value == seqRhythmApplied)
        return;

    // Recorded before matching, so a value with no preset row (such as 3.5) is still treated as
    // applied and changes nothing.
    seqRhythmApplied = value;

    for (size_t index = 0; index < rhythmPresets.size(); ++index)
    {
        // Only an exact whole number 0-14 picks a row, because values are compared as floats.
        if (value != static_cast<float> (index))
            continue;

        const auto& preset = rhythmPresets[index];

        // Values are written through the parameters, not straight into seqVelocities and the swing
        // fields.
        for (size_t step = 0; step < numSequencerSteps; ++step)
            seqVeloParams[step]->setValue (preset.velocities[step]);

        for (size_t i = 0; i < numSwings; ++i)
            seqSwingParams[i]->setValue (preset.swings[i]);

        return;
    }
}

void UlkaAudioProcessor::sequencerReset (SimpleParam* button, const char* batchName, SimpleParam* const* targets,
                                         int numTargets, float value)
{
    // Acts only when the button reads 1. Any other value, including the 0 written at the end, does
    // nothing.
    if (asInt (button->getValue()) != 1)
        return;

    // The oldest batch makes way rather than the list growing here.
    auto& batches = simpleUndo.batches;
    // Once the list is full, the oldest batch is erased. With 64 reserved, the 65th press drops
    // the first batch, and erasing shifts the elements without reallocating.
    if (! batches.empty() && batches.size() >= batches.capacity())
        batches.erase (batches.begin());

    // Bracketing the writes in one batch lets a single undo bring back every target at once.
    simpleUndo.setBatchMode (true, batchName);

    for (int i = 0; i < numTargets; ++i)
        targets[i]->setValue (value);

    simpleUndo.setBatchMode (false, batchName);

    // The button is released so that it stops showing as pressed and the next press reads as 1
    // again.
    button->setValue (0.0f);
}

//==============================================================================
void UlkaAudioProcessor::placeAllocatorCycle (int module) noexcept
{
    voiceAllocator->setCyclePosition (module);
}

void UlkaAudioProcessor::handAllocatorOver (bool reserveModule8)
{
    // Releases every module, empties the held keys, restarts both cycles
    // and plays seven or eight modules.
    voiceAllocator->setSequencerTakesModule8 (reserveModule8);
}

void UlkaAudioProcessor::updateSequencerRate() noexcept
{
    // Example: at 44100 Hz and 120 bpm one beat is 22050 samples; at index 12 (0.5 beats) a step
    // is 11025 samples, so the phase grows by 1/11025 per sample and is measured in steps of
    // length 1.
    seqRateIndex = asInt (seqRateParam->getValue());
    seqBeatsPerStep = ulkavoice::syncDivisionBeatsFor (seqRateIndex);

    // A currentTempo of 0 makes this division infinite, and the finiteness check below then sets
    // the increment to 0.
    const auto samplesPerBeat = static_cast<float> (SimpleObject::sampleRate / (currentTempo / 60.0));
    const auto samplesPerStep = static_cast<float> (samplesPerBeat * seqBeatsPerStep);

    // A tempo of 0 (or a rate without beats) stops the clock rather than
    // making every sample a step.
    seqIncrement = std::isfinite (samplesPerStep) && samplesPerStep > 0.0f
                     ? 1.0 / static_cast<double> (samplesPerStep)
                     : 0.0;
}
