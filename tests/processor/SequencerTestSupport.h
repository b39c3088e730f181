#pragma once

#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <memory>
#include <vector>

namespace ulka::test
{
// A host's transport in closed form, for the clock's host-sync tests. The
// tempo follows a table of segments in time, each ramping linearly from one
// tempo to another (an instant change is a new segment that begins at
// another tempo; the last tempo holds after the table), and the position is
// the tempo's exact integral from the start. A loop takes the position back
// by its length in the first sample whose position reaches its end, as a
// host counting samples does; the host then cuts its block there or not.
//
// The host reports, at each block's first sample only, the true position and
// the tempo there. The rest of a block lies in the frame of that report: its
// samples' positions run on from it by the integral, also past a loop end
// the block holds, since nothing in the block tells the plug-in of the wrap.
struct HostTimeline
{
    struct Segment
    {
        double seconds;       // length
        double bpmFrom, bpmTo;
    };

    double start = 0.0;                 // quarter notes at sample 0
    std::vector<Segment> segments;
    double loopStart = 0.0;
    double loopEnd = -1.0;              // no loop when not above loopStart
    bool cutAtLoop = false;             // a block ends at the loop's end

    // A constant tempo; a linear ramp in time that then holds; an instant
    // change when the position reaches at (quarter notes, not before start).
    static HostTimeline constant (double bpm, double start)
    {
        return { start, { { 0.0, bpm, bpm } } };
    }

    static HostTimeline ramp (double from, double to, double seconds, double start)
    {
        return { start, { { seconds, from, to } } };
    }

    static HostTimeline changeAt (double from, double to, double at, double start)
    {
        return { start, { { (at - start) * 60.0 / from, from, from }, { 0.0, to, to } } };
    }

    HostTimeline looped (double from, double to, bool cut) const
    {
        auto t = *this;
        t.loopStart = from;
        t.loopEnd = to;
        t.cutAtLoop = cut;
        return t;
    }

    double bpmAt (double seconds) const
    {
        for (const auto& s : segments)
        {
            if (seconds < s.seconds)
                return s.bpmFrom + (s.bpmTo - s.bpmFrom) * seconds / s.seconds;
            seconds -= s.seconds;
        }
        return segments.back().bpmTo;
    }

    // The position without the loop: the integral of the tempo.
    double unwrappedAt (double seconds) const
    {
        double beats = start;
        for (const auto& s : segments)
        {
            const double t = std::min (seconds, s.seconds);
            if (t > 0.0)
                beats += (s.bpmFrom * t + (s.bpmTo - s.bpmFrom) * t * t / (2.0 * s.seconds)) / 60.0;
            seconds -= s.seconds;
            if (seconds <= 0.0)
                return beats;
        }
        return beats + segments.back().bpmTo * seconds / 60.0;
    }

    bool loops() const { return loopEnd > loopStart; }

    // Passes through the loop completed at this unwrapped position.
    long passesAt (double unwrapped) const
    {
        if (! loops() || unwrapped < loopEnd)
            return 0;
        return static_cast<long> (std::floor ((unwrapped - loopStart) / (loopEnd - loopStart)));
    }

    // The position the host reports at a sample.
    double positionAt (long sample, double rate) const
    {
        const double u = unwrappedAt (static_cast<double> (sample) / rate);
        return u - static_cast<double> (passesAt (u)) * (loopEnd - loopStart);
    }

    struct Block
    {
        long first;
        int samples;
        double ppq, bpm;    // as reported at the first sample
    };

    // The blocks of a run of total samples.
    std::vector<Block> blocks (double rate, int blockSize, long total) const
    {
        std::vector<Block> out;
        for (long s = 0; s < total;)
        {
            long n = std::min<long> (blockSize, total - s);
            if (cutAtLoop && loops())
            {
                const long pass = passesAt (unwrappedAt (static_cast<double> (s) / rate));
                for (long k = 1; k < n; ++k)
                    if (passesAt (unwrappedAt (static_cast<double> (s + k) / rate)) != pass)
                    {
                        n = k;
                        break;
                    }
            }
            out.push_back ({ s, static_cast<int> (n), positionAt (s, rate), bpmAt (static_cast<double> (s) / rate) });
            s += n;
        }
        return out;
    }

