/*
 * Checks the keyboard voice allocator, SimpleVoice, by wiring it to eight real voice modules that
 * log every note call they receive, then reading back each module's note, the log, the cycle
 * indices and the held-note stacks. AllocatorRig owns the host, the drain buffer, the log and the
 * allocator. apply writes a KeyboardSetup into the rig, play feeds it Steps, and describe and
 * eachModule turn the log into strings that the scenario table compares. Settings that go through
 * host parameters only take effect once the parameter queue is drained, so every such write drains
 * at once. Separate tests cover solo, requests from another thread, the stack limit and note
 * events that must not allocate.
 */
#include "engine/voice/VoiceModuleTestHost.h"

#include "engine/framework/EngineParameterQueue.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace PS = ParameterSuffix;
using ulka::test::VoiceModuleTestHost;

// The note a module reports when it sounds nothing; the scenario rows write it as s_. The same
// number passed to off means all notes off, which describe prints as kill.
constexpr int silent = -1;
using ModuleNotes = std::array<int, 8>;

// One note call the allocator made on a module.
struct NoteCall
{
    int module;   // 1..8
    bool isOn;
    int note;
    int velocity; // 0 for off
    // The delay argument exactly as given to on or off, kept so scenarios can check that an
    // event's delay reaches the module.
    int delay;
};

// A real voice module that also records the note calls it receives; its
// note state is the module's own.
class RecordingModule : public ulkavoice
{
public:
    // Builds a real module on the shared wavetables and the host's parameters, with its 1-based
    // number. callLog is held by reference, so the vector must outlive the module; AllocatorRig
    // destroys the allocator, and with it the modules, before its log.
    RecordingModule (int number, VoiceModuleTestHost& host, std::vector<NoteCall>& callLog)
        : ulkavoice (&ulka::test::sharedWavetables(), number, host.parameters, &host),
          log (callLog)
    {
    }

    // Records the call first, then lets the real module handle it, so the module's own note state
    // is what the allocator asked for and the log and the state always agree.
    void on (int noteNumber, int noteVelocity, int delaySamples) override
    {
        record ({ moduleNumber(), true, noteNumber, noteVelocity, delaySamples });
        ulkavoice::on (noteNumber, noteVelocity, delaySamples);
    }

    // Releases are logged with velocity 0. A note of -1 is stored as given, and describe turns it
    // into kill.
    void off (int noteNumber, int delay) override
    {
        record ({ moduleNumber(), false, noteNumber, 0, delay });
        ulkavoice::off (noteNumber, delay);
    }

private:
    // Once the log is full, further calls are dropped rather than growing the vector, so a run
    // that passed 100000 entries would see a truncated log.
    void record (const NoteCall& call)
    {
        // Room is reserved up front so that recording never allocates.
        if (log.size() < log.capacity())
            log.push_back (call);
    }

    // Every module of a rig appends to this one vector, so entries from different modules
    // interleave in the order the calls were made.
    std::vector<NoteCall>& log;
};

// The allocator with eight recording modules on a stand-in processor, built
// and drained the way the processor builds and drains them.
struct AllocatorRig
{
    // Builds the allocator for eight voices on the host's parameters and queue, points the host at
    // it, then creates and appends the eight modules in order 1..8.
    AllocatorRig()
    {
        // Reserved before any module exists, so that record can push entries without allocating.
        log.reserve (100000);
        allocator = std::make_unique<SimpleVoice> (8, &host.parameters, &host.queue);
        host.allocator = allocator.get();

        // Modules are numbered from 1; slot i - 1 of modules keeps a raw pointer for lookup while
        // appendChild hands the module to the allocator.
        for (int i = 1; i <= 8; ++i)
        {
            auto* m = new RecordingModule (i, host, log);
            modules[static_cast<size_t> (i - 1)] = m;
            allocator->appendChild (m);
        }

        // Runs whatever construction queued, then clears the log so that calls made while settling
        // are not counted by any test.
        drain();
        log.clear();
    }

    ~AllocatorRig()
    {
        // The allocator deletes its modules; the host must outlive them.
        allocator.reset();
    }

    // The processor's block-start drain: runs every queued callback.
    void drain()
    {
        // Repeats while a pass reports work done, so entries queued by callbacks during a pass are
        // also run before the loop ends.
        while (drainEngineParameterQueue (host.queue, *scratch) > 0)
        {
        }
    }

    // Writes the value and drains at once, so the allocator has applied the change before the
    // test's next line runs.
    void setHost (const juce::String& id, float plainValue)
    {
        host.setHostValue (id, plainValue);
        drain();
    }

    // Takes a 1-based number, 1..8, matching the numbers the modules were built with.
    RecordingModule& module (int number) { return *modules[static_cast<size_t> (number - 1)]; }

    // A snapshot of each module's own note field in module order, with silent modules reading -1;
    // tests compare it whole against a ModuleNotes.
    ModuleNotes notes() const
    {
        ModuleNotes n {};
        for (size_t k = 0; k < 8; ++k)
            n[k] = modules[k]->note;
        return n;
    }

    // Filters the log to note-ons in call order, dropping releases and kills. It returns a fresh
    // copy on each call.
    std::vector<NoteCall> onCalls() const
    {
        std::vector<NoteCall> calls;
        for (const auto& c : log)
            if (c.isOn)
                calls.push_back (c);
        return calls;
    }

    // Declared first, so it is destroyed last, after the allocator and its modules have gone.
    VoiceModuleTestHost host;
    // Working buffer for drainEngineParameterQueue, allocated once here rather than on every
    // drain.
    std::unique_ptr<EngineParameterDrainBuffer> scratch = std::make_unique<EngineParameterDrainBuffer>();
    // Declared before the allocator, so it still exists while the modules that reference it are
    // destroyed.
    std::vector<NoteCall> log;
    std::unique_ptr<SimpleVoice> allocator;
    // Non-owning pointers; the allocator owns the modules and deletes them.
    std::array<RecordingModule*, 8> modules {};
};

