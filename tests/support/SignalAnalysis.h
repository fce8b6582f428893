#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace korvelle::testing
{

constexpr float kTestRate = 48000.0f;

// How far a comparison stays from its bound, printed when KORVELLE_SHOW_MARGINS
// is set: worth a look before and after a speed change.
[[gnu::format (printf, 1, 2)]] inline void showMargin (const char* format, ...)
{
    if (std::getenv ("KORVELLE_SHOW_MARGINS") == nullptr)
        return;
    va_list args;
    va_start (args, format);
    std::vfprintf (stderr, format, args);
    va_end (args);
}

// n samples from a per-sample source.
template <typename NextSample>
std::vector<float> collect (int n, NextSample next)
{
    std::vector<float> out ((size_t) n);
    for (auto& x : out)
        x = next();
    return out;
}

// Frequency of a MIDI note (A4 = 440 Hz).
inline float noteHz (float note)
{
    return 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
}

// Magnitude of one frequency in a Hann-windowed signal (normalised so a
// full-scale sine at that frequency reads about 0.5).
inline double magnitudeAt (const std::vector<float>& x, double frequency, double sampleRate)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const double n = (double) x.size();
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (n - 1.0));
        re += hann * x[i] * std::cos (w * (double) i);
        im -= hann * x[i] * std::sin (w * (double) i);
    }
    return std::sqrt (re * re + im * im) / (n * 0.5);
}

// The strongest frequency between lo and hi, searched in steps of `step` Hz
// and then refined to a tenth of that.
inline double peakFrequency (const std::vector<float>& x, double lo, double hi, double sampleRate, double step = 1.0)
{
    double best = lo, bestMag = -1.0;
    for (double f = lo; f <= hi; f += step)
    {
        const double m = magnitudeAt (x, f, sampleRate);
        if (m > bestMag)
        {
            bestMag = m;
            best = f;
        }
    }
    const double centre = best;
    for (double f = centre - step; f <= centre + step; f += step / 10.0)
    {
        const double m = magnitudeAt (x, f, sampleRate);
        if (m > bestMag)
        {
            bestMag = m;
            best = f;
        }
    }
    return best;
}

// Sum of the magnitudes of harmonics 2..last over that of the fundamental.
inline double harmonicRichness (const std::vector<float>& x, double fundamental, double sampleRate, int last = 8)
{
    double upper = 0.0;
    for (int h = 2; h <= last; ++h)
        upper += magnitudeAt (x, fundamental * h, sampleRate);
    return upper / magnitudeAt (x, fundamental, sampleRate);
}

// How far a sound is from its reference: the energy of their difference
// against the reference's, over one channel or several, in dB.
struct Difference
{
    double signal = 0.0, difference = 0.0;

    Difference& add (const std::vector<float>& x, const std::vector<float>& reference)
    {
        for (size_t i = 0; i < x.size() && i < reference.size(); ++i)
        {
            signal += (double) reference[i] * reference[i];
            difference += (double) (x[i] - reference[i]) * (x[i] - reference[i]);
        }
        return *this;
    }

    double db() const { return 10.0 * std::log10 ((difference > 1e-30 ? difference : 1e-30) / (signal > 1e-30 ? signal : 1e-30)); }
};

inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > x.size())
        to = x.size();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

} // namespace korvelle::testing
