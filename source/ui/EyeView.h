#pragma once

#include "engine/EditorPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace korvelleui
{

// What one frame of the eye shows, from the engine's energy and peak, the
// clock and the view's size; the painting and the tests share it.
struct EyeFrame
{
    float energy, peak;   // E, and P = min(1, 1.5 × peak level)
    double seconds;       // t
    float radius;         // o
    float glitch;         // J
    bool shaking, veinsShown, browsShown, hotRing;
    int veins;
    double blinkPeriod;
    float opening;        // f, the eye's opening
    int drips;            // the drip pass's count
    int maxBlocks;        // the block pass's count, when it runs

    static EyeFrame at (float energy, float peakLevel, double seconds, int width, int height) noexcept;
};

// The animated emblem: an eye in a triangle in a dashed ring with rotating
// rays, which blinks, looks around, narrows and breaks into pixel glitches as
// the music gets louder. Reads only the snapshot's energy and peak.
class EyeView : public juce::Component
{
public:
    explicit EyeView (const korvelle::EditorSnapshot& snapshot);

    void paint (juce::Graphics&) override;

    // The clock in seconds; the wall clock unless a test sets another.
    std::function<double()> clock;
    // Restarts the glitches' random sequence (a test's fixed picture).
    void reseed (juce::int64 seed) { random.setSeed (seed); }

private:
    void drawEmblem (juce::Graphics&, const EyeFrame&, float w, float h);
    void glitch (const EyeFrame&);

    const korvelle::EditorSnapshot& snapshot;
    juce::Image frame;
    std::vector<juce::PixelARGB> rowCopy; // one row of the frame, for the row shift
    juce::Random random;
};

} // namespace korvelleui
