#pragma once

#include "engine/framework/LockFreeQueue.h"
#include "engine/framework/SimpleParam.h"
#include "processor/SetterParam.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class SimpleObject;
class SimpleUndo;
class ULKA_PatchManager;
class SimpleVoice;
class ulkavoice;

// The eight-step sequencer: its engine parameters, the pattern and settings
// their callbacks keep (StepSequencer.cpp), the clock that follows the host
// transport and starts and ends the steps' notes (StepSequencerClock.cpp),
// and the keys it takes while it plays through the allocator
// (StepSequencerKeyboard.cpp).
//
// The processor owns one and calls it from its audio block. Everything here
// belongs to the audio thread (the parameter callbacks run in the block's
// drain, the keys come from MIDI input) unless marked atomic; the parameters
// are registered once, by the processor's constructor. It reaches the rest
// of the instance only through its Host.
class StepSequencer
{
public:
    static constexpr int numSteps = 8;
    static constexpr int numRates = 16;
    static constexpr int numRhythmPresets = 15;
    // Play modes of "SEQ Mode".
    enum SequencerMode { seqForward = 0, seqBackwardMode = 1, seqPingPong = 2, seqRandomMode = 3, seqChord = 4 };

    // Events for the editor: a step started, the host stopped the sequencer.
    static constexpr int seqStepEvent = 8;
    static constexpr int seqHostStopEvent = 9;
    using EventQueue = LockFreeQueue<int, 8192>;

    // What the sequencer uses of the instance that owns it. Every reference
    // must outlive the sequencer; the allocator and modules may be built
    // after it, but before its parameters are registered.
    struct Host
    {
        // The engine tree's root: notes through the allocator, and the
        // parameters' binding.
        SimpleObject& engine;
        SimpleVoice* const& allocator;
        const std::vector<ulkavoice*>& voices;   // modules 1-8
        // The reset buttons' edits are undone as one batch each.
        SimpleUndo& undo;
        // Fed only while the editor is open; a full queue drops the event.
        EventQueue& editorEvents;
        const std::atomic<bool>& editorOpen;
        // As the engine holds them: bpm and Hz.
        const double& tempo;
        const double& sampleRate;
        // Tells the values of a host restore, which set nothing further,
        // from changes (SetterParam.h).
        const ULKA_PatchManager& patchManager;
    };

    explicit StepSequencer (Host host) noexcept;

    // Creates and binds the sequencer's engine parameters; the scale comes
    // later in the registration order than the others. Once each, on the
    // constructing thread.
    void registerParameters();
    void registerScaleParameter();

    // Recomputes the rate and the step increment from "SEQ Rate", the tempo
    // and the sample rate.
    void updateSequencerRate() noexcept;

    // What the host's play head reported for one host block, as the audio
    // block read it (a host that reports nothing is stopped at 0). The
    // synced clock tells the host's jumps from its play by the sample
    // position (StepSequencerClock.cpp), and a loop's wrap by the loop.
    struct HostTransport
    {
        bool playing = false;
        bool transportChanged = false;          // playing differs from the last block's
        bool positionChanged = false;           // position differs from the last block's
        double position = 0.0;                  // quarter notes, at the block's first sample
        // The host's own sample count at the block's first sample (its
        // project time in samples), when it reports one.
        bool hasSamplePosition = false;
        std::int64_t samplePosition = 0;
        int blockSamples = 0;                   // the host block's length
        // The host's loop, when it reports one and loops.
        bool looping = false;
        double loopStart = 0.0, loopEnd = 0.0;  // quarter notes
    };

    // The audio block's hooks, once per host block and once per run of
    // samples. blockStart follows the host transport and decides whether
    // the clock runs in this block; ticks takes the clock's step of each
    // sample given.
    bool blockStart (const HostTransport& transport) noexcept;
    void ticks (bool clockRuns, int samples) noexcept;

    // MIDI input's hooks: true when the sequencer took the key (it plays
    // through the allocator), false when the key plays the instrument.
    bool takesKeyDown (int noteNumber, int noteVelocity);
    bool takesKeyUp (int noteNumber);
    // Controller 123: the held keys and the transpose key are forgotten.
    void allNotesOff();

