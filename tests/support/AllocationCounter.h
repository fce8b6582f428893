#pragma once

#include <cstddef>

namespace korvelle::testing
{

// Counts heap allocations made by the calling thread while a scope is alive.
class AllocationScope
{
public:
    AllocationScope();
    ~AllocationScope();
    size_t count() const;

private:
    size_t start;
};

} // namespace korvelle::testing
