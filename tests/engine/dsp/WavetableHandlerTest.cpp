/*
 * Checks a bank of wavetables and response curves that is filled in one call. A fixture builds a
 * single WavetableHandler once for its suite, and those tests only read tables by number: sample
 * values at known phases, finite contents, response curves that start at zero and never fall, how
 * curve indices map to tables, the exact harmonic content of the additive waves, mixes scaled to a
 * peak of one, and the order of the wave and LFO lists. The unfixtured tests use fresh banks to
 * check behaviour before building, that building allocates once and a second build changes
 * nothing, and the order in which noise draws from EngineRandom.
 */
#include "engine/framework/EngineRandom.h"
#include "engine/dsp/WavetableHandler.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// N is the samples per table. The harmonic test masks with N - 1 as a modulo, which holds only for
// a power of two such as the 65536 that getWave reports.
constexpr int N = WavetableHandler::TableLength;
const double pi = std::acos (-1.0);

// One bank serves every test in the suite, so a test that wrote to a table would change what the
// later ones see.
class WavetableBank : public ::testing::Test
{
protected:
    // Building the bank takes a noticeable moment; every test here only reads it.
    static void SetUpTestSuite()
    {
        bank = std::make_unique<WavetableHandler>();
        // The tables and lists are filled only by this call; the test of a fresh bank shows the
        // lists empty and getWave throwing before it.
        bank->initialiseWaveforms();
    }

    // Releases the shared bank after the suite's last test, so its storage does not outlive the
    // suite.
    static void TearDownTestSuite() { bank.reset(); }

    // Table numbers outside the bank give the linear curve table, as the curve index test checks
    // for -1 and 67.
    static const float* t (int k) { return bank->getTable (k); }

    static std::unique_ptr<WavetableHandler> bank;
};

std::unique_ptr<WavetableHandler> WavetableBank::bank;

// Sine of sample i as a fraction of one cycle. For example, sinAt (2 * (60000 - 32768)) is the
// sine at twice the phase through the second half, the value the cases expect for tables whose
// second half runs a sine at double rate.
double sinAt (int i) { return std::sin (2.0 * pi * i / N); }
}

