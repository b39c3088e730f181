/*
 * Checks the EditorRefresh functions that carry processor state into lamps. showSequencerEvents
 * drains the sequencer event queue into a sequencer page's step lamps, and showModuleActivity
 * drains module activity pairs into a front and a rear lamp per module. browserFontScale turns a
 * stored setting into a font scale. RefreshRig pushes codes or pairs into the processor's queues
 * and then calls one function as a single tick. Each lamp holds a RepaintCounter as its cached
 * image, so a test can tell whether a tick repainted anything. One test runs processBlock on its
 * own thread to see the step lamp move.
 */
#include "editor/main/EditorRefresh.h"
#include "processor/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace
{
// Counts the repaints asked of a visible component: a repaint reaches the
// component's cached image before anything else.
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Each call counts one repaint request, whether it covers the whole image or only an area.
    bool invalidateAll() override { ++repaints; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return true; }
    void releaseResources() override {}

    int repaints = 0;
};

// The processor's queues, the sequencer page's step lamps and a front and a
// rear activity lamp per module, every lamp's repaints counted.
struct RefreshRig
{
    RefreshRig()
    {
        // Each lamp is sized and shown so that repaints reach its cached image. The counter's
        // pointer is kept before the lamp takes ownership of it.
        for (auto* lamp : allLamps())
        {
            lamp->setSize (20, 20);
            lamp->setVisible (true);
            auto counter = std::make_unique<RepaintCounter>();
            counters.push_back (counter.get());
            lamp->setCachedComponentImage (counter.release());
        }

        // Entry m pairs module m's front and rear lamps, the shape showModuleActivity expects.
        for (size_t m = 0; m < 8; ++m)
            lamps[m] = { &front[m], &rear[m] };
    }

    std::vector<KwJuce_ULKA_LED*> allLamps()
    {
        // The step lamps come first, then the front and rear lamp of each module in turn.
        std::vector<KwJuce_ULKA_LED*> all (page.stepLEDs.begin(), page.stepLEDs.end());
        for (size_t m = 0; m < 8; ++m)
        {
            all.push_back (&front[m]);
            all.push_back (&rear[m]);
        }
        return all;
    }

    // All codes are queued and the step stored before one call, so a single tick sees them
    // together and reads the step from seqCurrentStep.
    void sequencerTick (std::initializer_list<int> codes, int step)
    {
        for (const int code : codes)
            p->getSequencerEvents().push (code);
        p->getSequencer().seqCurrentStep.store (step);
        EditorRefresh::showSequencerEvents (p->getSequencerEvents(), p->getSequencer().seqCurrentStep, page);
    }

    void activityTick (std::initializer_list<std::pair<int, bool>> updates)
    {
        for (const auto& update : updates)
            p->getModuleActivity().push (update);
        EditorRefresh::showModuleActivity (p->getModuleActivity(), lamps);
    }

    // Indices of the lit step lamps.
    std::vector<int> litSteps() const
    {
        std::vector<int> lit;
        for (size_t i = 0; i < page.stepLEDs.size(); ++i)
            if (page.stepLEDs[i]->getEffectiveValue() != 0.0f)
                lit.push_back (static_cast<int> (i));
        return lit;
    }

    int totalRepaints() const
    {
        int total = 0;
        for (const auto* counter : counters)
            total += counter->repaints;
        return total;
    }

    // Declared first, because the page is constructed from it.
    std::unique_ptr<UlkaAudioProcessor> p = ulka::test::makeProcessor();
    KwJuce_ULKA_SequencerDelayView page { *p };
    std::array<KwJuce_ULKA_LED, 8> front, rear;
    std::array<EditorRefresh::ActivityLamps, 8> lamps;
    std::vector<RepaintCounter*> counters;
};
}