//==============================================================================
// The settings a scenario starts from. Keyboard mode, unison, continuous and
// the cycle position go through their host parameters and the drain, the rest
// is written the way the processor's callbacks write it.
struct KeyboardSetup
{
    // 0 is poly, 1 mono and 2 legato, as the keyboard mode test shows: monoMode is expected for
    // any non-zero mode and legatoMode only for 2. Field order matters, because the presets and
    // tests fill this struct positionally.
    int keyboardMode = 0;
    bool unison = false;
    bool continuous = false;
    bool split = false;
    // Gives module 8 to the sequencer, so the keyboard plays on seven modules, or on three in the
    // upper half when split is on.
    bool sequencerTakesModule8 = false;
    bool drum = false;
    bool sustain = false;
    // Sent through GlobalCyclePosition. The mono scenario with position 3 puts its note on module
    // 4.
    int cyclePosition = 0;
};

// Writes every field, not only those that differ from the defaults, so a setup fully defines where
// a scenario starts. The split note is always 60. The log is cleared last, so any calls caused by
// the settings themselves are not seen by the scenario.
void apply (AllocatorRig& rig, const KeyboardSetup& s)
{
    rig.setHost (PS::Keyboard::KeyboardVoiceMode, static_cast<float> (s.keyboardMode));
    rig.setHost (PS::Keyboard::KeyboardUnison, s.unison ? 1.0f : 0.0f);
    rig.setHost (PS::Keyboard::KeyboardPolyCycle, s.continuous ? 1.0f : 0.0f);
    rig.allocator->setSplitOn (s.split);
    rig.allocator->setSplitNote (60);
    rig.allocator->setSequencerTakesModule8 (s.sequencerTakesModule8);
    rig.allocator->setDrumMode (s.drum);
    rig.allocator->sustain = s.sustain;
    // Set last: changing keyboard mode, unison, drum mode or the sequencer routing restarts the
    // cycle at module 1, which would undo a position written before them.
    rig.setHost (PS::Global::GlobalCyclePosition, static_cast<float> (s.cyclePosition));
    rig.log.clear();
}

// One event of a scenario: a note, or a setting changed between notes the
// way the processor changes it.
struct Step
{
    // The setting kinds reuse note as their value. Any non-zero value turns drum mode or split on,
    // while keyboardMode takes the mode number and unison takes 0 or 1.
    enum Kind { noteOn, noteOff, drumMode, splitOn, keyboardMode, unison };
    Kind kind;
    int note;     // or the setting's value
    int velocity;
    int delay;
};

// The defaults give velocity 100 and no delay, which is what most scenarios need.
Step on (int note, int velocity = 100, int delay = 0) { return { Step::noteOn, note, velocity, delay }; }
// A release carries only its note and delay; velocity stays 0.
Step off (int note, int delay = 0) { return { Step::noteOff, note, 0, delay }; }
// Packs the value into note; velocity and delay are unused for settings.
Step setting (Step::Kind kind, int value) { return { kind, value, 0, 0 }; }

// Runs steps in order. Notes, drum mode and split call the allocator directly, while keyboard mode
// and unison go through setHost so they are drained before the next step.
void play (AllocatorRig& rig, const std::vector<Step>& steps)
{
    for (const auto& s : steps)
    {
        switch (s.kind)
        {
            case Step::noteOn: rig.allocator->on (s.note, s.velocity, s.delay); break;
            case Step::noteOff: rig.allocator->off (s.note, s.delay); break;
            // Any non-zero value turns drum mode on.
            case Step::drumMode: rig.allocator->setDrumMode (s.note != 0); break;
            case Step::splitOn: rig.allocator->setSplitOn (s.note != 0); break;
            // Goes through the host parameter and the drain, unlike drum mode and split, which are
            // set directly.
            case Step::keyboardMode: rig.setHost (PS::Keyboard::KeyboardVoiceMode, static_cast<float> (s.note)); break;
            case Step::unison: rig.setHost (PS::Keyboard::KeyboardUnison, static_cast<float> (s.note)); break;
        }
    }
}

// The note calls in a compact form, in the order made: "m2 on 61 v90 d3" for a
// note-on, "m2 off 61 d7" for a release of one note, "m1 kill d0" for off(-1).
std::string describe (const std::vector<NoteCall>& calls)
{
    std::string text;
    for (const auto& c : calls)
    {
        // The separator goes only between entries, so a single call has no leading comma.
        if (! text.empty())
            text += ", ";
        text += "m" + std::to_string (c.module);
        if (c.isOn)
            text += " on " + std::to_string (c.note) + " v" + std::to_string (c.velocity);
        else if (c.note == -1)
            text += " kill";
        else
            text += " off " + std::to_string (c.note);
        // Every entry, kills included, ends with its delay: the call {2, on, 61, 90, 3} prints as
        // "m2 on 61 v90 d3".
        text += " d" + std::to_string (c.delay);
    }
    return text;
}

// "m1 off 60 d0, m2 off 60 d0 ... m8 off 60 d0" for the modules first..last.
std::string eachModule (int first, int last, const std::string& call)
{
    // eachModule (1, 3, "kill d6") gives "m1 kill d6, m2 kill d6, m3 kill d6". When first is
    // greater than last it gives an empty string.
    std::string text;
    for (int m = first; m <= last; ++m)
        text += (text.empty() ? "" : ", ") + ("m" + std::to_string (m) + " " + call);
    return text;
}

// The expected lowerCycleIndex and upperCycleIndex. In these scenarios the lower index reads n
// after the last note landed on module n, so it is {4, 0} once note 70 has landed on module 4.
struct CycleIndices
{
    int lower;
    int upper;
};

// One table row, filled positionally, so a row may leave out the call string and the cycle
// indices.
struct Scenario
{
    const char* name;
    KeyboardSetup setup;
    std::vector<Step> steps;
    ModuleNotes expected;            // each module's note afterwards, -1 silent
    std::string lastStepCalls = {};  // the calls made by the last step; empty: not checked
    std::optional<CycleIndices> cycle = std::nullopt; // the indices afterwards
};

