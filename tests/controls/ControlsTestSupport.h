#pragma once

#include "controls/GUIAttachment.h"
#include "controls/KwJuce_TextDisplay.h"
#include "patchstore/Paths.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace ulka::test
{
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A mouse event on component at (x, y) in its own coordinates.
inline juce::MouseEvent mouseAt (juce::Component& component, float x, float y,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> where { x, y };
    const auto now = juce::Time::getCurrentTime();
    return { source, where, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, where, now, clicks, false };
}

// Paints a component (and its children) into a new image.
inline juce::Image renderComponent (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

// Records host gestures and parameter changes as a host sees them.
struct GestureRecorder : juce::AudioProcessorListener
{
    struct Event
    {
        int index;
        bool begin;
    };

    // Hosts call these from any thread.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        changes.push_back (index);
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        gestures.push_back ({ index, true });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        gestures.push_back ({ index, false });
    }

    int changesOf (int index) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return (int) std::count (changes.begin(), changes.end(), index);
    }

    int count (int index, bool begin) const
    {
        const std::lock_guard<std::mutex> guard (lock);
        int n = 0;

        for (const auto& e : gestures)
            if (e.index == index && e.begin == begin)
                ++n;

        return n;
    }

    mutable std::mutex lock;
    std::vector<int> changes;
    std::vector<Event> gestures;
};

// A real processor with the editor's one read-out, and helpers to bind
// controls to its parameters the way the panels do. The CC mapping file is
// removed before and after, so that no test sees another's mappings.
class ProcessorWithDisplay
{
public:
    ProcessorWithDisplay()
    {
        mappingFile().deleteFile();
        processor = std::make_unique<UlkaAudioProcessor>();
        display = std::make_unique<KwJuce_TextDisplay> (*processor);
        display->setBounds (0, 0, 541, 68);
        processor->addListener (&recorder);
    }

    ~ProcessorWithDisplay()
    {
        processor->getMidiCCHandler().clearLearnTargetControl();
        processor->removeListener (&recorder);
        attachments.clear();
        views.clear();
        display.reset();
        processor.reset();
        mappingFile().deleteFile();
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) const
    {
        auto* p = processor->getParameterState().getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    // What the patch manager does around a patch load: afterwards the
    // display is to show the patch's name.
    void announcePatchLoad()
    {
        processor->prePatchChange (&processor->getPatchManager());
        processor->patchApplied (&processor->getPatchManager());
    }

    GUIAttachment& bind (KwJuce_View& view, const juce::String& id)
    {
        view.parameterID = id;
        attachments.push_back (std::make_unique<GUIAttachment> (&parameter (id), view, &processor->getUndoManager(), display.get(), false));
        return *attachments.back();
    }

    // A plain control owned by the fixture, so it outlives its bindings.
    KwJuce_View& makeView()
    {
        views.push_back (std::make_unique<KwJuce_View>());
        views.back()->setBounds (0, 0, 60, 60);
        return *views.back();
    }

    static juce::File mappingFile() { return juce::File (Paths::getPathToMidiCCXML()); }

    std::unique_ptr<UlkaAudioProcessor> processor;
    std::unique_ptr<KwJuce_TextDisplay> display;
    std::vector<std::unique_ptr<KwJuce_View>> views;
    std::vector<std::unique_ptr<GUIAttachment>> attachments;
    GestureRecorder recorder;
};
}
