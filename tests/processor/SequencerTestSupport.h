#pragma once

#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

namespace ulka::test
{
// A processor whose sequencer is watched sample by sample: it renders
// one-sample blocks and records every note a module starts. At 32768 Hz and
// 120 bpm a quarter note is 16384 samples, so every rate's step increment is
// an exact binary fraction and step times are whole samples.
class SequencerRig
{
public:
    static constexpr double sampleRate = 32768.0;
    static constexpr int samplesPerBeat = 16384;

    struct NoteOn
    {
        long sample;   // counted from the rig's first rendered sample
        int module;    // 1-8
        int note;
    };

    SequencerRig()
    {
        processor = makeProcessor();
        prepare (*processor, sampleRate, 1);
        buffer.setSize (2, 1);
        midi.ensureSize (4096);
        // Polyphonic, so that every note the allocator gets has a module.
        setHostValue (*processor, "KeyboardVoiceMode", 0.0f);
        settle();
    }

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

    // Renders samples one-sample blocks; MIDI added with key() goes into the
    // first of them. With a play head attached, its position follows the
    // rendered time while it plays.
    std::vector<NoteOn> run (long samples)
    {
        std::vector<NoteOn> ons;

        for (long i = 0; i < samples; ++i)
        {
            processor->processBlock (buffer, midi);
            midi.clear();

            if (playHead != nullptr && playHead->playing)
                playHead->ppq += playHead->bpm / 60.0 / sampleRate;

            for (size_t m = 0; m < processor->voices.size(); ++m)
            {
                const int now = processor->voices[m]->note;
                if (now != previous[m] && now >= 0)
                    ons.push_back ({ clock, static_cast<int> (m) + 1, now });
                if (now < 0 && previous[m] >= 0)
                    offs.push_back ({ clock, static_cast<int> (m) + 1, previous[m] });
                previous[m] = now;
            }

            ++clock;
        }

        return ons;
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

    long clock = 0;
    // Every module that fell silent, with the note it had, since the rig began.
    std::vector<NoteOn> offs;
    std::unique_ptr<ScriptedPlayHead> playHead;

private:
    void remember()
    {
        for (size_t m = 0; m < processor->voices.size(); ++m)
            previous[m] = processor->voices[m]->note;
    }

    std::unique_ptr<UlkaAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::array<int, 8> previous {};
};
}