// Note-ons for count consecutive notes from first, each with velocity 100 and no delay: range (60,
// 3) gives on (60), on (61), on (62).
std::vector<Step> range (int first, int count)
{
    std::vector<Step> s;
    for (int i = 0; i < count; ++i)
        s.push_back (on (first + i));
    return s;
}

// a is taken by value, so the left list is copied and then extended. Rows can chain range (...) +
// std::vector<Step> { ... } without changing either operand.
std::vector<Step> operator+ (std::vector<Step> a, const std::vector<Step>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Positional fields: keyboardMode, unison, continuous, split, sequencerTakesModule8, drum,
// sustain. Any field left out keeps its default.
const KeyboardSetup poly {};
const KeyboardSetup polyContinuous { 0, false, true };
const KeyboardSetup polyContinuousPedal { 0, false, true, false, false, false, true };
const KeyboardSetup polyUnison { 0, true };
const KeyboardSetup split { 0, false, false, true };
const KeyboardSetup splitUnison { 0, true, false, true };
const KeyboardSetup splitUnisonSeq8 { 0, true, false, true, true };
const KeyboardSetup splitSeq8 { 0, false, false, true, true };
const KeyboardSetup polySeq8 { 0, false, false, false, true };
const KeyboardSetup mono { 1 };
const KeyboardSetup monoContinuous { 1, false, true };
const KeyboardSetup monoUnison { 1, true };
const KeyboardSetup legato { 2 };
const KeyboardSetup drum { 0, false, false, false, false, true };

// A short alias so that rows of expected notes line up.
constexpr int s_ = silent;

// The table is built on first call as a function-local static. INSTANTIATE_TEST_SUITE_P can
// therefore size its range and name its tests from this table while static objects are still being
// initialised.
const std::vector<Scenario>& scenarios()
{
    // A worked row: in the mono Continuous release case, on (60) lands on module 1 and on (62, 80)
    // moves to module 2. off (62, 6) then kills all eight and tells all eight that 62 is off at
    // delay 6. Finally 60 returns on module 3 with the latest velocity, 80, and delay 0, which
    // leaves the lower index at 3.
    static const std::vector<Scenario> table {
        { "eight notes take modules 1 to 8", poly, range (60, 8), { 60, 61, 62, 63, 64, 65, 66, 67 } },
        { "a ninth note is not played and steals nothing", poly, range (60, 9), { 60, 61, 62, 63, 64, 65, 66, 67 } },
        { "a released module is the first free one again", poly, range (60, 8) + std::vector<Step> { off (62), on (70) },
          { 60, 61, 70, 63, 64, 65, 66, 67 } },
        { "without Continuous every note searches from module 1", poly,
          { on (60), off (60), on (61), off (61), on (62) }, { 62, s_, s_, s_, s_, s_, s_, s_ } },
        { "Continuous moves on to the next module", polyContinuous,
          { on (60), off (60), on (61), off (61), on (62) }, { s_, s_, 62, s_, s_, s_, s_, s_ } },
        { "Continuous wraps to module 1 after module 8", polyContinuous,
          range (60, 8) + std::vector<Step> { off (60), off (61), off (62), off (63), off (64), off (65), off (66), off (67), on (70) },
          { 70, s_, s_, s_, s_, s_, s_, s_ } },
        { "Continuous skips busy modules", polyContinuous,
          { on (60), on (61), on (62), off (61), on (63) }, { 60, s_, 62, 63, s_, s_, s_, s_ } },
        { "Continuous with the pedal restarts sounding modules", polyContinuousPedal, range (60, 9),
          { 68, 61, 62, 63, 64, 65, 66, 67 } },
        { "released notes in poly release their modules", poly, range (60, 3) + std::vector<Step> { off (61), off (60) },
          { s_, s_, 62, s_, s_, s_, s_, s_ } },
        { "unison: one note takes all eight modules", polyUnison, { on (60) }, { 60, 60, 60, 60, 60, 60, 60, 60 } },
        { "unison: a second held note finds no free group", polyUnison, { on (60), on (64) },
          { 60, 60, 60, 60, 60, 60, 60, 60 } },
        { "unison: after release the next note takes all eight", polyUnison, { on (60), off (60), on (64) },
          { 64, 64, 64, 64, 64, 64, 64, 64 } },
        { "split 60: lower notes 1-4, upper notes 5-8", split, { on (48), on (72), on (50), on (60), on (59) },
          { 48, 50, 59, s_, 72, 60, s_, s_ } },
        { "split 60: each half fills on its own", split, range (40, 5) + range (70, 5),
          { 40, 41, 42, 43, 70, 71, 72, 73 } },
        { "split with unison: each half plays as a group of four", splitUnison, { on (48), on (72) },
          { 48, 48, 48, 48, 72, 72, 72, 72 } },
        { "split with unison, sequencer on module 8: upper group is 5-7", splitUnisonSeq8, { on (48), on (72) },
          { 48, 48, 48, 48, 72, 72, 72, s_ } },
        { "split, sequencer on module 8: upper half has three modules", splitSeq8, range (72, 4),
          { s_, s_, s_, s_, 72, 73, 74, s_ } },
        { "sequencer on module 8: the keyboard has seven modules", polySeq8, range (60, 8),
          { 60, 61, 62, 63, 64, 65, 66, s_ } },
        { "mono: the cycle position chooses the module", { 1, false, false, false, false, false, false, 3 },
          { on (60), on (64) }, { s_, s_, s_, 64, s_, s_, s_, s_ } },
        { "mono: releasing the newest key returns to the held one", mono, { on (60), on (64), off (64) },
          { 60, s_, s_, s_, s_, s_, s_, s_ } },
        { "mono: releasing a key under the newest changes nothing", mono, { on (60), on (64), off (60) },
          { 64, s_, s_, s_, s_, s_, s_, s_ } },
        { "mono: releasing the last key silences the module", mono, { on (60), on (64), off (64), off (60) },
          { s_, s_, s_, s_, s_, s_, s_, s_ } },
        { "mono with unison: every note restarts all eight", monoUnison, { on (60), on (64), off (64) },
          { 60, 60, 60, 60, 60, 60, 60, 60 } },
        { "mono with Continuous: each note moves to the next module", monoContinuous, { on (60), on (62), on (64) },
          { s_, s_, 64, s_, s_, s_, s_, s_ } },
        { "mono with Continuous: a release returns on the next module", monoContinuous, { on (60), on (62), off (62) },
          { s_, s_, 60, s_, s_, s_, s_, s_ } },
        { "legato: releasing the newest key returns to the held one", legato, { on (60), on (64), off (64) },
          { 60, s_, s_, s_, s_, s_, s_, s_ } },
        { "drum: notes 48 to 55 play modules 1 to 8", drum, range (48, 8),
          { 48, 49, 50, 51, 52, 53, 54, 55 } },
        { "drum: note 50 plays module 3, a note outside plays nothing", drum, { on (50), on (60), on (47), on (56) },
          { s_, s_, 50, s_, s_, s_, s_, s_ } },
        { "drum: releasing 50 releases module 3", drum, { on (50), on (51), off (50) },
          { s_, s_, s_, 51, s_, s_, s_, s_ } },
        { "mono: a repeated note-on leaves no ghost note", mono, { on (60), on (60), off (60) },
          { s_, s_, s_, s_, s_, s_, s_, s_ } },
        { "mono: a repeated held note does not come back after release", mono,
          { on (60), on (64), on (60), off (60), off (64) }, { s_, s_, s_, s_, s_, s_, s_, s_ } },
        { "legato: a repeated note-on leaves no ghost note", legato, { on (60), on (60), off (60) },
          { s_, s_, s_, s_, s_, s_, s_, s_ } },

        // What each module is told: note-on or release or kill, velocity, delay.
        { "poly: a note starts the first free module with its velocity and delay", poly, { on (60), on (61, 90, 3) },
          { 60, 61, s_, s_, s_, s_, s_, s_ }, "m2 on 61 v90 d3" },
        { "poly: a key release reaches its own module at the event's delay", poly, { on (60), on (61), off (61, 7) },
          { 60, s_, s_, s_, s_, s_, s_, s_ }, "m2 off 61 d7" },
        { "unison: one note starts all eight with its velocity and delay", polyUnison, { on (60, 77, 2) },
          { 60, 60, 60, 60, 60, 60, 60, 60 }, eachModule (1, 8, "on 60 v77 d2") },
        { "mono: releasing the last key releases its module at the event's delay", mono, { on (60), off (60, 5) },
          { s_, s_, s_, s_, s_, s_, s_, s_ }, "m1 off 60 d5" },
        { "mono with Continuous: the previous module is killed, the free ones told the old note", monoContinuous,
          { on (60), on (62, 80, 4) }, { s_, 62, s_, s_, s_, s_, s_, s_ },
          "m1 kill d0, " + eachModule (1, 8, "off 60 d0") + ", m2 on 62 v80 d4", CycleIndices { 2, 0 } },
        { "mono with Continuous: a release kills the half and returns on the next module", monoContinuous,
          { on (60), on (62, 80), off (62, 6) }, { s_, s_, 60, s_, s_, s_, s_, s_ },
          eachModule (1, 8, "kill d6") + ", " + eachModule (1, 8, "off 62 d6") + ", m3 on 60 v80 d0", CycleIndices { 3, 0 } },
        { "legato: a second key restarts the same module with its velocity and delay", legato, { on (60), on (64, 70, 3) },
          { 64, s_, s_, s_, s_, s_, s_, s_ }, "m1 on 64 v70 d3" },
        { "drum: note 50 starts module 3 with its velocity and delay", drum, { on (50, 90, 4) },
          { s_, s_, 50, s_, s_, s_, s_, s_ }, "m3 on 50 v90 d4" },
        { "drum: releasing 50 releases module 3 at the event's delay", drum, { on (50), off (50, 8) },
          { s_, s_, s_, s_, s_, s_, s_, s_ }, "m3 off 50 d8" },

        // Where the cycle stands after a setting changed.
        { "drum mode on and off restarts the poly cycle at module 1", polyContinuous,
          range (60, 3) + std::vector<Step> { off (60), off (61), off (62), setting (Step::drumMode, 1), setting (Step::drumMode, 0), on (70) },
          { 70, s_, s_, s_, s_, s_, s_, s_ }, {}, CycleIndices { 1, 0 } },
        { "drum mode on and off restarts the mono cycle at module 1", monoContinuous,
          range (60, 5) + std::vector<Step> { setting (Step::drumMode, 1), setting (Step::drumMode, 0), on (70) },
          { 70, s_, s_, s_, s_, s_, s_, s_ }, {}, CycleIndices { 1, 0 } },
        { "a unison change restarts the cycle at module 1", polyContinuous,
          range (60, 3) + std::vector<Step> { off (60), off (61), off (62), setting (Step::unison, 1), setting (Step::unison, 0), on (70) },
          { 70, s_, s_, s_, s_, s_, s_, s_ }, {}, CycleIndices { 1, 0 } },
        { "a keyboard mode change restarts the cycle at module 1", polyContinuous,
          range (60, 3) + std::vector<Step> { off (60), off (61), off (62), setting (Step::keyboardMode, 1), setting (Step::keyboardMode, 0), on (70) },
          { 70, s_, s_, s_, s_, s_, s_, s_ }, {}, CycleIndices { 1, 0 } },
        { "a split change keeps the cycle position", polyContinuous,
          range (60, 3) + std::vector<Step> { off (60), off (61), off (62), setting (Step::splitOn, 1), setting (Step::splitOn, 0), on (70) },
          { s_, s_, s_, 70, s_, s_, s_, s_ }, {}, CycleIndices { 4, 0 } },
    };
    // Returned by reference to the static, so rows stay valid for every test instance.
    return table;
}

// Each instance receives a row index into scenarios().
class AllocatorScenarios : public ::testing::TestWithParam<size_t>
{
};

// Builds a fresh rig for the row, applies its setup, plays the steps one at a time, then compares
// notes, calls and cycle indices.
TEST_P (AllocatorScenarios, ModulesSoundTheExpectedNotes)
{
    const auto& s = scenarios()[GetParam()];
    AllocatorRig rig;
    apply (rig, s.setup);

    for (size_t i = 0; i < s.steps.size(); ++i)
    {
        // Cleared just before the last step runs, so the log holds exactly the calls that step
        // made.
        if (i + 1 == s.steps.size())
            rig.log.clear();
        // play takes a list, so each step is wrapped in a one-element vector.
        play (rig, { s.steps[i] });
    }

    EXPECT_EQ (rig.notes(), s.expected) << s.name;
    // Rows with an empty call string skip this check.
    if (! s.lastStepCalls.empty())
    {
        EXPECT_EQ (describe (rig.log), s.lastStepCalls) << s.name;
    }
    // Rows without cycle indices skip this check.
    if (s.cycle)
    {
        EXPECT_EQ (rig.allocator->lowerCycleIndex, s.cycle->lower) << s.name;
        EXPECT_EQ (rig.allocator->upperCycleIndex, s.cycle->upper) << s.name;
    }
}

// gtest names may hold only letters, digits and underscores, so every other character becomes '_'.
// "split 60: lower notes 1-4, upper notes 5-8" becomes
// "split_60__lower_notes_1_4__upper_notes_5_8". The cast to unsigned char keeps isalnum defined
// for bytes above 127.
std::string scenarioName (const ::testing::TestParamInfo<size_t>& param)
{
    std::string n = scenarios()[param.param].name;
    for (auto& ch : n)
        if (! std::isalnum (static_cast<unsigned char> (ch)))
            ch = '_';
    return n;
}

// The range is end-exclusive, so each row index from 0 to size - 1 becomes one instance.
INSTANTIATE_TEST_SUITE_P (SimpleVoice, AllocatorScenarios, ::testing::Range<size_t> (0, scenarios().size()), scenarioName);

//==============================================================================
TEST (SimpleVoice, MonoReturnToHeldNoteTakesLatestVelocityAndNoDelay)
{
    // The same check runs in mono (1) and in legato (2).
    for (int mode : { 1, 2 })
    {
        AllocatorRig rig;
        // { mode } sets only keyboardMode; every other setting keeps its default.
        apply (rig, { mode });
        rig.allocator->on (60, 100, 5);
        rig.allocator->on (64, 37, 9);
        rig.log.clear();
        // The release of the newest key has delay 11 and 60 was struck with velocity 100. The
        // return to 60 is still expected with the latest velocity, 37, and delay 0.
        rig.allocator->off (64, 11);

        const auto calls = rig.onCalls();
        ASSERT_EQ (calls.size(), 1u) << "mode " << mode;
        EXPECT_EQ (calls[0].module, 1);
        EXPECT_EQ (calls[0].note, 60);
        EXPECT_EQ (calls[0].velocity, 37) << "the velocity of the latest note-on";
        EXPECT_EQ (calls[0].delay, 0);
        // The module's stored velocity must match as well, not only the logged call.
        EXPECT_EQ (rig.module (1).velocity, 37);
    }
}

TEST (SimpleVoice, NotesCarryTheirChannelAndDelayToTheModules)
{
    AllocatorRig rig;
    apply (rig, poly);
    // Set directly before the note. Module 2 never plays, so it must keep channel 0.
    rig.allocator->noteChannel = 5;
    rig.allocator->on (60, 90, 17);

    ASSERT_EQ (rig.onCalls().size(), 1u);
    EXPECT_EQ (rig.onCalls()[0].delay, 17);
    EXPECT_EQ (rig.onCalls()[0].velocity, 90);
    EXPECT_EQ (rig.module (1).midiChannel, 5);
    EXPECT_EQ (rig.module (2).midiChannel, 0);
}

TEST (SimpleVoice, LegatoPortamentoGlidesOnlyBetweenOverlappingNotes)
{
    AllocatorRig rig;
    apply (rig, legato);
    rig.allocator->legatoPortamento = true;
    auto& m = rig.module (1);

    rig.allocator->on (60, 100, 0);
    EXPECT_TRUE (m.notes().skipGlide) << "a note played alone jumps";

    // released is set by hand, so the next check shows that the overlapping note-on cleared it.
    m.setReleased (true);
    rig.allocator->on (64, 100, 0);
    EXPECT_FALSE (m.notes().skipGlide) << "a note played over a held one glides";
    EXPECT_FALSE (m.notes().released);

    rig.allocator->off (64, 0);
    rig.allocator->off (60, 0);
    rig.allocator->legatoPortamento = false;
    // Both keys were released, so 67 starts alone. skipGlide is set beforehand, so the check on 69
    // shows that without portamento the flag stays as it was even over a held note.
    m.setSkipGlide (true);
    rig.allocator->on (67, 100, 0);
    rig.allocator->on (69, 100, 0);
    EXPECT_TRUE (m.notes().skipGlide) << "without legato portamento the flag is left alone";
}

TEST (SimpleVoice, KeyboardModeSetsTheLegatoFlagsOfModulesAndEnvelopes)
{
    AllocatorRig rig;
    // The order 2, 0, 2, 1 makes each flag be set and cleared on the same rig, not only read at
    // its first value.
    for (int mode : { 2, 0, 2, 1 })
    {
        rig.setHost (PS::Keyboard::KeyboardVoiceMode, static_cast<float> (mode));
        EXPECT_EQ (rig.allocator->monoMode, mode != 0);
        EXPECT_EQ (rig.allocator->legatoMode, mode == 2);
        for (int k = 1; k <= 8; ++k)
        {
            EXPECT_EQ (rig.module (k).notes().legato, mode == 2) << "module " << k;
            EXPECT_EQ (rig.module (k).envelope1()->legato, mode == 2);
            EXPECT_EQ (rig.module (k).envelope2()->legato, mode == 2);
        }
    }
}

TEST (SimpleVoice, ChangingModeUnisonSplitDrumOrRoutingReleasesEverything)
{
    struct Change
    {
        const char* name;
        std::function<void (AllocatorRig&)> apply;
    };
    // The split point moves to 48, away from the 60 that apply sets, so every entry here is a real
    // change.
    const std::vector<Change> changes {
        { "keyboard mode", [] (AllocatorRig& r) { r.setHost (PS::Keyboard::KeyboardVoiceMode, 1.0f); } },
        { "unison", [] (AllocatorRig& r) { r.setHost (PS::Keyboard::KeyboardUnison, 1.0f); } },
        { "split", [] (AllocatorRig& r) { r.allocator->setSplitOn (true); } },
        { "split point", [] (AllocatorRig& r) { r.allocator->setSplitNote (48); } },
        { "drum mode", [] (AllocatorRig& r) { r.allocator->setDrumMode (true); } },
        { "sequencer routing", [] (AllocatorRig& r) { r.allocator->setSequencerTakesModule8 (true); } },
    };

    // Each change gets a fresh rig with all eight modules sounding notes 60..67.
    for (const auto& change : changes)
    {
        AllocatorRig rig;
        apply (rig, poly);
        play (rig, range (60, 8));
        change.apply (rig);

        // Every module must end silent and marked released, and both held stacks must be empty.
        EXPECT_EQ (rig.notes(), (ModuleNotes { s_, s_, s_, s_, s_, s_, s_, s_ })) << change.name;
        for (int k = 1; k <= 8; ++k)
            EXPECT_TRUE (rig.module (k).notes().released) << change.name << ", module " << k;
        EXPECT_TRUE (rig.allocator->lowerHeldNotes.empty()) << change.name;
        EXPECT_TRUE (rig.allocator->upperHeldNotes.empty()) << change.name;
    }
}

// The processor re-applies these settings whenever their parameters are
// drained (start-up, a new sample rate); only a change may cut held notes.
TEST (SimpleVoice, ReapplyingTheSameSplitOrDrumSettingKeepsNotesSounding)
{
    struct Reapply
    {
        const char* name;
        KeyboardSetup setup;
        std::function<void (SimpleVoice&)> apply;
    };
    // Each case re-sends the value its setup already has: apply set split note 60, polyContinuous
    // leaves drum mode off, and drum has it on.
    const std::vector<Reapply> cases {
        { "split off", poly, [] (SimpleVoice& a) { a.setSplitOn (false); } },
        { "split on", split, [] (SimpleVoice& a) { a.setSplitOn (true); } },
        { "split note", split, [] (SimpleVoice& a) { a.setSplitNote (60); } },
        { "drum mode off", polyContinuous, [] (SimpleVoice& a) { a.setDrumMode (false); } },
        { "drum mode on", drum, [] (SimpleVoice& a) { a.setDrumMode (true); } },
    };

    for (const auto& c : cases)
    {
        AllocatorRig rig;
        apply (rig, c.setup);
        // 50 and 51 lie below split 60 and 72 above it, so with split on both halves hold notes.
        play (rig, { on (50), on (51), on (72) });
        const auto before = rig.notes();
        // Recorded to show that re-applying a setting does not restart the cycle.
        const int lowerIndex = rig.allocator->lowerCycleIndex;
        rig.log.clear();

        c.apply (*rig.allocator);

        EXPECT_TRUE (rig.log.empty()) << c.name;
        EXPECT_EQ (rig.notes(), before) << c.name;
        EXPECT_EQ (rig.allocator->lowerCycleIndex, lowerIndex) << c.name;
        // The three held keys, whichever stack each is on, must all still be there.
        EXPECT_EQ (rig.allocator->lowerHeldNotes.size() + rig.allocator->upperHeldNotes.size(), 3u) << c.name;
    }
}

TEST (SimpleVoice, DrumModeSwitchedOnWhileKeysAreHeldLeavesNoHangingNote)
{
    AllocatorRig rig;
    apply (rig, poly);
    // The key goes down in poly and comes up after drum mode is switched on; module 1 must end
    // silent either way.
    rig.allocator->on (60, 100, 0);
    rig.allocator->setDrumMode (true);
    rig.allocator->off (60, 0);
    EXPECT_EQ (rig.module (1).note, silent);
}

TEST (SimpleVoice, SequencerRoutingSetsVoiceCountAndRestartsTheCycle)
{
    AllocatorRig rig;
    apply (rig, polyContinuous);
    // Three Continuous notes move the lower index to 3.
    play (rig, range (60, 3));
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 3);

    // Giving module 8 to the sequencer drops the count to seven and restarts the index at 0;
    // switching back is checked only for the count.
    rig.allocator->setSequencerTakesModule8 (true);
    EXPECT_EQ (rig.allocator->voiceCount, 7);
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 0);

    rig.allocator->setSequencerTakesModule8 (false);
    EXPECT_EQ (rig.allocator->voiceCount, 8);
}

