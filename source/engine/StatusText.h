#pragma once

namespace korvelle::status
{

// The engine publishes a pointer to one of these constants, never a built
// string, so the editor can read it at any time.
inline constexpr const char* kSummoned = "SUMMONED";
inline constexpr const char* kUndo = "UNDO";
inline constexpr const char* kRedo = "REDO";
inline constexpr const char* kKept = "KEPT";
inline constexpr const char* kNewSound = "NEW SOUND";
inline constexpr const char* kAllDice = "ALL DICE";
inline constexpr const char* kMelody = "MELODY";
inline constexpr const char* kNextPhrases = "3 NEXT PHRASES";
// By variation number of the DRUMS, ACID and MELODY dice.
inline constexpr const char* kDrumDice[5] = { "NEW GROOVE", "BREAK CHOP", "ROLLS", "GHOSTS", "HATS" };
inline constexpr const char* kAcidDice[5] = { "NEW LINE", "NOTES", "ACCENTS", "SLIDES", "OCTAVES" };
inline constexpr const char* kMelodyDice[3] = { "NEW MELODY", "NEW CHORDS", "NEW BASS" };
inline constexpr const char* kTry[3] = { "TRY 1", "TRY 2", "TRY 3" };
inline constexpr const char* kNextBar[8] = { "NEXT BAR: A", "NEXT BAR: B", "NEXT BAR: C", "NEXT BAR: D",
                                             "NEXT BAR: E", "NEXT BAR: F", "NEXT BAR: G", "NEXT BAR: H" };
// A queued scene that has come in at the bar line.
inline constexpr const char* kSceneIn[8] = { "SCENE A", "SCENE B", "SCENE C", "SCENE D",
                                             "SCENE E", "SCENE F", "SCENE G", "SCENE H" };
inline constexpr const char* kStored[8] = { "STORED A", "STORED B", "STORED C", "STORED D",
                                            "STORED E", "STORED F", "STORED G", "STORED H" };

} // namespace korvelle::status
