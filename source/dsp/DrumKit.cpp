#include "dsp/DrumKit.h"

namespace korvelle
{

const DrumKit kDrumKits[kNumKits] = {
    // kick base, decay, sweep time, depth, drive, click | snare body, noise decay, gain, clipped, filter
    // | hat mult, band, decay scale | tom | cowbell base, decay | crush
    { 46, 0.38f, 0.05f, 4, 1.8f, 0.35f, 0.12f, 0.2f, 0.9f, false, 0, 1.25f, 8000, 1.0f, 120, 540, 0.25f, 0 },     // GRIT 909
    { 40, 0.9f, 0.09f, 4, 1.2f, 0.35f, 0.12f, 0.16f, 0.9f, false, 0, 1.0f, 8000, 1.0f, 90, 540, 0.25f, 0 },       // DEEP 808
    { 46, 0.22f, 0.05f, 7, 1.8f, 0.35f, 0.12f, 0.2f, 0.9f, true, 3200, 1.6f, 8000, 1.0f, 120, 540, 0.25f, 0.35f }, // WARPED
    { 46, 0.38f, 0.05f, 4, 1.2f, 0.6f, 0.18f, 0.26f, 1.1f, false, 0, 1.25f, 8000, 1.0f, 120, 540, 0.25f, 0 },     // LIVE BREAK
    { 70, 0.12f, 0.05f, 4, 1.2f, 0.35f, 0.06f, 0.2f, 0.9f, false, 0, 1.25f, 6500, 0.6f, 120, 1320, 0.6f, 0.25f }, // TOY BOX
};

} // namespace korvelle
