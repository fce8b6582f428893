/*
 * Writes new material from the random state: a whole pattern out of two blended styles, a
 * variation of one part, a melody, or phrase candidates to try. The methods that draw start
 * RandomDraws from rngState, which executeCommand seeds, and hand the same draws from one
 * generator to the next, so reordering those calls changes what a seed produces. Changes of sound
 * are not made here but left as packed requests for another part of the program to take.
 */
#include "engine/Engine.h"

#include "dsp/DrumKit.h"
#include "engine/NewSoundRequest.h"
#include "engine/StatusText.h"
#include "engine/StyleSoundRequest.h"
#include "generate/AcidGenerator.h"
#include "generate/BassGenerator.h"
#include "generate/ChordGenerator.h"
#include "generate/DrumGenerator.h"
#include "generate/MelodyGenerator.h"
#include "generate/PhraseGenerator.h"
#include "generate/StyleBlend.h"

namespace korvelle
{

namespace
{
    bool moodTakesSevenths (int mood) noexcept
    {
        return mood == 2 || mood == 8; // FUNKY, SOUL
    }

    // The subtraction is valid only for a reference into kStyles itself; a copied StyleDef would
    // give a meaningless index.
    int32_t styleIndexOf (const StyleDef& style) noexcept
    {
        return static_cast<int32_t> (&style - kStyles);
    }
}

// Takes no history step of its own; the Summon case pushes the old pattern before calling it.
void Engine::generateAll() noexcept
{
    RandomDraws draws { rngState };
    const StyleBlend styles { styleAt (settings.styleA), styleAt (settings.styleB), settings.fusion };
    Pattern& p = pattern;

    // Every generator below writes in the picked style's mood.
    const StyleDef& moodStyle = styles.pickStyle (draws);
    settings.mood = moodStyle.moodIndex;
    const int mood = settings.mood;
    const int key = settings.key;

    const float lo = styles.blend (&StyleDef::bpmLow);
    const float hi = styles.blend (&StyleDef::bpmHigh);
    // The cast drops the fraction, so the tempo is a whole BPM: limits of 120 and 130 with a draw
    // of 0.57 give 125.
    p.tempo = static_cast<float> (static_cast<int> (lo + (hi - lo) * draws.uniform()));
    p.swing = styles.blend (&StyleDef::swingAmount);

    generateDrums (p.tracks[DrumTrack], styles.a, styles.b, styles.fusion, settings.chaos, draws);
    generateAcid (p.tracks[AcidTrack], mood, key, styles.blend (&StyleDef::acidNoteDensity),
                  styles.blend (&StyleDef::acidSlideChance), styles.blend (&StyleDef::acidAccentChance),
                  settings.chaos, draws);
    // The bass generator is given the drum track, so the drums must be written first. Bass and
    // lead each pick a style afresh and may follow a different one from the mood's.
    generateBass (p.tracks[BassTrack], styles.pickStyle (draws).bassShape, mood, key, p.tracks[DrumTrack], draws);

    const StyleDef& leadStyle = styles.pickStyle (draws);
    Track& lead = p.tracks[LeadTrack];
    switch (leadStyle.leadShape)
    {
        case ChordLead: generateChords (lead, mood, key, false, moodTakesSevenths (mood), draws); break;
        // Stabs go without sevenths here whatever the mood, while diceMelody lets the mood decide
        // for stabs as well.
        case StabLead: generateChords (lead, mood, key, true, false, draws); break;
        case ArpeggioLead: generateMelody (lead, mood, key, ArpeggioShape, 0.9f, draws); break;
        default:
        {
            const float density = leadStyle.leadDensity;
            generateMelody (lead, mood, key, static_cast<int> (draws.raw() % kNumMelodyShapes), density, draws);
            break;
        }
    }

    requests.styleSoundPending.store (packStyleSounds (styleIndexOf (moodStyle), styleIndexOf (leadStyle), presetTicket));
}

void Engine::diceDrums() noexcept
{
    pushHistory();
    RandomDraws draws { rngState };
    const int variation = static_cast<int> (draws.raw() % kNumDrumVariations);
    applyDrumVariation (pattern.tracks[DrumTrack], static_cast<DrumVariation> (variation), styleAt (settings.styleA),
                        styleAt (settings.styleB), settings.fusion, settings.chaos, draws);
    published.status.store ({ StatusCode::DrumDice, static_cast<uint8_t> (variation) });
}

void Engine::diceAcid() noexcept
{
    pushHistory();
    RandomDraws draws { rngState };
    const int variation = static_cast<int> (draws.raw() % kNumAcidVariations);
    applyAcidVariation (pattern.tracks[AcidTrack], static_cast<AcidVariation> (variation), settings.mood, settings.key,
                        settings.chaos, draws);
    published.status.store ({ StatusCode::AcidDice, static_cast<uint8_t> (variation) });
}

// Rewrites one part only: variation 0 gives the lead a melody, 1 gives it chords or stabs, and 2
// leaves the lead alone and writes a new bass over the current drums, always in style A's shape.
void Engine::diceMelody() noexcept
{
    pushHistory();
    RandomDraws draws { rngState };
    const int variation = static_cast<int> (draws.raw() % 3u);
    const int mood = settings.mood;
    const int key = settings.key;
    if (variation == 0)
    {
        const int shape = static_cast<int> (draws.raw() % kNumMelodyShapes);
        generateMelody (pattern.tracks[LeadTrack], mood, key, shape, settings.density, draws);
    }
    else if (variation == 1)
    {
        const bool stabs = draws.uniform() < 0.5f;
        generateChords (pattern.tracks[LeadTrack], mood, key, stabs, moodTakesSevenths (mood), draws);
    }
    else
    {
        generateBass (pattern.tracks[BassTrack], styleAt (settings.styleA).bassShape, mood, key,
                      pattern.tracks[DrumTrack], draws);
    }
    published.status.store ({ StatusCode::MelodyDice, static_cast<uint8_t> (variation) });
}

// The pattern is untouched, so nothing goes to the history.
void Engine::newSound() noexcept
{
    RandomDraws draws { rngState };
    const uint32_t kind = draws.raw() % 4u;
    const uint32_t x2 = draws.raw();
    // Read in step with kChoices, so both tables must keep the same order: kind 3 with x2 = 1234
    // asks for AcidSound with value 34.
    static constexpr NewSoundKind kKinds[4] = { NewSoundKind::Kit, NewSoundKind::BassMode, NewSoundKind::LeadMode,
                                                NewSoundKind::AcidSound };
    static constexpr uint32_t kChoices[4] = { kNumKits, kNumBassModes, kNumLeadModes, 100 };
    // A request the timer has not taken yet is simply replaced.
    requests.soundRequest.store (encodeNewSound ({ kKinds[kind], static_cast<int32_t> (x2 % kChoices[kind]) }));
    published.status.store ({ StatusCode::NewSound });
}

// Draws nothing from its own seed, because the nested commands reseed. Entered through
// executeCommand with the counter at 5, it leaves the three re-rolls 6, 7 and 8, and the counter
// ends at 9.
void Engine::allDice() noexcept
{
    pushHistory();
    // Each re-roll is a complete command of its own: seeded, recorded, reported.
    for (const auto kind : { CommandKind::DiceDrums, CommandKind::DiceAcid, CommandKind::DiceMelody })
        executeCommand ({ static_cast<int32_t> (kind), 0, 0, 0 });
    // Stored last, so it replaces the status each re-roll has just published.
    published.status.store ({ StatusCode::AllDice });
}

void Engine::makeMelody (int shape) noexcept
{
    pushHistory();
    RandomDraws draws { rngState };
    // The shape comes from the command and the density from the settings, where generateAll takes
    // its density from the lead style.
    generateMelody (pattern.tracks[LeadTrack], settings.mood, settings.key, shape, settings.density, draws);
    published.status.store ({ StatusCode::MadeMelody });
}

// No history step is taken here, since the candidates are kept apart from the pattern; keepPhrase
// pushes one when a phrase is accepted.
void Engine::nextPhrases() noexcept
{
    RandomDraws draws { rngState };
    generatePhrases (pattern.tracks[LeadTrack], phrases.candidates, settings.mood, settings.key, draws);
    phrases.begin();
    published.status.store ({ StatusCode::NextPhrases });
    viewChanged.store (true);
}

} // namespace korvelle
