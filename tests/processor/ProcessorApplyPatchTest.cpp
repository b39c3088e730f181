/*
 * Feeds the patch manager's restoreState hand-built "patch" trees and checks what each parameter
 * holds afterwards. A patch is a ValueTree with a "metadata" child and a "parameter_data" child of
 * "PARAM" nodes, each an id and a value in plain units, not normalised ones. The tests cover
 * locked modules and sections, which keep their values; group switches, which are always kept;
 * absent parameters, which go to their defaults while tuning and meta parameters stay; the order
 * in which EditMode is set; clamping of out-of-range EditMode values; and a zero tempo restored on
 * another thread.
 */
#include "processor/ProcessorTestSupport.h"

#include "params/ParameterSuffix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace
{
namespace PS = ParameterSuffix;
using ulka::test::makeProcessor;

// Returns -1 for an id with no parameter, a value no real normalised value can equal, so a wrong
// id fails the comparison instead of crashing.
float normalised (UlkaAudioProcessor& p, const juce::String& id)
{
    auto* param = p.getParameterState().getParameter (id);
    return param != nullptr ? param->getValue() : -1.0f;
}

// Unlike normalised, this dereferences the parameter unchecked, so the id must exist.
float plainValue (UlkaAudioProcessor& p, const juce::String& id)
{
    auto* param = p.getParameterState().getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

void setNormalised (UlkaAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.getParameterState().getParameter (id);
    // ASSERT_NE in a void helper returns from this helper only; the calling test goes on.
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (value);
}

// The normalised value a parameter ends with when a patch holds the plain
// value of normalised x (stepped parameters round).
float roundTrip (UlkaAudioProcessor& p, const juce::String& id, float x)
{
    auto* param = p.getParameterState().getParameter (id);
    return param->convertTo0to1 (param->convertFrom0to1 (x));
}

// Keeps every entry except PS::deactivated, each with the prefix put in front.
template <size_t N>
juce::StringArray listedIds (const std::array<juce::String, N>& list, const juce::String& prefix = {})
{
    juce::StringArray ids;
    for (const auto& entry : list)
        if (entry != PS::deactivated)
            ids.add (prefix + entry);
    return ids;
}

juce::StringArray moduleIds (int moduleNumber)
{
    // For example, module 3 gives "voice3" followed by each listed suffix; the first test expects
    // 66 such ids.
    return listedIds (PS::TAVO::tavoParameterList, "voice" + juce::String (moduleNumber));
}

// A patch naming every host parameter, each at the plain value of normalised x.
juce::ValueTree everyParameterAt (UlkaAudioProcessor& p, float x)
{
    juce::ValueTree patch ("patch");
    patch.appendChild (juce::ValueTree ("metadata"), nullptr);
    juce::ValueTree data ("parameter_data");
    // Only ranged parameters carry an id and a range, so any other parameter is left out of the
    // patch.
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            data.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                          { "value", static_cast<double> (ranged->convertFrom0to1 (x)) } }), nullptr);
    patch.appendChild (data, nullptr);
    return patch;
}

juce::ValueTree patchOf (std::initializer_list<juce::ValueTree> params)
{
    juce::ValueTree patch ("patch");
    patch.appendChild (juce::ValueTree ("metadata"), nullptr);
    juce::ValueTree data ("parameter_data");
    // Nodes keep their given order, duplicates included, so a test can control which one
    // restoreState meets last.
    for (const auto& param : params)
        data.appendChild (param, nullptr);
    patch.appendChild (data, nullptr);
    return patch;
}

juce::ValueTree param (const juce::String& id, const juce::var& value)
{
    // The value may be a number or text; the EditMode tests use both.
    return juce::ValueTree ("PARAM", { { "id", id }, { "value", value } });
}

std::map<juce::String, float> valuesOf (UlkaAudioProcessor& p, const juce::StringArray& ids)
{
    std::map<juce::String, float> values;
    for (const auto& id : ids)
        values[id] = normalised (p, id);
    return values;
}

// Kept values are compared as the plain values a patch file records (a
// switch set to 0.8 holds "on", which reads back as 1).
std::map<juce::String, float> plainValuesOf (UlkaAudioProcessor& p, const juce::StringArray& ids)
{
    std::map<juce::String, float> values;
    for (const auto& id : ids)
        values[id] = plainValue (p, id);
    return values;
}

void expectPlainKept (UlkaAudioProcessor& p, const std::map<juce::String, float>& before)
{
    for (const auto& [id, value] : before)
        EXPECT_NEAR (plainValue (p, id), value, 1.0e-5f * std::max (1.0f, std::abs (value))) << id;
}
}

