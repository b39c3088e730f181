/*
 * Builds a fixed bank of float lookup tables and hands out pointers into it: sinusoid variants,
 * shapes, response curves, noise, additive and mixed waves, and depth-scaled copies of the LFO
 * waves. All tables sit in one array made by the constructor. initialiseWaveforms fills them in a
 * fixed order, because later tables are copied, sliced or summed from earlier ones. fillLists then
 * records pointers by table number, and buildScaledLfoTables reads those pointers. shared gives
 * the single bank, and getTable and getResponseCurve map numbers to tables, using linearCurveTable
 * for any number out of range.
 */
#include "engine/dsp/WavetableHandler.h"

#include "engine/framework/EngineRandom.h"

#include <algorithm>
#include <atomic>
#include <cmath>

// The table contents are fixed to the last bit: modules and stored sounds
// rely on them, so every step below keeps its stated precision (double where
// a value comes from sin, cos or pow, float where a step is marked as such).

namespace
{
// H and Q mark the half and quarter of a table. Several waves below read index 2 * i for i < H,
// which squeezes a whole table into its first half.
constexpr int N = WavetableHandler::TableLength;
constexpr int H = N / 2;
constexpr int Q = N / 4;

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double halfPi = 1.5707963267948966;

// Phase of sample i on a cycle of 2^16 samples, so sample 16384 gives pi / 2. The product is
// formed as (2i) * pi before scaling, an order that fixes the rounded bits.
inline double phase (int i) noexcept
{
    return (2.0 * i) * pi * 0x1p-16;
}

// Named casts mark every point where precision narrows to float or widens back to double.
inline float toFloat (double v) noexcept
{
    return static_cast<float> (v);
}

inline double toDouble (float v) noexcept
{
    return static_cast<double> (v);
}
}

// numTables regular tables followed by numLfoWaves LFO slots, all value-initialised.
WavetableHandler::WavetableHandler()
    : tables (new Table[numTables + numLfoWaves]())
{
}

WavetableHandler::~WavetableHandler() = default;

void WavetableHandler::initialiseWaveforms() noexcept
{
    if (isInitialised())
        return;

    // Each step reads only tables built by the steps before it.
    buildSinusoids();
    buildShapes();
    buildResponseCurves();
    buildNoise();
    buildAdditiveWaves();
    buildMixedWaves();
    // fillLists must follow every build because it stores table pointers by number.
    // buildScaledLfoTables reads lfoWaveList, so it comes last.
    fillLists();
    buildScaledLfoTables();
}

WavetableHandler& WavetableHandler::shared()
{
    // The bank and its one initialisation are function-local statics, so the first caller builds
    // every table and concurrent first callers wait for it.
    static WavetableHandler bank;
    static const bool once = [] { bank.initialiseWaveforms(); return true; }();
    static std::atomic<bool> built { false };
    (void) once;

    // Only the first exchange sees false. Every later call advances EngineRandom through skip
    // (numNoiseDraws) and builds nothing.
    if (built.exchange (true))
        kestrow::EngineRandom::skip (numNoiseDraws);

    return bank;
}

void WavetableHandler::buildScaledLfoTables() noexcept
{
    const auto slots = static_cast<std::size_t> (numLfoWaves);

    // Copies each LFO wave, times standardLfoDepth, into the slots after the regular tables. The
    // bound w + 1 < slots stops one short of numLfoWaves, so the last LFO slot is not written
    // here.
    for (std::size_t w = 0; w + 1 < slots && w < lfoWaveList.size(); ++w)
    {
        const float* source = lfoWaveList.at (w);
        auto& slot = tables[static_cast<std::size_t> (numTables) + w];
        const auto length = slot.size();

        for (std::size_t i = 0; i < length; ++i)
            slot[i] = source[i] * standardLfoDepth;
    }
}

WavetableHandler::Wave WavetableHandler::getWave ([[maybe_unused]] int index) const
{
    // Every oscillator runs from the cosine table; the index only exists for
    // callers that name the wave they want.
    Wave wave;
    // Entry 0 of waveList is table 0, since fillLists appends it first. Name and description stay
    // empty whatever index is passed.
    wave.data = waveList.at (0);
    wave.length = TableLength;
    wave.name.clear();
    wave.description.clear();
    return wave;
}