TEST (SimpleVoice, AKeyOfTheSequencersNoteDoesNotCutModule8)
{
    AllocatorRig rig;
    apply (rig, polySeq8);
    rig.module (8).on (60, 100, 0); // the sequencer plays module 8 itself
    // The keyboard's 60 goes to module 1. Its release must touch only module 1, even though module
    // 8 sounds the same note number.
    rig.allocator->on (60, 100, 0);
    rig.allocator->off (60, 0);
    EXPECT_EQ (rig.module (1).note, silent);
    EXPECT_EQ (rig.module (8).note, 60);
}

TEST (SimpleVoice, MonoNeverPlaysTheSequencersModuleWhateverTheCyclePosition)
{
    AllocatorRig rig;
    // Mono with the sequencer taking module 8.
    apply (rig, { 1, false, false, false, true });
    // Position 7 would otherwise mean module 8, as position 3 means module 4 in the mono scenario.
    // The note is expected on module 1 instead.
    rig.allocator->setCyclePosition (7);
    rig.allocator->on (60, 100, 0);
    EXPECT_EQ (rig.module (8).note, silent);
    EXPECT_EQ (rig.module (1).note, 60);
}

//==============================================================================
// Each half keeps its own cycle position: events of one half never move the
// other's.
TEST (SimpleVoice, UpperHalfEventsLeaveTheLowerCyclePosition)
{
    {
        // Legato with Continuous advances on the last release.
        AllocatorRig rig;
        // Legato, Continuous and split: two presses and releases below 60 move the lower index to
        // 2.
        apply (rig, { 2, false, true, true });
        play (rig, { on (48), off (48), on (49), off (49) });
        ASSERT_EQ (rig.allocator->lowerCycleIndex, 2);
        // One upper press and release moves the upper index to 1 and must leave the lower index at
        // 2.
        play (rig, { on (72), off (72) });
        EXPECT_EQ (rig.allocator->upperCycleIndex, 1);
        EXPECT_EQ (rig.allocator->lowerCycleIndex, 2);
        rig.log.clear();
        // The next lower note lands on module 3, the one after index 2.
        rig.allocator->on (50, 100, 0);
        EXPECT_EQ (rig.module (3).note, 50);
    }
    {
        // Poly Continuous wrapping the upper index.
        AllocatorRig rig;
        // Poly, Continuous and split. Five upper notes meet four upper modules, so 76 finds none
        // while modules 5..8 hold 72..75. 48 and 49 sound on modules 1 and 2 and are then
        // released.
        apply (rig, { 0, false, true, true });
        play (rig, { on (48), on (49), on (72), on (73), on (74), on (75), on (76), off (48), off (49) });
        ASSERT_EQ (rig.notes(), (ModuleNotes { s_, s_, s_, s_, 72, 73, 74, 75 }));
        // From lower index 2 the next lower note goes to module 3, so the upper overflow has not
        // moved the lower index.
        rig.allocator->on (50, 100, 0);
        EXPECT_EQ (rig.module (3).note, 50);
    }
}

