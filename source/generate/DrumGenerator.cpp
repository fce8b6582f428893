/*
 * Builds drum tracks and varies existing ones. A new groove starts from a text template thinned by
 * chance, then gains extra percussion, chopping, ratchets and sometimes a closing snare fill, all
 * steered by two blended styles and chaos. Voices share a step as bits of one mask, but the step
 * has a single velocity, so a stage that changes it affects everything sounding there. Draws are
 * taken in sequence, so reordering the stages changes the result.
 */
#include "generate/DrumGenerator.h"

#include "generate/StepWriting.h"
#include "generate/StyleBlend.h"

namespace korvelle
{

// A lane's index is also the drum voice it triggers. A dot is silence, X an accented hit, g a
// ghost that may be dropped, and x a plain hit. Each text must hold 32 characters, since that many
// are read without looking for its end.
const char* const kDrumTemplates[kNumDrumTemplateSets][kNumTemplateLanes] = {
    { "x...x...x...x...x...x...x...x...", "....x.......x.......x.......x...", "................................",
      "..x...x...x...x...x...x...x...x.", "..x...x...x...x...x...x...x...x." },
    { "x......x..x.....x......x..x..x..", "....x.......x.......x.......x...", "............x...............x...",
      "x.xxx.xxx.xxx.xxx.xxx.xxx.xxx.xx", "................................" },
    { "x.x.......xx....x.x.......x.....", "....X..x.x..X..x....X..x.x....X.", "................................",
      "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", "..............x...............x." },
    { "x.........x.....x.........x..x..", "....X.......X.......X..g....X...", "................................",
      "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.xx", "......x...............x........." },
    { "x..x..x...x.x...x.....x..x..x...", "....x..g.x..x.g.....x.g...x.x..g", "...........x...............x....",
      "xx.xx.x.xx.xx.x.xx.xx.xx.x.xxx.x", "................................" },
    { "x......x..x.....x.....x...x.....", "........X..g...g........X..g.g..", "........x...............x.......",
      "x.xgx.xgx.xgx.xgx.xgx.xgx.xgx.xg", "..............x...............x." },
    { "x......x..x.....x.....x.x.......", "....X..g....X..g....X..g....X.g.", "................................",
      "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", "......x...............x........." },
    { "x.....x...x.....x.....x...x..x..", "....X.......X.......X.......X...", "....x.......x.......x.......x...",
      "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.", "..x...x...x...x...x...x...x...x." },
    { "x...........x...........x.......", "........x...............x.......", "................................",
      "..x...x...x...x...x...x...x...x.", "................................" },
    { "x.x...x...x..x..x.x.....x.x..x..", "....X..g.g..X..g....X.gg.g..X..g", "................................",
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "......x.......x.......x........." },
};

namespace
{
    constexpr int kTemplateSteps = 32;
    constexpr int kToyBoxKit = 4;

    // Adds a voice to those already on the step and wakes a resting one.
    void hit (Step& s, int voice) noexcept
    {
        s.drumMask = static_cast<uint16_t> (s.drumMask | (1u << voice));
        s.gate = Note;
    }

    bool has (const Step& s, int voice) noexcept
    {
        return (s.drumMask & (1u << voice)) != 0;
    }

    // Ratchet of 2, 3 or 4 hits from one raw draw.
    uint8_t rollRatchet (RandomDraws& draws) noexcept
    {
        return static_cast<uint8_t> (draws.raw() % 3u + 2u);
    }

    void rolls (Track& drums, int count, float chance, RandomDraws& draws) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            Step& s = drums.steps[i];
            // Resting steps use no draw, and a step that fails its draw keeps the ratchet it had.
            if (s.gate != Rest && draws.uniform() < chance)
                s.ratchet = rollRatchet (draws);
        }
    }

    void ghosts (Track& drums, RandomDraws& draws) noexcept
    {
        const int count = playLength (drums);
        for (int i = 0; i < count; ++i)
        {
            Step& s = drums.steps[i];
            if (! (draws.uniform() < 0.15f))
                continue;
            s.gate = Note;
            hit (s, draws.uniform() < 0.6f ? Snare : Rim);
            // The velocity belongs to the whole step, so a ghost on a kick leaves it alone rather
            // than soften the kick.
            if (! has (s, Kick))
                s.velocity = 40;
        }
    }

    void hats (Track& drums, RandomDraws& draws) noexcept
    {
        const int count = playLength (drums);
        for (int i = 0; i < count; ++i)
        {
            Step& s = drums.steps[i];
            // Old hats go first, so the draw below decides afresh. Accent bits stay, so a hat
            // returning to an accented step is accented again.
            s.drumMask = static_cast<uint16_t> (s.drumMask & ~(1u << ClosedHat));
            // A step left with an empty mask keeps its gate and plays nothing.
            if (draws.uniform() < (i % 2 == 0 ? 0.85f : 0.4f))
                hit (s, ClosedHat);
        }
    }
}

void applyDrumTemplate (Track& drums, int set, float ghostKeep, float hatKeep, RandomDraws& draws) noexcept
{
    for (int lane = 0; lane < kNumTemplateLanes; ++lane)
    {
        // The double modulo brings any index into range, negative ones too: with ten sets, -1
        // becomes 9 and 12 becomes 2.
        const char* text = kDrumTemplates[((set % kNumDrumTemplateSets) + kNumDrumTemplateSets) % kNumDrumTemplateSets][lane];
        for (int i = 0; i < kTemplateSteps; ++i)
        {
            const char c = text[i];
            if (c == '.')
                continue;
            bool keep = true;
            if (c == 'g' && ! (draws.uniform() < ghostKeep))
                keep = false;
            // A dropped ghost on the hat lane still takes the hat draw.
            if (lane == ClosedHat && ! (draws.uniform() < hatKeep))
                keep = false;
            if (! keep)
                continue;

            Step& s = drums.steps[i];
            hit (s, lane);
            if (c == 'X')
                s.drumAccents = static_cast<uint16_t> (s.drumAccents | (1u << lane));
            // Lanes run in order and the last kept hit sets the step's velocity: a ghost snare's
            // 45 becomes 100 when a plain hat follows on the same step.
            s.velocity = c == 'g' ? 45 : 100;
        }
    }
}

