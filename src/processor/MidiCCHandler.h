#pragma once

#include "engine/framework/LockFreeQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class KwJuce_View;

// MIDI controller assignments of the instrument: learnt in the editor, kept in
// the parameter state's "MidiCCMappings" tree (which the controls watch to show
// their controller numbers), stored in "midicc.xml" (shared by every instance)
// and applied by the audio thread to every controller message.
//
// Threads: everything here runs on the message thread except the members
// marked "audio thread". The audio thread never sees the editable table:
// every edit publishes a new immutable table, which the audio thread reads
// through a hazard pointer, and old tables are freed on the message thread
// once the audio thread has let go of them. Learnt controllers reach the
// message thread through a lock-free queue.
class MidiCCHandler : public juce::Timer
{
public:
    static constexpr int numModules = 8;
    static constexpr int numDefaultMappings = 609;

    explicit MidiCCHandler (juce::AudioProcessorValueTreeState& parameterState);
    // Writes "midicc.xml".
    ~MidiCCHandler() override;

    // Loads "midicc.xml" into the "MidiCCMappings" tree and the table; without
    // a usable file the tree gets the default nodes, every one unassigned.
    // Call once, after the host parameters exist.
    void loadMappings();

    // Replaces the tree's content by that of mappings and rebuilds the table
    // from it (a restored legacy host state). The file is not written.
    void replaceMappings (const juce::ValueTree& mappings);

    //==============================================================================
    // Operations of the editor's learn switch and of the controls.

    // Arming starts the 1 ms learn step; disarming stops it and drops every
    // controller collected but not yet learnt.
    void setLearnArmed (bool shouldBeArmed);
    bool isLearnArmed() const noexcept { return learnArmed.load(); }

    // Makes parameter (shown by control) the target of the next learnt
    // controller. Returns the control that was the target before, so that
    // the caller can take its mark off.
    KwJuce_View* setLearnTarget (juce::RangedAudioParameter* parameter, KwJuce_View* control) noexcept;
    juce::RangedAudioParameter* getLearnTargetParameter() const noexcept { return learnTargetParameter.load(); }
    KwJuce_View* getLearnTargetControl() const noexcept { return learnTargetControl.load(); }
    // The editor is going; the parameter stays the target.
    void clearLearnTargetControl() noexcept { learnTargetControl.store (nullptr); }

    // Removes the assignment of this parameter: its node shows -1 and its
    // controller stops driving it at once. The file follows at the next write.
    void clearMapping (const juce::String& parameterId);

    // Removes every assignment at once: one new, empty table reaches the
    // audio thread, then every node shows -1. The file follows at the next
    // write.
    void clearAllMappings();

    // Records one assignment in the table and the tree, then writes the file.
    void emplaceMappingAndUpdateTreeState (const juce::String& parameterId,
                                           std::pair<int, juce::RangedAudioParameter*> assignment);

    // The "Mapping" node of this parameter, or an invalid tree.
    juce::ValueTree getMappingNode (const juce::String& parameterId) const;
    // The "MidiCCMappings" tree, or an invalid tree before loading.
    juce::ValueTree getMappingsTree() const;

    // Appends an unassigned "Mapping" node for parameterId to parent. The int
    // is not used.
    static void createAndAddMappingNode (const juce::String& parameterId, int, juce::ValueTree& parent);

    // The controller assigned to a parameter, or -1.
    int getAssignedController (const juce::String& parameterId) const;

    // The learn step: learns every collected controller for the target.
    void timerCallback() override;

    //==============================================================================
    // One entry of the table the audio thread reads.
    struct Mapping
    {
        juce::RangedAudioParameter* parameter = nullptr;
        // For module parameters: the module-1 parameter of the same suffix,
        // which group and offset edit modes set instead.
        juce::RangedAudioParameter* moduleOneParameter = nullptr;
        // 1-8 for module parameters, 0 for the others.
        int moduleNumber = 0;
        // Portamento and envelope times follow the controller on a cubic
        // curve, everything else linearly.
        bool cubic = false;
    };

    // Audio thread: hands a controller message to the learn step. Never waits
    // and never allocates; a message that finds the hand-off full is dropped.
    void collectForLearning (int channel, int controller, int value) noexcept;

    // Audio thread: calls visit (const Mapping&) for every assignment of this
    // controller, in parameter ID order. Never waits and never allocates.
    // One thread at a time: the table in use is marked in a single slot.
    template <typename Visitor>
    void forEachMappingOf (int controller, Visitor&& visit) const noexcept
    {
        if (controller < 0 || controller >= numControllers)
            return;

        const auto* snapshot = acquireTable();

        if (snapshot != nullptr)
        {
            const auto index = static_cast<std::size_t> (controller);

            for (auto i = snapshot->firstOf[index]; i < snapshot->firstOf[index + 1]; ++i)
                visit (snapshot->mappings[i]);
        }

        tableInUse.store (nullptr);
    }

private:
    static constexpr int numControllers = 128;

    struct Table
    {
        // Mappings of controller c are mappings[firstOf[c] .. firstOf[c + 1]).
        std::array<std::size_t, numControllers + 1> firstOf {};
        std::vector<Mapping> mappings;
    };

    struct LearnMessage
    {
        // No member initialisers: the ring needs this default-constructible
        // while the handler class is still incomplete.
        std::uint8_t channel, controller, value;
    };

    // Hazard pointer: the published table is marked in use before it is read,
    // and read again to be sure it was still the published one when marked.
    const Table* acquireTable() const noexcept
    {
        const Table* snapshot = published.load();

        for (;;)
        {
            tableInUse.store (snapshot);
            const Table* now = published.load();

            if (now == snapshot)
                return snapshot;

            snapshot = now;
        }
    }

    // Publishes the editable table to the audio thread; needs editLock held.
    void publishLocked();

    void setNodeController (const juce::String& parameterId, int controller);
    // Records an assignment without writing the file.
    void assign (const juce::String& parameterId, std::pair<int, juce::RangedAudioParameter*> assignment);
    void rebuildTableFromTree();
    void addMissingDefaultNodes();
    void writeMappingsFile() const;
    void dropCollectedMessages() noexcept;
    Mapping describe (const juce::String& parameterId, juce::RangedAudioParameter* parameter) const;

    std::atomic<bool> learnArmed { false };

    // Parameter ID -> (controller, host parameter). Message thread; guarded by
    // editLock because a host may restore its state on another thread.
    std::map<juce::String, std::pair<int, juce::RangedAudioParameter*>> assignments;
    mutable std::mutex editLock;

    std::atomic<const Table*> published { nullptr };
    mutable std::atomic<const Table*> tableInUse { nullptr };
    // Every table still alive: the published one and those the audio thread
    // may still be reading.
    std::vector<std::unique_ptr<const Table>> tables;

    std::atomic<juce::RangedAudioParameter*> learnTargetParameter { nullptr };
    std::atomic<KwJuce_View*> learnTargetControl { nullptr };

    LockFreeQueue<LearnMessage, 1024> learnCollector;
    std::vector<LearnMessage> learnBuffer;
    std::atomic<int> collectedCount { 0 };

    juce::AudioProcessorValueTreeState& parameters;
    // "EditMode" as the host has it: 0 group, 1 single, 2 offset.
    std::atomic<float>* editModeValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiCCHandler)
};
