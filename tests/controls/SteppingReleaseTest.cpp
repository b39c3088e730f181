#include "controls/ButtonTestSupport.h"
#include "controls/KwJuce_ULKA_GlobalFlipImageButton.h"
#include "controls/KwJuce_ULKA_ZoomButton.h"
#include "controls/KwJuce_ULKA_ZoomImageButton.h"

#include <gtest/gtest.h>

#include <functional>

using ulka::test::click;
using ulka::test::MessageLog;
using ulka::test::mouseAt;

TEST (SteppingRelease, ZoomAndFlipAnnounceEachReleaseWithTheNewState)
{
    struct Kind
    {
        std::function<std::unique_ptr<KwJuce_Button>()> make;
        juce::String word;
    };

    const Kind kinds[] {
        { [] { return std::make_unique<KwJuce_ULKA_ZoomButton>(); }, "zoom" },
        { [] { return std::make_unique<KwJuce_ULKA_GlobalFlipImageButton>(); }, "global flip" },
    };

    for (const auto& kind : kinds)
    {
        const auto button = kind.make();
        button->setBounds (0, 0, 40, 40);
        MessageLog log (*button);
        ulka::test::ListenerCount listener;
        button->addListener (&listener);
        const auto expect = [&kind] (std::initializer_list<const char*> values)
        {
            juce::StringArray messages;

            for (const auto* v : values)
                messages.add (kind.word + "," + v);

            return messages.joinIntoString ("|");
        };

        click (*button);
        EXPECT_EQ (button->value, 1.0f);
        click (*button);
        EXPECT_EQ (button->value, 0.0f);
        EXPECT_EQ (log.take(), expect ({ "1", "0" }));

        // In learn mode the value stays and the message carries it.
        button->learnMode = true;
        for (const auto shown : { 0.0f, 1.0f })
        {
            button->value = shown;
            click (*button);
            EXPECT_EQ (button->value, shown);
        }
        EXPECT_EQ (log.take(), expect ({ "0", "1" }));
        button->learnMode = false;

        // The release does not look at the lock (a locked module can still be zoomed).
        button->locked = true;
        click (*button);
        EXPECT_EQ (log.take(), expect ({ "0" }));

        // The message is the whole announcement: no listener is told.
        EXPECT_EQ (listener.changes, 0) << kind.word;
    }
}

// The buttons that replace the push button's release keep its gesture
// pairing: a release ends exactly the gesture its press began, and none when
// the press began none (learn mode, locked), though the release itself runs.
class SteppingReleaseGestureTest : public ::testing::Test, protected ulka::test::ProcessorWithDisplay
{
};

TEST_F (SteppingReleaseGestureTest, EachReleaseEndsOnlyTheGestureItsPressBegan)
{
    const juce::String id { "voice1zoom" };
    const auto index = parameter (id).getParameterIndex();

    const std::function<std::unique_ptr<KwJuce_View>()> kinds[] {
        [] { return std::make_unique<KwJuce_ULKA_ZoomButton>(); },
        [] { return std::make_unique<KwJuce_ULKA_GlobalFlipImageButton>(); },
        [] { return std::make_unique<KwJuce_ULKA_ZoomImageButton>(); },
    };

    struct Case
    {
        const char* name;
        bool learnAtPress, lockedAtPress;
        std::function<void (KwJuce_View&)> midPress;
        int gestures;
    };

    const Case cases[] {
        { "plain", false, false, [] (KwJuce_View&) {}, 1 },
        { "learn mode", true, false, [] (KwJuce_View&) {}, 0 },
        { "locked", false, true, [] (KwJuce_View&) {}, 0 },
        { "learn mode entered mid-press", false, false, [] (KwJuce_View& v) { v.learnMode = true; }, 1 },
        { "unlocked mid-press", false, true, [] (KwJuce_View& v) { v.locked = false; }, 0 },
    };

    for (const auto& makeButton : kinds)
    {
        views.push_back (makeButton());
        auto& button = *views.back();
        button.setBounds (0, 0, 40, 40);
        bind (button, id);
        const auto kind = juce::String (typeid (button).name());
        const auto before = parameter (id).getValue();

        for (const auto& c : cases)
        {
            button.learnMode = c.learnAtPress;
            button.locked = c.lockedAtPress;
            const auto begins = recorder.count (index, true);
            const auto ends = recorder.count (index, false);

            button.mouseDown (mouseAt (button, 5, 5));
            c.midPress (button);
            button.mouseUp (mouseAt (button, 5, 5)); // where it was pressed

            EXPECT_EQ (recorder.count (index, true) - begins, c.gestures) << kind << ": " << c.name;
            EXPECT_EQ (recorder.count (index, false) - ends, c.gestures) << kind << ": " << c.name;
            button.learnMode = false;
            button.locked = false;
        }

        // They announce or call back; the button itself writes nothing.
        EXPECT_EQ (parameter (id).getValue(), before) << kind;
    }
}