TEST_F (WavetableBank, KnownSampleValues)
{
    // table reads through getTable by table number; curve reads through getResponseCurve by curve
    // index.
    enum class From { table, curve };
    struct Case { From from; int number; int index; double expected; double tolerance; };

    // v = sin(pi/4) at the curves' midpoint, so v^p = 2^(-p/2).
    const auto vPow = [] (double p) { return std::pow (2.0, -p / 2.0); };

    // A tolerance of 0.0 demands the exact float. For example, table 27 at 65535 expects -1 +
    // 65535 * 2/65536 = 1 - 2^-15, a ramp stepping 2/65536 from -1. Nonzero tolerances cover
    // values that sin or pow cannot hit exactly in float.
    const Case cases[] = {
        // cosine, sine, parabolic sine (its phase divisor 65537 shows at the half and the end)
        { From::table, 0, 0, 1.0, 0.0 },
        { From::table, 0, 32768, -1.0, 0.0 },
        { From::table, 0, 16384, 0.0, 1e-7 },
        { From::table, 1, 0, 0.0, 0.0 },
        { From::table, 1, 16384, 1.0, 0.0 },
        { From::table, 1, 49152, -1.0, 0.0 },
        { From::table, 2, 0, 0.0, 0.0 },
        { From::table, 2, 16384, 1.0, 0.0 },
        { From::table, 2, 49152, -1.0, 0.0 },
        { From::table, 2, 32768, 6.1e-5, 1e-6 },
        { From::table, 2, 65535, -2.44e-4, 2e-6 },
        // shaped sinusoids
        { From::table, 4, 8192, 0.5, 1e-7 },
        { From::table, 4, 16384, 1.0, 0.0 },
        { From::table, 4, 49152, -1.0, 0.0 },
        { From::table, 5, 16384, 1.0, 0.0 },
        { From::table, 5, 49152, 0.0, 0.0 },
        { From::table, 6, 8192, 1.0, 0.0 },
        { From::table, 6, 40960, -1.0, 0.0 },
        { From::table, 7, 8192, 1.0, 0.0 },
        { From::table, 7, 24576, -1.0, 0.0 },
        { From::table, 7, 40000, 0.0, 0.0 },
        { From::table, 8, 8192, 1.0, 0.0 },
        { From::table, 8, 24576, -1.0, 0.0 },
        { From::table, 9, 24576, 1.0, 0.0 },
        { From::table, 10, 24576, 1.0, 0.0 },
        { From::table, 11, 8192, 1.0, 0.0 },
        { From::table, 11, 24576, -1.0, 0.0 },
        { From::table, 12, 16384, 1.0, 0.0 },
        { From::table, 12, 49152, 0.0, 0.0 },
        { From::table, 13, 8192, 0.5, 1e-7 },
        { From::table, 13, 16384, 1.0, 0.0 },
        { From::table, 13, 49152, -1.0, 0.0 },
        { From::table, 14, 8192, std::sqrt (0.5), 1e-7 },
        { From::table, 14, 49152, -1.0, 0.0 },
        { From::table, 15, 8192, 1.0, 0.0 },
        { From::table, 15, 24576, -1.0, 0.0 },
        { From::table, 15, 57343, -1.0, 0.0 },
        { From::table, 15, 60000, sinAt (2 * (60000 - 32768)), 1e-6 },
        { From::table, 16, 40000, -1.0, 0.0 },
        { From::table, 16, 60000, -sinAt (2 * (60000 - 32768)) * sinAt (2 * (60000 - 32768)), 1e-6 },
        { From::table, 17, 4096, std::sqrt (0.5), 1e-7 },
        { From::table, 17, 12288, 0.5, 1e-7 },
        { From::table, 18, 12288, 0.5, 1e-7 },
        { From::table, 18, 60000, sinAt (2 * (60000 - 32768)), 1e-6 },
        // triangle, parabola, square, ramp, trapezoid and their helpers
        { From::table, 19, 0, 0.0, 0.0 },
        { From::table, 19, 16384, 1.0, 0.0 },
        { From::table, 19, 32768, 0.0, 0.0 },
        { From::table, 19, 49152, -1.0, 0.0 },
        { From::table, 3, 8192, 0.75, 0.0 },
        { From::table, 3, 16384, 1.0, 0.0 },
        { From::table, 3, 49152, -1.0, 0.0 },
        { From::table, 22, 0, 1.0, 0.0 },
        { From::table, 22, 32768, 0.0, 0.0 },
        { From::table, 23, 16384, 1.0, 0.0 },
        { From::table, 23, 49152, 0.0, 0.0 },
        { From::table, 24, 0, 0.0, 0.0 },
        { From::table, 24, 32768, 1.0, 0.0 },
        { From::table, 24, 49152, 0.5, 0.0 },
        { From::table, 25, 32767, 1.0, 0.0 },
        { From::table, 25, 32768, -1.0, 0.0 },
        { From::table, 26, 32767, 1.0, 0.0 },
        { From::table, 26, 32768, 0.0, 0.0 },
        { From::table, 27, 0, -1.0, 0.0 },
        { From::table, 27, 32768, 0.0, 0.0 },
        { From::table, 27, 65535, 1.0 - std::ldexp (1.0, -15), 0.0 },
        { From::table, 28, 4096, 0.5, 0.0 },
        { From::table, 28, 8192, 1.0, 0.0 },
        { From::table, 28, 24575, 1.0, 0.0 },
        { From::table, 28, 28672, 0.5, 0.0 },
        { From::table, 28, 32768, 0.0, 0.0 },
        { From::table, 28, 40960, -1.0, 0.0 },
        { From::table, 28, 57343, -1.0, 0.0 },
        { From::table, 28, 61440, -0.5, 0.0 },
        // response curves at u = 1/2 (and u = 1/4, 1/16 where the result is exact)
        { From::table, 49, 4096, 0.5, 0.0 },
        { From::table, 50, 16384, 0.5, 0.0 },
        { From::table, 51, 16384, std::pow (0.25, 0.75), 1e-7 },
        { From::table, 52, 32768, 0.5, 0.0 },
        { From::table, 52, 65535, 65535.0 / 65536.0, 0.0 },
        { From::table, 53, 16384, 0.125, 0.0 },
        { From::table, 54, 32768, 0.25, 0.0 },
        { From::table, 55, 32768, 0.125, 0.0 },
        { From::table, 56, 32768, 0.0625, 0.0 },
        { From::table, 57, 32768, 1.0 / 64.0, 0.0 },
        { From::table, 58, 32768, vPow (0.25), 1e-6 },
        { From::table, 59, 32768, vPow (0.5), 1e-6 },
        { From::table, 60, 32768, vPow (0.75), 1e-6 },
        { From::table, 61, 32768, vPow (1.0), 1e-6 },
        { From::table, 62, 32768, vPow (1.5), 1e-6 },
        { From::table, 63, 32768, vPow (2.0), 1e-6 },
        { From::table, 64, 32768, vPow (3.0), 1e-6 },
        { From::table, 65, 32768, vPow (4.0), 1e-6 },
        { From::table, 66, 32768, vPow (6.0), 1e-6 },
        // curves by index, including indices outside 0..17 (the linear curve)
        { From::curve, 0, 32768, vPow (0.25), 1e-6 },
        { From::curve, 7, 32768, 0.5, 0.0 },
        { From::curve, 11, 32768, 0.25, 0.0 },
        { From::curve, 17, 32768, 1.0 / 64.0, 0.0 },
        { From::curve, -1, 32768, 0.5, 0.0 },
        { From::curve, 18, 32768, 0.5, 0.0 },
        { From::curve, 18, 65535, 65535.0 / 65536.0, 0.0 },
        { From::curve, INT_MIN, 16384, 0.25, 0.0 },
        { From::curve, INT_MAX, 16384, 0.25, 0.0 },
    };

    for (const auto& c : cases)
    {
        // Both kinds of source give a pointer into a table of N floats, so the same index applies
        // to either.
        const float* data = c.from == From::table ? t (c.number) : bank->getResponseCurve (c.number);
        EXPECT_NEAR (static_cast<double> (data[c.index]), c.expected, c.tolerance)
            << (c.from == From::table ? "table " : "curve index ") << c.number << " at " << c.index;
    }
}

