/*
 * Runs kestrow::Timer on the JUCE message loop and checks when it stops: a callback that returns
 * true stops it, one that returns false keeps it running, and a timer with no callback stops at
 * its first tick.
 */
#include "controls/Timer.h"

#include <gtest/gtest.h>

namespace
{
void runFor (int milliseconds)
{
    // Timer ticks arrive only while the message loop runs, so each test pumps the loop for a fixed
    // span rather than sleeping.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
}

TEST (KestrowTimer, StopsWhenTheCallbackReturnsTrue)
{
    int ticks = 0;
    kestrow::Timer timer ([&] { return ++ticks == 3; });
    timer.startTimer (1);
    runFor (200);
    EXPECT_EQ (ticks, 3);
    EXPECT_FALSE (timer.isTimerRunning());
}

TEST (KestrowTimer, WithoutCallbackStopsAtItsFirstTick)
{
    kestrow::Timer timer;
    timer.startTimer (1);
    EXPECT_TRUE (timer.isTimerRunning());
    runFor (100);
    EXPECT_FALSE (timer.isTimerRunning());
}

TEST (KestrowTimer, KeepsRunningWhileTheCallbackReturnsFalse)
{
    int ticks = 0;
    kestrow::Timer timer;
    timer.setCallback ([&] { ++ticks; return false; });
    timer.startTimer (1);
    runFor (100);
    EXPECT_GT (ticks, 3);
    EXPECT_TRUE (timer.isTimerRunning());
}
