/*
 * Checks that saving the instrument, by any host, patch, module, sequencer or copy path, on one
 * thread or several, leaves every host parameter value and every engine target exactly as it was.
 * Each scenario edits the cutoffs so the parameter state lags the engine's cross-module links, and
 * is then put into each of the three edit modes. Each save path may prepare before the edit and
 * returns the module cutoffs it wrote, which must match the scenario's. The main test takes
 * snapshots of host values and engine targets before the save and after two rendered blocks, then
 * diffs them. A second test checks the same rule for catch-ups from two threads and for stale
 * catch-ups.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"

#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "processor/StateChunkFormat.h"
#include "processor/TavoPresetFile.h"
#include "sequencer/presets/SequencerPresetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

// Saving reads the instrument and changes nothing: not a host parameter, not
// an engine value, whatever the edit mode, whichever path and thread saves.
// The engine's cross-module links leave the parameter state behind the
// other modules' values, which is what tempted saves to announce them.

namespace
{
using ulka::test::hostValue;
using ulka::test::makeProcessor;
using ulka::test::setHostValue;

namespace PS = ParameterSuffix;
using EditMode = UlkaAudioProcessor::EditMode;

juce::String cutoffId (int m)
{
    return PS::moduleParameterId (m, PS::TAVO::vcfcutoff);
}

// Values are normalised (getValue) and keyed by paramID. Parameters that are not
// RangedAudioParameter are left out.
std::map<juce::String, float> allHostValues (UlkaAudioProcessor& p)
{
    std::map<juce::String, float> values;

    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            values[ranged->paramID] = ranged->getValue();

    return values;
}

// Every module engine parameter's target, by engine parameter ID.
std::map<juce::String, float> allEngineTargets (UlkaAudioProcessor& p)
{
    // Engine parameters are keyed by ID across all voices, and null entries are skipped.
    std::map<juce::String, float> targets;

    for (auto* voice : p.getVoices())
        for (const auto& [id, param] : voice->parametersById())
            if (param != nullptr)
                targets[id] = param->target.load();

    return targets;
}

// Only IDs present in before are checked, and values are compared exactly, so any bit of drift
// counts. An ID missing afterwards is reported as "gone".
std::vector<juce::String> differences (const std::map<juce::String, float>& before, const std::map<juce::String, float>& after)
{
    std::vector<juce::String> changed;

    for (const auto& [id, value] : before)
        if (after.count (id) == 0 || after.at (id) != value)
            changed.push_back (id + " " + juce::String (value) + " -> "
                               + (after.count (id) == 0 ? juce::String ("gone") : juce::String (after.at (id))));

    return changed;
}

float engineTarget (UlkaAudioProcessor& p, int m)
{
    // Module m is voice m - 1. at() throws if the voice has no parameter with that module's cutoff
    // ID.
    return p.getVoices()[(size_t) m - 1]->parametersById().at (cutoffId (m))->target.load();
}

// The edits the saves are tried after; each leaves the modules' cutoffs
// unlike each other, and the parameter state behind the links.
struct Scenario
{
    const char* name;
    std::function<void (UlkaAudioProcessor&)> edit;
    // The cutoff of modules 1 to 8 that both the host and the engine must hold after the edit.
    std::array<float, 8> cutoffs;
    // The mode the edit ends in; entering a mode again would restart offset
    // tracking and forget the clamp.
    EditMode endsIn;
};

// Offset example: module 1 moves from 0.5 to 0.7, an offset of +0.2. The modules at 0.5 follow to
// 0.7, while module 3 at 0.9 would reach 1.1 and stops at 1.0.
const Scenario scenarios[] {
    // A group edit, then module 2 alone.
    { "single edit after a group edit",
      [] (UlkaAudioProcessor& p)
      {
          // The group edit sets all eight cutoffs to 0.972, and the single edit then moves only
          // module 2, to 0.836.
          p.setTAVOEditMode (EditMode::groupEditMode);
          setHostValue (p, cutoffId (1), 0.972f);
          p.setTAVOEditMode (EditMode::singleEditMode);
          setHostValue (p, cutoffId (2), 0.836f);
      },
      { 0.972f, 0.836f, 0.972f, 0.972f, 0.972f, 0.972f, 0.972f, 0.972f },
      EditMode::singleEditMode },
    // An offset of +0.2 that module 3, at 0.9, can follow only to the top.
    { "offset edit that clamps",
      [] (UlkaAudioProcessor& p)
      {
          p.setTAVOEditMode (EditMode::singleEditMode);
          for (int m = 1; m <= 8; ++m)
              setHostValue (p, cutoffId (m), m == 3 ? 0.9f : 0.5f);
          p.setTAVOEditMode (EditMode::offsetEditMode);
          setHostValue (p, cutoffId (1), 0.7f);
      },
      { 0.7f, 0.7f, 1.0f, 0.7f, 0.7f, 0.7f, 0.7f, 0.7f },
      EditMode::offsetEditMode },
};

// What one save wrote, as module 1-8 cutoffs; NaN where it holds none.
using Saved = std::array<float, 8>;

Saved fromParameterData (const juce::ValueTree& data)
{
    Saved saved;

    for (int m = 1; m <= 8; ++m)
    {
        const auto child = data.getChildWithProperty (PatchTreeIds::id, cutoffId (m));
        // Values are read as double and narrowed to float. A module whose PARAM is absent gets
        // NaN, and the main test skips NaN entries.
        saved[(size_t) m - 1] = child.isValid() ? static_cast<float> (static_cast<double> (child[PatchTreeIds::value])) : std::nanf ("");
    }

    return saved;
}

Saved fromChunk (const juce::MemoryBlock& chunk)
{
    const auto xml = StateChunkFormat::readCurrent (chunk.getData(), chunk.getSize());

    // A chunk that cannot be read gives an invalid tree, which yields NaN for every module.
    if (xml == nullptr)
        return fromParameterData ({});

    const auto state = juce::ValueTree::fromXml (*xml);
    return fromParameterData (state.getChildWithName (PatchTreeIds::patch).getChildWithName (BrowserIdentifiers::paramDataID));
}

Saved fromPatchFile (const juce::File& file)
{
    const auto xml = juce::parseXML (file);
    return fromParameterData (xml == nullptr ? juce::ValueTree()
                                             : juce::ValueTree::fromXml (*xml).getChildWithName (BrowserIdentifiers::paramDataID));
}

juce::ValueTree saveInput (const juce::String& name)
{
    return juce::ValueTree ("IVT", { { "name", name }, { "author", "Kestrow" }, { "collection", "User" },
                                     { "notes", "" }, { "category", "Pad" } });
}

// A save path: readies what it needs before the edits (prepare), saves, and
// reports the module cutoffs the saved data holds, or nothing to check.
struct SavePath
{
    const char* name;
    std::function<void (UlkaAudioProcessor&, const juce::File&)> prepare;
    std::function<std::optional<Saved> (UlkaAudioProcessor&, const juce::File&)> save;
};

const SavePath savePaths[] {
    { "host save on the message thread", {}, [] (UlkaAudioProcessor& p, const juce::File&) -> std::optional<Saved>
      {
          juce::MemoryBlock chunk;
          p.getStateInformation (chunk);
          return fromChunk (chunk);
      } },
    { "host save on another thread", {}, [] (UlkaAudioProcessor& p, const juce::File&) -> std::optional<Saved>
      {
          juce::MemoryBlock chunk;
          std::thread host ([&] { p.getStateInformation (chunk); });
          host.join();
          return fromChunk (chunk);
      } },
    { "two host saves on two threads at once", {}, [] (UlkaAudioProcessor& p, const juce::File&) -> std::optional<Saved>
      {
          juce::MemoryBlock first, second;
          // The counter is a rendezvous. Each thread adds one and spins until both have arrived,
          // then saves five times, so the two threads' saves overlap.
          std::atomic<int> ready { 0 };
          const auto saveWhenBothReady = [&] (juce::MemoryBlock& chunk)
          {
              ++ready;
              while (ready.load() < 2)
                  std::this_thread::yield();
              for (int i = 0; i < 5; ++i)
                  p.getStateInformation (chunk);
          };
          std::thread a ([&] { saveWhenBothReady (first); });
          std::thread b ([&] { saveWhenBothReady (second); });
          a.join();
          b.join();
          // Two concurrent saves must write the same cutoffs as each other, as well as the
          // expected ones.
          EXPECT_EQ (fromChunk (first), fromChunk (second));
          return fromChunk (first);
      } },
    { "patch save", {}, [] (UlkaAudioProcessor& p, const juce::File& folder) -> std::optional<Saved>
      {
          EXPECT_TRUE (p.getPatchManager().savePatch (saveInput ("Saved"), folder.getFullPathName()).wasOk());
          return fromPatchFile (folder.getChildFile ("Saved.xml"));
      } },
    { "quick save",
      [] (UlkaAudioProcessor& p, const juce::File& folder)
      {
          // Runs before the edit, so a current patch exists for saveOverCurrentPatch to overwrite,
          // and that file still holds the pre-edit values.
          ASSERT_TRUE (p.getPatchManager().savePatch (saveInput ("Quick"), folder.getFullPathName()).wasOk());
      },
      [] (UlkaAudioProcessor& p, const juce::File& folder) -> std::optional<Saved>
      {
          const auto result = p.getPatchManager().saveOverCurrentPatch (saveInput ("Quick"));
          EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
          return fromPatchFile (folder.getChildFile ("Quick.xml"));
      } },
    { "module-preset save of module 3", {}, [] (UlkaAudioProcessor& p, const juce::File& folder) -> std::optional<Saved>
      {
          const auto file = folder.getChildFile ("three.tavo");
          EXPECT_TRUE (p.saveTAVOPreset (file, 3));
          const auto values = TavoPresetFile::parseText (file.loadFileAsString());
          const auto& suffixes = TavoPresetFile::getParameterSuffixes();
          const auto at = std::find (suffixes.begin(), suffixes.end(), PS::TAVO::vcfcutoff);

          if (! values || at == suffixes.end())
              return Saved {};

          Saved saved;
          saved.fill (std::nanf (""));
          // Only index 2, module 3, is filled; the other modules are NaN and go unchecked.
          saved[2] = static_cast<float> ((*values)[(size_t) (at - suffixes.begin())]);
          return saved;
      } },
    { "sequencer-preset save", {}, [] (UlkaAudioProcessor& p, const juce::File& folder) -> std::optional<Saved>
      {
          EXPECT_TRUE (SequencerPresetFile::save (p.getParameterState(), folder.getChildFile ("seq.seq")).wasOk());
          // Nothing is read back, so this path is checked only for changing nothing.
          return std::nullopt;
      } },
    // What the processor does for a module's COPY: the flush, then the read
    // of the parameter state's values.
    { "copy of module 3", {}, [] (UlkaAudioProcessor& p, const juce::File&) -> std::optional<Saved>
      {
          p.flushTavoParamChangesToValueTreeState (3);
          Saved saved;
          saved.fill (std::nanf (""));
          saved[2] = p.getParameterState().getRawParameterValue (cutoffId (3))->load();
          return saved;
      } },
};
}

TEST (ProcessorSaving, NoSavePathChangesAParameterOrTheEngineInAnyEditMode)
{
    const std::pair<const char*, EditMode> modes[] { { "group", EditMode::groupEditMode },
                                                     { "single", EditMode::singleEditMode },
                                                     { "offset", EditMode::offsetEditMode } };

    for (const auto& scenario : scenarios)
    {
        for (const auto& [modeName, mode] : modes)
        {
            for (const auto& path : savePaths)
            {
                SCOPED_TRACE (juce::String (scenario.name) + ", saved in " + modeName + " mode by " + path.name);

                // A fresh, nonexistent folder for each combination keeps one path's files away
                // from the next.
                const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("saving", "", false);
                ASSERT_TRUE (folder.createDirectory().wasOk());

                auto p = makeProcessor();
                ulka::test::prepare (*p, 48000.0, 64);
                // The processor is prepared and renders one block before any edit.
                ulka::test::renderBlocks (*p, 1);

                if (path.prepare)
                    path.prepare (*p, folder);

                scenario.edit (*p);

                // Switching modes only after the edit is how the same edited state gets saved in
                // all three modes.
                if (mode != scenario.endsIn)
                    p->setTAVOEditMode (mode);

                for (int m = 1; m <= 8; ++m)
                {
                    // Both host and engine must hold the scenario's cutoffs before the save, so
                    // any later change can be put down to the save.
                    ASSERT_NEAR (hostValue (*p, cutoffId (m)), scenario.cutoffs[(size_t) m - 1], 1.0e-6f) << "module " << m;
                    ASSERT_NEAR (engineTarget (*p, m), scenario.cutoffs[(size_t) m - 1], 1.0e-6f) << "module " << m;
                }

                const auto hostBefore = allHostValues (*p);
                const auto engineBefore = allEngineTargets (*p);

                const auto saved = path.save (*p, folder);
                // Two blocks give any change the save queued a chance to reach the engine before
                // the second snapshot.
                ulka::test::renderBlocks (*p, 2);

                const auto hostChanged = differences (hostBefore, allHostValues (*p));
                // gtest builds the streamed message only when the expectation fails, so front() is
                // reached only on a non-empty list.
                EXPECT_TRUE (hostChanged.empty()) << hostChanged.size() << " host values changed, first " << hostChanged.front();
                const auto engineChanged = differences (engineBefore, allEngineTargets (*p));
                EXPECT_TRUE (engineChanged.empty()) << engineChanged.size() << " engine values changed, first " << engineChanged.front();

                // The saved check in the condition ends the loop at once when the path returned
                // nothing.
                for (int m = 1; saved && m <= 8; ++m)
                {
                    if (! std::isnan ((*saved)[(size_t) m - 1]))
                    {
                        EXPECT_NEAR ((*saved)[(size_t) m - 1], scenario.cutoffs[(size_t) m - 1], 1.0e-6f) << "saved module " << m;
                    }
                }

                folder.deleteRecursively();
            }
        }
    }
}

// A catch-up only tells listeners of a value the engine already holds: on
// one thread while another thread's catch-up of the same parameter begins
// and ends, it still passes nothing on to the other modules; and one that
// arrives after a newer host value (read before the change, sent after it)
// leaves the engine on the newer value.
TEST (ProcessorSaving, CatchUpsOnTwoThreadsAndStaleCatchUpsMoveNoEngineValue)
{
    auto p = makeProcessor();
    // After this, module 2 is at 0.836 and the others at 0.972, with group mode on, so any message
    // passed on would move the other modules.
    scenarios[0].edit (*p);
    p->setTAVOEditMode (EditMode::groupEditMode);

    auto* three = p->getParameterState().getParameter (cutoffId (3));
    auto* engineThree = p->getVoices()[2]->parametersById().at (cutoffId (3));
    ASSERT_NE (three, nullptr);

    // Step 1 means the first thread holds its catch-up. Step 2 means the second thread's catch-up
    // has opened and closed inside it.
    std::atomic<int> step { 0 };
    const auto waitFor = [&step] (int wanted)
    {
        while (step.load() < wanted)
            std::this_thread::yield();
    };

    std::thread first ([&]
    {
        const SimpleParam::ScopedCatchUp catchUp (engineThree);
        step.store (1);
        waitFor (2); // the other thread's catch-up has begun and ended
        three->sendValueChangedMessageToListeners (three->getValue());
    });
    std::thread second ([&]
    {
        waitFor (1);
        {
            const SimpleParam::ScopedCatchUp catchUp (engineThree);
        }
        step.store (2);
    });
    first.join();
    second.join();

    // Module 2 keeps 0.836, so the message sent during the overlapping catch-ups reached no other
    // module.
    EXPECT_NEAR (hostValue (*p, cutoffId (2)), 0.836f, 1.0e-6f);
    EXPECT_NEAR (engineTarget (*p, 2), 0.836f, 1.0e-6f);

    // The stale value: read as 0.972, sent after automation moved module 3.
    const auto stale = three->getValue();
    // Automation moves module 3 to 0.4 after stale was read, and in group mode it moves module 2
    // as well.
    setHostValue (*p, cutoffId (3), 0.4f);
    {
        const SimpleParam::ScopedCatchUp catchUp (engineThree);
        three->sendValueChangedMessageToListeners (stale);
    }

    // The late catch-up carrying 0.972 must not pull the engine back from the newer 0.4.
    EXPECT_NEAR (engineTarget (*p, 3), 0.4f, 1.0e-6f);
    EXPECT_NEAR (engineTarget (*p, 2), 0.4f, 1.0e-6f) << "the automation itself was a group edit";
}