//==============================================================================
TEST (ApplyPatch, ALockedModuleKeepsAllItsValuesWhileTheOthersTakeThePatch)
{
    auto p = makeProcessor();
    // Guards the list size, so that a changed module layout is noticed before the lock check below
    // is relied on.
    ASSERT_EQ (moduleIds (3).size(), 66);

    // Modules 3 and 4 both start at 0.8: module 4 moving to 0.2 shows the patch was applied, and
    // module 3 staying shows the lock held.
    for (int module : { 3, 4 })
        for (const auto& id : moduleIds (module))
            setNormalised (*p, id, 0.8f);

    // Child 2 of the per-instance state, counting from 0, is module 3's entry; its "lock" property
    // locks that module.
    p->getPerInstanceState().getChild (2).setProperty ("lock", 1, nullptr);
    const auto before = plainValuesOf (*p, moduleIds (3));

    auto patch = everyParameterAt (*p, 0.2f);
    p->getPatchManager().restoreState (patch);

    expectPlainKept (*p, before);

    for (const auto& id : moduleIds (4))
        EXPECT_NEAR (normalised (*p, id), roundTrip (*p, id, 0.2f), 1.0e-6f) << id;
}

TEST (ApplyPatch, GroupSwitchesAreAlwaysKeptAndLockedSectionsKeepTheirValues)
{
    const juce::StringArray sequencer = listedIds (PS::Sequencer::seqParameterList);
    juce::StringArray effects = listedIds (PS::Delay::delayParameterList);
    effects.addArray (listedIds (PS::Reverb::reverbParameterList));
    ASSERT_EQ (sequencer.size(), 43);
    ASSERT_EQ (effects.size(), 26);

    const struct
    {
        const char* lockNode;
        juce::StringArray ids;
    } sections[] = { { "SequencerLockState", sequencer }, { "FXLockState", effects } };

    for (const auto& section : sections)
    {
        for (const bool locked : { true, false })
        {
            SCOPED_TRACE (juce::String (section.lockNode) + (locked ? " locked" : " unlocked"));
            auto p = makeProcessor();

            for (const auto& id : section.ids)
                setNormalised (*p, id, 0.9f);
            // Both group lock switches are turned on, and the patch holds them at 0.1; the checks
            // at the end show the patch left them alone.
            setNormalised (*p, PS::Global::UpperModuleLock, 1.0f);
            setNormalised (*p, PS::Global::LowerModuleLock, 1.0f);
            // A section lock is the "State" property of a named child of the parameter state tree,
            // not a host parameter.
            p->getParameterState().state.getChildWithName (section.lockNode).setProperty ("State", locked ? 1 : 0, nullptr);

            const auto before = plainValuesOf (*p, section.ids);
            auto patch = everyParameterAt (*p, 0.1f);
            p->getPatchManager().restoreState (patch);

            if (locked)
                expectPlainKept (*p, before);
            else
                for (const auto& id : section.ids)
                    EXPECT_NEAR (normalised (*p, id), roundTrip (*p, id, 0.1f), 1.0e-6f) << id;

            EXPECT_FLOAT_EQ (normalised (*p, PS::Global::UpperModuleLock), 1.0f);
            EXPECT_FLOAT_EQ (normalised (*p, PS::Global::LowerModuleLock), 1.0f);
        }
    }
}

TEST (ApplyPatch, AbsentParametersGoToTheirDefaultsButTuningAndMetaParametersStay)
{
    auto p = makeProcessor();

    juce::StringArray metaIds;
    for (auto* hostParam : p->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (hostParam); ranged != nullptr && ranged->isMetaParameter())
            metaIds.add (ranged->paramID);
    ASSERT_FALSE (metaIds.isEmpty());

    // Everything away from its default first; but a module lock parameter
    // locks its module, whose values a load then keeps.
    const auto isModuleLock = [] (juce::AudioProcessorParameter* hostParam)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (hostParam);
        return ranged != nullptr && ranged->paramID.startsWith ("voice") && ranged->paramID.endsWith (PS::TAVO::lock);
    };

    for (auto* hostParam : p->getParameters())
        if (! isModuleLock (hostParam))
            hostParam->setValueNotifyingHost (hostParam->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    // GlobalTune is set to 445 so that taking the patch's 432 would show.
    ulka::test::setHostValue (*p, PS::Global::GlobalTune, 445.0f);
    const auto metaBefore = valuesOf (*p, metaIds);
    const float untouchedBefore = normalised (*p, PS::Delay::DelayLFORate);

    // The unknown id and the PS::deactivated entry must be skipped without disturbing the rest of
    // the load.
    auto patch = patchOf ({ param (PS::Delay::DelayMix, 0.25),
                            param ("NoSuchParameter", 3.0),
                            param (PS::deactivated, 1.0),
                            param (PS::Delay::DelayFeedback, 0.1),
                            param (PS::Delay::DelayFeedback, 0.3),        // the last one wins
                            juce::ValueTree ("PARAM", { { "id", PS::Delay::DelayLFORate } }), // no value: kept
                            param (PS::Global::GlobalTune, 432.0) });      // never taken from a patch
    p->getPatchManager().restoreState (patch);

    EXPECT_FLOAT_EQ (plainValue (*p, PS::Delay::DelayMix), 0.25f);
    EXPECT_NEAR (plainValue (*p, PS::Delay::DelayFeedback), 0.3f, 1.0e-6f);
    // A PARAM node with an id but no value leaves that parameter as it was instead of resetting
    // it.
    EXPECT_FLOAT_EQ (normalised (*p, PS::Delay::DelayLFORate), untouchedBefore);
    EXPECT_FLOAT_EQ (plainValue (*p, PS::Global::GlobalTune), 445.0f);

    for (const auto& id : metaIds)
        EXPECT_FLOAT_EQ (normalised (*p, id), metaBefore.at (id)) << id;

    // The group locks are excluded because their switches are always kept, whatever the patch
    // holds.
    const juce::StringArray named { PS::Delay::DelayMix, PS::Delay::DelayFeedback, PS::Delay::DelayLFORate,
                                    PS::Global::GlobalTune, PS::Global::UpperModuleLock, PS::Global::LowerModuleLock };
    int resetCount = 0;
    for (auto* hostParam : p->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (hostParam);
        if (ranged == nullptr || ranged->isMetaParameter() || named.contains (ranged->paramID))
            continue;
        EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
        ++resetCount;
    }
    // A count above 600 shows that the loop really covered the bulk of the parameters.
    EXPECT_GT (resetCount, 600);
    // EditMode is absent from the patch, yet it ends at plain 1, the single-module value a load
    // sets first, rather than at the value the first loop gave it.
    EXPECT_FLOAT_EQ (plainValue (*p, PS::Global::EditMode), 1.0f);
}