TEST (SimpleVoice, LowerHalfEventsLeaveTheUpperCyclePosition)
{
    AllocatorRig rig;
    apply (rig, { 0, false, true, true });
    // 72 and 73 sound on modules 5 and 6 and are released, which leaves the upper index at 2.
    play (rig, { on (72), on (73), off (72), off (73) });
    play (rig, range (48, 4)); // moves the lower index to the end of its half
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 4);
    EXPECT_EQ (rig.allocator->upperCycleIndex, 2);
    // Upper index 2 within modules 5..8 gives module 7 for 74.
    rig.allocator->on (74, 100, 0);
    EXPECT_EQ (rig.module (7).note, 74);
}

TEST (SimpleVoice, CyclePositionPlacesTheNextGroupInTheRightHalf)
{
    AllocatorRig rig;
    apply (rig, mono);

    // Without split the position maps straight to the lower index: 6 gives 6.
    rig.allocator->setCyclePosition (6);
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 6);

    rig.allocator->setSplitOn (true);
    // With split each half has four modules: position 2 gives lower index 2, and position 5 gives
    // upper index 1, that is 5 minus the four lower modules.
    rig.allocator->setCyclePosition (2);
    rig.allocator->setCyclePosition (5);
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 2);
    EXPECT_EQ (rig.allocator->upperCycleIndex, 1);

    rig.allocator->setCyclePosition (-1);
    rig.allocator->setCyclePosition (8);
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 2) << "positions outside 0..7 are ignored";
    EXPECT_EQ (rig.allocator->upperCycleIndex, 1);

    // Unison gives each note all the modules, so position 3 is expected to leave the lower index
    // at 0.
    rig.setHost (PS::Keyboard::KeyboardUnison, 1.0f);
    rig.allocator->setCyclePosition (3);
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 0) << "with every module per note there is nothing to place";
}

