#pragma once

namespace korvelle::testing
{

// Counts the calls that wait for a mutex made by this thread while it watches,
// the way strict LV2 linters watch a plug-in's run(): the test program's own
// pthread_mutex_lock comes first when a loaded plug-in looks the name up, so
// the plug-in's calls pass through it on their way to the system's.
struct BlockingLocks
{
    BlockingLocks();
    ~BlockingLocks();
    int count() const;
};

} // namespace korvelle::testing