TEST_F (WavetableBank, EveryTableIsFiniteAndTheCurvesRiseFromZero)
{
    // Each table from 0 to numTables - 1 must be entirely finite.
    for (int k = 0; k < WavetableHandler::numTables; ++k)
    {
        const float* data = t (k);
        EXPECT_TRUE (std::all_of (data, data + N, [] (float s) { return std::isfinite (s); })) << "table " << k;
    }

    // u ends at 65535/65536, so the power family stays below 1; the sine
    // family's last v = sin(u * pi/2) already rounds to 1 in float.
    for (int c = 0; c < WavetableHandler::numResponseCurves; ++c)
    {
        const float* curve = bank->getResponseCurve (c);
        EXPECT_EQ (curve[0], 0.0f) << "curve " << c;
        // Odd curve indices are the power family, even ones the sine family, as the mapping in the
        // next test lists.
        if (c % 2 == 1)
            EXPECT_LT (curve[N - 1], 1.0f) << "curve " << c;
        else
            EXPECT_EQ (curve[N - 1], 1.0f) << "curve " << c;
        // is_sorted allows equal neighbours, so this checks the curve never falls, not that it
        // strictly rises.
        EXPECT_TRUE (std::is_sorted (curve, curve + N)) << "curve " << c;
    }
}

