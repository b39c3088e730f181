#pragma once

#include "controls/KwJuce_ULKA_LED.h"
#include "processor/PluginProcessor.h"
#include "sequencer/KwJuce_ULKA_SequencerDelayView.h"

#include <array>
#include <atomic>
#include <utility>

// What the main component's 16 ms timer shows of the running engine, taken
// from the processor's two editor queues: the sequencer's step lamps and the
// modules' activity lamps. Each call handles the entries queued when it
// starts (entries pushed meanwhile wait for the next tick, so it never
// chases a busy producer); lamps repaint only when their value changes, so
// an idle tick paints nothing. No allocation, no lock. Message thread.
class EditorRefresh
{
public:
    using SequencerEvents = LockFreeQueue<int, UlkaAudioProcessor::queueCapacity>;
    using ModuleActivity = LockFreeQueue<std::pair<int, bool>, UlkaAudioProcessor::queueCapacity>;

    // The activity lamps of one module, on its front and its rear panel.
    struct ActivityLamps
    {
        KwJuce_ULKA_LED* front = nullptr;
        KwJuce_ULKA_LED* rear = nullptr;
    };

    // 8 (a new step): lights the lamp of the step current when the code is
    // handled, not when it was pushed, and records it as the page's current
    // step; 9 (stopped by the host): all lamps off, the step kept. Other
    // codes are ignored.
    static void showSequencerEvents (SequencerEvents& events, const std::atomic<int>& currentStep,
                                     KwJuce_ULKA_SequencerDelayView& page);

    // (module index 0-7, sounding): both of the module's lamps follow,
    // whichever panel shows. Pairs naming no module are ignored.
    static void showModuleActivity (ModuleActivity& activity, const std::array<ActivityLamps, 8>& lamps);

    // The browser's font scale for the user setting "zuzFontSize", the index
    // 0-5 of the choices "100%" to "150%": 1 + 0.1 x index. A value outside
    // 0..5 (a hand-edited settings file) is clamped first; one that is no
    // number counts as 0.
    static float browserFontScale (const juce::var& setting) noexcept;
};