//==============================================================================
TEST (SimpleVoice, AllNotesOffReleasesEveryUnfinishedModuleAndEmptiesBothStacks)
{
    AllocatorRig rig;
    apply (rig, split);
    // Split places 48 on module 1 and 72 on module 5.
    play (rig, { on (48), on (72) });
    rig.module (3).finished = false; // still sounding its release
    rig.log.clear();

    // off (-1) is all notes off.
    rig.allocator->off (-1, 0);

    EXPECT_EQ (rig.notes(), (ModuleNotes { s_, s_, s_, s_, s_, s_, s_, s_ }));
    EXPECT_TRUE (rig.allocator->lowerHeldNotes.empty());
    EXPECT_TRUE (rig.allocator->upperHeldNotes.empty());
    std::vector<int> killed;
    for (const auto& c : rig.log)
    {
        EXPECT_FALSE (c.isOn);
        EXPECT_EQ (c.note, -1);
        killed.push_back (c.module);
    }
    // Module 3 never played but was marked unfinished, so the kills reach modules 1, 3 and 5 in
    // module order.
    EXPECT_EQ (killed, (std::vector<int> { 1, 3, 5 })) << "finished modules are left alone";

    rig.log.clear();
    rig.allocator->off (-2, 0);
    EXPECT_TRUE (rig.log.empty()) << "notes below -1 are ignored";
}

