/*
 * Checks how the instrument's patch manager turns the live parameter state into a patch's
 * parameter data, and how it builds the template for a new patch with every stored parameter at
 * its default. A full processor is built each time because the manager needs the instrument's
 * whole parameter layout. storedIds gives the expected list: the state's PARAM children whose id
 * names a parameter that is not a placeholder, in state order. The last test calls the base
 * manager's version directly, to contrast its normalised output with the plain values stored for
 * the product.
 */
#include "patchstore/BrowserIdentifiers.h"
#include "processor/PluginProcessor.h"

#include "params/KwAudioParameters.h"
#include "params/ParameterSuffix.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The product manager needs the instrument's full parameter layout; the
// processor is the one place that builds it.
std::unique_ptr<UlkaAudioProcessor> makeProcessor()
{
    return std::make_unique<UlkaAudioProcessor>();
}

void setPlain (UlkaAudioProcessor& p, const juce::String& id, float plain)
{
    // The plain value is converted to the parameter's normalised range before it is set, so
    // callers pass values such as 432 for the tuning. The ASSERT stops the test if the id does not
    // exist.
    auto* param = p.getParameterState().getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// Every parameter a patch stores, in the order of the state's children.
juce::StringArray storedIds (UlkaAudioProcessor& p)
{
    juce::StringArray ids;
    for (const auto& child : p.getParameterState().state)
    {
        auto* param = p.getParameterState().getParameter (child["id"].toString());
        // Children that are not PARAM entries, ids without a parameter and placeholder parameters
        // are all left out.
        if (child.hasType ("PARAM") && param != nullptr && dynamic_cast<Kw_AudioParameterPlaceholder*> (param) == nullptr)
            ids.add (child["id"].toString());
    }
    return ids;
}

// Returns the ids in the order the data's children appear, for comparison with storedIds.
juce::StringArray idsOf (const juce::ValueTree& data)
{
    juce::StringArray ids;
    for (const auto& child : data)
        ids.add (child["id"].toString());
    return ids;
}
}

TEST (PatchParameterData, HoldsEveryStoredParameterAsPlainValuesInStateOrder)
{
    auto p = makeProcessor();
    setPlain (*p, ParameterSuffix::Global::GlobalTune, 432.0f);
    setPlain (*p, "voice3vcfcutoff", 0.25f);

    const auto data = p->getPatchManager().getParameterDataFromTreeState();

    EXPECT_TRUE (data.hasType ("parameter_data"));
    EXPECT_EQ (data.getNumProperties(), 0);
    // A fixed count, so adding or removing a stored parameter fails here before the order check
    // below.
    ASSERT_EQ (data.getNumChildren(), 657);
    EXPECT_EQ (idsOf (data), storedIds (*p));

    for (const auto& child : data)
    {
        EXPECT_TRUE (child.hasType ("PARAM"));
        ASSERT_EQ (child.getNumProperties(), 2);
        EXPECT_EQ (child.getPropertyName (0).toString(), "id");
        EXPECT_EQ (child.getPropertyName (1).toString(), "value");
        // Every value is a double, which is written as decimal text such as "432.0".
        EXPECT_TRUE (child["value"].isDouble()) << child["id"].toString();
    }

    const auto valueOf = [&data] (const juce::String& id)
    { return data.getChildWithProperty ("id", id)["value"]; };

    // The tuning is stored as the plain 432 set above, not as its normalised position.
    EXPECT_EQ (valueOf (ParameterSuffix::Global::GlobalTune).toString(), "432.0");
    EXPECT_EQ (static_cast<double> (valueOf ("voice3vcfcutoff")), 0.25);
    // An untouched neighbour keeps its default.
    EXPECT_EQ (valueOf ("voice4vcfcutoff").toString(), "0.699999988079071");
}