const float* WavetableHandler::getTable (int tableNumber) const noexcept
{
    // Any number outside [0, numTables), including the LFO slots stored after the regular tables,
    // gets the linear curve.
    if (tableNumber < 0 || tableNumber >= numTables)
        return tables[static_cast<std::size_t> (linearCurveTable)].data();

    return tables[static_cast<std::size_t> (tableNumber)].data();
}

const float* WavetableHandler::getResponseCurve (int curveIndex) const noexcept
{
    if (curveIndex < 0 || curveIndex >= numResponseCurves)
        return getTable (linearCurveTable);

    // Even indices pick the sine-based curves 58 to 66 and odd ones the power curves 49 to 57,
    // pairing equal exponents. Index 6 gives table 61 (v itself), 7 gives 52 (u itself) and 17
    // gives 57 (u^6).
    return getTable (curveIndex % 2 == 0 ? 58 + curveIndex / 2
                                         : 49 + (curveIndex - 1) / 2);
}

// Tables 0, 22, 1, 2, 23 and 4 to 18.
void WavetableHandler::buildSinusoids() noexcept
{
    auto& t0 = table (0);
    auto& t1 = table (1);
    auto& t22 = table (22);
    auto& t23 = table (23);

    for (int i = 0; i < N; ++i)
    {
        const double x = phase (i);
        t0[i] = toFloat (std::cos (x));
        // The unipolar copies come from the already rounded float cosine and sine, so t22 and t23
        // equal (t0 + 1) / 2 and (t1 + 1) / 2 as stored.
        t22[i] = toFloat ((toDouble (t0[i]) + 1.0) * 0.5);
        t1[i] = toFloat (std::sin (x));
        t23[i] = toFloat ((toDouble (t1[i]) + 1.0) * 0.5);
    }

    // A sine made of four parabola arcs. The phase divisor 65537 (not 65536)
    // is part of the table's established content.
    auto& t2 = table (2);
    constexpr float k = 0.63661975f;
    constexpr float halfPiF = 1.5707964f;
    constexpr float piF = 3.1415927f;
    constexpr float threeHalfPiF = 4.712389f;

    for (int i = 0; i < N; ++i)
    {
        const float x = toFloat ((2.0 * i) * pi / 65537.0);

        if (x < halfPiF)
        {
            // Each quarter maps its phase to d in [-0.5, 0.5). The arc 0.75 - d^2 + d runs from 0
            // at d = -0.5, through 0.75 at d = 0, to 1 at d = 0.5. The lower half uses the negated
            // arc and reaches -1. Quarters two and four mirror the phase (pi - x, 2pi - x).
            const float d = x * k - 0.5f;
            t2[i] = 0.75f - d * d + d;
        }
        else if (x < piF)
        {
            const float c = toFloat (pi - toDouble (x)) * k - 0.5f;
            t2[i] = 0.75f - c * c + c;
        }
        else if (x < threeHalfPiF)
        {
            const float b = toFloat (toDouble (x) - pi) * k - 0.5f;
            t2[i] = b * b - 0.75f - b;
        }
        else
        {
            const float e = toFloat (twoPi - toDouble (x)) * k - 0.5f;
            t2[i] = e * e - 0.75f - e;
        }
    }

    auto& t4 = table (4);
    auto& t5 = table (5);
    auto& t6 = table (6);
    auto& t7 = table (7);

    for (int i = 0; i < N; ++i)
    {
        const float s = t1[i];

        // In the first half, t6 and t7 read t1 at 2i, a whole sine cycle in half a table. The
        // second half silences t5 and t7 and negates t4 and t6.
        if (i < H)
        {
            const float s2 = t1[2 * i];
            t4[i] = s * s;
            t5[i] = s;
            t6[i] = s2 * s2;
            t7[i] = s2;
        }
        else
        {
            const float s2 = t1[2 * (i - H)];
            t4[i] = 0.0f - s * s;
            t5[i] = 0.0f;
            t6[i] = 0.0f - s2 * s2;
            t7[i] = 0.0f;
        }
    }

    auto& t8 = table (8);
    auto& t9 = table (9);
    auto& t10 = table (10);
    auto& t13 = table (13);

    for (int i = 0; i < N; ++i)
    {
        // t8 squeezes t4's cycle into the first half, then silence. t9 and t10 rectify t7 and t8.
        // t13 takes t4 for its first and last quarters and the sine between them.
        t8[i] = i < H ? t4[2 * i] : 0.0f;
        t9[i] = std::abs (t7[i]);
        t10[i] = std::abs (t8[i]);
        t13[i] = (i < Q || i >= 3 * Q) ? t4[i] : t1[i];
    }

    auto& t11 = table (11);
    auto& t12 = table (12);
    auto& t14 = table (14);

    for (int i = 0; i < N; ++i)
    {
        t12[i] = i < H ? t13[i] : 0.0f;
        // t11 squeezes t13 into the first half, while t12 keeps t13's own first half. t14 is the
        // sine up to the half, then t4's negative half.
        t11[i] = i < H ? t13[2 * i] : 0.0f;
        t14[i] = i < H ? t1[i] : t4[i];
    }

    // Three quarters of a compressed cycle up to its negative peak, a hold
    // at -1 for half a table, then the compressed cycle's last quarter.
    auto& t15 = table (15);
    auto& t16 = table (16);

    for (int i = 0; i < N; ++i)
    {
        // t16 is built from the same pieces as t15, but taken from t8's squared cycle instead of
        // t7.
        if (i < 24576)
        {
            t15[i] = t7[i];
            t16[i] = t8[i];
        }
        else if (i < 57344)
        {
            t15[i] = -1.0f;
            t16[i] = -1.0f;
        }
        else
        {
            t15[i] = t7[i - H];
            t16[i] = t8[i - H];
        }
    }

    auto& t17 = table (17);
    auto& t18 = table (18);

    for (int i = 0; i < N; ++i)
    {
        // t17 is t15 for its first 8192 samples and t16 after that. t18 is t17 up to 57344, then
        // t15's tail.
        t17[i] = i < 8192 ? t15[i] : t16[i];
        t18[i] = i < 57344 ? t17[i] : t15[i];
    }
}

