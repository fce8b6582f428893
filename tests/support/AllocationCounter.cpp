/*
 * Replaces the global operator new and delete so that AllocationScope can count heap allocations.
 * Both counters belong to the thread, so a scope must be read and destroyed where it was made.
 * Scopes may nest: armed is their depth, and each subtracts the total it found at its start.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local int armed = 0;
    thread_local size_t allocations = 0;

    void* allocate (size_t size)
    {
        if (armed > 0)
            ++allocations;
        // malloc (0) may return null, which would pass for a failure, so one byte is requested
        // instead.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
}

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, size_t) noexcept { std::free (p); }
void operator delete[] (void* p, size_t) noexcept { std::free (p); }

namespace korvelle::testing
{

AllocationScope::AllocationScope() : start (allocations) { ++armed; }
AllocationScope::~AllocationScope() { --armed; }
size_t AllocationScope::count() const { return allocations - start; }

} // namespace korvelle::testing
