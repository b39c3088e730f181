/*
 * Numbers each open with a shared counter and wraps the caller's completion so that, when called,
 * it first checks that the counter still exists and still holds its own number. The default
 * launcher, launchNative, builds the platform chooser in the owner's slot and passes its result
 * through that wrapper.
 */
#include "editor/presets/PresetChooserSlot.h"

PresetChooserSlot::PresetChooserSlot (std::unique_ptr<juce::FileChooser>& chooserSlot)
    : launcher ([this] (const PresetChooserRequest& request, Completion deliver) { launchNative (request, std::move (deliver)); }),
      chooser (chooserSlot),
      latestRequest (std::make_shared<int> (0))
{
}

PresetChooserSlot::~PresetChooserSlot() = default;

void PresetChooserSlot::open (const PresetChooserRequest& request, Completion onChosen)
{
    // The previous chooser and its dialog go now, whatever launched them.
    chooser.reset();

    const int thisRequest = ++(*latestRequest);
    // Weak, so a pending completion never keeps the counter alive after the slot is destroyed.
    const std::weak_ptr<int> slotAlive = latestRequest;

    auto deliver = [slotAlive, thisRequest, onChosen = std::move (onChosen)] (const juce::File& file)
    {
        const auto latest = slotAlive.lock();

        // Request 3 answering after request 4 began sees 4 here and returns.
        if (latest == nullptr || *latest != thisRequest || onChosen == nullptr)
            return;

        onChosen (file);
    };

    if (launcher != nullptr)
        launcher (request, std::move (deliver));
}

void PresetChooserSlot::launchNative (const PresetChooserRequest& request, Completion deliver)
{
    chooser = std::make_unique<juce::FileChooser> (request.title, request.startLocation, request.patterns,
                                                   true, false, nullptr);

    chooser->launchAsync (request.getBrowserFlags(), [deliver = std::move (deliver)] (const juce::FileChooser& fc)
                          { deliver (fc.getResult()); });
}
