#include "editor/PropertyRecorder.h"
#include "editor/window/EditorSizeRules.h"
#include "params/StateIdentifiers.h"

#include <gtest/gtest.h>

namespace
{
using Size = EditorSizeRules::Size;

// Sets the user area every size rule reads, for one test.
struct UserAreaForTest
{
    explicit UserAreaForTest (juce::Rectangle<int> area) { EditorSizeRules::setUserAreaForTesting (area); }
    ~UserAreaForTest() { EditorSizeRules::setUserAreaForTesting (std::nullopt); }
};

juce::ValueTree settingsWithSize (int width, int height)
{
    auto settings = Constants::createDefaultUserSettings().createCopy();
    settings.setProperty ("width", width, nullptr);
    settings.setProperty ("height", height, nullptr);
    return settings;
}
}

TEST (EditorSizeRules, OpeningSizeFollowsTheUserAreaAndTheStoredSize)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> area;
        Size stored, opens;
        bool storesAtOnce;
    };

    const Case cases[] {
        { "user area 875 high, nothing stored", { 0, 0, 1400, 875 }, { 0, 0 }, { 988, 612 }, true },
        { "user area 1055 high", { 0, 25, 1920, 1055 }, { 0, 0 }, { 1191, 738 }, true },
        { "user area 1000 high", { 0, 0, 1600, 1000 }, { 0, 0 }, { 1130, 700 }, true },
        { "the test display, 1920 x 1080", { 0, 0, 1920, 1080 }, { 0, 0 }, { 1220, 756 }, true },
        { "just tall enough for the minimum", { 0, 0, 1280, 789 }, { 0, 0 }, { 891, 552 }, true },
        // 632 x 392 and 890 x 551 would be computed: below the minimum.
        { "800 x 560 display", { 0, 0, 800, 560 }, { 0, 0 }, { 891, 552 }, true },
        { "one pixel short of the minimum", { 0, 0, 1280, 788 }, { 0, 0 }, { 891, 552 }, true },
        // A stored size is applied as it stands, even beyond the display.
        { "stored 3000 x 1000", { 0, 0, 1400, 875 }, { 3000, 1000 }, { 3000, 1000 }, false },
        { "stored 1400 x 867", { 0, 0, 800, 560 }, { 1400, 867 }, { 1400, 867 }, false },
        { "stored exactly the minimum", { 0, 0, 1920, 1080 }, { 891, 552 }, { 891, 552 }, false },
        // Below the minimum on either side it counts as no stored size.
        { "stored 500 x 0", { 0, 0, 1920, 1080 }, { 500, 0 }, { 1220, 756 }, true },
        { "stored height below the minimum", { 0, 0, 1920, 1080 }, { 1200, 551 }, { 1220, 756 }, true },
        { "stored width below the minimum", { 0, 0, 1920, 1080 }, { 890, 700 }, { 1220, 756 }, true },
        { "stored negative sizes", { 0, 0, 1400, 875 }, { -5, -5 }, { 988, 612 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        UserAreaForTest area (c.area);
        auto settings = settingsWithSize (c.stored.width, c.stored.height);
        ulka::test::PropertyRecorder counter;
        settings.addListener (&counter);

        const auto opens = EditorSizeRules::openingSize (settings);

        EXPECT_EQ (opens.width, c.opens.width);
        EXPECT_EQ (opens.height, c.opens.height);

        const Size inSettings { settings["width"], settings["height"] };
        EXPECT_EQ (inSettings.width, c.storesAtOnce ? c.opens.width : c.stored.width);
        EXPECT_EQ (inSettings.height, c.storesAtOnce ? c.opens.height : c.stored.height);
        // Stored with notification, so the processor's settings listener hears it.
        EXPECT_EQ (counter.heard.contains ("width"), c.storesAtOnce && c.stored.width != c.opens.width);
        EXPECT_EQ (counter.heard.contains ("height"), c.storesAtOnce && c.stored.height != c.opens.height);
    }
}

TEST (EditorSizeRules, LimitsAreNinetySevenPercentOfTheUserAreaNeverBelowTheMinimum)
{
    struct Case { juce::Rectangle<int> area; Size maximum; bool hostMayResize; };
    const Case cases[] {
        { { 0, 0, 1920, 1080 }, { 1862, 1047 }, true },
        { { 0, 25, 1920, 1055 }, { 1862, 1023 }, true },
        { { 0, 0, 1400, 875 }, { 1358, 848 }, true },
        // 776 x 543 raised to the minimum; the host may still resize.
        { { 0, 0, 800, 560 }, { 891, 552 }, true },
        { { 0, 0, 2560, 500 }, { 2483, 552 }, true },
        // 97 % is exactly the minimum on both sides: a fixed window.
        { { 0, 0, 919, 570 }, { 891, 552 }, false },
        { { 0, 0, 919, 571 }, { 891, 553 }, true },
    };

    for (const auto& c : cases)
    {
        const auto limits = EditorSizeRules::limitsFor (c.area);
        EXPECT_EQ (limits.minimum, (Size { 891, 552 })) << c.area.toString();
        EXPECT_EQ (limits.maximum, c.maximum) << c.area.toString();
        EXPECT_EQ (limits.hostMayResize, c.hostMayResize) << c.area.toString();
    }
}

TEST (EditorSizeRules, WithoutADisplayTheRulesWorkOnNineteenTwentyByTenEighty)
{
    // Headless test runs have no primary display; under Xvfb the display is
    // the test script's 1920 x 1080 screen. Either way the rules see that area.
    const auto area = EditorSizeRules::userArea();
    EXPECT_EQ (area.getWidth(), 1920);
    EXPECT_EQ (area.getHeight(), 1080);

    {
        UserAreaForTest other ({ 0, 0, 1400, 875 });
        EXPECT_EQ (EditorSizeRules::userArea(), juce::Rectangle<int> (0, 0, 1400, 875));
    }

    EXPECT_EQ (EditorSizeRules::userArea(), area);
}

TEST (EditorSizeRules, BrowserIsLaidOutAtTheBaseSizeAndScaledByTheWidth)
{
    EXPECT_EQ (EditorSizeRules::browserLayoutBounds (2551, 1580), juce::Rectangle<int> (0, 0, 2551, 1091));
    EXPECT_FLOAT_EQ (EditorSizeRules::browserScaleFor (2551), 1.0f);
    EXPECT_NEAR (EditorSizeRules::browserScaleFor (1275), 0.49980f, 0.000005f);
    EXPECT_NEAR (50.0f * EditorSizeRules::browserScaleFor (1275), 24.99f, 0.0005f);
}