// A value that reached the parameter without its listeners hearing of it is
// what the captured data holds; taking the data announces nothing, so the
// parameter state stays as it was.
TEST (PatchParameterData, ValuesComeFromTheParametersAndTakingThemAnnouncesNothing)
{
    auto p = makeProcessor();
    auto* cutoff = p->getParameterState().getParameter ("voice2vcfcutoff");
    auto* tune = p->getParameterState().getParameter (ParameterSuffix::Global::GlobalTune);

    // setValue changes the parameter without notifying its listeners, so the raw value the state
    // exposes still reads 0.7 while the parameter itself holds 0.125.
    cutoff->setValue (0.125f);
    tune->setValue (tune->convertTo0to1 (450.0f));
    ASSERT_FLOAT_EQ (p->getParameterState().getRawParameterValue ("voice2vcfcutoff")->load(), 0.7f);

    const auto data = p->getPatchManager().getParameterDataFromTreeState();

    EXPECT_EQ (static_cast<double> (data.getChildWithProperty ("id", "voice2vcfcutoff")["value"]), 0.125);
    EXPECT_NEAR (static_cast<double> (data.getChildWithProperty ("id", ParameterSuffix::Global::GlobalTune)["value"]), 450.0, 1.0e-3);

    // The raw values are still where they were, which shows that taking the data sent no
    // notification.
    EXPECT_FLOAT_EQ (p->getParameterState().getRawParameterValue ("voice2vcfcutoff")->load(), 0.7f);
    EXPECT_FLOAT_EQ (p->getParameterState().getRawParameterValue (ParameterSuffix::Global::GlobalTune)->load(), 440.0f);
}

TEST (PatchParameterData, CanBeTakenOnAHostThread)
{
    auto p = makeProcessor();
    setPlain (*p, "voice1vcfcutoff", 0.5f);

    juce::ValueTree data;
    // The data is taken on a separate thread and joined; the result must be complete, not empty.
    std::thread host ([&] { data = p->getPatchManager().getParameterDataFromTreeState(); });
    host.join();

    ASSERT_EQ (data.getNumChildren(), 657);
    EXPECT_EQ (static_cast<double> (data.getChildWithProperty ("id", "voice1vcfcutoff")["value"]), 0.5);
}

TEST (PatchTemplateWithDefaults, HoldsTheEmptyMetadataAndEveryStoredParameterAtItsDefault)
{
    auto p = makeProcessor();
    setPlain (*p, ParameterSuffix::Global::GlobalTune, 432.0f);
    setPlain (*p, "voice3vcfcutoff", 0.25f);

    // Built after two parameters were changed, so finding their defaults in the result shows that
    // the template ignores the current values.
    const auto patch = p->getPatchManager().createPatchTemplateWithDefaultParameters();

    ASSERT_TRUE (patch.hasType ("patch"));
    ASSERT_EQ (patch.getNumChildren(), 2);

    const auto metadata = patch.getChild (0);
    EXPECT_TRUE (metadata.hasType ("metadata"));
    // The metadata properties come in a fixed order and are all present even when empty.
    const juce::StringArray expectedNames { "name", "author", "collection", "notes", "category", "types", "timbres", "favourite", "instrument" };
    ASSERT_EQ (metadata.getNumProperties(), expectedNames.size());
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ (metadata.getPropertyName (i).toString(), expectedNames[i]);
    EXPECT_EQ (metadata["favourite"].toString(), "0");
    EXPECT_EQ (metadata["instrument"].toString(), "Ulka");
    EXPECT_EQ (metadata["name"].toString(), "");

    const auto data = patch.getChild (1);
    EXPECT_TRUE (data.hasType ("parameter_data"));
    ASSERT_EQ (data.getNumChildren(), 657);
    EXPECT_EQ (idsOf (data), storedIds (*p));
    // 440.0 and 0.699999988079071 are the defaults, the second being 0.7f widened to a double, not
    // the 432 and 0.25 set above.
    EXPECT_EQ (data.getChildWithProperty ("id", ParameterSuffix::Global::GlobalTune)["value"].toString(), "440.0");
    EXPECT_EQ (data.getChildWithProperty ("id", "voice3vcfcutoff")["value"].toString(), "0.699999988079071");
}

// Without a product the stored values are normalised copies of the whole state.
TEST (PatchParameterData, TheBaseManagerStoresNormalisedValuesOfTheWholeState)
{
    auto p = makeProcessor();
    setPlain (*p, ParameterSuffix::Global::GlobalTune, 450.0f);

    auto& base = static_cast<KwJuce_UniversalPatchManager&> (p->getPatchManager());
    // The qualified call skips the override and runs the base class's version.
    const auto data = base.KwJuce_UniversalPatchManager::getParameterDataFromTreeState();

    // The base version names its data savedParams and keeps one child for each child of the state.
    EXPECT_TRUE (data.hasType ("savedParams"));
    EXPECT_EQ (data.getNumChildren(), p->getParameterState().state.getNumChildren());

    auto* tune = p->getParameterState().getParameter (ParameterSuffix::Global::GlobalTune);
    // Compared with the normalised position of 450, to within 1e-6.
    EXPECT_NEAR (static_cast<double> (data.getChildWithProperty ("id", ParameterSuffix::Global::GlobalTune)["value"]),
                 tune->convertTo0to1 (450.0f), 1.0e-6);
}
