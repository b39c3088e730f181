#pragma once

#include "engine/framework/SimpleObject.h"
#include "engine/framework/SimpleParam.h"
#include "engine/framework/EngineParameterQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

class ulkavoice;

// The voice allocator: every keyboard and sequencer note reaches the eight
// voice modules through here. Its children are the modules in module order.
// Everything except the request* calls and legatoPortamento belongs to the
// audio thread.
class SimpleVoice : public SimpleObject
{
public:
    // Largest number of modules an allocator can hold; the modules' solo
    // handling and the split halves assume exactly this many.
    static constexpr int maxVoices = 8;
    // Held notes kept per half; reserved up front so that note events never
    // allocate.
    static constexpr int heldNoteCapacity = 127;

    SimpleVoice (int voiceCount, juce::AudioProcessorValueTreeState* state, EngineParameterQueue* queue);
    ~SimpleVoice() override;

    bool appendChild (SimpleObject* child) override;
    void initialiseParameter (SimpleParam*& param, std::function<void (float)> callback, juce::String id, bool callNow) override;

    void on (int note, int velocity, int delay) override;
    void off (int note, int delay) override;
    void reset() override;

    // Places the next group at the absolute module position 0..7.
    void setCyclePosition (int position);

    // Settings the processor's global callbacks write (audio thread). A change
    // releases every sounding module first, because held notes would
    // otherwise be released through a different half or mode and hang;
    // writing the value already set does nothing.
    void setSplitOn (bool on);
    void setSplitNote (int lowestUpperNote);
    void setDrumMode (bool on);
    void setSequencerTakesModule8 (bool takesModule8);

    // Other threads never touch the allocator directly: they leave a request
    // here and the processor applies it at the start of the next audio block
    // through applyPendingRequests().
    void requestReset() noexcept;                      // the MIDI channel changed
    void requestCyclePosition (int position) noexcept; // a module panel's play button
    void applyPendingRequests();

    // Solo bookkeeping for the modules' "Solo" callback: the count of soloed
    // modules lives here, the flags on the modules.
    int getSoloCount() const noexcept { return soloCount; }
    void setSoloCount (int count) noexcept { soloCount = count; }
    // Soloing or un-soloing module index 0..7: sets the modules' deactivated
    // and soloed flags and keeps the count.
    void setModuleSolo (int moduleIndex, bool soloOn);

    std::vector<int> lowerHeldNotes;
    std::vector<int> upperHeldNotes;
    EngineParameterQueue* parameterQueue = nullptr;
    SimpleParam* kbdModeParam = nullptr;
    bool monoMode = true;
    SimpleParam* unisonParam = nullptr;
    int voicesPerNote = 8;
    SimpleParam* continuousParam = nullptr;
    bool continuousCycling = false;
    int lowerCycleIndex = 0;
    bool legatoMode = false;
    SimpleParam* cyclePositionParam = nullptr;
    int lowerVelocity = 0;
    int lowerLastNote = -1;
    int upperLastNote = -1;
    int upperVelocity = 0;
    int voiceCount = maxVoices;
    juce::AudioProcessorValueTreeState* parameterState = nullptr;
    int soloCount = 0;
    bool sequencerTakesModule8 = false;
    int noteChannel = 0;
    bool splitOn = false;
    int splitNote = 60;
    int upperCycleIndex = 0;
    int halfOffset = 0;
    int unisonVoiceCount = 8;
    bool sustain = false;
    bool drumMode = false;
    std::atomic<bool> legatoPortamento { false };

private:
    // Where one note event lands: the half, its modules and its bookkeeping.
    struct Half
    {
        bool upper;
        int offset;      // first module of the half (0 or 4)
        int size;        // H: modules in the half
        int groupSize;   // n: modules per note
        int& cycleIndex;
        std::vector<int>& heldNotes;
        int& lastNote;
        int& lastVelocity;
    };

    Half halfFor (int eventNote);
    SimpleObject* child (int index) const noexcept;
    ulkavoice* module (int index) const noexcept;

    bool startModule (int index, int note, int velocity, int delay);
    int startGroup (const Half& half, int cycleIndex, int note, int velocity, int delay);
    void advanceCycle (Half& half);
    void releaseAllAndClear();

    void pushHeld (std::vector<int>& stack, int note);
    static void removeHeld (std::vector<int>& stack, int note);

    void polyphonicOn (Half& half, int note, int velocity, int delay);
    void monophonicOn (Half& half, int note, int velocity, int delay);
    void monophonicOff (Half& half, int note, int delay, int previousTop);

    void keyboardModeChanged();
    void unisonChanged();

    const int totalVoices;
    std::array<ulkavoice*, maxVoices> modules {};

    std::atomic<bool> resetRequested { false };
    std::atomic<int> requestedCyclePosition { -1 };

    JUCE_DECLARE_NON_COPYABLE (SimpleVoice)
};