TEST (EditorRefresh, SequencerCodesDriveTheStepLamps)
{
    struct Case
    {
        const char* what;
        int litBefore, stepBefore;
        std::initializer_list<int> codes;
        int step;
        std::vector<int> lit;
        int currentStep;
    };

    // A litBefore of -1 lights no lamp beforehand. In these cases 8 lights the current step and
    // makes it the page's step, and 9 darkens the lit lamp. For example, lamp 1 lit, then codes 9,
    // 8 with step 5, ends with only lamp 5 lit and step 5. Unknown codes leave lamp 4 and step 4
    // as they were.
    const Case cases[] {
        { "8, 8, 9 ends dark", -1, 0, { 8, 8, 9 }, 3, {}, 3 },
        { "9, 8 lights the current step", 1, 1, { 9, 8 }, 5, { 5 }, 5 },
        // Every 8 reads the step current when handled.
        { "8, 8 light one lamp", 6, 6, { 8, 8 }, 2, { 2 }, 2 },
        { "9 alone keeps the page's step", 4, 4, { 9 }, 7, {}, 4 },
        { "unknown codes change nothing", 4, 4, { 0, 7, 10, -8 }, 1, { 4 }, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RefreshRig rig;
        ASSERT_EQ (rig.page.stepLEDs.size(), 8u);
        if (c.litBefore >= 0)
            rig.page.stepLEDs[static_cast<size_t> (c.litBefore)]->setValue (1.0f);
        rig.page.currentStep = c.stepBefore;

        rig.sequencerTick (c.codes, c.step);

        EXPECT_EQ (rig.litSteps(), c.lit);
        EXPECT_EQ (rig.page.currentStep, c.currentStep);
        // The queue is drained in every case, unknown codes included.
        EXPECT_EQ (rig.p->getSequencerEvents().getNumReady(), 0);
    }
}

TEST (EditorRefresh, ActivityLampsFollowTheModulesOnBothPanels)
{
    RefreshRig rig;

    // Module indices run from 0 to 7, and each pair sets both panels' lamps for that module.
    rig.activityTick ({ { 0, true }, { 7, true } });
    for (size_t m = 0; m < 8; ++m)
    {
        const bool on = m == 0 || m == 7;
        EXPECT_EQ (rig.front[m].getEffectiveValue(), on ? 1.0f : 0.0f) << m;
        EXPECT_EQ (rig.rear[m].getEffectiveValue(), on ? 1.0f : 0.0f) << m;
    }

    // On and off within one tick: set on, then off again, and dark at the end.
    const int before = rig.totalRepaints();
    rig.activityTick ({ { 2, true }, { 2, false } });
    EXPECT_EQ (rig.front[2].getEffectiveValue(), 0.0f);
    EXPECT_EQ (rig.rear[2].getEffectiveValue(), 0.0f);
    // Two lamps each changed twice, on and then off, give 4 repaints.
    EXPECT_EQ (rig.totalRepaints() - before, 4);

    // Pairs that name no module are dropped.
    rig.activityTick ({ { 8, true }, { -1, true }, { 1000, false } });
    // The count is still 4 and the queue is empty, so the dropped pairs were consumed without
    // touching any lamp.
    EXPECT_EQ (rig.totalRepaints() - before, 4);
    EXPECT_EQ (rig.p->getModuleActivity().getNumReady(), 0);
}

TEST (EditorRefresh, AnIdleTickOrARepeatedStateRepaintsNothing)
{
    RefreshRig rig;
    rig.sequencerTick ({ 8 }, 3);
    rig.activityTick ({ { 4, true } });
    ASSERT_GT (rig.totalRepaints(), 0);

    const int before = rig.totalRepaints();
    rig.sequencerTick ({}, 3);
    rig.activityTick ({});
    // Module 4 is already on and module 5 already off, so neither pair changes a lamp.
    rig.activityTick ({ { 4, true }, { 5, false } });
    // Step 3 is already lit, so lighting it again is a repeated state and repaints nothing.
    rig.sequencerTick ({ 8 }, 3);

    EXPECT_EQ (rig.totalRepaints(), before);
    EXPECT_EQ (rig.litSteps(), std::vector<int> { 3 });
}

TEST (EditorRefresh, TheStepLampMovesWhileTheSequencerRunsOnAnAudioThread)
{
    RefreshRig rig;
    auto& p = *rig.p;
    ulka::test::prepare (p, 48000.0, 512);
    p.setEditorOpen (true);
    ulka::test::setHostValue (p, "SequencerOn", 1.0f);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    // Runs the audio side in a loop, pausing 1 ms between 512-sample blocks, until the test clears
    // running.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (running.load())
        {
            p.processBlock (buffer, midi);
            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Counted in work, not in time, so that a loaded machine only takes
    // longer: eight seconds of audio hold 64 steps at 120 bpm, and a hundred
    // looks at the lamps, far more than the three steps to be seen. The clock
    // only guards against a hang.
    constexpr int eightSeconds = 8 * 48000 / 512;
    std::set<int> seen;
    int looks = 0;
    const auto hangGuard = juce::Time::getMillisecondCounter() + 120000;
    // The loop stops once three distinct steps have been seen, or once both 750 blocks (8 × 48000
    // / 512) and 100 looks have passed, or when the two-minute guard runs out.
    while (seen.size() < 3 && (blocks.load() < eightSeconds || looks < 100)
           && juce::Time::getMillisecondCounter() < hangGuard)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
        ++looks;
        EditorRefresh::showSequencerEvents (p.getSequencerEvents(), p.getSequencer().seqCurrentStep, rig.page);
        const auto lit = rig.litSteps();
        // At any one look, at most one step lamp may be lit.
        EXPECT_LE (lit.size(), 1u);
        if (lit.size() == 1)
            seen.insert (lit.front());
    }

    // The audio thread is stopped and joined before the processor is touched again and before the
    // rig is destroyed.
    running.store (false);
    audio.join();
    p.setEditorOpen (false);

    EXPECT_GE (seen.size(), 3u);
}

TEST (EditorRefresh, BrowserFontScaleFollowsTheSettingWithinItsChoices)
{
    struct Case { juce::var setting; float scale; };
    // The expected values follow 1 + setting / 10, held within 1.0 to 1.5. For example, 3 gives
    // 1.3 and 2.5 gives 1.25, while 7 and 1e300 give 1.5. NaN, a string and a void var all give
    // 1.0.
    const Case cases[] {
        { 0, 1.0f }, { 3, 1.3f }, { 5, 1.5f }, { 2.5, 1.25f },
        // A damaged or hand-edited settings file.
        { 7, 1.5f }, { -2, 1.0f }, { 1.0e300, 1.5f }, { -std::numeric_limits<double>::infinity(), 1.0f },
        { std::numeric_limits<double>::quiet_NaN(), 1.0f }, { "large", 1.0f }, { juce::var(), 1.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorRefresh::browserFontScale (c.setting), c.scale) << c.setting.toString();
}
