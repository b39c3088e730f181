/*
 * Probes the processor for AVX2 once, during static initialisation, and keeps the variant choice
 * in a relaxed atomic flag that starts on AVX2 where available.
 */
#include "engine/dsp/Simd.h"

#include <atomic>

namespace kestrow::simd
{
namespace
{
bool detectAvx2() noexcept
{
#if ULKA_HAS_AVX2_VARIANTS
    // __builtin_cpu_init must run before __builtin_cpu_supports here, because this runs during
    // static initialisation.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

const bool available = detectAvx2();
std::atomic<bool> avx2Runs { available };
} // namespace

bool avx2Chosen() noexcept
{
    return avx2Runs.load (std::memory_order_relaxed);
}

bool avx2Available() noexcept
{
    return available;
}

bool chooseAvx2 (bool avx2) noexcept
{
    if (avx2 && ! available)
        return false;

    avx2Runs.store (avx2, std::memory_order_relaxed);
    return true;
}
} // namespace kestrow::simd
