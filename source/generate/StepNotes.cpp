#include "generate/StepNotes.h"

namespace korvelle
{

// Kick, snare, clap, closed hat, open hat, tom, rim, cowbell.
const int kGmDrumNotes[kNumDrumVoices] = { 36, 38, 39, 42, 46, 45, 37, 56 };

} // namespace korvelle
