#include "host/HostFixture.h"

#include <random>

namespace ulka::test
{
// A project saved from one instance reopens in another: the state travels
// through the VST3 client's own stream, and every automatable parameter comes
// back as it was.
TEST_F (HostFixture, AStateSavedFromOneInstanceRestoresIntoAnother)
{
    auto source = load (48000.0, 512);
    auto target = load (48000.0, 512);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    const auto& sourceParams = source->getParameters();
    const auto& targetParams = target->getParameters();
    ASSERT_GT (sourceParams.size(), 753);
    ASSERT_EQ (sourceParams.size(), targetParams.size());

    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    int randomised = 0;

    // The layout's 753; the client's own parameters behind them are not ours.
    for (int i = 0; i < 753; ++i)
    {
        if (! sourceParams[i]->isAutomatable())
            continue;

        sourceParams[i]->setValueNotifyingHost (unit (random));
        ++randomised;
    }

    ASSERT_EQ (randomised, 656) << "the 657 real parameters less the one that is not automatable";

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 9u);
    target->setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    for (int i = 0; i < 753; ++i)
    {
        if (! sourceParams[i]->isAutomatable())
            continue;

        // The host keeps the value it sent, the plug-in the value its range
        // snaps it to: compare what the host shows.
        EXPECT_EQ (targetParams[i]->getCurrentValueAsText(), sourceParams[i]->getCurrentValueAsText())
            << "host index " << i << " (" << sourceParams[i]->getName (64) << ")";
    }

    // Exactly: the restored instance saves the very state it was given.
    juce::MemoryBlock again;
    target->getStateInformation (again);
    EXPECT_TRUE (again == state);
}
}