TEST_F (WavetableBank, CurveIndexSelectsItsTable)
{
    // Even indices: sine family from table 58; odd: power family from table 49.
    const int expectedTables[] = { 58, 49, 59, 50, 60, 51, 61, 52, 62, 53, 63, 54, 64, 55, 65, 56, 66, 57 };

    // Curve indices 0 to 17 alternate between the two families, each stepping one table up every
    // two indices.
    for (int c = 0; c < 18; ++c)
        EXPECT_EQ (bank->getResponseCurve (c), t (expectedTables[c])) << "curve index " << c;

    // The extreme ints test the range check at both ends of int; every index outside 0 to 17 falls
    // back to the linear curve.
    for (const int outside : { -1, 18, 100, INT_MIN, INT_MAX })
        EXPECT_EQ (bank->getResponseCurve (outside), t (WavetableHandler::linearCurveTable)) << outside;

    // -1 and 67 lie just outside the table numbers the cases use, which reach 66.
    for (const int badTable : { -1, 67 })
        EXPECT_EQ (t (badTable), t (WavetableHandler::linearCurveTable)) << badTable;
}

TEST_F (WavetableBank, AdditiveWavesHoldExactlyTheirHarmonics)
{
    // Each pair is a harmonic number and its sine amplitude relative to the fundamental. Any
    // harmonic from 2 to 12 that is not listed must be absent.
    struct Recipe { int table; std::vector<std::pair<int, double>> harmonics; };
    const Recipe recipes[] = {
        { 29, { { 2, 0.3 }, { 3, 0.13 } } },
        { 30, { { 2, 0.3 }, { 4, 0.23 } } },
        { 31, { { 3, 0.5 }, { 4, 0.23 } } },
        { 32, { { 4, 0.3 }, { 5, 0.43 } } },
        { 33, { { 3, 0.2 }, { 6, 0.23 } } },
        { 34, { { 2, 0.4 }, { 6, 0.23 } } },
        { 35, { { 5, 0.5 }, { 7, 0.33 } } },
        { 36, { { 5, 0.5 }, { 9, 0.1 } } },
        { 37, { { 4, 0.6 }, { 8, 0.2 }, { 9, 0.1 } } },
        { 38, { { 2, 0.4 }, { 7, 0.25 }, { 10, 0.1 } } },
    };

    // One cycle of sine and cosine is tabulated once. Harmonic h at sample i reads index (h * i)
    // mod N, which by periodicity equals sin(2 pi h i / N).
    std::vector<double> sine (N), cosine (N);
    for (int i = 0; i < N; ++i)
    {
        sine[static_cast<size_t> (i)] = std::sin (2.0 * pi * i / N);
        cosine[static_cast<size_t> (i)] = std::cos (2.0 * pi * i / N);
    }

    for (const auto& r : recipes)
    {
        const float* data = t (r.table);
        double sineAmp[13] {};

        for (int h = 1; h <= 12; ++h)
        {
            double s = 0.0, c = 0.0;
            for (int i = 0; i < N; ++i)
            {
                const auto j = static_cast<size_t> ((h * i) & (N - 1));
                s += static_cast<double> (data[i]) * sine[j];
                c += static_cast<double> (data[i]) * cosine[j];
            }
            // For a table equal to A sin(2 pi h i / N), s sums to A N / 2, so 2s/N recovers A.
            // This is the discrete Fourier amplitude of harmonic h.
            sineAmp[h] = 2.0 * s / N;
            // A zero cosine part means every harmonic sits in sine phase with the fundamental.
            EXPECT_NEAR (2.0 * c / N, 0.0, 1e-5) << "table " << r.table << " cosine part of harmonic " << h;
        }

        // A fundamental of some size guards the division by sineAmp[1] below.
        ASSERT_GT (sineAmp[1], 0.1) << "table " << r.table;

        for (int h = 2; h <= 12; ++h)
        {
            double expected = 0.0;
            for (const auto& [harmonic, amplitude] : r.harmonics)
                if (harmonic == h)
                    expected = amplitude;

            // Testing ratios instead of absolute amplitudes keeps the check independent of the
            // scaling that brings the peak to 1.
            EXPECT_NEAR (sineAmp[h] / sineAmp[1], expected, 1e-5) << "table " << r.table << " harmonic " << h;
        }

        // The largest positive sample is 1, so the sum was scaled after adding the harmonics.
        EXPECT_NEAR (*std::max_element (data, data + N), 1.0f, 1e-6f) << "table " << r.table;
    }
}

