#pragma once

#include <functional>

namespace korvelle
{

// SIGINT and SIGTERM are taken by a thread of their own instead of a signal
// handler, so that what a stop does (removing unfinished files, listing the
// finished ones) runs as ordinary code. holdStopSignals() comes before any
// other thread starts: every thread made after it leaves the two signals to
// the one that takeStopSignals() starts, which calls onStop with the first
// signal's number. onStop ends the process.
void holdStopSignals();
void takeStopSignals (std::function<void (int signal)> onStop);

} // namespace korvelle