TEST (SimpleVoice, AppendChildRefusesMoreThanTheVoiceCount)
{
    AllocatorRig rig;
    // The allocator already holds eight children, its voice count, so it must refuse this object
    // and stay at eight; the unique_ptr keeps ownership.
    auto extra = std::make_unique<SimpleObject>();
    EXPECT_FALSE (rig.allocator->appendChild (extra.get()));
    EXPECT_EQ (rig.allocator->children.size(), 8u);
}

TEST (SimpleVoice, RepeatedNoteOnsKeepOneStackEntry)
{
    AllocatorRig rig;
    apply (rig, mono);
    // 60, 61 and 62 cycle 500 times. The last three plays are i = 497 (497 % 3 = 2, note 62), 498
    // (note 60) and 499 (note 61), which gives the expected order.
    for (int i = 0; i < 500; ++i)
        rig.allocator->on (60 + (i % 3), 100, 0);

    // Each repeat moves its note to the top: the last three played were 62, 60, 61.
    EXPECT_EQ (rig.allocator->lowerHeldNotes, (std::vector<int> { 62, 60, 61 }));
}

//==============================================================================
TEST (SimpleVoice, NoteEventsNeverAllocate)
{
    // Setups that reach different allocation paths: poly, Continuous with the pedal, mono, mono
    // Continuous, legato, split, split unison with the sequencer, and drum.
    for (const KeyboardSetup& s : { poly, polyContinuousPedal, mono, monoContinuous, legato, split, splitUnisonSeq8, drum })
    {
        AllocatorRig rig;
        apply (rig, s);
        // Portamento is on so the legato glide path runs too.
        rig.allocator->legatoPortamento = true;

        // Created only after the rig is built and set up, so only the note events below fall
        // within its count.
        ulka::test::AllocationCounter counter;
        // Every note 0..127 held at once (more than the stack's reserved
        // room), with repeats, then released in a different order.
        for (int round = 0; round < 3; ++round)
            for (int n = 0; n < 128; ++n)
                rig.allocator->on ((n * 37) % 128, 1 + n % 127, n % 64);
        for (int n = 0; n < 128; ++n)
            rig.allocator->off ((n * 53) % 128, 0);
        // A final kill, so the all-notes-off path is counted too.
        rig.allocator->off (-1, 0);

        EXPECT_EQ (counter.count(), 0u);
    }
}