// Tables 26, 25, 24, 19, 28, 3 and 27.
void WavetableHandler::buildShapes() noexcept
{
    auto& t24 = table (24);
    auto& t25 = table (25);
    auto& t26 = table (26);

    for (int i = 0; i < N; ++i)
    {
        // t26 is a unipolar square and t25 a bipolar one. t24 is a triangle rising as i / 32768 to
        // the half and falling back, so i = 16384 gives 0.5.
        t26[i] = i < H ? 1.0f : 0.0f;
        t25[i] = i < H ? 1.0f : -1.0f;
        t24[i] = static_cast<float> (i < H ? i : N - i) * 0x1p-15f;
    }

    auto& t19 = table (19);

    // t19 squeezes that triangle into the first half and repeats it negated in the second, giving
    // a bipolar triangle.
    for (int i = 0; i < N; ++i)
        t19[i] = i < H ? t24[2 * i] : 0.0f - t24[2 * (i - H)];

    // Trapezoid: ramps of 8192 samples between holds at +1 and -1.
    auto& t28 = table (28);

    for (int i = 0; i < N; ++i)
    {
        int steps;

        if (i < 8192)        steps = i;
        else if (i < 24576)  steps = 8192;
        else if (i < 40960)  steps = 32768 - i;   // falls through 0 at 32768
        else if (i < 57344)  steps = -8192;
        else                 steps = i - 65536;

        // The value is steps / 8192. For example, i = 4096 gives 0.5, i = 32768 gives 0 and i =
        // 61440 gives -0.5.
        t28[i] = static_cast<float> (steps) * 0x1p-13f;
    }

    auto& t3 = table (3);

    for (int i = 0; i < H; ++i)
    {
        // Bends t19's first half with 1 - (t - 1)^2, which keeps 0 at 0 and 1 at 1; t = 0.5 gives
        // 0.75. Each second-half sample is the negative of the one H earlier.
        const double d = toDouble (t19[i]) - 1.0;
        t3[i] = toFloat (1.0 - d * d);
    }

    for (int i = H; i < N; ++i)
        t3[i] = 0.0f - t3[i - H];

    auto& t27 = table (27);

    // A ramp upward from -1 at i = 0, with i / 65536 formed in float and the doubling and shift in
    // double. For example, i = 49152 gives 0.5.
    for (int i = 0; i < N; ++i)
        t27[i] = toFloat (2.0 * toDouble (static_cast<float> (i) * 0x1p-16f) - 1.0);
}

