#pragma once

namespace korvelle::status
{

// The engine publishes a pointer to one of these constants, never a built
// string, so the editor can read it at any time.
inline constexpr const char* kSummoned = "SUMMONED";
inline constexpr const char* kUndo = "UNDO";
inline constexpr const char* kRedo = "REDO";
inline constexpr const char* kKept = "KEPT";
inline constexpr const char* kTry[3] = { "TRY 1", "TRY 2", "TRY 3" };
inline constexpr const char* kNextBar[8] = { "NEXT BAR: A", "NEXT BAR: B", "NEXT BAR: C", "NEXT BAR: D",
                                             "NEXT BAR: E", "NEXT BAR: F", "NEXT BAR: G", "NEXT BAR: H" };
inline constexpr const char* kStored[8] = { "STORED A", "STORED B", "STORED C", "STORED D",
                                            "STORED E", "STORED F", "STORED G", "STORED H" };

} // namespace korvelle::status
