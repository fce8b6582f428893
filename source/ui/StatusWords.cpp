/*
 * Turns an engine status into short English or Spanish text. statusWords() chooses by code: fixed
 * phrases go straight through say(), the three dice look their argument up in a table, and the
 * trying and scene codes append a number or letter made from it. An argument past the end of its
 * range gives an empty string.
 */
#include "ui/StatusWords.h"

#include <iterator>

namespace korvelleui
{

namespace
{
    using korvelle::StatusCode;

    // Both strings are UTF-8 and must go through say(): juce::String's plain constructor expects
    // ASCII and would not decode letters such as Í.
    struct Words
    {
        const char* english;
        const char* spanish;
    };

    // By variation of the DRUMS, ACID and MELODY dice. UTF-8 throughout.
    constexpr Words kDrumDice[] = {
        { "NEW GROOVE", "GROOVE NUEVO" }, { "BREAK CHOP", "BREAK TROCEADO" }, { "ROLLS", "REDOBLES" },
        { "GHOSTS", "NOTAS FANTASMA" },   { "HATS", "CHARLES" },
    };
    // The engine's argument is the index, so the order matters: 0 is NEW LINE and 3 is SLIDES.
    constexpr Words kAcidDice[] = {
        { "NEW LINE", "LÍNEA NUEVA" }, { "NOTES", "NOTAS" }, { "ACCENTS", "ACENTOS" }, { "SLIDES", "LIGADOS" },
        { "OCTAVES", "OCTAVAS" },
    };
    constexpr Words kMelodyDice[] = {
        { "NEW MELODY", "MELODÍA NUEVA" }, { "NEW CHORDS", "ACORDES NUEVOS" }, { "NEW BASS", "BAJO NUEVO" },
    };

    juce::String say (const Words& w, bool spanish) { return juce::String::fromUTF8 (spanish ? w.spanish : w.english); }

    // The length n is deduced from the table, so a new row widens the accepted range by itself.
    // For kMelodyDice n is 3: argument 2 gives NEW BASS, 3 gives nothing.
    template <size_t n>
    juce::String variation (const Words (&table)[n], int argument, bool spanish)
    {
        return argument < (int) n ? say (table[argument], spanish) : juce::String();
    }

    // A scene slot's letter, A to H.
    juce::String scene (int slot) { return juce::String::charToString ((juce::juce_wchar) ('A' + slot)); }
}

juce::String statusWords (korvelle::EngineStatus status, bool es)
{
    const int argument = status.argument;
    switch (status.code)
    {
        case StatusCode::Summoned:    return say ({ "SUMMONED", "INVOCADO" }, es);
        case StatusCode::Undone:      return say ({ "UNDO", "DESHECHO" }, es);
        case StatusCode::Redone:      return say ({ "REDO", "REHECHO" }, es);
        case StatusCode::Kept:        return say ({ "KEPT", "FRASE ELEGIDA" }, es);
        case StatusCode::NewSound:    return say ({ "NEW SOUND", "SONIDO NUEVO" }, es);
        case StatusCode::AllDice:     return say ({ "ALL DICE", "TODOS LOS DADOS" }, es);
        case StatusCode::MadeMelody:  return say ({ "MELODY", "MELODÍA CREADA" }, es);
        case StatusCode::NextPhrases: return say ({ "3 NEXT PHRASES", "3 IDEAS NUEVAS" }, es);
        case StatusCode::DrumDice:    return variation (kDrumDice, argument, es);
        case StatusCode::AcidDice:    return variation (kAcidDice, argument, es);
        case StatusCode::MelodyDice:  return variation (kMelodyDice, argument, es);
        case StatusCode::Trying:
            // Counted from zero but shown from one: argument 1 reads TRY 2.
            return argument < 3 ? say ({ "TRY ", "PRUEBA " }, es) + juce::String (argument + 1) : juce::String();
        case StatusCode::NextBar:
            return argument < 8 ? say ({ "NEXT BAR: ", "SIGUIENTE COMPÁS: " }, es) + scene (argument) : juce::String();
        case StatusCode::Stored:
            return argument < 8 ? say ({ "STORED ", "GUARDADO EN " }, es) + scene (argument) : juce::String();
        case StatusCode::SceneIn:
            return argument < 8 ? say ({ "SCENE ", "ESCENA " }, es) + scene (argument) : juce::String();
        case StatusCode::TempoSet:    return say ({ "NEW TEMPO", "TEMPO NUEVO" }, es);
    }
    // With no default above, a compiler's switch warnings can point out a StatusCode that has no
    // case; at run time such a code ends here.
    return {};
}

} // namespace korvelleui