// Tables 49 to 66: powers of u = i/N and of v = sin(u * pi/2).
void WavetableHandler::buildResponseCurves() noexcept
{
    static constexpr int powerTables[] = { 49, 50, 51, 52, 53, 54, 55, 56, 57 };
    static constexpr int sineTables[] = { 58, 59, 60, 61, 62, 63, 64, 65, 66 };

    // Writes one sample of nine curves with exponents 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4 and 6. The
    // square root and square stay in float; the others go through double pow and are rounded once.
    const auto fillCurves = [this] (const int (&target)[9], int i, float base)
    {
        const double b = toDouble (base);
        table (target[0])[i] = toFloat (std::pow (b, 0.25));
        table (target[1])[i] = std::sqrt (base);
        table (target[2])[i] = toFloat (std::pow (b, 0.75));
        table (target[3])[i] = base;
        table (target[4])[i] = toFloat (std::pow (b, 1.5));
        table (target[5])[i] = base * base;
        table (target[6])[i] = toFloat (std::pow (b, 3.0));
        table (target[7])[i] = toFloat (std::pow (b, 4.0));
        table (target[8])[i] = toFloat (std::pow (b, 6.0));
    };

    for (int i = 0; i < N; ++i)
    {
        // At i = 16384, u = 0.25, so table 50 gets 0.5, 53 gets 0.125 and 54 gets 0.0625.
        const float u = static_cast<float> (i) * 0x1p-16f;
        const float v = toFloat (std::sin (toDouble (u) * halfPi));
        fillCurves (powerTables, i, u);
        fillCurves (sineTables, i, v);
    }
}

// Tables 21 and 20: one draw per sample, sample 0 first.
void WavetableHandler::buildNoise() noexcept
{
    auto& t20 = table (20);
    auto& t21 = table (21);

    // Scaled by the generator's range (maximum + 1), so the draw is in [0, 1).
    constexpr double scale = 1.0 / (static_cast<double> (kestrow::EngineRandom::maxValue) + 1.0);

    for (int i = 0; i < N; ++i)
    {
        // There is one nextInt call per sample, in index order, so the contents depend on the
        // generator's state when this runs. t20 is rescaled from the float-rounded t21, not from
        // the draw.
        t21[i] = toFloat (static_cast<double> (kestrow::EngineRandom::nextInt()) * scale);
        t20[i] = toFloat (2.0 * (toDouble (t21[i]) - 0.5));
    }
}

// Tables 29 to 38: sums of a few harmonics, each then normalised.
void WavetableHandler::buildAdditiveWaves() noexcept
{
    // count says how many of the four partials are used. Each harmonic must lie in 1 to
    // maxHarmonic, because it indexes s directly.
    struct Partial { int harmonic; double amplitude; };
    struct Recipe { int tableNumber; int count; Partial partials[4]; };

    static constexpr Recipe recipes[] = {
        { 29, 3, { { 1, 1.0 }, { 2, 0.3 }, { 3, 0.13 }, {} } },
        { 30, 3, { { 1, 1.0 }, { 2, 0.3 }, { 4, 0.23 }, {} } },
        { 31, 3, { { 1, 1.0 }, { 3, 0.5 }, { 4, 0.23 }, {} } },
        { 32, 3, { { 1, 1.0 }, { 4, 0.3 }, { 5, 0.43 }, {} } },
        { 33, 3, { { 1, 1.0 }, { 3, 0.2 }, { 6, 0.23 }, {} } },
        { 34, 3, { { 1, 1.0 }, { 2, 0.4 }, { 6, 0.23 }, {} } },
        { 35, 3, { { 1, 1.0 }, { 5, 0.5 }, { 7, 0.33 }, {} } },
        { 36, 3, { { 1, 1.0 }, { 5, 0.5 }, { 9, 0.1 }, {} } },
        { 37, 4, { { 1, 1.0 }, { 4, 0.6 }, { 8, 0.2 }, { 9, 0.1 } } },
        { 38, 4, { { 1, 1.0 }, { 2, 0.4 }, { 7, 0.25 }, { 10, 0.1 } } },
    };

    constexpr int maxHarmonic = 10;

    for (int i = 0; i < N; ++i)
    {
        // Each harmonic's sine once per sample, shared by all ten waves.
        const double x = phase (i);
        double s[maxHarmonic + 1] {};
        s[1] = std::sin (x);
        s[2] = std::sin (x + x);

        for (int h = 3; h <= maxHarmonic; ++h)
            s[h] = std::sin (x * h);

        // Each sum is formed in double, in partial order, and rounded once. Normalising waits
        // until every sample is written, because it needs each table's peak.
        for (const auto& r : recipes)
        {
            double sum = 0.0;

            for (int p = 0; p < r.count; ++p)
                sum += r.partials[p].amplitude * s[r.partials[p].harmonic];

            table (r.tableNumber)[i] = toFloat (sum);
        }
    }

    for (const auto& r : recipes)
        normalise (r.tableNumber);
}

