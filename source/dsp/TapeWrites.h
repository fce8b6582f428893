#pragma once

namespace korvelle
{

// What the tape echo writes back on its two tapes for n samples: each
// tape's darkened repeat crossed over to the other tape, fed back with the
// send and saturated by softClip as the drive sets it, bit for bit as
// sample by sample. Chooses the widest instructions the processor has.
void saturateTapeWrites (const float* toneA, const float* toneB, const float* send, float feedback, float drive,
                         float inverseDrive, float* writtenA, float* writtenB, int n) noexcept;

} // namespace korvelle
