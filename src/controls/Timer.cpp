/*
 * Stops the timer when destroyed and whenever the callback asks it to.
 */
#include "controls/Timer.h"

namespace kestrow
{
Timer::~Timer()
{
    stopTimer();
}

void Timer::timerCallback()
{
    if (callback == nullptr || callback())
        stopTimer();
}
}
