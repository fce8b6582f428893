#pragma once

#include <cstdint>
#include <cstring>

namespace korvelle
{

// The last result of an expensive pure function, reused while its input has
// exactly the same bits. Most coefficients (a decay, a glide, a fixed filter)
// keep their input for thousands of samples, so this saves the exp, pow or tan
// without changing a single output sample.
struct Memo
{
    uint32_t key = 0x7fc00001u; // a NaN pattern: no float input ever matches it first
    float value = 0.0f;

    template <typename F>
    float operator() (float x, F&& f) noexcept
    {
        uint32_t k;
        std::memcpy (&k, &x, sizeof k);
        if (k != key)
        {
            key = k;
            value = f (x);
        }
        return value;
    }
};

} // namespace korvelle
