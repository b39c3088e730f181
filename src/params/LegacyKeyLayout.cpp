#include "params/LegacyKeyLayout.h"

#include "params/ParameterSuffix.h"

namespace LegacyKeyLayout
{
namespace
{
    // Older states never held the key-scale curve: it was added to the module
    // list later, at this position.
    constexpr int positionAddedLater = 47;

    static_assert (firstTailKey == 628);
    static_assert (firstModuleKey + (numKeys - firstTailKey) == (int) ParameterSuffix::presetParameterList.size());
    static_assert (keysPerModule + 1 == (int) ParameterSuffix::TAVO::tavoParameterList.size());

    // The unprefixed list entry of a key, and the module it belongs to (0 for
    // the global keys).
    struct Entry
    {
        const juce::String* text = nullptr;
        int module = 0;
    };

    Entry lookUp (int key)
    {
        if (key < 0 || key >= numKeys)
            return {};

        if (key < firstModuleKey)
            return { &ParameterSuffix::presetParameterList[(size_t) key], 0 };

        if (key >= firstTailKey)
            return { &ParameterSuffix::presetParameterList[(size_t) (key - firstTailKey + firstModuleKey)], 0 };

        const int offset = key - firstModuleKey;
        const int position = offset % keysPerModule;
        const int listIndex = position < positionAddedLater ? position : position + 1;
        return { &ParameterSuffix::TAVO::tavoParameterList[(size_t) listIndex], offset / keysPerModule + 1 };
    }

    juce::String format (const Entry& e)
    {
        return e.module == 0 ? *e.text : ParameterSuffix::moduleParameterId (e.module, *e.text);
    }
}

juce::String entryForKey (int key)
{
    const auto e = lookUp (key);
    return e.text == nullptr ? juce::String() : format (e);
}

juce::String parameterIdForKey (int key)
{
    const auto e = lookUp (key);
    if (e.text == nullptr || *e.text == ParameterSuffix::deactivated)
        return {};
    return format (e);
}
}
