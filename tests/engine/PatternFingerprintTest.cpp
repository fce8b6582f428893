#include "engine/Engine.h"
#include "engine/StyleSoundRequest.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvelle;

// Presets are stored as a seed plus parameters, so these bytes are what a
// user's saved preset sounds like. A failure here means every saved recipe
// would now write a different pattern: only update the values on purpose.

namespace
{
    uint64_t fnv1a (const Pattern& p)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (&p);
        uint64_t h = 14695981039346656037ull;
        for (size_t i = 0; i < sizeof (Pattern); ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
        return h;
    }

    struct Recipe
    {
        int seed; // 0: the first pattern of a new instance
        int styleA, styleB;
        float fusion, chaos;
        int key;
        uint64_t fingerprint;
        float tempo;
        int soundA, soundB;
    };

    std::unique_ptr<Engine> cook (const Recipe& r)
    {
        auto e = std::make_unique<Engine>();
        e->settings.styleA = r.styleA;
        e->settings.styleB = r.styleB;
        e->settings.fusion = r.fusion;
        e->settings.chaos = r.chaos;
        e->settings.key = r.key;
        e->prepare (48000.0);
        if (r.seed != 0)
        {
            e->postCommand (CommandKind::Summon, r.seed);
            float l[4], rr[4];
            e->render (l, rr, 4, false, 0.0, 0.0);
        }
        return e;
    }
}

TEST (PatternFingerprint, RecipesWriteTheSameBytes)
{
    // Checked against a second, independent implementation written from the
    // generator rules (same bytes for these and some sixty more recipes).
    const Recipe recipes[] = {
        { 0, 0, 2, 0.3f, 0.4f, 9, 0x504149cb46360dfeull, 140.0f, 0, 0 }, // a new instance, default parameters
        { 1, 0, 2, 0.3f, 0.4f, 9, 0x58ed94ebf6ff3437ull, 142.0f, 0, 0 },
        { 42, 5, 11, 0.7f, 0.9f, 2, 0x632e534fa1f7a0e8ull, 115.0f, 11, 11 },
        { 1234567, 13, 4, 1.0f, 0.0f, 0, 0x433c2c7afec536eaull, 193.0f, 4, 4 },
        { 99, 9, 9, 0.0f, 0.5f, 11, 0x2610305ba21421daull, 94.0f, 9, 9 },
        { 7, 1, 14, 0.5f, 0.2f, 5, 0xe1295b79e600d3caull, 152.0f, 1, 14 },
        { 8, 3, 10, 0.25f, 1.0f, 7, 0x02fd335991a7d300ull, 156.0f, 10, 3 },
    };
    for (const auto& r : recipes)
    {
        const auto e = cook (r);
        EXPECT_EQ (r.fingerprint, fnv1a (e->pattern)) << "seed " << r.seed;
        EXPECT_EQ (r.tempo, e->pattern.tempo) << "seed " << r.seed;
        EXPECT_EQ (packStyleSounds (r.soundA, r.soundB), e->requests.styleSoundPending.load()) << "seed " << r.seed;
    }
}
