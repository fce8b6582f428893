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
//
// A frame is drawn once per refresh tick, by advance(), into a picture at
// the screen's resolution; painting only shows it. Only the part of the view
// the emblem and its glitches cover, in this frame or the last, is repainted:
// the rest of the view stays empty.
class EyeView : public juce::Component
{
public:
    explicit EyeView (const korvelle::EditorSnapshot& snapshot);

    // Draws the next frame from the snapshot and the clock, when it would
    // differ from the one shown, and asks for the area it changed to be
    // repainted.
    void advance();

    void paint (juce::Graphics&) override;
    void resized() override;

    // The clock in seconds; the wall clock unless a test sets another.
    std::function<double()> clock;
    // Restarts the glitches' random sequence, from the next frame on (a
    // test's fixed picture).
    void reseed (juce::int64 seed)
    {
        random.setSeed (seed);
        frameForced = true;
    }

    // Where the last frame drew, in the view's coordinates (halo and ghost included).
    const juce::RectangleList<int>& drawnArea() const noexcept { return drawn; }

private:
    // Draws a frame at this many pixels per unit and notes where it drew.
    void render (float scale);
    void drawEmblem (juce::Graphics&, const EyeFrame&, float w, float h);
    // The emblem's middle, shaking when the music is loud.
    static juce::Point<float> centreOf (const EyeFrame&, float w, float h);
    // The glow and the halo, smooth and only ever scaled in strength: drawn
    // once per size at full strength and kept.
    void makeGlows (float scale, float radius);
    // The glow into the frame at this strength, its top left at this pixel.
    void writeGlow (juce::Rectangle<int> at, float strength);
    // Lays the halo beneath the frame and its ghost over it, over the area
    // given (which grows by the ghost's spread).
    void fold (juce::RectangleList<int>& pixels);
    // The glitch passes; adds the pixels they changed outside the emblem.
    void glitch (const EyeFrame&, juce::RectangleList<int>& changed);
    float currentScale() const;
    bool frameDue (double now) const;

    const korvelle::EditorSnapshot& snapshot;
    juce::Image frame;
    float frameScale = 0.0f;              // pixels per unit of the picture; 0 until one is drawn
    juce::RectangleList<int> framePixels; // where the picture holds the frame, in its pixels
    juce::RectangleList<int> drawn;       // the same in the view's units
    EyeFrame shown {};                    // the values the picture was drawn from
    bool frameForced = false;
    juce::Image glow, halo;
    float glowsScale = 0.0f, glowsRadius = 0.0f;
    struct GhostRun
    {
        int start, end, offset; // picture columns start .. end - 1 take the column offset to their left
    };
    std::vector<GhostRun> ghostRuns;
    int ghostWidth = 0;
    float ghostScale = 0.0f;
    juce::Path ring; // the dashed ring around (0, 0)
    float ringRadius = 0.0f;
    std::vector<juce::uint32> rowCopy; // one row of the frame, for the row shift and the ghost
    juce::Random random;
};

} // namespace korvelleui
