#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace ulka::test
{
// Records the property-changed messages a value tree sends, in order.
struct PropertyRecorder : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        heard.add (property.toString());
    }

    juce::StringArray heard;
};
}
