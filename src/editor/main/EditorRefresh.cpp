/*
 * Static helpers that drain the processor's sequencer and activity queues into lamp states, and
 * map the browser font-size setting to a scale.
 */
#include "editor/main/EditorRefresh.h"

#include <cmath>

namespace
{
void setLamp (KwJuce_ULKA_LED* lamp, float value)
{
    // setValue repaints only when the value changes.
    if (lamp != nullptr)
        lamp->setValue (value);
}
}

void EditorRefresh::showSequencerEvents (SequencerEvents& events, const std::atomic<int>& currentStep,
                                         KwJuce_ULKA_SequencerDelayView& page)
{
    // n is fixed at the start, which bounds the loop; a failed pop ends it early.
    for (int n = events.getNumReady(); n > 0; --n)
    {
        int code = 0;

        if (! events.pop (code))
            break;

        if (code != StepSequencer::seqStepEvent && code != StepSequencer::seqHostStopEvent)
            continue;

        // The step is read when the code is handled, so codes handled in one tick light the step
        // current then, not the one each was pushed for.
        const int step = currentStep.load();

        if (code == StepSequencer::seqStepEvent)
            page.currentStep = step;

        // The lit lamp is left alone when it stays lit, so a step shown
        // again does not repaint it twice.
        const int lit = code == StepSequencer::seqStepEvent ? step : -1;

        for (size_t i = 0; i < page.stepLEDs.size(); ++i)
            setLamp (page.stepLEDs[i], static_cast<int> (i) == lit ? 1.0f : 0.0f);
    }
}

void EditorRefresh::showModuleActivity (ModuleActivity& activity, const std::array<ActivityLamps, 8>& lamps)
{
    for (int n = activity.getNumReady(); n > 0; --n)
    {
        std::pair<int, bool> update;

        if (! activity.pop (update))
            break;

        const auto [module, sounding] = update;

        // A module index outside the eight lamp sets is skipped rather than indexing past the
        // array.
        if (module < 0 || module >= static_cast<int> (lamps.size()))
            continue;

        const float value = sounding ? 1.0f : 0.0f;
        setLamp (lamps[static_cast<size_t> (module)].front, value);
        setLamp (lamps[static_cast<size_t> (module)].rear, value);
    }
}

float EditorRefresh::browserFontScale (const juce::var& setting) noexcept
{
    auto index = static_cast<double> (setting);

    // NaN must be caught here, because jlimit compares with < and would pass it through unchanged.
    if (std::isnan (index))
        index = 0.0;

    const auto narrowed = static_cast<float> (juce::jlimit (0.0, 5.0, index));
    // Examples: 3 gives 1.3, 9 is clamped to 5 and gives 1.5, and -2 gives 1.0.
    return static_cast<float> (1.0 + 0.1 * static_cast<double> (narrowed));
}