TEST_F (WavetableBank, MixedWavesAreTheirComponentsScaledToPeakOne)
{
    struct Mix { int table; std::vector<int> parts; };
    // Parts are table numbers. Table 48 mixes 41 and 43, which are mixes themselves, so a mix may
    // be built from already scaled mixes.
    const Mix mixes[] = {
        { 39, { 19, 3 } }, { 40, { 6, 31 } }, { 41, { 4, 28 } }, { 42, { 3, 7 } },
        { 43, { 15, 19 } }, { 44, { 18, 35 } }, { 45, { 1, 28 } }, { 46, { 2, 20, 28 } },
        { 47, { 5, 19 } }, { 48, { 41, 43 } },
    };

    for (const auto& m : mixes)
    {
        // The parts are summed in double. The reference is then the sum divided by its largest
        // sample, not its largest magnitude.
        std::vector<double> sum (N, 0.0);
        for (const int part : m.parts)
            for (int i = 0; i < N; ++i)
                sum[static_cast<size_t> (i)] += static_cast<double> (t (part)[i]);

        const double peak = *std::max_element (sum.begin(), sum.end());
        ASSERT_GT (peak, 0.0);

        const float* data = t (m.table);
        double worst = 0.0;
        for (int i = 0; i < N; ++i)
            worst = std::max (worst, std::abs (static_cast<double> (data[i]) - sum[static_cast<size_t> (i)] / peak));

        // 1e-6 allows for each stored value being rounded to float.
        EXPECT_LT (worst, 1e-6) << "table " << m.table;
        EXPECT_NEAR (*std::max_element (data, data + N), 1.0f, 1e-6f) << "table " << m.table;
    }

    // The largest sample is scaled to 1, not the largest magnitude: the
    // negative peak keeps its own size.
    EXPECT_LT (*std::min_element (t (43), t (43) + N), -1.2f);
}

TEST_F (WavetableBank, ListsPointAtTheirTablesInOrder)
{
    // The list order is not numeric (13, 12, 11 and 28, 3, 20 appear out of sequence); entry e
    // must point at exactly this table.
    const int waveTables[] = { 0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 13, 12, 11, 14, 15, 16, 17, 18, 19, 28, 3, 20,
                               29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48 };
    const auto& waves = bank->getWaveList();
    ASSERT_EQ (waves.size(), std::size (waveTables));
    for (size_t e = 0; e < waves.size(); ++e)
        EXPECT_EQ (waves.at (e), t (waveTables[e])) << "wave list entry " << e;

    // Twenty names against 42 wave list entries; the name list is compared only to itself, not to
    // the waves.
    const std::vector<std::string> expectedNames {
        "sinusoid", "sinusoid approx", "sinusoid squared", "sinusoid half", "sinusoid twin peaks",
        "sinusoid half double", "sinusoid squared double", "sinusoid unipolar double",
        "sinusoid unipolar square double", "sinusoid mixed squared", "sinusoid mixed half",
        "sinusoid mixed half double", "sinusoid mixed", "sinusoid impulse", "sinusoid impulse squared",
        "sinusoid impulse mixed", "sinusoid impulse smooth", "triangle", "parabola", "noise"
    };
    const auto& names = bank->getWaveNames();
    EXPECT_EQ (std::vector<std::string> (names.begin(), names.end()), expectedNames);

    // Triangle, Sine, Ramp, Half Square, Square, Noise: the "LFO Wave" options.
    const int lfoTables[] = { 19, 1, 27, 26, 25, 20 };
    // Each LFO entry points straight at a shared table; no separate copy is compared.
    const auto& lfos = bank->getLfoWaveList();
    ASSERT_EQ (lfos.size(), 6u);
    for (size_t e = 0; e < lfos.size(); ++e)
        EXPECT_EQ (lfos.at (e), t (lfoTables[e])) << "LFO entry " << e;

    // at past the end throws, showing both lists hold exactly the counts checked above.
    EXPECT_THROW (lfos.at (6), std::out_of_range);
    EXPECT_THROW (waves.at (42), std::out_of_range);
}