    // Scale quantiser: the note moved into the "SEQ Scale" scale; the key
    // class (0-11, -1 for no key) decides the direction in the major and
    // minor scales.
    int getScaledNote (int noteNumber, int keyClass) noexcept;

    //==============================================================================
    SimpleParam* seqOnParam = nullptr;
    SimpleParam* seqSyncParam = nullptr;
    std::array<SimpleParam*, numSteps> seqNoteParams {};
    std::array<SimpleParam*, numSteps> seqGateParams {};
    std::array<SimpleParam*, numSteps> seqVeloParams {};
    // "SEQ 2 Swing", "SEQ 4 Swing", "SEQ 6 Swing", "SEQ 8 Swing".
    std::array<SimpleParam*, 4> seqSwingParams {};
    SimpleParam* seqRateParam = nullptr;
    SimpleParam* seqLengthParam = nullptr;
    SimpleParam* seqStartParam = nullptr;
    SetterParam* seqSetParam = nullptr;
    SetterParam* seqHoldParam = nullptr;
    SimpleParam* seqGateParam = nullptr;        // kept for patches; nothing reads it
    SimpleParam* seqOutputParam = nullptr;
    SimpleParam* seqStartTavoParam = nullptr;
    SimpleParam* seqModeParam = nullptr;
    SetterParam* seqRhythmParam = nullptr;
    SimpleParam* seqOctavesParam = nullptr;
    SetterParam* seqResetGateParam = nullptr;
    SetterParam* seqResetVelParam = nullptr;
    SetterParam* seqResetSwingParam = nullptr;
    SimpleParam* seqScaleParam = nullptr;

    // The pattern, as the step callbacks left it.
    std::array<int, numSteps> seqNotes {};
    std::array<float, numSteps> seqGates {};         // fraction of the step
    std::array<int, numSteps> seqVelocities {};      // 0: a rest
    std::array<float, numSteps> seqStepLengths {};   // in unswung steps

    // Settings.
    std::atomic<int> seqOn { 0 };
    bool seqSync = false;
    int seqRateIndex = 12;
    float seqBeatsPerStep = 0.5f;               // quarter notes per step
    double seqIncrement = 0.0;                  // steps per sample
    int seqLength = 8;
    int seqStart = 0;                           // first step, 0-7
    bool seqNoteEntry = false;
    bool seqEntrySetsLength = false;
    int seqEntryPosition = 0;                   // step the next entered note goes to
    int seqHold = 0;
    bool seqToModule8 = true;                   // module 8 alone plays the pattern
    int seqStartTavo = 0;                       // module at which cycling starts
    int seqMode = seqForward;
    bool seqBackward = false;
    int seqOctaves = 1;

    // Clock.
    // Time in the sounding step, in steps; below 0 while a synced clock that
    // started the step a little early waits for the host to reach it.
    double seqPhase = 0.0;
    int seqCounter = -1;                        // position in the pattern; -1 restarts it
    std::atomic<int> seqCurrentStep { 0 };      // read by the editor
    float seqStepGate = 0.5f;
    float seqStepLength = 1.0f;
    int seqOctaveIndex = 0;
    std::array<int, numSteps> seqPlayingNotes {}; // -1: nothing sounding
    float seqRandom = 0.0f;
    bool seqFollowingHost = true;
    // A chord sounds until its gate ends, whichever of its notes were
    // skipped for lying out of range.
    bool seqChordSounding = false;
    // Samples the clock has passed, running or not (during a tick: the
    // sample being ticked): the time line of the note observer below.
    std::int64_t seqClockSamples = 0;
    // Where the host put the previous block (quarter notes, the clock's
    // sample count and the tempo in quarter notes per sample), so that the
    // next block tells continuous play from a jump.
    double seqHostBlockPosition = 0.0;
    std::int64_t seqHostBlockClock = 0;
    double seqHostBeatsPerSample = 0.0;
    // A synced clock's place on the host's time line: the host position
    // (quarter notes) of the boundary that ends the sounding step, below 0
    // when unknown; and when the last step started was due, on the clock's
    // sample count (a fraction of a sample before the one that started it).
    double seqHostNextBoundary = -1.0;
    double seqLastStartTime = -1.0e300;
    // Whether the clock ran in the previous block.
    bool seqClockRan = false;

