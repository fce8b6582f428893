#pragma once

#include "engine/Engine.h"

#include <memory>
#include <vector>

namespace korvelle::testing
{

// A prepared engine, driven one sample at a time so every step event can be
// located to the sample (the clock behaves identically in one-sample blocks).
struct EngineHarness
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    bool hostPlaying = false;
    double hostPosition = 0.0;
    double hostTempo = 120.0;
    long sample = 0;

    // Starts from the blank default pattern (no swing, nothing sounding), so
    // each test writes only the steps it looks at.
    explicit EngineHarness (double rate = 48000.0)
    {
        engine->prepare (rate);
        engine->pattern = Pattern {};
        engine->markViewChanged();
    }

    void post (CommandKind kind, int target = 0, int position = 0, int row = 0)
    {
        engine->postCommand (kind, target, position, row);
    }

    void play() { post (CommandKind::PlayStop); }

    // Renders one sample; returns true when a new step started on it.
    bool tick (float* l = nullptr, float* r = nullptr)
    {
        float a = 0.0f, b = 0.0f;
        const auto before = engine->transport.lastStepIndex;
        engine->render (&a, &b, 1, hostPlaying, hostPosition, hostTempo);
        if (hostPlaying)
            hostPosition += hostTempo / 60.0 / engine->sampleRate;
        if (l) *l = a;
        if (r) *r = b;
        ++sample;
        return engine->transport.lastStepIndex != before && engine->transport.lastStepIndex != Transport::kNoStep;
    }

    // Sample numbers (counted from this call) at which steps start, until count steps or limit samples.
    std::vector<long> stepStarts (int count, long limit = 10'000'000)
    {
        std::vector<long> starts;
        for (long i = 0; i < limit && (int) starts.size() < count; ++i)
            if (tick())
                starts.push_back (i);
        return starts;
    }

    std::vector<float> renderBlock (int n)
    {
        std::vector<float> l ((size_t) n), r ((size_t) n);
        engine->render (l.data(), r.data(), n, hostPlaying, hostPosition, hostTempo);
        return l;
    }

    Step& step (int track, int index) { return engine->pattern.tracks[track].steps[index]; }
};

} // namespace korvelle::testing
