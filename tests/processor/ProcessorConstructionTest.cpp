/*
 * Checks the wiring a freshly built processor sets up: its per-instance and parameter-state trees,
 * an engine tree of one allocator over eight modules, links between same-suffix parameters across
 * modules, the drift noise rings and where each module reads them, the paired delay lines,
 * bypassed effects and output clippers, and repeated build and teardown. Each test builds its own
 * instance through makeProcessor and only reads its state. Two helpers reduce a drift ring to the
 * mean and spread used by the noise checks.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

namespace
{
using ulka::test::makeProcessor;

// Averages every slot of a drift ring; because the ring is a fixed-size std::array, the divisor is
// always driftRingLength.
double meanOf (const std::array<double, UlkaAudioProcessor::driftRingLength>& ring)
{
    double sum = 0.0;
    for (const double v : ring)
        sum += v;
    return sum / static_cast<double> (ring.size());
}

// Population standard deviation, dividing by N rather than N-1: for a ring of {1, 3} the mean is
// 2, the squared deviations sum to 2, and the result is sqrt(2 / 2) = 1.
double deviationOf (const std::array<double, UlkaAudioProcessor::driftRingLength>& ring)
{
    const double mean = meanOf (ring);
    double sum = 0.0;
    for (const double v : ring)
        sum += (v - mean) * (v - mean);
    return std::sqrt (sum / static_cast<double> (ring.size()));
}
}

TEST (ProcessorConstruction, PerInstanceTreeHasOneUnlockedVoiceNodePerModule)
{
    auto p = makeProcessor();
    const auto& tree = p->getPerInstanceState();

    EXPECT_EQ (tree.getType().toString(), "perInstanceState");
    EXPECT_EQ (tree.getNumProperties(), 0);
    // ASSERT rather than EXPECT, so that getChild (i) below is never reached with fewer than eight
    // children.
    ASSERT_EQ (tree.getNumChildren(), 8);

    for (int i = 0; i < 8; ++i)
    {
        const auto node = tree.getChild (i);
        EXPECT_EQ (node.getType().toString(), "voice");
        EXPECT_EQ (node.getProperty ("id").toString(), juce::String (i + 1));
        // The type checks matter because the comparisons above and below convert the values, so a
        // string lock of "0" or an int id would also pass them.
        EXPECT_TRUE (node.getProperty ("id").isString());
        EXPECT_TRUE (node.getProperty ("lock").isInt());
        EXPECT_EQ (static_cast<int> (node.getProperty ("lock")), 0);
    }

    // Creating the nodes raised no lock slot.
    for (const auto& slot : p->getModuleLockSlots())
    {
        // Building the voice nodes must not raise any slot, but every slot must already carry a
        // callback.
        EXPECT_FALSE (slot.flag.load());
        EXPECT_TRUE (static_cast<bool> (slot.callback));
    }
}

TEST (ProcessorConstruction, ParameterStateHasOneOfEachSectionLockNode)
{
    auto p = makeProcessor();

    for (const char* type : { "SequencerLockState", "FXLockState" })
    {
        int count = 0;
        // Counts by type by hand, because getChildWithName returns only the first match and a
        // duplicate node would pass unnoticed.
        for (const auto child : p->getParameterState().state)
            if (child.hasType (type))
                ++count;

        EXPECT_EQ (count, 1) << type;
        const auto node = p->getParameterState().state.getChildWithName (type);
        EXPECT_TRUE (node.getProperty ("State").isInt()) << type;
        EXPECT_EQ (static_cast<int> (node.getProperty ("State")), 0) << type;
    }
}

TEST (ProcessorConstruction, EngineTreeIsAllocatorOverEightModulesInOrder)
{
    auto p = makeProcessor();
    // Viewed as a SimpleObject so that its children and name can be read directly.
    const SimpleObject& root = *p;

    ASSERT_EQ (root.children.size(), 1u);
    ASSERT_NE (p->getVoiceAllocator(), nullptr);
    EXPECT_EQ (root.children[0], static_cast<SimpleObject*> (p->getVoiceAllocator()));
    EXPECT_EQ (p->getVoiceAllocator()->parent, &root);
    // Built for eight modules over this processor's parameter state and queue.
    EXPECT_EQ (p->getVoiceAllocator()->voiceCount, 8);
    EXPECT_EQ (p->getVoiceAllocator()->parameterState, &p->getParameterState());
    EXPECT_EQ (p->getVoiceAllocator()->parameterQueue, p->getEngineParameterQueue());
    EXPECT_EQ (root.name, "unnamed");

    ASSERT_EQ (p->getVoices().size(), 8u);
    ASSERT_EQ (p->getVoiceAllocator()->children.size(), 8u);

    for (size_t i = 0; i < 8; ++i)
    {
        auto* module = p->getVoices()[i];
        ASSERT_NE (module, nullptr);
        EXPECT_EQ (module->moduleNumber(), static_cast<int> (i) + 1);
        EXPECT_EQ (p->getVoiceAllocator()->children[i], static_cast<SimpleObject*> (module));
        EXPECT_EQ (module->parent, static_cast<SimpleObject*> (p->getVoiceAllocator()));
        EXPECT_EQ (module->moduleHost(), static_cast<VoiceModuleHost*> (p.get()));
        EXPECT_EQ (module->wavetableBank(), &WavetableHandler::shared());
        EXPECT_EQ (module->pitch().vibratoFactor, &p->getVibratoFactor());
    }

    EXPECT_TRUE (WavetableHandler::shared().isInitialised());
    EXPECT_EQ (p->getVibratoTable(), WavetableHandler::shared().getTable (0));
    EXPECT_EQ (p->getReferenceToneTable(), WavetableHandler::shared().getTable (0));
    EXPECT_FLOAT_EQ (p->getVibratoTable()[0], 1.0f); // a cosine period
}

// Each module parameter is linked to the seven same-suffix parameters of the
// other modules, in ascending module order.
TEST (ProcessorConstruction, ModuleParametersAreLinkedAcrossModulesInModuleOrder)
{
    auto p = makeProcessor();
    size_t checked = 0;

    for (auto* module : p->getVoices())
    {
        ASSERT_FALSE (module->parametersById().empty());

        for (const auto& [key, param] : module->parametersById())
        {
            // Drops the six characters of "voiceN", which holds for the one-digit module numbers 1
            // to 8; "voice3" followed by a suffix yields just the suffix.
            const auto suffix = key.substring (6);
            ASSERT_EQ (param->links.size(), 7u) << key;

            // k steps through the links in ascending module order while skipping the module
            // itself, so for module 3, link 0 is module 1 and link 2 is module 4.
            size_t k = 0;
            for (auto* other : p->getVoices())
            {
                if (other == module)
                    continue;

                const auto otherKey = "voice" + juce::String (other->moduleNumber()) + suffix;
                const auto found = other->parametersById().find (otherKey);
                ASSERT_NE (found, other->parametersById().end()) << otherKey;
                EXPECT_EQ (param->links[k], found->second) << key << " link " << static_cast<int> (k);
                ++k;
            }

            ++checked;
        }
    }

    // Requiring more than eight shows that the modules had more than one parameter each on
    // average, not just a single one.
    EXPECT_GT (checked, 8u);
}

TEST (ProcessorConstruction, DriftRingsArePrefilledAndEveryModuleReadsThemAtItsOwnPositions)
{
    auto p = makeProcessor();

    EXPECT_EQ (p->noiseRingIndex, 0);
    // White noise is expected to be centred on zero with a spread of about 0.1, within 0.003 for
    // both.
    EXPECT_NEAR (meanOf (p->whiteNoiseRing), 0.0, 0.003);
    EXPECT_NEAR (deviationOf (p->whiteNoiseRing), 0.1, 0.003);
    // The pink filter's gain lifts the low end well above the white level.
    EXPECT_GT (deviationOf (p->pinkNoiseRing), 2.0 * deviationOf (p->whiteNoiseRing));

    std::set<int> positions;

    for (auto* module : p->getVoices())
    {
        EXPECT_EQ (module->rateAndTables().pinkNoiseRing, p->pinkNoiseRing.data());
        EXPECT_EQ (module->rateAndTables().whiteNoiseRing, p->whiteNoiseRing.data());

        for (const int position : { module->stages().controlStage.noiseAt, module->stages().controlStage.drift1At, module->stages().controlStage.drift2At })
        {
            EXPECT_GE (position, 0);
            EXPECT_LT (position, UlkaAudioProcessor::driftRingLength);
            positions.insert (position);
        }
    }

    // 24 distinct read positions: no two modules, and no two sources in a
    // module, drift alike.
    EXPECT_EQ (positions.size(), 24u);
    // Pins the first and the last read positions exactly, so any change to how the positions are
    // assigned shows up here.
    EXPECT_EQ (p->getVoices()[0]->stages().controlStage.noiseAt, 23);
    EXPECT_EQ (p->getVoices()[7]->stages().controlStage.drift2At, 29150);
}

TEST (ProcessorConstruction, TwoInstancesDriftDifferently)
{
    auto a = makeProcessor();
    auto b = makeProcessor();
    // Both the generator state and a sample of the filled ring must differ, so two instances are
    // not seeded alike.
    EXPECT_NE (a->driftNoise.state, b->driftNoise.state);
    EXPECT_NE (a->whiteNoiseRing[100], b->whiteNoiseRing[100]);
}

TEST (ProcessorConstruction, DelayLinesArePairedAndEffectsStartBypassed)
{
    auto p = makeProcessor();
    auto& lines = p->effects.delayLines;

    EXPECT_EQ (lines[0].crossSource, &lines[1].lastOutput);
    EXPECT_EQ (lines[1].crossSource, &lines[0].lastOutput);
    EXPECT_EQ (lines[2].crossSource, &lines[3].lastOutput);
    EXPECT_EQ (lines[3].crossSource, &lines[2].lastOutput);

    for (const auto& line : lines)
    {
        EXPECT_FALSE (line.jumpOnChange);
        EXPECT_TRUE (line.highPassOn);
        EXPECT_DOUBLE_EQ (line.highPassGain, 1.0);
        EXPECT_DOUBLE_EQ (line.highPassFeedback, 1.0);
        EXPECT_LE (line.feedback, 0.97);
        // The damping coefficient and its complement must sum to exactly one.
        EXPECT_DOUBLE_EQ (line.dampingComplement + line.dampingCoefficient, 1.0);
    }

    EXPECT_TRUE (p->effects.bypassed);
    EXPECT_EQ (p->effects.delaySplit, 1);

    for (const auto& clipper : p->outputStage.clippers)
        EXPECT_EQ (clipper.coefficients, SoftClip::outputCoefficients);
}

// Run under AddressSanitizer in CI: every instance must take down all it built.
TEST (ProcessorConstruction, TwentyInstancesInARowBuildAndTearDownCleanly)
{
    using Clock = std::chrono::steady_clock;
    double slowestMs = 0.0;

    for (int i = 0; i < 20; ++i)
    {
        // Times only the construction, using steady_clock so that wall-clock adjustments cannot
        // skew the measurement.
        const auto start = Clock::now();
        auto p = makeProcessor();
        slowestMs = std::max (slowestMs, std::chrono::duration<double, std::milli> (Clock::now() - start).count());

        ASSERT_EQ (p->getVoices().size(), 8u);
        ASSERT_EQ (p->getPerInstanceState().getNumChildren(), 8);
    }

    // Records the slowest of the twenty builds, truncated to whole milliseconds, as a test
    // property.
    RecordProperty ("slowest_construction_ms", static_cast<int> (slowestMs));
}
