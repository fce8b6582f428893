#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 1)
 #include <xmmintrin.h>
 #define KORVELLE_DENORMALS_SSE 1
#endif

namespace korvelle
{

// Flushes denormal floats to zero while alive and restores the caller's mode
// after. Decaying feedback (echo tapes, reverb, filter states) otherwise runs
// into denormals and costs many times its normal price. Every render path sets
// it, so the plug-in, an export and the tests compute the very same samples.
class DenormalGuard
{
public:
    DenormalGuard() noexcept
    {
#if KORVELLE_DENORMALS_SSE
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040u); // flush-to-zero and denormals-are-zero
#elif defined(__aarch64__)
        uint64_t fpcr;
        asm volatile ("mrs %0, fpcr" : "=r"(fpcr));
        saved = fpcr;
        asm volatile ("msr fpcr, %0" : : "r"(fpcr | (1ull << 24)));
#endif
    }

    ~DenormalGuard()
    {
#if KORVELLE_DENORMALS_SSE
        _mm_setcsr (static_cast<unsigned int> (saved));
#elif defined(__aarch64__)
        asm volatile ("msr fpcr, %0" : : "r"(saved));
#endif
    }

    DenormalGuard (const DenormalGuard&) = delete;
    DenormalGuard& operator= (const DenormalGuard&) = delete;

private:
    uint64_t saved = 0;
};

} // namespace korvelle
