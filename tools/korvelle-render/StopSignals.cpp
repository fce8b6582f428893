/*
 * Blocks SIGINT and SIGTERM in the calling thread, then has a detached thread wait for them with
 * sigwait and pass the first one to a callback.
 */
#include "StopSignals.h"

#include <csignal>
#include <pthread.h>
#include <thread>

namespace korvelle
{

namespace
{
    sigset_t stopSignals()
    {
        sigset_t set;
        sigemptyset (&set);
        sigaddset (&set, SIGINT);
        sigaddset (&set, SIGTERM);
        return set;
    }
}

void holdStopSignals()
{
    const auto set = stopSignals();
    pthread_sigmask (SIG_BLOCK, &set, nullptr);
}

void takeStopSignals (std::function<void (int)> onStop)
{
    std::thread ([onStop = std::move (onStop)] {
        const auto set = stopSignals();
        int signal = 0;
        // A nonzero result is an error with no signal taken.
        while (sigwait (&set, &signal) != 0) {}
        onStop (signal);
    }).detach();
}

} // namespace korvelle