    // Told of every note the clock sends, on the audio thread (so it must
    // neither allocate nor lock); attach it while no block runs.
    struct NoteObserver
    {
        virtual ~NoteObserver() = default;
        // sample: seqClockSamples of the sample the note is sent in.
        virtual void sequencerNote (std::int64_t sample, bool isOn, int note, int velocity, bool toModule8) noexcept = 0;
    };
    NoteObserver* seqNoteObserver = nullptr;

    // Keyboard: the transposing key (-1 for none; a patch load on another
    // thread clears it, hence atomic) and the keys held while the sequencer
    // plays through the allocator (room reserved, so appending never allocates).
    std::atomic<int> seqTransposeKey { -1 };
    std::vector<int> seqHeldNotes;

private:
    // One engine parameter, created and bound to the engine root.
    void addParameter (SimpleParam*& member, const char* engineName, float defaultValue, float minimum,
                       float maximum, SimpleParamType type, bool smoothed, const char* unit,
                       std::function<void (float)> callback, const juce::String& id, bool queueNow = true);
    // One whose callback sets other parameters: it passes on what
    // takePassOn allows.
    void addSetter (SetterParam*& member, const char* engineName, float defaultValue, float minimum,
                    float maximum, SimpleParamType type, SetterParam::PassOn rule, std::function<void (float)> callback,
                    const juce::String& id, bool queueNow = true);

    // The parts of registerParameters: on, sync, each step's note, gate and
    // velocity, and the swings; rate, length, entry, holding, output and
    // mode settings; the reset buttons.
    void registerStepParameters();
    void registerPlayParameters();
    void registerResetParameters();

    // Parameter callbacks and the procedures they share.
    void onChanged();
    void setChanged();
    void swingChanged();
    void rhythmChanged();
    // A reset button pressed (set to 1, by anything but a host restore)
    // sets its targets to value in one undo batch, then returns to 0.
    void pressReset (SetterParam* button, const char* batchName, SimpleParam* const* targets, int numTargets, float value);
    void placeAllocatorCycle (int module) noexcept;
    void handAllocatorOver (bool reserveModule8);

    // Where a host position (0 or more) lies in the pattern: in the cycle
    // cyclesWhole, at x steps from the pattern's start, in its step index
    // (0 to length - 1, or length just before the next cycle), which begins
    // at stepStart steps. valid is false for a pattern without length.
    struct PatternPlace
    {
        bool valid = false;
        int length = 1;
        double patternSteps = 0.0;
        double cyclesWhole = 0.0;
        double x = 0.0;
        int index = 0;
        double stepStart = 0.0;
    };
    PatternPlace placeInPattern (double hostPosition) const noexcept;
    // Length of the pattern's step i (0 is "SEQ Start"), in unswung steps.
    double patternStepLength (int i) const noexcept;
    // In "Chord" mode, the octave to hold before chord nextChord starts.
    int chordOctave (int nextChord) const noexcept;

    // How the host moved from the previous block to this one, as far as its
    // sample position tells: it played on, it jumped, or it cannot say (no
    // sample position, or one that does not advance by the blocks' lengths).
    enum class HostMove { playedOn, jumped, unknown };
    HostMove judgeBySamplePosition (const HostTransport& transport) noexcept;

