#pragma once

#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

namespace ulka::test
{
// A processor whose sequencer is watched: it renders blocks of the sizes
// given (one sample each unless told), records every note the clock sends
// with its sample, note, velocity and target, and, at the end of each block,
// every note a module starts. At 32768 Hz and 120 bpm a quarter note is 16384
// samples, so every rate's step increment is an exact binary fraction and
// step times are whole samples.
class SequencerRig : private StepSequencer::NoteObserver
{
public:
    static constexpr double defaultSampleRate = 32768.0;
    static constexpr int samplesPerBeat = 16384;

    struct NoteOn
    {
        long sample;   // counted from the rig's first rendered sample
        int module;    // 1-8
        int note;
    };

    // One note the clock sent.
    struct NoteEvent
    {
        long sample;   // on the rig's clock
        bool on;
        int note;
        int velocity;
        bool toModule8; // else through the allocator

        bool operator== (const NoteEvent& other) const
        {
            return sample == other.sample && on == other.on && note == other.note && velocity == other.velocity
                   && toModule8 == other.toModule8;
        }
    };

    explicit SequencerRig (double rate = defaultSampleRate) : sampleRate (rate)
    {
        processor = makeProcessor();
        prepare (*processor, sampleRate, 4096);
        buffer.setSize (2, 4096);
        midi.ensureSize (4096);
        events.reserve (1 << 16);
        processor->getSequencer().seqNoteObserver = this;
        // Polyphonic, so that every note the allocator gets has a module.
        setHostValue (*processor, "KeyboardVoiceMode", 0.0f);
        settle();
    }

    ~SequencerRig() override { processor->getSequencer().seqNoteObserver = nullptr; }

    UlkaAudioProcessor& p() { return *processor; }

    // A host edit, applied (with whatever its callback sets in turn) by a
    // few blocks that do not count as recorded time.
    void set (const juce::String& id, float plainValue)
    {
        setHostValue (*processor, id, plainValue);
        settle();
    }

    // Several edits in order, applied together.
    void set (std::initializer_list<std::pair<const char*, float>> edits)
    {
        for (const auto& [id, plainValue] : edits)
            setHostValue (*processor, id, plainValue);
        settle();
    }

    void settle()
    {
        juce::AudioBuffer<float> scratch (2, 1);
        juce::MidiBuffer none;
        for (int i = 0; i < 4; ++i)
            processor->processBlock (scratch, none);
        remember();
    }

    // Switches the sequencer on with no block of its own: the first
    // recorded sample is the first in which the clock runs.
    void start() { setHostValue (*processor, "SequencerOn", 1.0f); }

    // Notes of steps 1-8.
    void setPattern (const std::array<int, 8>& notes)
    {
        for (int step = 1; step <= 8; ++step)
            setHostValue (*processor, "Sequencer" + juce::String (step), static_cast<float> (notes[static_cast<size_t> (step - 1)]));
        settle();
    }

    // Renders samples in blocks whose sizes cycle through blockSizes (the
    // last one cut short); MIDI added with key() goes into the first block.
    // With a play head attached, its position follows the rendered time
    // while it plays, as a host computes it from its sample count.
    std::vector<NoteOn> run (long samples)
    {
        std::vector<NoteOn> ons;
        const double startPosition = playHead != nullptr ? playHead->ppq : 0.0;
        long played = 0;
        size_t nextSize = 0;

        for (long done = 0; done < samples;)
        {
            const int size = static_cast<int> (std::min<long> (blockSizes[nextSize], samples - done));
            nextSize = (nextSize + 1) % blockSizes.size();

            buffer.setSize (2, size, false, false, true);
            recordFrom = clock - static_cast<long> (processor->getSequencer().seqClockSamples);
            recording = true;
            processor->processBlock (buffer, midi);
            recording = false;
            midi.clear();

            if (playHead != nullptr && playHead->playing)
            {
                played += size;
                playHead->ppq = startPosition + static_cast<double> (played) * playHead->bpm / 60.0 / sampleRate;
            }

            for (size_t m = 0; m < processor->getVoices().size(); ++m)
            {
                const int now = processor->getVoices()[m]->note;
                if (now != previous[m] && now >= 0)
                    ons.push_back ({ clock, static_cast<int> (m) + 1, now });
                if (now < 0 && previous[m] >= 0)
                    offs.push_back ({ clock, static_cast<int> (m) + 1, previous[m] });
                previous[m] = now;
            }

            clock += size;
            done += size;
        }

        return ons;
    }

    // The recorded note-ons, or note-offs, in order.
    std::vector<NoteEvent> eventsOf (bool on) const
    {
        std::vector<NoteEvent> chosen;
        for (const auto& e : events)
            if (e.on == on)
                chosen.push_back (e);
        return chosen;
    }

    void key (bool down, int note, int velocity = 100)
    {
        midi.addEvent (down ? juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (velocity))
                            : juce::MidiMessage::noteOff (1, note), 0);
    }

    // The note of each recorded start, in order.
    static std::vector<int> notesOf (const std::vector<NoteOn>& ons)
    {
        std::vector<int> notes;
        for (const auto& on : ons)
            notes.push_back (on.note);
        return notes;
    }

    void attachPlayHead()
    {
        playHead = std::make_unique<ScriptedPlayHead>();
        processor->setPlayHead (playHead.get());
    }

    const double sampleRate;
    std::vector<int> blockSizes { 1 };
    long clock = 0;
    // Every module that fell silent, with the note it had, since the rig began.
    std::vector<NoteOn> offs;
    // Every note the clock sent while run() rendered.
    std::vector<NoteEvent> events;
    std::unique_ptr<ScriptedPlayHead> playHead;

private:
    void sequencerNote (std::int64_t sample, bool isOn, int note, int velocity, bool toModule8) noexcept override
    {
        if (recording)
            events.push_back ({ static_cast<long> (sample) + recordFrom, isOn, note, velocity, toModule8 });
    }

    void remember()
    {
        for (size_t m = 0; m < processor->getVoices().size(); ++m)
            previous[m] = processor->getVoices()[m]->note;
    }

    std::unique_ptr<UlkaAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::array<int, 8> previous {};
    bool recording = false;
    long recordFrom = 0;
};
}
