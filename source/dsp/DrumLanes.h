#pragma once

namespace korvelle
{

// The drum voices' per-sample shaping, several samples of one voice side by
// side: whatever needs no sample before it (the sines, the soft clip, the
// crusher's rounding), once a voice's envelopes, phases, noise and filters
// have been stepped through. Each lane gets the operations a sample made on
// its own would get, in the same order, so every instruction set gives the
// same bits. Chooses the widest instructions the processor has.
//
// Every array holds n rounded up to a multiple of kDrumLaneRound floats,
// aligned to kDrumLaneAlign bytes; the lanes past n are worked on too and
// their results are to be ignored.
constexpr int kDrumLaneRound = 8;
constexpr int kDrumLaneAlign = 32;

// softClip ((1.6 sin (2 pi phase) + click level x (2 noise - 1)) x drive) x env
void shapeKick (const float* phase, const float* click, const float* noise, const float* env, float drive, float* out,
                int n) noexcept;

// noise + (0.6 sin (2 pi phase) + 0.25 triangle (trianglePhase)) x env, and
// then softClip (2.2 x that) if clipped.
void shapeSnare (const float* phase, const float* trianglePhase, const float* noise, const float* env, bool clipped,
                 float* out, int n) noexcept;

// sin (2 pi phase) x env
void shapeTom (const float* phase, const float* env, float* out, int n) noexcept;

// oscPulse (phase, increment, 0.5) + 0.4 (2 noise - 1), each phase moved
// on by the increment from the one before
void shapeRimInput (const float* phase, const float* noise, float increment, float* out, int n) noexcept;

// 0.5 oscPulse (phase2, increment2, 0.5) + 0.5 oscPulse (phase1, increment1, 0.5)
void shapeCowbellInput (const float* phase1, const float* phase2, float increment1, float increment2, float* out,
                        int n) noexcept;

// x = roundHalfAway (x x step) x inverse, for each of n samples.
void crushEach (float* x, float step, float inverse, int n) noexcept;

} // namespace korvelle
