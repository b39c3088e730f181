#pragma once

// The engine's vector types and the few vector operations that are not
// plain operators. Everything else is written with the operators GCC gives
// its vector types (+, -, *, /, comparisons giving lane masks, &, |, ~,
// lane access with []), so that a kernel reads like its scalar form.
//
// This is the only place that spells processor intrinsics. The engine is
// built for x86-64, where SSE2 is always there; the wider vectors are split
// into SSE2 halves by the compiler, and a kernel defined through
// ULKA_AVX2_VARIANTS is also built for AVX2. Neither variant brings fused
// multiply-adds, so both give the same results to the bit
// (tests/processor/SimdVariantsTest.cpp renders with each and compares).

#include <immintrin.h>

#include <array>
#include <cstring>

// Vectors of 32 bytes are passed to helpers that are always inlined, so the
// ABI change GCC warns of (how such vectors pass without AVX) never applies.
// Silenced here only; the warning also fires where a kernel file
// instantiates these helpers, and those few files are built without it
// (CMakeLists.txt).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// The inner steps of a kernel: inlined into every variant that calls them,
// which also lets them take on the caller's AVX2 target.
#define ULKA_ALWAYS_INLINE inline __attribute__ ((always_inline))

// A kernel built twice from one always-inlined body: for AVX2 and for any
// x86-64. ULKA_AVX2_VARIANTS (name, parameters, arguments) defines
// nameAvx2 and namePlain around nameBody, and name, which calls the variant
// chosen at start-up (AVX2 where the processor has it) or by a test
// (chooseAvx2), through simd::chosen. Without x86-64 there is one variant.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 #define ULKA_HAS_AVX2_VARIANTS 1
 #define ULKA_AVX2_ONLY __attribute__ ((target ("avx2")))
 #define ULKA_AVX2_VARIANTS(returnType, name, parameters, arguments)                                              \
     ULKA_AVX2_ONLY __attribute__ ((noinline)) returnType name##Avx2 parameters noexcept                         \
     {                                                                                                           \
         return name##Body arguments;                                                                            \
     }                                                                                                           \
     __attribute__ ((noinline)) returnType name##Plain parameters noexcept { return name##Body arguments; }      \
     returnType name parameters noexcept { return kestrow::simd::chosen (name##Avx2, name##Plain) arguments; }
#else
 #define ULKA_HAS_AVX2_VARIANTS 0
 #define ULKA_AVX2_ONLY
 #define ULKA_AVX2_VARIANTS(returnType, name, parameters, arguments) \
     returnType name parameters noexcept { return name##Body arguments; }
#endif

namespace kestrow::simd
{
// Whether the AVX2 variants run (see ULKA_AVX2_VARIANTS).
bool avx2Chosen() noexcept;

// Whether this processor can run them.
bool avx2Available() noexcept;

// For tests: runs the AVX2 variants from now on, or the plain ones. Returns
// false, and changes nothing, when AVX2 is asked for and not available.
// Not while audio renders.
bool chooseAvx2 (bool avx2) noexcept;

// Of a kernel's two variants (functions or member functions of one type),
// the one that runs: the only place that chooses. Where a kernel is not
// written through ULKA_AVX2_VARIANTS, call chosen (kernelAvx2, kernelPlain).
template <typename Variant>
ULKA_ALWAYS_INLINE Variant chosen (Variant avx2, Variant plain) noexcept
{
#if ULKA_HAS_AVX2_VARIANTS
    return avx2Chosen() ? avx2 : plain;
#else
    (void) avx2;
    return plain;
#endif
}

using F64x2 = double __attribute__ ((vector_size (16)));
using F64x4 = double __attribute__ ((vector_size (32)));
using F64x8 = double __attribute__ ((vector_size (64)));
using F32x4 = float __attribute__ ((vector_size (16)));
using F32x8 = float __attribute__ ((vector_size (32)));
using I32x4 = int __attribute__ ((vector_size (16)));
using I32x8 = int __attribute__ ((vector_size (32)));
using I64x2 = long long __attribute__ ((vector_size (16)));
using I64x4 = long long __attribute__ ((vector_size (32)));

// Unaligned load and store of a whole vector.
template <typename V, typename T>
ULKA_ALWAYS_INLINE V load (const T* p) noexcept
{
    V v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

template <typename V, typename T, std::size_t n>
ULKA_ALWAYS_INLINE V load (const std::array<T, n>& a) noexcept
{
    static_assert (sizeof (V) == sizeof (a));
    return load<V> (a.data());
}

template <typename T, typename V>
ULKA_ALWAYS_INLINE void store (T* p, const V& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

template <typename T, std::size_t n, typename V>
ULKA_ALWAYS_INLINE void store (std::array<T, n>& a, const V& v) noexcept
{
    static_assert (sizeof (V) == sizeof (a));
    store (a.data(), v);
}

// The same bits seen as another vector type of the same size.
template <typename To, typename From>
ULKA_ALWAYS_INLINE To bitsAs (const From& v) noexcept
{
    static_assert (sizeof (To) == sizeof (From));
    return reinterpret_cast<To> (v);
}

// Each lane converted to the lane type of To (a float rounds to the nearest
// int toward zero, as a cast does).
template <typename To, typename From>
ULKA_ALWAYS_INLINE To convert (const From& v) noexcept
{
    return __builtin_convertvector (v, To);
}

// A hint to bring the cache line holding p near, for reading or for
// writing. It never faults, wherever p points.
enum class Access
{
    read, write
};

template <Access access = Access::read>
ULKA_ALWAYS_INLINE void prefetch (const void* p) noexcept
{
    __builtin_prefetch (p, access == Access::write ? 1 : 0, 3);
}

// Per lane, a where the mask lane is set (all ones), else b.
template <typename Mask, typename V>
ULKA_ALWAYS_INLINE V select (const Mask& mask, const V& a, const V& b) noexcept
{
    return mask ? a : b;
}

// Per lane, zero where the mask lane is set, else v: a release that ends
// drops to +0 with one bitwise operation.
ULKA_ALWAYS_INLINE F64x2 zeroWhere (const I64x2& mask, const F64x2& v) noexcept
{
    return bitsAs<F64x2> (~mask & bitsAs<I64x2> (v));
}

// One bit per lane of a mask, lane 0 lowest.
ULKA_ALWAYS_INLINE int movemask (const I64x2& mask) noexcept
{
    return _mm_movemask_pd (bitsAs<__m128d> (mask));
}

// The sign bits of two doubles, lane 0 lowest.
ULKA_ALWAYS_INLINE int signBits (const F64x2& v) noexcept
{
    return _mm_movemask_pd (v);
}

ULKA_ALWAYS_INLINE bool allSet (const I64x2& mask) noexcept
{
    return movemask (mask) == 3;
}

// Whether both lanes hold the same bits in a and b (SSE2 compares 32-bit
// halves; both halves of both lanes must agree).
ULKA_ALWAYS_INLINE bool sameBits (const F64x2& a, const F64x2& b) noexcept
{
    const I32x4 equal = bitsAs<I32x4> (a) == bitsAs<I32x4> (b);
    return _mm_movemask_ps (bitsAs<__m128> (equal)) == 15;
}

// Two doubles rounded to float, in the low lanes (the high two are zero).
ULKA_ALWAYS_INLINE F32x4 toFloats (const F64x2& v) noexcept
{
    return _mm_cvtpd_ps (v);
}

// The low two floats widened to double.
ULKA_ALWAYS_INLINE F64x2 toDoubles (const F32x4& v) noexcept
{
    return _mm_cvtps_pd (v);
}

// Rounded to float and back: the single-precision step of a filter that is
// summed in double. For one value, and for each lane of a vector.
ULKA_ALWAYS_INLINE double roundToFloat (double x) noexcept
{
    return static_cast<double> (static_cast<float> (x));
}

ULKA_ALWAYS_INLINE F64x2 roundToFloat (const F64x2& v) noexcept
{
    return toDoubles (toFloats (v));
}

#if ULKA_HAS_AVX2_VARIANTS
// The same on four lanes in one instruction each way, for AVX2 code.
ULKA_AVX2_ONLY ULKA_ALWAYS_INLINE F64x4 roundToFloat (const F64x4& v) noexcept
{
    return _mm256_cvtps_pd (_mm256_cvtpd_ps (v));
}
#endif

// Lanes 0 and 1 of a, then 0 and 1 of b: one vector of four from two halves.
ULKA_ALWAYS_INLINE F64x4 join (const F64x2& a, const F64x2& b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 1, 2, 3);
}

ULKA_ALWAYS_INLINE F64x2 lowHalf (const F64x4& v) noexcept
{
    return __builtin_shufflevector (v, v, 0, 1);
}

ULKA_ALWAYS_INLINE F64x2 highHalf (const F64x4& v) noexcept
{
    return __builtin_shufflevector (v, v, 2, 3);
}

// Lanes 0 and 2 of a and b, interleaved: a0 b0 a2 b2.
ULKA_ALWAYS_INLINE F64x4 evenLanes (const F64x4& a, const F64x4& b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 4, 2, 6);
}

// Lanes 1 and 3 of a and b, interleaved: a1 b1 a3 b3.
ULKA_ALWAYS_INLINE F64x4 oddLanes (const F64x4& a, const F64x4& b) noexcept
{
    return __builtin_shufflevector (a, b, 1, 5, 3, 7);
}

// Lanes 0 and 2 of a, 1 and 3 of b: a0 b1 a2 b3.
ULKA_ALWAYS_INLINE F64x4 alternateLanes (const F64x4& a, const F64x4& b) noexcept
{
    return __builtin_shufflevector (a, b, 0, 5, 2, 7);
}

// Lane 0 in every lane.
ULKA_ALWAYS_INLINE I32x8 broadcastFirst (const I32x8& v) noexcept
{
    return __builtin_shufflevector (v, v, 0, 0, 0, 0, 0, 0, 0, 0);
}
} // namespace kestrow::simd

#pragma GCC diagnostic pop