    // A step start the host's time line makes due, and the samples it may
    // start in, both included. A plug-in that sees the tempo only at block
    // starts runs each block at that tempo, so it may start a step early by
    // as much as that runs ahead of the host, and it may start one late, but
    // no later than the first sample of the next block: a sample more for
    // each step due with it there. optional: due after the run's end, yet
    // within the reach of its last block.
    struct DueStart
    {
        long earliest, latest;
        int note;
        double boundary;    // quarter notes, in its block's frame
        long due;           // the first sample the host's position reaches it
        bool optional = false;
        // A boundary a jump lands on is the boundary where the time line
        // left off, in the previous block's frame; a plug-in running ahead
        // there may have started it early, as the step the pattern's place
        // had in that frame.
        int notePlayedAhead = -1;
    };

    // Every step boundary the blocks' time line passes (every beatsPerStep
    // quarter notes from 0, step k of a pattern of patternLength playing note
    // firstNote + k), with the window in which it may start. Within a block
    // a boundary is due in the first sample whose position reaches it; a
    // block's first sample makes due the boundaries after its own position
    // less the host's advance over the sample before, so a block landing on
    // a boundary (a jump, a loop cut at its end) starts it, and one landing
    // further in does not. runEnd: where the run stops; blocks after it only
    // show which steps the last one might start early.
    std::vector<DueStart> dueStarts (const std::vector<Block>& all, double rate, double beatsPerStep, int patternLength,
                                     int firstNote, long runEnd) const
    {
        std::vector<DueStart> due;
        const auto unwrapped = [this, rate] (long s) { return unwrappedAt (static_cast<double> (s) / rate); };

        for (size_t k = 0; k < all.size(); ++k)
        {
            const auto& b = all[k];
            const long end = b.first + b.samples;
            const double u0 = unwrapped (b.first);
            // The frame of block k, and whether block k - 1 ran in it.
            const auto frame = [&] (long s) { return b.ppq + unwrapped (s) - u0; };
            const bool continues = k > 0 && passesAt (unwrapped (all[k - 1].first)) == passesAt (u0);
            double before = k == 0 ? b.ppq - 1.0e-9 : b.ppq - (u0 - unwrapped (b.first - 1));

            for (long s = b.first; s < end; ++s)
            {
                const double now = frame (s);
                for (auto j = static_cast<long> (std::floor (before / beatsPerStep)) + 1;
                     static_cast<double> (j) * beatsPerStep <= now; ++j)
                {
                    const double boundary = static_cast<double> (j) * beatsPerStep;
                    if (boundary <= before)
                        continue;

                    DueStart d;
                    d.boundary = boundary;
                    d.due = s;
                    d.note = firstNote + static_cast<int> (((j % patternLength) + patternLength) % patternLength);

                    // Where the block's extrapolation at its own tempo
                    // reaches the boundary (give or take the plug-in's
                    // rounding of tempo and step length), if inside it.
                    const auto reach = [&] (const Block& e, double nudge)
                    {
                        const double t = (boundary - e.ppq) / (e.bpm / 60.0 / rate);
                        const long at = e.first + std::max (0L, static_cast<long> (std::ceil (t + nudge)));
                        return at < e.first + e.samples ? at : -1L;
                    };
                    d.earliest = s;
                    for (const long at : { reach (b, -0.01), continues ? reach (all[k - 1], -0.01) : -1L })
                        if (at >= 0)
                            d.earliest = std::min (d.earliest, at);

                    if (k > 0 && ! continues && s == b.first)
                    {
                        const auto& p = all[k - 1];
                        const double left = boundary + p.ppq + u0 - unwrapped (p.first) - b.ppq;
                        const double t = (left - p.ppq) / (p.bpm / 60.0 / rate);
                        const long at = p.first + std::max (0L, static_cast<long> (std::ceil (t - 0.01)));
                        if (at < b.first)
                        {
                            const auto j2 = static_cast<long> (std::llround (left / beatsPerStep));
                            d.earliest = std::min (d.earliest, at);
                            d.notePlayedAhead = firstNote + static_cast<int> (((j2 % patternLength) + patternLength) % patternLength);
                        }
                    }

                    if (s == b.first)
                        d.latest = s;
                    else
                    {
                        const long at = reach (b, 0.01);
                        d.latest = at >= 0 ? std::max (s, at) : end;
                    }
                    if (! due.empty())
                        d.latest = std::max (d.latest, due.back().latest + 1);
                    d.optional = d.latest >= runEnd;
                    if (d.earliest < runEnd)
                        due.push_back (d);
                }
                before = now;
            }
        }
        return due;
    }
};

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
                playHead->samplePosition += size;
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

    // Whether the modules render; tests that check only the clock's notes
    // (events) may leave them silent, which is much cheaper.
    void renderModules (bool render) { processor->renderModules = render; }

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
