#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

// The processor exposes the layout through its parameter state, in host
// order, with its own undo manager recording changes.
TEST (ProcessorParameterState, ExposesTheLayoutInHostOrder)
{
    UlkaAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 753);

    EXPECT_EQ (p.getParameterState().state.getType(), juce::Identifier ("savedParams"));
    EXPECT_EQ (p.getParameterState().undoManager, &p.getUndoManager());

    // A few landmarks of the host order; the full order is checked against
    // the golden table in the params tests.
    const std::pair<int, const char*> landmarks[] = {
        { 0, "KeyboardVoiceMode" }, { 92, "tavo1" }, { 104, "voice1vcfcutoff" }, { 627, "voice8VCO3LFOFREQ" },
        { 636, "SequencerOn" }, { 693, "voice1copy" }, { 744, "voice1vcfkeyscalecurve" }, { 752, "GlobalLegatoPortamento" },
    };

    for (const auto& [index, id] : landmarks)
    {
        auto* byId = p.getParameterState().getParameter (id);
        ASSERT_NE (byId, nullptr) << id;
        EXPECT_EQ (byId, params[index]) << id;
        EXPECT_EQ (byId->getParameterIndex(), index) << id;
    }
}

TEST (ProcessorParameterState, ParameterChangesAreUndoable)
{
    UlkaAudioProcessor p;
    auto* cutoff = p.getParameterState().getParameter ("voice3vcfcutoff");
    ASSERT_NE (cutoff, nullptr);
    const float before = cutoff->getValue();

    p.getUndoManager().beginNewTransaction();
    cutoff->setValueNotifyingHost (0.25f);
    // The state tree follows the parameter on the message thread's timer or
    // on demand; flushing makes the change visible to the undo manager now.
    p.getParameterState().copyState();
    EXPECT_FLOAT_EQ (cutoff->getValue(), 0.25f);

    ASSERT_TRUE (p.getUndoManager().canUndo());
    p.getUndoManager().undo();
    p.getParameterState().copyState();
    EXPECT_FLOAT_EQ (cutoff->getValue(), before);
}