TEST (ApplyPatch, EditModeStartsAtSingleModuleAndTakesThePatchValueLast)
{
    auto p = makeProcessor();
    setNormalised (*p, PS::Global::EditMode, 0.0f); // group editing before the load

    // Records every value change of every parameter in order, as index and normalised value.
    struct Recorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float value) override { events.emplace_back (index, value); }
        void parameterGestureChanged (int, bool) override {}
        std::vector<std::pair<int, float>> events;
    } recorder;

    for (auto* hostParam : p->getParameters())
        hostParam->addListener (&recorder);

    auto* editMode = p->getParameterState().getParameter (PS::Global::EditMode);
    const auto moduleValue = PS::TAVO::vcfcutoff;

    // "EditMode" comes first in the patch, and as text.
    auto patch = patchOf ({ param (PS::Global::EditMode, "2"),
                            param ("voice1" + moduleValue, 0.3),
                            param ("voice2" + moduleValue, 0.6) });
    p->getPatchManager().restoreState (patch);

    for (auto* hostParam : p->getParameters())
        hostParam->removeListener (&recorder);

    ASSERT_FALSE (recorder.events.empty());
    // The first change is EditMode set to plain 1 before any patch value; the last is the patch's
    // "2" (normalised 1), applied after the module values although the patch lists it first.
    EXPECT_EQ (recorder.events.front(), std::make_pair (editMode->getParameterIndex(), editMode->convertTo0to1 (1.0f)));
    EXPECT_EQ (recorder.events.back(), std::make_pair (editMode->getParameterIndex(), 1.0f));
    EXPECT_FLOAT_EQ (plainValue (*p, PS::Global::EditMode), 2.0f);
    EXPECT_NEAR (plainValue (*p, "voice1" + moduleValue), 0.3f, 1.0e-6f);
    EXPECT_NEAR (plainValue (*p, "voice2" + moduleValue), 0.6f, 1.0e-6f);
}

TEST (ApplyPatch, AnEditModeOutsideItsRangeIsClampedBeforeItBecomesAnInteger)
{
    auto p = makeProcessor();

    struct Case
    {
        const char* what;
        juce::var stored;
        float expected;
    };

    // Older presets and legacy chunks hold any number; beyond int's range a
    // plain conversion has no defined result.
    const Case cases[] {
        { "1e30", 1.0e30, 2.0f },
        { "-1e30", -1.0e30, 0.0f },
        { "3e12 as text", "3e12", 2.0f },
        { "-7 as text", "-7", 0.0f },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0.0f },
        { "1.7 as text", "1.7", 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto patch = patchOf ({ param (PS::Global::EditMode, c.stored) });
        // One processor serves every case; each restore sets EditMode from its own single-entry
        // patch.
        p->getPatchManager().restoreState (patch);
        EXPECT_FLOAT_EQ (plainValue (*p, PS::Global::EditMode), c.expected);
    }
}

TEST (ApplyPatch, APatchWithTempoZeroPlaysAt120OnEveryThread)
{
    for (const bool onHostThread : { false, true })
    {
        SCOPED_TRACE (onHostThread ? "host thread" : "message thread");
        auto p = makeProcessor();
        auto patch = patchOf ({ param (PS::Global::GlobalTempo, 0.0) });

        if (onHostThread)
        {
            // A plain std::thread stands in for a host thread; it is joined before anything is
            // checked.
            std::thread host ([&] { p->getPatchManager().restoreState (patch); });
            host.join();
        }
        else
        {
            p->getPatchManager().restoreState (patch);
        }

        // No message loop has run.
        EXPECT_FLOAT_EQ (plainValue (*p, PS::Global::GlobalTempo), 120.0f);
        // The loading flag is clear again as soon as restoreState returns, on either thread.
        EXPECT_FALSE (p->isPatchLoading());
    }
}