TEST_F (WavetableBank, GetWaveAlwaysGivesTheCosineTable)
{
    for (const int index : { 0, 7, 41, -3, 1000 })
    {
        // The index is ignored: every index, negative and far past the list included, returns
        // table 0 with the full length.
        const auto wave = bank->getWave (index);
        EXPECT_EQ (wave.data, t (0)) << index;
        EXPECT_EQ (wave.length, 65536) << index;
    }
}

TEST (WavetableHandler, ListsAreEmptyAndGetWaveFailsBeforeBuilding)
{
    // A bank that has not been built yet; nothing here calls initialiseWaveforms.
    WavetableHandler bank;
    EXPECT_FALSE (bank.isInitialised());
    EXPECT_TRUE (bank.getWaveList().empty());
    EXPECT_TRUE (bank.getWaveNames().empty());
    EXPECT_TRUE (bank.getLfoWaveList().empty());
    // Before building, getWave throws out_of_range instead of returning table 0 as it does
    // afterwards.
    EXPECT_THROW (bank.getWave (0), std::out_of_range);
    EXPECT_THROW (bank.getLfoWaveList().at (0), std::out_of_range);
}

TEST (WavetableHandler, BuildingAllocatesOnceAndASecondBuildChangesNothing)
{
    std::size_t allocations = 0;
    {
        // The counter sees only allocations made within this scope, including the bank's
        // constructor.
        ulka::test::AllocationCounter counter;
        WavetableHandler bank;
        bank.initialiseWaveforms();
        // Captured before the noise copy below, so that vector's own allocation does not count
        // against the build.
        allocations = counter.count();

        const std::vector<float> noise (bank.getTable (20), bank.getTable (20) + 64);
        // A second build must leave the noise untouched and the list sizes unchanged, so it does
        // not redraw or append.
        bank.initialiseWaveforms();
        EXPECT_TRUE (std::equal (noise.begin(), noise.end(), bank.getTable (20)));
        EXPECT_EQ (bank.getWaveList().size(), 42u);
        EXPECT_EQ (bank.getLfoWaveList().size(), 6u);
    }
    EXPECT_EQ (allocations, 1u);
}

TEST (WavetableHandler, NoiseIsOneUniformDrawPerSampleInIndexOrder)
{
    // Reseeding before building fixes the draws the bank consumes; reseeding again at the same
    // value replays that sequence for comparison.
    kestrow::EngineRandom::reseed (12345);
    WavetableHandler bank;
    bank.initialiseWaveforms();

    const float* unipolar = bank.getTable (21);
    const float* bipolar = bank.getTable (20);

    kestrow::EngineRandom::reseed (12345);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (unipolar[i], static_cast<float> (kestrow::EngineRandom::nextInt() * 0x1p-31)) << i;

    double mean = 0.0;
    for (int i = 0; i < N; ++i)
    {
        ASSERT_GE (unipolar[i], 0.0f);
        ASSERT_LE (unipolar[i], 1.0f);
        // The bipolar table maps the same draw from [0, 1] to [-1, 1] as 2(u - 0.5), so a sample
        // of 0.75 becomes 0.5.
        ASSERT_FLOAT_EQ (bipolar[i], 2.0f * (unipolar[i] - 0.5f)) << i;
        mean += static_cast<double> (bipolar[i]);
    }

    // Uniform on [-1, 1): standard error of the mean is about 0.0023.
    EXPECT_NEAR (mean / N, 0.0, 0.02);
}
