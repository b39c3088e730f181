#pragma once

#include <array>
#include <vector>

// One channel of fractionally read delay: a ring (262144 samples unless the
// owner asks for fewer) read with a
// four-point cubic, a read speed that glides to a new delay time (a tape-like
// pitch bend while the time changes), a slow modulation of the read point, and
// a write path with feedback, cross-feed from another line, a one-pole
// low-pass and an optional one-pole high-pass.
//
// The voice modules use two per module for their pan stage, the processor four
// for its stereo delay. Owners write the settings fields directly between
// render() calls on the audio thread; the line has no setters for them.
class InterpDelay
{
public:
    // The full ring, for delays of up to 262143 samples.
    static constexpr int ringSize = 262144;    // a power of two, so indexes wrap by mask
    static constexpr int ringMask = ringSize - 1;
    static constexpr int maxDelay = ringSize - 1;
    static constexpr int modTableSize = 2048;

    // ringSamples must be a power of two; delays are limited to one less.
    // A line that never delays far (the voice modules' pan stage) takes a
    // short ring: less memory, and the audio thread stays in cache. Its
    // owner may also name the longest delay it will ever ask for, in
    // seconds: each rate then stores the samples in only as many slots as
    // that delay (or the 10 ms minimum) needs, so that the stretch of memory
    // the line sweeps through stays in cache. Positions still run round the
    // whole ring: what the line renders is the same to the bit.
    explicit InterpDelay (int ringSamples = ringSize, double longestAskedSeconds = 0.0);

    // Sets the rate, the shortest accepted delay (10 ms) and the modulation
    // step, then re-applies the current delay time. A rate that is not a
    // positive finite number is ignored. A line with a longest delay in
    // seconds fits its slots to the rate; when their number changes, the
    // ring starts over from silence.
    void setSampleRate (double rate);

    // Asks for a new delay in whole samples, limited to minDelay..longestDelay.
    // Jumps when jumpOnChange is set or the change is 6000 samples or more,
    // otherwise glides there.
    void setDelayTime (int samples) noexcept;

    // One sample: reads the delayed value, writes *in (after feedback,
    // cross-feed and filtering) into the ring and adds lastOutput * wetGain
    // to *out.
    void render (double* in, double* out) noexcept;

    // numSamples samples of render into wet (replacing, not adding): the same
    // values and the same state afterwards. A line that neither modulates,
    // feeds back, cross-feeds nor high-passes (the voices' pan stage) takes a
    // loop without those paths, and outside glides one without the read
    // speed's bookkeeping; any other line is stepped as render steps it.
    void renderRun (const double* input, double* wet, int numSamples) noexcept;

    // A cross-feeding pair for numSamples samples, in place: each sample is
    // replaced by itself plus the line's wet output, as render does with the
    // two lines called in turn on every sample.
    static void renderPair (InterpDelay& first, InterpDelay& second, double* firstSamples, double* secondSamples,
                            int numSamples) noexcept;

    // How many samples back the line's output still depends on its input:
    // its read point, plus the modulation's swing (at most half the delay),
    // plus the interpolator's reach.
    double reachSamples() const noexcept;

    double sampleRate = 0.0;
    float dampingMin = 0.0f, dampingMax = 1.0f;

    // Allocated once here rather than held inline: 2 MB per line would make
    // every owner (and the processor with its four lines) too large to live
    // on a thread's stack. Owners clear it with std::fill.
    std::vector<double> ring;
    const int ringLength;       // ring.size()
    const int ringLengthMask;
    const int longestDelay;     // ringLength - 1

    // Position i of the ring is stored in slot i & slotMask: ringLengthMask,
    // or fewer slots for a line with a longest delay in seconds. A power of
    // two less one, so positions that differ by the ring length share a slot.
    int slotMask;

    double readPosition = 0.0;
    int writeIndex = 10;
    double delaySamples = 10.0;
    double minDelay = 0.0;

    double filterState = 0.0;
    double feedback = 0.0;
    double damping = 0.0;
    double dampingComplement = 0.0, dampingCoefficient = 0.0;

    float glideLength = 6000.0f;    // a glide's speed is 2^(surplus / glideLength)
    float glideCounter = 0.0f;      // samples the running glide has taken
    double speed = 1.0;             // read advance per sample; 1 outside glides

    // Modulation: the read point swings by a sine of modTable around the set
    // delay; its peak speed change is (modRate / 70 + modOffset) * modDepth,
    // its frequency modBaseRate + modRate Hz (modIncrement table steps per
    // sample, which the owner keeps in step with modRate).
    double modBaseRate = 0.05;
    double modPhase = 0.0;
    double modIncrement = 0.0;
    double modDepth = 0.0;
    double modOffset = 0.006;
    double modRate = static_cast<double> (0.1f);

    double wetGain = 1.0;
    bool jumpOnChange = true;
    double lastOutput = 0.0;
    double* crossSource = &lastOutput;
    double crossGain = 0.0;

    double highPassState = 0.0, highPassPreviousInput = 0.0;
    double highPassGain = 1.0, highPassFeedback = 1.0;
    bool highPassOn = false;

    bool modulationOn = true;

    // crossSource may point into this object; copies would alias it.
    InterpDelay (const InterpDelay&) = delete;
    InterpDelay& operator= (const InterpDelay&) = delete;

    // For a line whose ring holds one value throughout (its input and its
    // output have held still for longer than it reaches back, outside a
    // glide): numSamples samples of render without the reads, whose result
    // is known. The ring goes on taking the value it holds, the read point
    // and the modulation advance exactly as render would move them.
    void rest (int numSamples) noexcept;

    bool isGliding() const noexcept { return speed != 1.0; }

private:
    // One full sine cycle plus a guard entry for the interpolated read, the
    // same for every line: built once, by the first line constructed.
    using SineTable = std::array<double, modTableSize + 1>;
    static const SineTable& modTable() noexcept;

    void retarget (int target) noexcept;

    // For a line with a longest delay in seconds: the slots the rate needs.
    void fitSlots() noexcept;
    const double longestAskedSeconds;

    // The swing the modulation approaches for the current settings.
    double swingTarget() const noexcept;

    // One sample: the wet output to add to the dry signal.
    double step (double input, double swingTarget) noexcept;

    // renderRun's loop for a plain line outside glides whose read point sits
    // on a whole sample at least a run behind the write: copies the delayed
    // samples, then writes the run. Returns false, doing nothing, otherwise.
    bool renderWholeSampleRun (const double* input, double* wet, int numSamples) noexcept;

    // Whether numSamples samples of step, outside a glide, would read only
    // what was written before them: then their reads can all come first.
    bool readsClearOfWrites (int numSamples, double swingTarget) const noexcept;

    // The read half of numSamples samples of step for such a line: the
    // outputs (before the wet gain) into outputs.
    void readRun (double* outputs, int numSamples, double swingTarget) noexcept;

    // The write half for a cross-feeding pair, after both lines' readRun:
    // the samples are each sample's input, replaced by itself plus the wet
    // output. The outputs are readRun's, with the output before the run at
    // index -1.
    static void writePair (InterpDelay& first, InterpDelay& second, double* firstSamples, double* secondSamples,
                           const double* firstOutputs, const double* secondOutputs, int numSamples) noexcept;

    // Surplus still to cover by the running glide, in samples (current delay
    // minus target). The glide runs at a fixed speed and lands exactly on the
    // target once this reaches zero.
    double glideRemaining = 0.0;

    // Read-point swing of the modulation, in samples: glides towards the
    // amount the depth and rate ask for, so knob moves do not click.
    double modSwing = 0.0;
    double modSwingSmoothing = 0.0;
};
