/*
 * Tests how values cross from the message thread to the audio thread. A ThreadSafeValue slot keeps
 * only the newest value and hands it to its callback once. Editor activity is queued only while an
 * editor is open. Bound parameters are queued and then drained by the next processBlock, and that
 * drain is held between prePatchChange and patchApplied. Lock properties on the per-instance
 * tree's voice nodes raise one of eight module slots at once. The module's notes().locked changes
 * only when the next block runs.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "processor/ThreadSafeValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;

// Renders one block with no MIDI, so that every queue and raised slot the processor drains per
// block is handled.
void renderOneBlock (UlkaAudioProcessor& p, int numSamples = 64)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

// Snapshot of each module lock slot's flag, in slot order; the tests compare it against eight
// entries.
std::vector<bool> raisedSlots (const UlkaAudioProcessor& p)
{
    std::vector<bool> raised;
    for (const auto& slot : p.getModuleLockSlots())
        raised.push_back (slot.flag.load());
    return raised;
}

// Builds a replacement per-instance tree with one "voice" child per pair, keeping the given order.
// The ids are strings, as a restored state stores them.
juce::ValueTree perInstanceTreeWithLocks (const std::vector<std::pair<juce::String, int>>& nodes)
{
    juce::ValueTree tree ("perInstanceState");
    for (const auto& [id, lock] : nodes)
    {
        juce::ValueTree node ("voice");
        node.setProperty ("id", id, nullptr);
        node.setProperty ("lock", lock, nullptr);
        tree.appendChild (node, nullptr);
    }
    return tree;
}
}

//==============================================================================
TEST (ThreadSafeValue, RunsTheCallbackOnceWithTheNewestValue)
{
    kestrow::ThreadSafeValue slot;
    std::vector<int> received;
    slot.callback = [&received] (int v) { received.push_back (v); };

    // A slot that was never set is not raised, so draining it runs no callback.
    slot.applyIfSet();
    EXPECT_TRUE (received.empty()); // nothing handed over yet

    slot.set (1);
    // The slot stores only one value: the second set overwrites 1 before any drain, so the
    // callback sees only 0.
    slot.set (0); // replaces the waiting value
    EXPECT_TRUE (slot.flag.load());

    slot.applyIfSet();
    // The first drain lowered the flag, so this call finds nothing and the callback count stays at
    // one.
    slot.applyIfSet();
    EXPECT_EQ (received, std::vector<int> { 0 });
    EXPECT_FALSE (slot.flag.load());
}

TEST (ThreadSafeValue, AValueSetWhileTheCallbackRunsIsAppliedNextTime)
{
    kestrow::ThreadSafeValue slot;
    std::vector<int> received;
    // Setting the slot from inside the callback must not be lost. It stays raised for the next
    // drain, which delivers 7, and the third drain finds nothing.
    slot.callback = [&] (int v)
    {
        received.push_back (v);
        if (received.size() == 1)
            slot.set (7); // the message thread writes again mid-callback
    };

    slot.set (3);
    slot.applyIfSet();
    slot.applyIfSet();
    slot.applyIfSet();
    EXPECT_EQ (received, (std::vector<int> { 3, 7 }));
}

TEST (ThreadSafeValue, ARaisedSlotWithoutCallbackIsLoweredQuietly)
{
    kestrow::ThreadSafeValue slot;
    slot.set (1);
    slot.applyIfSet();
    EXPECT_FALSE (slot.flag.load());
}

//==============================================================================
TEST (ProcessorHandOffs, ModuleActivityReachesTheEditorQueueOnlyWhileAnEditorIsOpen)
{
    auto p = makeProcessor();

    // With no editor open, the item is discarded rather than queued.
    p->writeToTavoUpdatesQueue ({ 2, true });
    EXPECT_EQ (p->getModuleActivity().getNumReady(), 0);

    p->setEditorOpen (true);
    p->writeToTavoUpdatesQueue ({ 2, true });
    p->writeToTavoUpdatesQueue ({ 5, false });
    ASSERT_EQ (p->getModuleActivity().getNumReady(), 2);

    // Items come out in the order they were written.
    std::pair<int, bool> item;
    ASSERT_TRUE (p->getModuleActivity().pop (item));
    EXPECT_EQ (item, std::make_pair (2, true));
    ASSERT_TRUE (p->getModuleActivity().pop (item));
    EXPECT_EQ (item, std::make_pair (5, false));

    p->setEditorOpen (false);
    p->writeToTavoUpdatesQueue ({ 1, true });
    EXPECT_EQ (p->getModuleActivity().getNumReady(), 0);
}

// A global engine parameter bound the way the processor binds its own: queued
// once at registration, applied by the next block, queued again by every host
// change, and held back while a patch loads.
TEST (ProcessorHandOffs, BoundGlobalParameterReachesItsCallbackThroughTheBlockDrain)
{
    auto p = makeProcessor();
    prepare (*p, 48000.0, 64);

    std::vector<float> applied;
    SimpleParam* rate = new SimpleParam ("Vibrato Rate", 5.0f, 0.1f, 12.0f, SimpleParamType::Float, false, "hz");
    // The final true queues the parameter once at registration. That queued entry reads the
    // parameter's value only when a block drains it, which is why 7 set before binding is what
    // arrives.
    p->initialiseParameter (rate, [&applied] (float v) { applied.push_back (v); }, "GlobalVibratoRate", true);

    ASSERT_FALSE (p->SimpleObject::parameters.empty());
    EXPECT_EQ (p->SimpleObject::parameters.back(), rate);
    EXPECT_EQ (rate->owner, static_cast<SimpleObject*> (p.get()));
    EXPECT_EQ (rate->parameterID, "GlobalVibratoRate");

    ulka::test::setHostValue (*p, "GlobalVibratoRate", 7.0f);     // not yet bound: unheard
    p->SimpleObject::attachJuceParameters (p->getParameterState());
    EXPECT_TRUE (applied.empty()); // registering and binding run no callback

    renderOneBlock (*p);
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_NEAR (applied.back(), 7.0f, 1e-3f);

    ulka::test::setHostValue (*p, "GlobalVibratoRate", 9.0f);
    // Between prePatchChange and patchApplied the per-block drain is skipped, so the change to 9
    // stays queued across both blocks.
    p->prePatchChange (&p->getPatchManager());
    renderOneBlock (*p);
    renderOneBlock (*p);
    EXPECT_EQ (applied.size(), 1u) << "the drain must wait while a patch loads";

    ulka::test::setHostValue (*p, "GlobalVibratoRate", 10.0f);
    p->patchApplied (&p->getPatchManager());
    renderOneBlock (*p);
    // Two entries were queued, one for 9 and one for 10. Both read the current value at drain
    // time, so each delivers 10.
    ASSERT_EQ (applied.size(), 3u); // both queued changes, in order, in one block
    EXPECT_NEAR (applied[1], 10.0f, 1e-3f);
    EXPECT_NEAR (applied[2], 10.0f, 1e-3f);

    renderOneBlock (*p);
    EXPECT_EQ (applied.size(), 3u);
}

TEST (ProcessorHandOffs, ParametersQueuedAtRegistrationOnlyWhenAsked)
{
    auto p = makeProcessor();
    renderOneBlock (*p);

    int calls = 0;
    SimpleParam* solo = new SimpleParam ("Lower Module Solo", 0.0f, 0.0f, 1.0f, SimpleParamType::Bool, false, "");
    // With false, nothing is queued at registration; only a later changeHook call queues the
    // parameter.
    p->initialiseParameter (solo, [&calls] (float) { ++calls; }, "LowerModuleSolo", false);
    renderOneBlock (*p);
    EXPECT_EQ (calls, 0);

    ASSERT_TRUE (static_cast<bool> (solo->changeHook));
    solo->changeHook();
    renderOneBlock (*p);
    EXPECT_EQ (calls, 1);
}

TEST (ProcessorHandOffs, ModuleLockTravelsFromTheTreeToItsModuleAtTheNextBlock)
{
    auto p = makeProcessor();
    renderOneBlock (*p);

    // The property change reaches the processor's tree listener straight away. It raises slot 2
    // with value 1 but leaves the module untouched.
    p->getPerInstanceState().getChild (2).setProperty ("lock", 1, nullptr);

    const std::vector<bool> onlyThird { false, false, true, false, false, false, false, false };
    EXPECT_EQ (raisedSlots (*p), onlyThird);
    EXPECT_EQ (p->getModuleLockSlots()[2].value.load(), 1);
    EXPECT_FALSE (p->getVoices()[2]->notes().locked); // not before the audio thread has it

    // The block drains the slot into module 3's notes and lowers the flag again.
    renderOneBlock (*p);
    EXPECT_TRUE (p->getVoices()[2]->notes().locked);
    EXPECT_EQ (raisedSlots (*p), std::vector<bool> (8, false));

    for (int i : { 0, 1, 3, 4, 5, 6, 7 })
        EXPECT_FALSE (p->getVoices()[static_cast<size_t> (i)]->notes().locked) << "module " << i + 1;

    p->getPerInstanceState().getChild (2).setProperty ("lock", 0, nullptr);
    renderOneBlock (*p);
    EXPECT_FALSE (p->getVoices()[2]->notes().locked);
}

// A restored state can name any module; only 1-8 reach a slot.
TEST (ProcessorHandOffs, VoiceNodesWithoutAModuleNumberNeverReachASlot)
{
    auto p = makeProcessor();

    // Covers ids out of range, negative, non-numeric, beyond int's range, numeric rather than
    // string, and void.
    for (const juce::var& id : { juce::var ("0"), juce::var ("9"), juce::var ("-1"), juce::var ("x"),
                                juce::var ("2147483647"), juce::var (100), juce::var() })
    {
        juce::ValueTree stray ("voice");
        stray.setProperty ("id", id, nullptr);
        p->getPerInstanceState().appendChild (stray, nullptr);
        // The lock is set after the node is appended, so the listener sees it as a property change
        // on a child of the tree.
        stray.setProperty ("lock", 1, nullptr);
    }

    EXPECT_EQ (raisedSlots (*p), std::vector<bool> (8, false));
    renderOneBlock (*p);

    for (auto* module : p->getVoices())
        EXPECT_FALSE (module->notes().locked);
}

TEST (ProcessorHandOffs, RedirectedPerInstanceTreeHandsOverEveryModuleLock)
{
    auto p = makeProcessor();
    renderOneBlock (*p);

    // Assigning a whole new tree raises every slot, including those whose lock is 0. This makes
    // modules whose lock went from 1 to 0 unlock too. The node with id "12" maps to no slot.
    p->getPerInstanceState() = perInstanceTreeWithLocks ({ { "1", 0 }, { "2", 0 }, { "3", 0 }, { "4", 0 },
                                                      { "5", 1 }, { "6", 0 }, { "7", 0 }, { "8", 0 },
                                                      { "12", 1 } });

    EXPECT_EQ (raisedSlots (*p), std::vector<bool> (8, true));
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (p->getModuleLockSlots()[i].value.load(), i == 4 ? 1 : 0) << "slot " << i;

    renderOneBlock (*p);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (p->getVoices()[i]->notes().locked, i == 4) << "module " << i + 1;

    // The processor keeps listening to the tree it was redirected to.
    p->getPerInstanceState().getChild (4).setProperty ("lock", 0, nullptr);
    renderOneBlock (*p);
    EXPECT_FALSE (p->getVoices()[4]->notes().locked);
}

TEST (ProcessorHandOffs, OtherTreesAndPropertiesRaiseNoSlot)
{
    auto p = makeProcessor();

    // Only a change to the "lock" property raises a slot; changing "id" or any other property
    // raises none.
    p->getPerInstanceState().getChild (0).setProperty ("id", "2", nullptr);
    p->getPerInstanceState().getChild (1).setProperty ("colour", 1, nullptr);

    juce::ValueTree unrelated ("somethingElse");
    unrelated.setProperty ("lock", 1, nullptr);
    // A redirect to a tree that is not a per-instance state with voice nodes raises nothing, even
    // when it carries a lock property.
    p->valueTreeRedirected (unrelated);

    EXPECT_EQ (raisedSlots (*p), std::vector<bool> (8, false));
}
