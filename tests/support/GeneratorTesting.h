#pragma once

#include "model/Pattern.h"
#include "generate/RandomDraws.h"
#include "generate/Scales.h"

#include <cstdint>

namespace korvelle::testing
{

// A random state of its own for driving one generator call.
struct Seeded
{
    uint32_t state;
    RandomDraws draws { state };

    explicit Seeded (uint32_t seed) : state (seed == 0 ? 1u : seed) {}
    Seeded (const Seeded&) = delete;
};

// Seeds far apart for n = 1, 2, 3...: a small seed gives small first draws.
inline uint32_t spread (uint32_t n)
{
    return n * 2654435769u;
}

// How many draws took the state from `from` to `to` (-1 if not within limit).
inline int drawsBetween (uint32_t from, uint32_t to, int limit = 10000)
{
    for (int n = 0; n <= limit; ++n)
    {
        if (from == to)
            return n;
        xorshiftStep (from);
    }
    return -1;
}

inline bool inScale (int note, int mood, int key)
{
    return nearestScaleNote (note, mood, key) == note;
}

inline int countGates (const Track& t, uint8_t gate)
{
    int n = 0;
    for (int i = 0; i < kMaxSteps; ++i)
        n += t.steps[i].gate == gate ? 1 : 0;
    return n;
}

inline bool hasDrum (const Step& s, int voice)
{
    return (s.drumMask & (1u << voice)) != 0;
}

} // namespace korvelle::testing
