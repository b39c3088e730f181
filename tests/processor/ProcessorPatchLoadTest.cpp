#include "processor/ProcessorTestSupport.h"

#include "params/ParameterSuffix.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::renderBlocks;

juce::ValueTree patchWith (std::initializer_list<std::pair<juce::String, double>> values)
{
    juce::ValueTree patch ("patch");
    patch.appendChild (juce::ValueTree ("metadata", { { "name", "Host state" } }), nullptr);
    juce::ValueTree data ("parameter_data");
    for (const auto& [id, value] : values)
        data.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
    patch.appendChild (data, nullptr);
    return patch;
}
}

// A host that restores its state on its own thread and then renders offline
// runs no message loop: the patch must still reach the engine.
TEST (ProcessorPatchLoad, ARestoreOffTheMessageThreadReachesTheEngineWithoutAMessageLoop)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);
    renderBlocks (*p, 60);
    ASSERT_FLOAT_EQ (p->lowerVolume, 1.0f);

    std::thread host ([&p]
    {
        auto patch = patchWith ({ { ParameterSuffix::Global::LowerModuleAmp, 0.25 } });
        p->getPatchManager().restoreState (patch);
    });
    host.join();

    EXPECT_FALSE (p->isPatchLoading());
    EXPECT_TRUE (p->isPatchNameToShow());

    // The smoothed level takes its ramp over the following blocks.
    renderBlocks (*p, 60);
    EXPECT_NEAR (p->lowerVolume, 0.25f, 1.0e-4f);
}

TEST (ProcessorPatchLoad, TheDrainWaitsWhileAPatchIsBeingApplied)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);
    renderBlocks (*p, 60);

    // Stand in for the middle of a load: the hold is on, values are changing.
    p->prePatchChange (&p->getPatchManager());
    ulka::test::setHostValue (*p, ParameterSuffix::Global::LowerModuleAmp, 0.5f);
    renderBlocks (*p, 60);
    EXPECT_FLOAT_EQ (p->lowerVolume, 1.0f);

    p->patchApplied (&p->getPatchManager());
    renderBlocks (*p, 60);
    EXPECT_NEAR (p->lowerVolume, 0.5f, 1.0e-4f);
}
