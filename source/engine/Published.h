#pragma once

#include "engine/StatusText.h"
#include "model/Relaxed.h"

#include <cstdint>

namespace korvelle
{

// What the thread that renders shows the editor: it alone writes these, and
// the editor reads them whenever it likes, each on its own (so relaxed order
// is enough; what must be seen together travels in the EditorView instead).
struct Published
{
    Relaxed<int32_t> playStep { 0 };   // the step counter mod 64, at each step start
    Relaxed<float> energy { 0.0f };    // smoothed activity, for the eye's animation
    Relaxed<float> peakLevel { 0.0f }; // the largest left-output sample of the last block
    Relaxed<EngineStatus> status;      // the last status message
};

} // namespace korvelle