TEST (SimpleVoice, HeldStacksNeverGrowPastTheirReservedRoom)
{
    AllocatorRig rig;
    apply (rig, mono);
    // Notes 0..127 are pressed in order, more than the stack's room.
    for (int n = 0; n < 128; ++n)
        rig.allocator->on (n, 100, 0);

    const auto& held = rig.allocator->lowerHeldNotes;
    EXPECT_EQ (static_cast<int> (held.size()), SimpleVoice::heldNoteCapacity);
    // A front of 1 means note 0, the first pressed, is the one dropped.
    EXPECT_EQ (held.front(), 1) << "the oldest note made way";
    EXPECT_EQ (held.back(), 127);
}

//==============================================================================
TEST (SimpleVoice, RequestsFromOtherThreadsWaitForTheBlockStart)
{
    AllocatorRig rig;
    apply (rig, mono);
    // In mono, 64 replaces 60 on module 1, with both keys held.
    play (rig, { on (60), on (64) });

    // The requests come from another thread and must only be queued. join ensures both were made
    // before the checks below.
    std::thread messageThread ([&]
    {
        rig.allocator->requestCyclePosition (3);
        rig.allocator->requestReset();
    });
    messageThread.join();

    EXPECT_EQ (rig.module (1).note, 64) << "nothing changes before the block starts";
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 0);

    // The reset silences every module and empties the stack, and position 3 sets the lower index
    // to 3.
    rig.allocator->applyPendingRequests();
    EXPECT_EQ (rig.notes(), (ModuleNotes { s_, s_, s_, s_, s_, s_, s_, s_ }));
    EXPECT_TRUE (rig.allocator->lowerHeldNotes.empty());
    EXPECT_EQ (rig.allocator->lowerCycleIndex, 3);

    rig.log.clear();
    rig.allocator->applyPendingRequests();
    EXPECT_TRUE (rig.log.empty()) << "a request is applied once";

    rig.allocator->on (67, 100, 0);
    // Index 3 puts the next mono note on module 4.
    EXPECT_EQ (rig.module (4).note, 67);
}

//==============================================================================
TEST (SimpleVoice, SoloKeepsTheCountAndReactivatesEveryModuleWhenTheLastGoes)
{
    AllocatorRig rig;
    apply (rig, poly);
    auto& a = *rig.allocator;

    auto deactivated = [&]
    {
        std::array<bool, 8> d {};
        for (int k = 1; k <= 8; ++k)
            d[static_cast<size_t> (k - 1)] = rig.module (k).deactivated;
        return d;
    };

    // setModuleSolo takes a 0-based index: 1 is module 2 and 4 is module 5.
    a.setModuleSolo (1, false);
    EXPECT_EQ (a.getSoloCount(), 0) << "un-soloing with nothing soloed changes nothing";

    a.setModuleSolo (1, true); // module 2
    a.setModuleSolo (4, true); // module 5
    a.setModuleSolo (4, true); // again: no double count
    EXPECT_EQ (a.getSoloCount(), 2);
    // While any module is soloed, each module that is not soloed is deactivated.
    EXPECT_EQ (deactivated(), (std::array<bool, 8> { true, false, true, true, false, true, true, true }));
    EXPECT_TRUE (rig.module (2).soloed);
    EXPECT_TRUE (rig.module (5).soloed);

    // Only the soloed modules take notes.
    play (rig, range (60, 3));
    // 60 goes to module 2 and 61 to module 5. 62 finds no free soloed module and sounds nowhere.
    EXPECT_EQ (rig.notes(), (ModuleNotes { s_, 60, s_, s_, 61, s_, s_, s_ }));
    // Silences everything so that the un-solo checks start from silence.
    rig.allocator->off (-1, 0);

    a.setModuleSolo (6, false);
    EXPECT_EQ (a.getSoloCount(), 2) << "un-soloing a module that is not soloed changes nothing";

    // Module 2 loses its solo and becomes deactivated, while module 5, still soloed, stays active.
    a.setModuleSolo (1, false);
    EXPECT_EQ (a.getSoloCount(), 1);
    EXPECT_TRUE (rig.module (2).deactivated);
    EXPECT_FALSE (rig.module (5).deactivated);

    // With the last solo gone, every module is active again and takes notes in order.
    a.setModuleSolo (4, false);
    EXPECT_EQ (a.getSoloCount(), 0);
    EXPECT_EQ (deactivated(), (std::array<bool, 8> {}));
    EXPECT_FALSE (rig.module (2).soloed);
    EXPECT_FALSE (rig.module (5).soloed);

    play (rig, range (60, 8));
    EXPECT_EQ (rig.notes(), (ModuleNotes { 60, 61, 62, 63, 64, 65, 66, 67 }));
}
}
