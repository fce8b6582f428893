#include "host/BlockingLocks.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace korvelle::testing
{
namespace
{
    thread_local bool watching = false;
    thread_local int waits = 0;

    using LockFunction = int (*) (pthread_mutex_t*);

    // The system's own, found once. Constant-initialised, so that looking it up
    // takes no lock of its own.
    std::atomic<LockFunction> systemLock { nullptr };
}

BlockingLocks::BlockingLocks()
{
    waits = 0;
    watching = true;
}

BlockingLocks::~BlockingLocks() { watching = false; }

int BlockingLocks::count() const { return waits; }

} // namespace korvelle::testing

extern "C" __attribute__ ((visibility ("default"))) int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using namespace korvelle::testing;
    if (watching)
        ++waits;
    auto lock = systemLock.load();
    if (lock == nullptr)
    {
        lock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        systemLock.store (lock);
    }
    return lock (mutex);
}
