#include "host/HostFixture.h"
#include "support/ParameterLayoutGolden.h"

namespace ulka::test
{
// What a VST3 host sees: the 753 layout parameters under the IDs 0..752 (the
// client numbers parameters by index), then the bypass parameter that the
// plug-in client adds itself, then the client's hidden MIDI-controller
// parameters, which are not ours to check.
TEST_F (HostFixture, ExposesTheLayoutUnderIndexIdsThenTheBypass)
{
    const auto rows = readGoldenLayout (goldenLayoutFile (ULKA_TEST_DATA_DIR));
    ASSERT_EQ (rows.size(), 753u) << "golden table unreadable or incomplete";

    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    const auto& params = plugin->getParameters();
    ASSERT_GT (params.size(), 753);

    for (const auto& row : rows)
    {
        ASSERT_GE (row.index, 0) << "malformed golden row";
        auto* p = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[row.index]);
        ASSERT_NE (p, nullptr);
        const auto where = "host index " + std::to_string (row.index) + " (" + row.id.toStdString() + ")";

        EXPECT_EQ (p->getParameterID(), juce::String (row.index)) << where;
        EXPECT_EQ (p->getName (1024), row.name) << where;
        // The default's text, whatever state the instance started in (with
        // the factory content installed it starts on the start-up patch).
        EXPECT_EQ (p->getText (p->getDefaultValue(), 1024), row.defaultText) << where;
        EXPECT_EQ (p->isAutomatable(), row.automatable) << where;
    }

    auto* bypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[753]);
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getParameterID(), "753");
    EXPECT_EQ (bypass->getName (1024), "Bypass");
    EXPECT_EQ (bypass->getCurrentValueAsText(), "Off");
    EXPECT_EQ (plugin->getBypassParameter(), params[753]);
}

// Through the VST3 interface our integers arrive stepped, the library's int
// continuous, and a set value shows the layout's own text.
TEST_F (HostFixture, HostSeesStepsAndTexts)
{
    auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_GT (params.size(), 753);

    auto* cutoff = params[104]; // module 1's filter cutoff
    cutoff->setValueNotifyingHost (1.0f);
    EXPECT_EQ (cutoff->getCurrentValueAsText(), "22000Hz");

    auto* seqRate = params[666];
    EXPECT_EQ (seqRate->getText (0.0f, 1024), "16/4");
    EXPECT_TRUE (seqRate->isDiscrete());
    EXPECT_EQ (seqRate->getNumSteps(), 16);

    EXPECT_TRUE (params[0]->isDiscrete()); // KeyboardVoiceMode, 0..2
    EXPECT_EQ (params[0]->getNumSteps(), 3);
    EXPECT_FALSE (params[55]->isDiscrete()); // GlobalOctaveShift, the library's int
}
}
