// The LV2 plug-in as hosts that speak plain LV2 see it (Ardour, jalv): what
// its run() does to the host's audio thread, what it tells the host after a
// restore, and what it leaves behind when its last instance goes.
#include "host/BlockingLocks.h"
#include "host/RawLv2Host.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

using namespace korvelle::testing;

namespace
{
    std::set<int> threadIds()
    {
        std::set<int> ids;
        if (auto* dir = opendir ("/proc/self/task"))
        {
            while (auto* entry = readdir (dir))
                if (entry->d_name[0] != '.')
                    ids.insert (atoi (entry->d_name));
            closedir (dir);
        }
        return ids;
    }

    bool isSubset (const std::set<int>& part, const std::set<int>& whole)
    {
        return std::includes (whole.begin(), whole.end(), part.begin(), part.end());
    }
}

TEST (Lv2Run, NeverWaitsForALock)
{
    RawLv2Host host;
    ASSERT_TRUE (host.isLoaded());
    host.run();

    // Blocks with keys and requests for every value, and saves and loads
    // between them, as a host's audio thread meets them. (A value the host
    // sets reaches the parameter through the framework's own listeners, which
    // hold a lock of their own for an instant.)
    int waits = 0;
    for (int block = 0; block < 20; ++block)
    {
        host.queueMidi (0x90, (uint8_t) (60 + block % 5), 100);
        host.queueGet();
        if (block % 5 == 4)
            host.restore (host.save());
        const BlockingLocks locks;
        host.run();
        waits += locks.count();
    }
    EXPECT_EQ (0, waits) << "run() waited for a lock";
}

TEST (Lv2Restore, TellsTheHostEveryValueTyped)
{
    RawLv2Host first;
    ASSERT_TRUE (first.isLoaded());
    first.queueSet ("master", 0.3f);
    first.queueSet ("kit", 3.0f);
    first.queueSet ("scaleLock", 0.0f);
    first.run();
    const auto state = first.save();

    RawLv2Host second;
    ASSERT_TRUE (second.isLoaded());
    second.run();
    ASSERT_EQ (LV2_STATE_SUCCESS, second.restore (state));
    second.run();

    // Also the values that the restore left as they were: the host's own view
    // of them may be anything.
    const auto& heard = second.announced();
    EXPECT_EQ (64u, heard.size());
    const struct
    {
        const char* id;
        float value;
        const char* type;
    } expected[] = {
        { "master", 0.3f, LV2_ATOM__Float },
        { "drive", 0.15f, LV2_ATOM__Float },
        { "kit", 3.0f, LV2_ATOM__Int },
        { "key", 9.0f, LV2_ATOM__Int },
        { "scaleLock", 0.0f, LV2_ATOM__Bool },
    };
    for (const auto& e : expected)
    {
        const auto it = heard.find (RawLv2Host::parameterUri (e.id));
        ASSERT_NE (heard.end(), it) << e.id << " was not told";
        EXPECT_NEAR (e.value, it->second.value, 1e-6f) << e.id;
        EXPECT_STREQ (e.type, second.unmap (it->second.type)) << e.id;
    }

    // A host that asks for the values gets every one.
    second.run();
    EXPECT_TRUE (second.announced().empty());
    second.queueGet();
    second.run();
    EXPECT_EQ (64u, second.announced().size());
}

// Each preset of the bundle, chosen as an LV2 host chooses it (its stored
// program restored through the state interface), with the host's transport
// playing the pattern and keys held over it: never louder than the
// limiter's ceiling, never a number that is no number.
TEST (Lv2Presets, StayUnderTheLimitersCeiling)
{
    constexpr float ceiling = 0.89f;
    constexpr int block = 512;
    constexpr double rate = 48000.0, tempo = 174.0;
    for (int32_t program = 0; program < 43; ++program)
    {
        RawLv2Host host (rate, block);
        ASSERT_TRUE (host.isLoaded());
        host.run();
        // The restore applies the program's whole sound before it returns;
        // the first block plays the pattern it summons.
        ASSERT_EQ (LV2_STATE_SUCCESS, host.restore (host.programPreset (program)));

        float peak = 0.0f;
        bool finite = true;
        double beat = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            host.queuePosition (true, beat, tempo);
            if (b % 25 == 0)
                host.queueMidi (0x90, (uint8_t) (57 + (b / 25) % 2 * 7), 100);
            if (b % 25 == 15)
                host.queueMidi (0x80, (uint8_t) (57 + (b / 25) % 2 * 7), 0);
            host.run (block);
            beat += block / rate * tempo / 60.0;
            for (int i = 0; i < block; ++i)
                for (const float x : { host.leftOutput()[i], host.rightOutput()[i] })
                {
                    finite = finite && std::isfinite (x);
                    peak = std::max (peak, std::abs (x));
                }
        }
        EXPECT_TRUE (finite) << "program " << program;
        EXPECT_LE (peak, ceiling + 1e-4f) << "program " << program;
        EXPECT_GT (peak, 0.01f) << "program " << program << " plays";
    }
}

TEST (Lv2Cleanup, LeavesNoThreadRunning)
{
    const auto before = threadIds();
    {
        RawLv2Host first;
        RawLv2Host second;
        ASSERT_TRUE (first.isLoaded() && second.isLoaded());
        first.run();
        second.run();
        EXPECT_FALSE (isSubset (threadIds(), before)) << "the instances run threads of their own";
    }
    // Instances come and go while their timers fire on the plug-in's own
    // message thread (a crash here ends the test program).
    {
        std::unique_ptr<RawLv2Host> hosts[4];
        for (int cycle = 0; cycle < 120; ++cycle)
        {
            auto& host = hosts[cycle % 4];
            host = std::make_unique<RawLv2Host>();
            ASSERT_TRUE (host->isLoaded());
            host->run();
            std::this_thread::sleep_for (std::chrono::milliseconds (cycle % 5 * 3));
        }
    }
    // Threads end a moment after they are told to: waited for, with a generous bound.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! isSubset (threadIds(), before) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    EXPECT_TRUE (isSubset (threadIds(), before)) << "a thread outlived the last instance";
}