// Tables 39 to 48: float sums of earlier tables, each then normalised.
void WavetableHandler::buildMixedWaves() noexcept
{
    // Mixes run in array order, and 48 sums 41 and 43, so those must be built and normalised
    // earlier in this same loop.
    struct Mix { int tableNumber; int a; int b; int c; };

    // c = -1: a sum of two.
    static constexpr Mix mixes[] = {
        { 39, 19, 3, -1 },
        { 40, 6, 31, -1 },
        { 41, 4, 28, -1 },
        { 42, 3, 7, -1 },
        { 43, 15, 19, -1 },
        { 44, 18, 35, -1 },
        { 45, 1, 28, -1 },
        { 46, 2, 20, 28 },
        { 47, 5, 19, -1 },
        { 48, 41, 43, -1 },
    };

    for (const auto& m : mixes)
    {
        auto& out = table (m.tableNumber);
        const auto& a = table (m.a);
        const auto& b = table (m.b);

        // The sums stay in float and add a and b before c, an order that fixes the rounded
        // results.
        for (int i = 0; i < N; ++i)
            out[i] = a[i] + b[i];

        if (m.c >= 0)
        {
            const auto& c = table (m.c);

            for (int i = 0; i < N; ++i)
                out[i] = out[i] + c[i];
        }

        normalise (m.tableNumber);
    }
}

// Scales the table so that its largest sample (not its largest magnitude) is 1.
void WavetableHandler::normalise (int k) noexcept
{
    auto& t = table (k);
    // m starts at 0, and the reciprocal is taken once and multiplied in, which can round
    // differently from dividing each sample. A wave peaking at +0.8 and dipping to -1.2 ends at +1
    // and -1.5.
    float m = 0.0f;

    for (const float s : t)
        m = std::max (m, s);

    const float r = 1.0f / m;

    for (float& s : t)
        s = s * r;
}

void WavetableHandler::fillLists() noexcept
{
    // Wave index is not table number: 13, 12 and 11 run backwards, 28 and 3 follow 19, and tables
    // 21 to 27 are not offered as waves.
    static constexpr int waveTables[numWaves] = {
        0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 13, 12, 11, 14, 15, 16, 17, 18, 19, 28, 3, 20,
        29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48
    };

    static constexpr const char* names[numWaveNames] = {
        "sinusoid", "sinusoid approx", "sinusoid squared", "sinusoid half",
        "sinusoid twin peaks", "sinusoid half double", "sinusoid squared double",
        "sinusoid unipolar double", "sinusoid unipolar square double",
        "sinusoid mixed squared", "sinusoid mixed half", "sinusoid mixed half double",
        "sinusoid mixed", "sinusoid impulse", "sinusoid impulse squared",
        "sinusoid impulse mixed", "sinusoid impulse smooth", "triangle", "parabola", "noise"
    };

    // Triangle, Sine, Ramp, Half Square, Square, Noise.
    static constexpr int lfoTables[numLfoWaves] = { 19, 1, 27, 26, 25, 20 };

    // Pointers come through getTable, so a listed number out of range would become the linear
    // curve.
    for (const int k : waveTables)
        waveList.append (getTable (k));

    for (const char* name : names)
        waveNames.append (name);

    // lfoWaveList keeps the unscaled tables; buildScaledLfoTables makes the scaled copies from it.
    for (const int k : lfoTables)
        lfoWaveList.append (getTable (k));
}
