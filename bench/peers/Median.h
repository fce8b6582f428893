/*
 * Finds the median on a sorted copy: {4, 1, 3, 2} gives 2.5, an empty list 0.
 */
#pragma once

#include <algorithm>
#include <vector>

namespace korvelle::peers
{

inline double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

} // namespace korvelle::peers