    // The clock's parts: follow the host, align to it, start a step, end a
    // gate. followHost keeps the clock's own phase through continuous play
    // and aligns afresh after a jump; alignToHost puts the clock at place,
    // the place of hostPosition. A step whose start lies less than
    // landingAllowance samples before hostPosition starts in the next tick,
    // unless clockHoldsStep tells that the clock already started it.
    // followHost returns how the clock followed: it aligned afresh, the
    // host played on, or it wrapped its loop.
    enum class Followed { aligned, playedOn, wrapped };
    Followed followHost (const HostTransport& transport, HostMove move) noexcept;
    // After a block that began in a pre-roll: whether the host played on
    // and the clock did along its count down to the pattern's start (false:
    // the clock has changed nothing and must align afresh).
    bool followPreRoll (const HostTransport& transport, const PatternPlace& place) noexcept;
    // After a pre-roll, with the host past 0: whether the project time in
    // samples it reports has it pass 0 no sooner than its reported tempi
    // could take it there from the last block's place.
    bool passedStartInTime (const HostTransport& transport) const noexcept;
    // The host's tempo trend on the old time line: the change per sample
    // between the last two reports when the last block played on, else 0.
    double hostTempoTrend() const noexcept;
    // Without a sample position to go by: whether the host's move since the
    // last block (advanced quarter notes) looks like play, forward by between
    // a quarter and four times what that block's tempo covers.
    bool movedAsPlay (double advanced) const noexcept;
    void alignToHost (double hostPosition, const PatternPlace& place, bool clockHoldsStep,
                      double landingAllowance) noexcept;
    // Continuous play: the clock takes the host's phase on its time line,
    // on which its sounding step ends at nextBoundary. False (and nothing
    // changed) when the host is too far ahead of the clock for that.
    bool playOn (double hostPosition, const PatternPlace& place, double nextBoundary) noexcept;
    // Whether seqHostNextBoundary is still where pattern step c ends on the
    // host's grid, as the pattern's settings now are, and the settings are
    // those it was recorded under.
    bool clockOnHostGrid (int c) const noexcept;
    void recordGrid() noexcept;
    // A jump that the host's loop explains: by its reported tempi the host
    // wrapped from its loop's end to its start inside the last block, or it
    // wrapped there and the clock, through the wrap, is ahead of it. The
    // clock's place then moves back by the loop's length, and play goes on
    // from there. Any other jump into the loop is a relocation.
    bool wrapsLoop (const HostTransport& transport, const PatternPlace& place, double beatsPerSample) noexcept;
    // At a jump, in place (the landing lies intoStepSamples past the start
    // of the step the host lands in): whether the clock's last start was
    // that step's start, seen from the other side of the jump.
    bool clockStartedLanding (const PatternPlace& place, double intoStepSamples) const noexcept;
    // A jump to hostPosition: the clock finishes its old time line, a step
    // a sample, then goes to the new place; applyPendingJump takes it there.
    void jump (double hostPosition, const PatternPlace& place, double intoStepSamples) noexcept;
    void applyPendingJump() noexcept;
    // The host's tempo in this block, in quarter notes per sample.
    double beatsPerSample() const noexcept;
    // tolerance: how far short of its gate end a phase may fall, in steps.
    void endGate (double tolerance) noexcept;
    void advance() noexcept;
    void noteOn (int noteNumber, int noteVelocity) noexcept;
    void noteOff (int noteNumber) noexcept;
    void reportNote (bool isOn, int noteNumber, int noteVelocity) noexcept;

    // Every note through the allocator: the engine root's own on and off.
    void allocatorOn (int noteNumber, int noteVelocity) noexcept;
    void allocatorOff (int noteNumber) noexcept;

    // What the clock keeps of the host's previous blocks to judge the next.
    struct HostTrack
    {
        // The previous block: its length, and its sample position if any.
        int samples = 0;
        bool hasSamplePosition = false;
        std::int64_t samplePosition = 0;
        // Whether the host's sample position is trusted to tell a jump (it
        // advanced by a block's length), and how many blocks running it
        // has not.
        bool samplesTrusted = false;
        int samplesMissed = 0;
        // Whether it continued the block before it (the clock played on or
        // followed a loop's wrap), whether by play alone, and that block's
        // tempo (quarter notes per sample) and length: the host's tempo
        // trend on the old time line.
        bool continued = false;
        bool playedOn = false;
        double earlierBeatsPerSample = 0.0;
        int earlierSamples = 0;
        // The pattern's grid when seqHostNextBoundary was last placed.
        float beatsPerStep = 0.0f;
        int start = 0;
        int length = 0;
        std::array<float, numSteps> stepLengths {};
    };
    HostTrack track;

    // A jump the clock goes to once it has finished its old time line: the
    // host's place at the jump (its position at the clock's sample count
    // clock, and its tempo there), and whether the clock already started the
    // step the host landed on.
    struct PendingJump
    {
        bool active = false;
        double position = 0.0;
        std::int64_t clock = 0;
        double beatsPerSample = 0.0;
        bool clockHoldsStep = false;
    };
    PendingJump pendingJump;

    Host host;
};
