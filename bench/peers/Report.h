#pragma once

#include "Median.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace korvelle::peers
{

// Figures as the table shows them: two decimals below 1, one above.
inline std::string figure (double v)
{
    char text[32];
    std::snprintf (text, sizeof (text), std::abs (v) < 1.0 ? "%.2f" : "%.1f", v);
    return text;
}

inline std::string ratio (double v)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.2f", v);
    return text;
}

// "lo–hi" of a set of values, or the one value when they print alike.
template <typename Format>
std::string span (const std::vector<double>& values, Format format)
{
    if (values.empty())
        return "—";
    const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
    const std::string a = format (*lo), b = format (*hi);
    return a == b ? a : a + "–" + b;
}

inline std::string decibels (float peak)
{
    char text[32];
    if (peak <= 0.0f)
        return "silent";
    std::snprintf (text, sizeof (text), "%.1f dBFS", 20.0 * std::log10 (peak));
    return text;
}

} // namespace korvelle::peers
