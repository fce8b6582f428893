#pragma once

#include <lv2/worker/worker.h>

#include <cstdint>
#include <vector>

namespace korvelle::peers
{

// A plug-in's worker (kits and patches loaded off the audio thread). A real
// host runs the work on another thread; here it runs between two run()
// calls, outside the timed part, and its answers are handed back before the
// next one.
class Worker
{
public:
    Worker()
    {
        schedule = { this, [] (LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
                        static_cast<Worker*> (h)->requests.push_back (copyOf (size, data));
                        return LV2_WORKER_SUCCESS;
                    } };
    }

    Worker (const Worker&) = delete;
    Worker& operator= (const Worker&) = delete;

    LV2_Worker_Schedule* scheduleData() { return &schedule; }

    // The plug-in's interface, once it is instantiated (none: nothing to do).
    void attach (LV2_Handle plugin, const LV2_Worker_Interface* workerInterface)
    {
        handle = plugin;
        iface = workerInterface;
    }

    // After a run(): does the work asked for, then delivers the answers.
    void afterRun()
    {
        if (iface == nullptr)
            return;
        while (! requests.empty())
        {
            std::vector<std::vector<uint8_t>> asked;
            asked.swap (requests);
            for (const auto& r : asked)
                iface->work (handle, &Worker::respond, this, static_cast<uint32_t> (r.size()), r.data());
            std::vector<std::vector<uint8_t>> answered;
            answered.swap (responses);
            if (iface->work_response != nullptr)
                for (const auto& r : answered)
                    iface->work_response (handle, static_cast<uint32_t> (r.size()), r.data());
        }
        if (iface->end_run != nullptr)
            iface->end_run (handle);
    }

private:
    static std::vector<uint8_t> copyOf (uint32_t size, const void* data)
    {
        const auto* bytes = static_cast<const uint8_t*> (data);
        return { bytes, bytes + size };
    }

    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle h, uint32_t size, const void* data)
    {
        static_cast<Worker*> (h)->responses.push_back (copyOf (size, data));
        return LV2_WORKER_SUCCESS;
    }

    LV2_Worker_Schedule schedule {};
    LV2_Handle handle = nullptr;
    const LV2_Worker_Interface* iface = nullptr;
    std::vector<std::vector<uint8_t>> requests, responses;
};

} // namespace korvelle::peers
