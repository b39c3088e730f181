#pragma once

#include "editor/presets/PresetChooserRequest.h"

#include <functional>
#include <memory>

// Opens the editor's one file chooser for preset files, held in a slot its
// owner keeps. Every request replaces the chooser before (its dialog closes
// with it), and only the latest request ever completes: a chooser that was
// replaced, or whose opener is gone, delivers nothing.
class PresetChooserSlot
{
public:
    // Receives the chosen file, or an empty File when the user cancelled.
    using Completion = std::function<void (const juce::File&)>;

    // Shows a chooser for request and calls deliver once it is done. Tests
    // put their own here: it hands back a file or nothing, now or later.
    using Launcher = std::function<void (const PresetChooserRequest& request, Completion deliver)>;

    explicit PresetChooserSlot (std::unique_ptr<juce::FileChooser>& chooserSlot);
    ~PresetChooserSlot();

    void open (const PresetChooserRequest& request, Completion onChosen);

    // The platform's chooser by default.
    Launcher launcher;

    // The chooser the platform shows now, if any.
    juce::FileChooser* getCurrentChooser() const noexcept { return chooser.get(); }

private:
    void launchNative (const PresetChooserRequest& request, Completion deliver);

    std::unique_ptr<juce::FileChooser>& chooser;
    // Counts requests; a delivery for an older one is dropped.
    std::shared_ptr<int> latestRequest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetChooserSlot)
};