// Later stages work on what earlier ones left. Chopping comes before the rolls, so fresh ratchets
// are not copied about, and the fill comes last, so the end of the bar stays in place.
void generateDrums (Track& drums, const StyleDef& a, const StyleDef& b, float fusion, float chaos, RandomDraws& draws) noexcept
{
    clearTrack (drums);
    drums.length = kTemplateSteps;

    const StyleBlend styles { a, b, fusion };
    // The template and the kit test below follow this one picked style, while the amounts are
    // blended from both.
    const StyleDef& templateStyle = styles.pickStyle (draws);

    const float g = styles.blend (&StyleDef::ghostAmount);
    // Even with no ghost amount 0.4 of the ghosts stay, and at 1 all do; hats range from 0.35 to 1
    // in the same way.
    const float ghostKeep = g * 0.6f + 0.4f;
    const float hatKeep = styles.blend (&StyleDef::hatDensity) * 0.65f + 0.35f;
    const float chop = styles.blend (&StyleDef::chopAmount) * (chaos + 0.3f);
    const float roll = styles.blend (&StyleDef::rollAmount) * (chaos + 0.4f) * 0.18f;

    applyDrumTemplate (drums, templateStyle.drumTemplateSet, ghostKeep, hatKeep, draws);

    for (int i = 0; i < kTemplateSteps; ++i)
    {
        Step& s = drums.steps[i];
        if (draws.uniform() < g * 0.12f)
        {
            hit (s, Rim);
            // A cap, not a set value: a step at 100 drops to 60, while a ghost at 45 keeps its
            // level.
            if (s.velocity > 60)
                s.velocity = 60;
        }
        if (draws.uniform() < g * 0.05f)
            hit (s, Tom);
        // Cowbells belong to the toy-box sound, whatever the kit parameter says.
        if (templateStyle.kitIndex == kToyBoxKit && draws.uniform() < 0.06f)
            hit (s, Cowbell);
    }

    // chopTrack() makes at least one round however small the amount, so weak values must be
    // stopped here.
    if (chop > 0.05f)
        chopTrack (drums, chop, draws);

    rolls (drums, kTemplateSteps, roll, draws);

    // The fill comes with a chance of 0.3 at no chaos and 0.8 at full chaos.
    if (draws.uniform() < chaos * 0.5f + 0.3f)
    {
        static constexpr uint8_t kFillVelocity[4] = { 60, 75, 90, 105 };
        for (int k = 0; k < 4; ++k)
        {
            // Steps 28 to 31 rise from 60 to 105. Voices already there stay and take on the fill's
            // velocity.
            Step& s = drums.steps[28 + k];
            hit (s, Snare);
            s.velocity = kFillVelocity[k];
            if (draws.uniform() < chaos)
                s.ratchet = 2;
        }
    }
}

void chopTrack (Track& track, float amount, RandomDraws& draws) noexcept
{
    // Rounds read from this copy, so a chunk always carries original steps, even where an earlier
    // round has written.
    const Track snapshot = track;
    // A loaded track may claim any length; the sequencer plays at least one
    // step, and so does the chop (it must never take a modulo of zero).
    const int length = playLength (track);
    // The fraction is cut off: an amount of 0.6 gives 1 + 4, five rounds.
    const int rounds = 1 + static_cast<int> (8.0f * amount);

    for (int round = 0; round < rounds; ++round)
    {
        const int chunk = draws.uniform() < 0.5f ? 2 : 4;
        // Zero when the track is shorter than the chunk. Both starts then stay at 0 and the modulo
        // below wraps: with three steps and a chunk of 4, the last write lands on step 0.
        const int m = length / chunk;
        int destination = 0;
        int source = 0;
        if (m > 0)
        {
            // Starts lie on multiples of the chunk, so in 32 steps a chunk of 4 begins at 0, 4 and
            // so on up to 28.
            destination = draws.below (m) * chunk;
            source = draws.below (m) * chunk;
        }
        const bool reversed = draws.uniform() < 0.3f * amount;
        for (int i = 0; i < chunk; ++i)
        {
            // Reversed, a chunk of 4 from step 8 is read as 11, 10, 9, 8.
            const int from = reversed ? source + chunk - 1 - i : source + i;
            track.steps[(destination + i) % length] = snapshot.steps[from % length];
        }
    }
}

// The styles, fusion and chaos matter to NewGroove alone; the other variations edit the track in
// place with fixed amounts and keep its length.
void applyDrumVariation (Track& drums, DrumVariation variation, const StyleDef& a, const StyleDef& b,
                         float fusion, float chaos, RandomDraws& draws) noexcept
{
    switch (variation)
    {
        case DrumVariation::NewGroove: generateDrums (drums, a, b, fusion, chaos, draws); break;
        case DrumVariation::BreakChop: chopTrack (drums, 0.6f, draws); break;
        case DrumVariation::Rolls:     rolls (drums, playLength (drums), 0.18f, draws); break;
        case DrumVariation::Ghosts:    ghosts (drums, draws); break;
        case DrumVariation::Hats:      hats (drums, draws); break;
    }
}

} // namespace korvelle
