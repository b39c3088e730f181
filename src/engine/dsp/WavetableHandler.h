#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// The instrument's bank of precomputed tables: single-cycle waves, the LFO
// shapes and the response curves. Built once by the processor before any
// voice module exists, then only read (lock-free, from any thread), so the
// modules share one copy through a pointer.
class WavetableHandler
{
public:
    static constexpr int TableLength = 65536;
    static constexpr int lastIndex = TableLength - 1;   // also the mask of a table index
    static constexpr int numTables = 67;
    static constexpr int numWaves = 42;
    static constexpr int numWaveNames = 20;
    static constexpr int numLfoWaves = 6;
    static constexpr int numResponseCurves = 18;
    static constexpr int linearCurveTable = 52;

    // A short list filled once and read by index. at() throws
    // std::out_of_range like the standard containers, so reading a list
    // before the bank is built, or past its end, is an error, not garbage.
    template <typename T, std::size_t Capacity>
    class FixedList
    {
    public:
        std::size_t size() const noexcept { return count; }
        bool empty() const noexcept { return count == 0; }

        const T& at (std::size_t index) const
        {
            if (index >= count)
                throw std::out_of_range ("WavetableHandler list index out of range");

            return items[index];
        }

        const T* begin() const noexcept { return items.data(); }
        const T* end() const noexcept { return items.data() + count; }

    private:
        friend class WavetableHandler;

        void append (const T& item) noexcept
        {
            if (count < Capacity)
                items[count++] = item;
        }

        std::array<T, Capacity> items {};
        std::size_t count = 0;
    };

    using WaveList = FixedList<const float*, numWaves>;
    using NameList = FixedList<const char*, numWaveNames>;
    using LfoList = FixedList<const float*, numLfoWaves>;

    // What getWave hands out; the caller owns it. Only data and length are
    // read; the other fields keep the record's established layout.
    struct Wave
    {
        const float* data = nullptr;
        std::int64_t length = 0;
        std::string name { "empty" };
        std::string description { "empty" };
        std::int64_t value1 = 0;
        std::int64_t value2 = 0;
    };

    // Takes the memory for all tables in one block; the contents are only
    // meaningful after initialiseWaveforms.
    WavetableHandler();
    ~WavetableHandler();

    // Computes every table and fills the three lists. Once built the bank
    // never changes: a second call does nothing, because modules may already
    // be reading it from the audio thread.
    void initialiseWaveforms() noexcept;

    bool isInitialised() const noexcept { return ! waveList.empty(); }

    // The process's one bank, built by the first call (thread-safe) and then
    // shared by every instance: it is 17 MB of read-only tables. Building it
    // takes numNoiseDraws numbers from the engine's random generator; every
    // later call moves the generator on by as many, so that each instance's
    // own draws (tuning offsets, phases) stay those it had with a bank of its
    // own.
    static WavetableHandler& shared();
    static constexpr int numNoiseDraws = TableLength;

    // The LFO's table waves (Triangle .. Square) times standardLfoDepth, the
    // depth every module starts with, one TableLength slot each, then one
    // zero slot: numLfoWaves slots. Built with the bank; null before.
    static constexpr float standardLfoDepth = 0.4f;
    const float* getScaledLfoTables() const noexcept
    {
        return isInitialised() ? tables[static_cast<std::size_t> (numTables)].data() : nullptr;
    }

    // Table 0 (the cosine) with its length, whatever the index. Throws
    // std::out_of_range before the bank is built.
    Wave getWave (int index) const;

    // Table k, 0..66; any other number gives the linear curve rather than a
    // stray pointer.
    const float* getTable (int tableNumber) const noexcept;

    // Response curve index 0..17: even indices are the sine family
    // sin(u*pi/2)^p, odd ones the power family u^p, with p running
    // 0.25 .. 6; anything else gives the linear curve.
    const float* getResponseCurve (int curveIndex) const noexcept;

    const WaveList& getWaveList() const noexcept { return waveList; }
    const NameList& getWaveNames() const noexcept { return waveNames; }

    // In the order of the module's "LFO Wave" options: Triangle, Sine, Ramp,
    // Half Square, Square, Noise.
    const LfoList& getLfoWaveList() const noexcept { return lfoWaveList; }

    WavetableHandler (const WavetableHandler&) = delete;
    WavetableHandler& operator= (const WavetableHandler&) = delete;
    WavetableHandler (WavetableHandler&&) = delete;
    WavetableHandler& operator= (WavetableHandler&&) = delete;

private:
    using Table = std::array<float, TableLength>;

    Table& table (int k) noexcept { return tables[static_cast<std::size_t> (k)]; }

    void buildSinusoids() noexcept;
    void buildShapes() noexcept;
    void buildResponseCurves() noexcept;
    void buildNoise() noexcept;
    void buildAdditiveWaves() noexcept;
    void buildMixedWaves() noexcept;
    void normalise (int k) noexcept;
    void fillLists() noexcept;
    void buildScaledLfoTables() noexcept;

    // 17 MB, so one heap block rather than inline: the processor keeps the
    // bank as a plain member without becoming a 17 MB object itself.
    // The scaled LFO slots follow the numTables tables in the same block.
    std::unique_ptr<Table[]> tables;
    WaveList waveList;
    NameList waveNames;
    LfoList lfoWaveList;
};
