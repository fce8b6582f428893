#pragma once

#include "model/EngineSettings.h"
#include "model/Pattern.h"
#include "processor/ParamTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace korvelleui
{

// The WAV loop of the pattern, rendered ahead on a worker thread from copies
// of the pattern and the sound, so a drag of the loop can start at once. The
// worker renders the newest request only; a request made while it renders
// abandons that render. Closing abandons whatever is being rendered.
class LoopAhead : private juce::Thread
{
public:
    // What a loop is rendered from. The parameters tell two sounds apart;
    // the settings are what the render reads.
    struct Source
    {
        korvelle::Pattern pattern {};
        korvelle::EngineSettings settings {};
        std::array<float, korvelle::kNumParams> parameters {};
        double hostTempo = 0.0;

        bool sameLoop (const Source& other) const noexcept;
    };

    LoopAhead();
    ~LoopAhead() override;

    // Message thread: render this one next.
    void request (const Source& source);
    // The rendered loop of exactly this source, or an empty File when none is
    // ready (not rendered yet, or the source changed since).
    juce::File readyFor (const Source& source) const;

    // Loops rendered to the end so far.
    int rendersDone() const noexcept { return done.load(); }
    // Waits until no render is wanted or running (tests).
    bool waitUntilIdle (int timeoutMs);

private:
    void run() override;

    juce::File folder;
    mutable juce::CriticalSection lock;
    Source wanted, rendered;
    int wantedNumber = 0, renderedNumber = 0;
    juce::File renderedFile;
    std::atomic<bool> abandon { false };
    std::atomic<int> done { 0 };
    juce::WaitableEvent wake, idle { true };
};

} // namespace korvelleui
