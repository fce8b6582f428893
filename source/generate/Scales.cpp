/*
 * Holds the scale, progression and arpeggio tables and converts between scale degrees and MIDI
 * notes. Both conversions clamp the scale index and take the row's length from degreeCount, so an
 * out-of-range mood uses the nearest row and the filler after -1 is never read as a degree.
 */
#include "generate/Scales.h"

namespace korvelle
{

const int32_t kScales[kNumMoods][8] = {
    { 0, 1, 3, 5, 7, 8, 10, -1 }, // DARK: Phrygian
    { 0, 3, 5, 7, 10, -1, 0, 0 }, // ACID: minor pentatonic
    { 0, 2, 3, 5, 7, 9, 10, -1 }, // FUNKY: Dorian
    { 0, 2, 3, 5, 7, 8, 10, -1 }, // MELANCHOLY: natural minor
    { 0, 2, 4, 6, 7, 9, 11, -1 }, // DREAMY: Lydian
    { 0, 2, 4, 6, 8, 10, -1, 0 }, // ALIEN: whole tone
    { 0, 2, 3, 5, 7, 8, 10, -1 }, // RAVE: natural minor
    { 0, 3, 5, 7, 10, -1, 0, 0 }, // HYPNO: minor pentatonic
    { 0, 2, 3, 5, 7, 9, 10, -1 }, // SOUL: Dorian
};

const int32_t kProgressions[4][4] = {
    { 0, 5, 3, 4 },
    { 0, 3, 5, 4 },
    { 0, 6, 5, 4 },
    { 0, 2, 3, 0 },
};

// In a seven-note scale the 7 is the root an octave up; in a five-note one it wraps to the third
// entry an octave up.
const int32_t kArpeggio[4] = { 0, 2, 4, 7 };

namespace
{
    int clampScale (int scale) noexcept
    {
        return scale < 0 ? 0 : (scale >= kNumMoods ? kNumMoods - 1 : scale);
    }
}

int degreeCount (int scale) noexcept
{
    const auto& row = kScales[clampScale (scale)];
    for (int i = 0; i < 8; ++i)
        if (row[i] < 0)
            return i;
    return 8;
}

int degreeToNote (int scale, int root, int degree, int octave) noexcept
{
    const int n = degreeCount (scale);
    if (n == 0)
        return root + 12 * octave;
    int q = degree / n;
    // C++ division truncates toward zero, so degree -1 of 7 needs q = -1 and r = 6: in DARK that
    // is 10 - 12, two semitones below the root. Exact multiples such as -7 are already right.
    if (degree % n != 0 && degree < 0)
        --q; // floor toward minus infinity
    const int r = degree - n * q;
    return kScales[clampScale (scale)][r] + 12 * q + 12 * octave + root;
}

int nearestScaleNote (int target, int scale, int root) noexcept
{
    const auto& row = kScales[clampScale (scale)];
    const int n = degreeCount (scale);
    int best = 99;
    int result = target;
    for (int k = target - 6; k <= target + 6; ++k)
    {
        // The second modulo keeps notes below the root in 0 to 11: -4 becomes 8.
        const int pitchClass = ((k - root) % 12 + 12) % 12;
        for (int i = 0; i < n; ++i)
        {
            if (row[i] == pitchClass)
            {
                const int distance = k > target ? k - target : target - k;
                // Strictly less, with k rising, is what lets the lower of two equally near notes
                // win.
                if (distance < best)
                {
                    best = distance;
                    result = k;
                }
                break;
            }
        }
    }
    return result;
}

} // namespace korvelle
