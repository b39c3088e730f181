/*
 * Creates the step sequencer's engine parameters and binds each to a callback that copies its
 * value into the pattern and settings fields the clock reads. Setter parameters ("SEQ Set", "SEQ
 * Hold", "SEQ Rhythm" and the reset buttons) go through SetterParam::takePassOn before they set
 * other parameters. This keeps a host restore from being passed on. Switching the sequencer on or
 * off, or changing its output, hands the allocator's modules over. updateSequencerRate turns "SEQ
 * Rate", the tempo and the sample rate into the clock's increment per sample.
 */
#include "processor/StepSequencer.h"

#include "engine/framework/SimpleObject.h"
#include "engine/framework/SimpleParam.h"
#include "engine/framework/SimpleUndo.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"

#include <algorithm>
#include <cmath>
#include <utility>

// The step sequencer's engine parameters and the pattern state their
// callbacks keep. Every callback runs on the audio thread, in the parameter
// drain at the start of a block: stores, allocator calls and host-parameter
// writes only, nothing that allocates.

namespace
{
namespace S = ParameterSuffix::Sequencer;
using Type = SimpleParamType;

// Swing parameters, one for each pair of steps; they index seqSwingParams 0-3.
constexpr int numSwings = 4;

// Velocities of steps 1-8, then "SEQ 2/4/6/8 Swing", of each rhythm preset.
struct RhythmPreset
{
    std::array<float, StepSequencer::numSteps> velocities;
    std::array<float, numSwings> swings;
};

constexpr float P = 127.0f; // the step plays
constexpr float R = 0.0f;   // a rest

// Indexed by the value of "SEQ Rhythm", 0-14. rhythmChanged applies a preset only on an exact
// whole-number match.
constexpr std::array<RhythmPreset, StepSequencer::numRhythmPresets> rhythmPresets {{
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

// Menu texts for "SEQ Rate" values 0-15. The registered default, 12, shows "1/8".
const char* const rateTexts[StepSequencer::numRates] {
    "16/4", "12/4", "8/4", "7/4", "6/4", "5/4", "4/4", "3/4",
    "2/4", "3/8", "1/4", "3/16", "1/8", "1/8T", "1/16", "1/32"
};

// In the order of SequencerMode, so a menu index is the mode's value.
const char* const modeTexts[] { "->", "<-", "-><-", "Random", "Chord" };

// The reset actions keep at most this many undo batches: each press opens
// one, and growing the list on the audio thread would allocate.
constexpr size_t resetBatchCapacity = 64;

// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0. NaN and infinities give 0.
int asInt (float value) noexcept
{
    return std::isfinite (value) ? static_cast<int> (value) : 0;
}
}

//==============================================================================
StepSequencer::StepSequencer (Host hostToUse) noexcept : host (hostToUse)
{
}

void StepSequencer::addParameter (SimpleParam*& member, const char* engineName, float defaultValue, float minimum,
                                  float maximum, SimpleParamType type, bool smoothed, const char* unit,
                                  std::function<void (float)> callback, const juce::String& id, bool queueNow)
{
    member = new SimpleParam (engineName, defaultValue, minimum, maximum, type, smoothed, unit);
    host.engine.initialiseParameter (member, std::move (callback), id, queueNow);
}

// The member keeps its SetterParam type, so its callback can call takePassOn. The engine binds the
// same object through a SimpleParam pointer.
void StepSequencer::addSetter (SetterParam*& member, const char* engineName, float defaultValue, float minimum,
                               float maximum, SimpleParamType type, SetterParam::PassOn rule,
                               std::function<void (float)> callback, const juce::String& id, bool queueNow)
{
    member = new SetterParam (engineName, defaultValue, minimum, maximum, type, rule, host.patchManager);
    SimpleParam* param = member;
    host.engine.initialiseParameter (param, std::move (callback), id, queueNow);
}

void StepSequencer::registerParameters()
{
    // Clock state as at a fresh start.
    seqPhase = 0.0;
    // -1 makes the clock start the pattern afresh at its next step.
    seqCounter = -1;
    seqCurrentStep.store (0);
    seqStepGate = 0.5f;
    seqStepLength = 1.0f;
    seqOctaveIndex = 0;
    seqPlayingNotes.fill (-1);
    seqFollowingHost = true;
    seqTransposeKey.store (-1);
    // Room for 127 held keys, and for the undo batches the reset buttons open, is reserved here on
    // the constructing thread. Appends on the audio thread then stay within capacity.
    seqHeldNotes.reserve (127);
    host.undo.batches.reserve (resetBatchCapacity);

    // In the order of the engine's parameter list.
    registerStepParameters();
    registerPlayParameters();
    registerResetParameters();
}

void StepSequencer::registerStepParameters()
{
    const juce::String* const noteIds[] { &S::Sequencer1, &S::Sequencer2, &S::Sequencer3, &S::Sequencer4,
                                          &S::Sequencer5, &S::Sequencer6, &S::Sequencer7, &S::Sequencer8 };
    const juce::String* const gateIds[] { &S::Sequencer1Gate, &S::Sequencer2Gate, &S::Sequencer3Gate, &S::Sequencer4Gate,
                                          &S::Sequencer5Gate, &S::Sequencer6Gate, &S::Sequencer7Gate, &S::Sequencer8Gate };
    const juce::String* const veloIds[] { &S::Sequencer1Velo, &S::Sequencer2Velo, &S::Sequencer3Velo, &S::Sequencer4Velo,
                                          &S::Sequencer5Velo, &S::Sequencer6Velo, &S::Sequencer7Velo, &S::Sequencer8Velo };

    // Like most callbacks here, this one ignores the passed value and reads the parameter itself.
    // The smoothed gates are the exception.
    addParameter (seqOnParam, "SEQ On", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                  [this] (float) { onChanged(); }, S::SequencerOn);
    seqOn.store (0);

    addParameter (seqSyncParam, "SEQ Sync", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                  [this] (float)
                  {
                      seqSync = seqSyncParam->getValue() != 0.0f;
                      // A free-running clock has no place on the host's time line.
                      seqHostNextBoundary = -1.0;
                      // The same allocatorOff (-1) call ends the allocator's notes when the length
                      // or the Set mode changes.
                      if (seqSync)
                          allocatorOff (-1);
                  },
                  S::SequencerDawSync);
    seqSync = false;

    for (size_t step = 0; step < numSteps; ++step)
    {
        std::string engineName = "SEQ Note " + std::to_string (step + 1);
        // Not clamped: asInt only truncates the value, which the parameter keeps within 0-127.
        addParameter (seqNoteParams[step], engineName.c_str(), 60.0f, 0.0f, 127.0f, Type::Int, false, "",
                      [this, step] (float) { seqNotes[step] = asInt (seqNoteParams[step]->getValue()); },
                      *noteIds[step]);
        seqNotes[step] = 60;
    }

    // The gate callbacks take the value the drain passes them: the ramp
    // of a smoothed gate advances once per block, not twice.
    for (size_t step = 0; step < numSteps; ++step)
    {
        std::string engineName = "SEQ Gate " + std::to_string (step + 1);
        addParameter (seqGateParams[step], engineName.c_str(), 0.5f, 0.0f, 1.0f, Type::Float, true, "%",
                      [this, step] (float value)
                      {
                          // A smoothed ramp can pass any float. A NaN gate becomes 0, and anything
                          // outside 0-1 is clamped, so 1.2 becomes 1.
                          seqGates[step] = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.0f;
                      },
                      *gateIds[step]);
        seqGates[step] = 0.5f;
    }

    for (size_t step = 0; step < numSteps; ++step)
    {
        std::string engineName = "SEQ Velo " + std::to_string (step + 1);
        // A velocity of 0 makes the step a rest. The rhythm presets write 0 or 127 here.
        addParameter (seqVeloParams[step], engineName.c_str(), 64.0f, 0.0f, 127.0f, Type::Int, false, "",
                      [this, step] (float) { seqVelocities[step] = asInt (seqVeloParams[step]->getValue()); },
                      *veloIds[step]);
        seqVelocities[step] = 64;
    }

    // Only "SEQ 2 Swing" shapes the steps; the other three are kept for
    // patches, presets and the editor.
    addParameter (seqSwingParams[0], "SEQ 2 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                  [this] (float) { swingChanged(); }, S::Sequencer2Swing);
    // No callback and not queued. These three are stored and reset, but swingChanged reads only
    // seqSwingParams[0].
    addParameter (seqSwingParams[1], "SEQ 4 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                  nullptr, S::Sequencer4Swing, false);
    addParameter (seqSwingParams[2], "SEQ 6 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                  nullptr, S::Sequencer6Swing, false);
    addParameter (seqSwingParams[3], "SEQ 8 Swing", 0.5f, 0.0f, 1.0f, Type::Float, false, "",
                  nullptr, S::Sequencer8Swing, false);
    // A length of 1 is the unswung step. It is what swingChanged computes for the default swing of
    // 0.5.
    seqStepLengths.fill (1.0f);
}

void StepSequencer::registerPlayParameters()
{
    addParameter (seqRateParam, "SEQ Rate", 12.0f, 0.0f, 15.0f, Type::Int, false, "",
                  [this] (float) { updateSequencerRate(); }, S::SequencerRate);
    for (const auto* text : rateTexts)
        seqRateParam->addOptionMenuText (text);
    seqRateParam->showOptionTexts = true;
    seqRateIndex = 12;
    seqBeatsPerStep = 0.5f;

    addParameter (seqLengthParam, "SEQ Length", 8.0f, 1.0f, 8.0f, Type::Int, false, "",
                  [this] (float)
                  {
                      allocatorOff (-1);
                      // The allocator's notes end before the length changes. The value is clamped
                      // to 1-8 even though the parameter already has that range.
                      seqLength = std::clamp (asInt (seqLengthParam->getValue()), 1, numSteps);
                  },
                  S::SequencerSteps);
    seqLength = 8;

    addParameter (seqStartParam, "SEQ Start", 1.0f, 1.0f, 8.0f, Type::Int, false, "",
                  [this] (float)
                  {
                      // The 1-based parameter becomes a 0-based step: 8 gives 7, and a NaN read as
                      // 0 is clamped to 0.
                      seqStart = std::clamp (asInt (seqStartParam->getValue()) - 1, 0, numSteps - 1);
                  },
                  S::SequencerStart);
    seqStart = 0;

    // Declared Bool so that it reads truncated; it takes the values 0-2.
    addSetter (seqSetParam, "SEQ Set", 1.0f, 0.0f, 2.0f, Type::Bool, SetterParam::PassOn::everyChange,
               [this] (float) { setChanged(); }, S::SequencerSet);
    seqNoteEntry = false;
    seqEntrySetsLength = false;
    seqEntryPosition = 0;

    // Holding and note entry exclude each other.
    addSetter (seqHoldParam, "SEQ Hold", 0.0f, 0.0f, 2.0f, Type::Int, SetterParam::PassOn::everyChange,
               [this] (float)
               {
                   const float value = seqHoldParam->getValue();
                   seqHold = asInt (value);
                   // Hold and Set each clear the other only when they conflict, so they cannot
                   // loop. Hold 1 sets Set to 1, whose callback sees entry off and leaves Hold
                   // alone. Set 0 sets Hold to 0, whose callback sees hold off and leaves Set
                   // alone.
                   if (seqHoldParam->takePassOn (value) && seqHold != 0)
                       seqSetParam->setValue (1.0f);
               },
               S::SequencerHold);
    seqHold = 0;

    // No callback and an empty id, so this is the only parameter here with no sequencer
    // identifier.
    addParameter (seqGateParam, "SEQ Gate", 0.5f, 0.0f, 1.0f, Type::Float, true, "%",
                  nullptr, juce::String(), false);

    addParameter (seqOutputParam, "SEQ Output", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                  [this] (float)
                  {
                      // 0 means module 8 alone plays the pattern. While the sequencer is off, only
                      // the flag changes; onChanged hands over when it is switched on.
                      seqToModule8 = seqOutputParam->getValue() == 0.0f;
                      if (seqOn.load() != 0)
                          handAllocatorOver (seqToModule8);
                  },
                  S::SequencerOutput);
    seqToModule8 = true;

    addParameter (seqStartTavoParam, "SEQ Start TAVO", 1.0f, 1.0f, 8.0f, Type::Int, false, "",
                  [this] (float)
                  {
                      seqStartTavo = std::clamp (asInt (seqStartTavoParam->getValue()) - 1, 0, numSteps - 1);
                  },
                  S::SequencerStartTavo);
    seqStartTavo = 0;

    addParameter (seqModeParam, "SEQ Mode", 0.0f, 0.0f, 4.0f, Type::Int, false, "",
                  [this] (float)
                  {
                      seqMode = asInt (seqModeParam->getValue());
                      // A new mode starts in the forward direction, so ping-pong does not resume
                      // going backward.
                      seqBackward = false;
                  },
                  S::SequencerMode);
    for (const auto* text : modeTexts)
        seqModeParam->addOptionMenuText (text);
    seqModeParam->showOptionTexts = true;
    seqMode = seqForward;
    seqBackward = false;

    // Not queued: a preset is applied only when the user picks one. A host
    // sending the value it already has must not wipe the velocities and
    // swings the user set since.
    addSetter (seqRhythmParam, "SEQ Rhythm", 0.0f, 0.0f, 14.0f, Type::Float, SetterParam::PassOn::newValues,
               [this] (float) { rhythmChanged(); }, S::SequencerRhythm, false);

    addParameter (seqOctavesParam, "SEQ Octaves", 1.0f, 1.0f, 6.0f, Type::Int, false, "",
                  [this] (float)
                  {
                      // 1-6 octaves. The parameter's range is enforced again here, as a NaN reads
                      // as 0 and becomes 1.
                      seqOctaves = std::clamp (asInt (seqOctavesParam->getValue()), 1, 6);
                  },
                  S::SequencerOctaves);
    seqOctaves = 1;
}

void StepSequencer::registerResetParameters()
{
    addSetter (seqResetGateParam, "SEQ Reset Gate", 0.0f, 0.0f, 1.0f, Type::Bool, SetterParam::PassOn::everyChange,
               [this] (float)
               {
                   // Every step gate returns to step 1's default, 0.5.
                   pressReset (seqResetGateParam, "Seq Reset Gate", seqGateParams.data(),
                               numSteps, seqGateParams[0]->defaultValue);
               },
               S::SequencerGatesReset);

    addSetter (seqResetVelParam, "SEQ Reset Vel", 0.0f, 0.0f, 1.0f, Type::Bool, SetterParam::PassOn::everyChange,
               [this] (float)
               {
                   pressReset (seqResetVelParam, "Seq Reset Vel", seqVeloParams.data(),
                               numSteps, seqVeloParams[0]->defaultValue);
               },
               S::SequencerVelosReset);

    // Released like the other two, or the button would stay lit and a
    // second press would change nothing.
    addSetter (seqResetSwingParam, "SEQ Reset Swing", 0.0f, 0.0f, 1.0f, Type::Bool, SetterParam::PassOn::everyChange,
               [this] (float)
               {
                   // 0.5 is the neutral swing that leaves every step one unswung step long.
                   pressReset (seqResetSwingParam, "Seq Reset Swing", seqSwingParams.data(),
                               numSwings, 0.5f);
               },
               S::SequencerSwingReset, false);
}

void StepSequencer::registerScaleParameter()
{
    // Read by the quantiser itself; no callback.
    addParameter (seqScaleParam, "SEQ Scale", 0.0f, 0.0f, 48.0f, Type::Int, false, "",
                  nullptr, S::SequencerScale, false);
}

//==============================================================================
void StepSequencer::onChanged()
{
    seqOn.store (asInt (seqOnParam->getValue()));
    // Both on and off restart the pattern at its first step.
    seqCounter = -1;

    if (seqOn.load() != 0)
    {
        handAllocatorOver (seqToModule8);
        // When all modules play, the allocator's cycle begins at the "SEQ Start TAVO" module.
        if (! seqToModule8)
            placeAllocatorCycle (seqStartTavo);
    }
    else
    {
        // Turning off releases module 8 and ends the allocator's notes.
        handAllocatorOver (false);
        allocatorOff (-1);
    }
}

void StepSequencer::setChanged()
{
    const float read = seqSetParam->getValue();
    const int value = asInt (read);

    // For example, a read of 2.0 turns entry on and lets it set the length, 1.0 turns both off,
    // and 0.0 turns only entry on.
    seqNoteEntry = value == 0 || value == 2;
    seqEntrySetsLength = value == 2;

    if (seqSetParam->takePassOn (read) && seqNoteEntry && seqHoldParam->getValue() != 0.0f)
        seqHoldParam->setValue (0.0f);

    // Entry starts again at step 1 over the whole pattern.
    seqEntryPosition = 0;
    allocatorOff (-1);
    // The length is read again from its parameter, so a length changed during entry is taken up.
    seqLength = std::clamp (asInt (seqLengthParam->getValue()), 1, numSteps);
}

void StepSequencer::swingChanged()
{
    // Odd steps take the swung length, even steps the rest of the pair.
    const auto a = static_cast<float> (static_cast<double> (seqSwingParams[0]->getValue()) * 1.8 + 0.1);

    // Steps are filled in pairs (0 and 1, 2 and 3, and so on), which needs an even numSteps.
    for (size_t step = 0; step < numSteps; step += 2)
    {
        seqStepLengths[step] = a;
        seqStepLengths[step + 1] = 2.0f - a;
    }
}

void StepSequencer::rhythmChanged()
{
    const float value = seqRhythmParam->getValue();

    // takePassOn comes before the preset lookup. A value that matches no preset, such as 3.5,
    // still uses up the pending pass-on and sets nothing.
    if (! seqRhythmParam->takePassOn (value))
        return;

    for (size_t index = 0; index < rhythmPresets.size(); ++index)
    {
        if (value != static_cast<float> (index))
            continue;

        const auto& preset = rhythmPresets[index];

        for (size_t step = 0; step < numSteps; ++step)
            seqVeloParams[step]->setValue (preset.velocities[step]);

        for (size_t i = 0; i < numSwings; ++i)
            seqSwingParams[i]->setValue (preset.swings[i]);

        return;
    }
}

void StepSequencer::pressReset (SetterParam* button, const char* batchName, SimpleParam* const* targets,
                                int numTargets, float value)
{
    const float pressed = button->getValue();

    // The release to 0 comes back through this callback too. It uses up its pass-on and stops here
    // because the value is not 1.
    if (! button->takePassOn (pressed) || asInt (pressed) != 1)
        return;

    // The oldest batch makes way rather than the list growing here.
    auto& batches = host.undo.batches;
    // Capacity is the 64 reserved at registration. Erasing the oldest batch shifts the rest down
    // without allocating. The empty test keeps a list with no capacity from erasing nothing.
    if (! batches.empty() && batches.size() >= batches.capacity())
        batches.erase (batches.begin());

    // Every target's setValue between these calls falls into one batch named after the button, so
    // one undo restores them all.
    host.undo.setBatchMode (true, batchName);

    for (int i = 0; i < numTargets; ++i)
        targets[i]->setValue (value);

    host.undo.setBatchMode (false, batchName);

    // Releases the button, so it goes dark and the next press is a change again.
    button->setValue (0.0f);
}

//==============================================================================
void StepSequencer::placeAllocatorCycle (int module) noexcept
{
    host.allocator->setCyclePosition (module);
}

void StepSequencer::handAllocatorOver (bool reserveModule8)
{
    // Releases every module, empties the held keys, restarts both cycles
    // and plays seven or eight modules.
    host.allocator->setSequencerTakesModule8 (reserveModule8);
}

void StepSequencer::updateSequencerRate() noexcept
{
    seqRateIndex = asInt (seqRateParam->getValue());
    // The clock reads seqBeatsPerStep, and the increment below is built from it.
    seqBeatsPerStep = ulkavoice::syncDivisionBeatsFor (seqRateIndex);

    // At 44100 Hz and 120 bpm, a beat is 22050 samples. At 0.5 beats per step that is 11025
    // samples a step, giving an increment of about 9.07e-5 steps per sample.
    const auto samplesPerBeat = static_cast<float> (host.sampleRate / (host.tempo / 60.0));
    const auto samplesPerStep = static_cast<float> (samplesPerBeat * seqBeatsPerStep);

    // A tempo of 0 (or a rate without beats) stops the clock rather than
    // making every sample a step.
    seqIncrement = std::isfinite (samplesPerStep) && samplesPerStep > 0.0f
                     ? 1.0 / static_cast<double> (samplesPerStep)
                     : 0.0;
}
