#include "support/TestEnvironment.h"

#include "patchstore/Paths.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    // Before any thread starts: read-only folders are mounts that must end
    // with this process.
    ulka::test::enterPrivateMountNamespace();

    // Before anything of JUCE's asks for a user folder.
    const auto sandbox = ulka::test::isolateUserFolders();
    // Factory content is looked for here rather than in the machine's folder.
    Paths::setCommonApplicationDataFolderForTesting (juce::File (sandbox + "/common"));

    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
