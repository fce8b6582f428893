#include "engine/LoopRender.h"

#include "engine/Engine.h"
#include "engine/Tempo.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvelle
{

double loopTempo (const Pattern& pattern, double hostTempo) noexcept
{
    return std::max (playingTempo (hostTempo, pattern.tempo), 40.0);
}

int64_t loopFrames (const Pattern& pattern, double tempo) noexcept
{
    int steps = 1;
    for (const auto& track : pattern.tracks)
        steps = std::max (steps, playLength (track));
    // At least one frame, even for a foreign pattern's absurd tempo.
    return std::max<int64_t> (1, std::llround (kLoopSampleRate * 60.0 / tempo * 0.25 * steps));
}

void renderSeamlessLoop (const Pattern& pattern, const EngineSettings& settings, double hostTempo,
                         std::vector<float>& left, std::vector<float>& right, const std::atomic<bool>* abandon)
{
    const double tempo = loopTempo (pattern, hostTempo);
    const int64_t frames = loopFrames (pattern, tempo);

    // Prepared like every new engine (its first generation leaves the random
    // state the same for every render), then given the live copies.
    auto engine = std::make_unique<Engine>();
    engine->prepare (kLoopSampleRate);
    engine->settings = settings;
    engine->pattern = pattern;
    engine->transport.running = true;

    // The second pass is the loop. Its tails and held notes come from the
    // first, but free-running oscillators (the bass never resets its phase)
    // stand elsewhere when the music really comes round again, so the loop's
    // first moments are faded in from what follows the second pass: played
    // around, the end then runs straight into what truly comes next.
    const int64_t fade = std::min<int64_t> (kLoopSeamFrames, frames / 4);
    const int64_t total = 2 * frames + fade;
    left.assign (static_cast<size_t> (frames), 0.0f);
    right.assign (static_cast<size_t> (frames), 0.0f);
    std::vector<float> nextL (static_cast<size_t> (fade)), nextR (static_cast<size_t> (fade));

    constexpr int kBlock = 512;
    float blockL[kBlock], blockR[kBlock];
    for (int64_t done = 0; done < total; done += kBlock)
    {
        if (abandon != nullptr && abandon->load())
        {
            left.clear();
            right.clear();
            return;
        }
        const int n = static_cast<int> (std::min<int64_t> (kBlock, total - done));
        engine->render (blockL, blockR, n, false, 0.0, tempo);
        for (int i = 0; i < n; ++i)
        {
            const int64_t at = done + i - frames;
            if (at >= 0 && at < frames)
            {
                left[static_cast<size_t> (at)] = blockL[i];
                right[static_cast<size_t> (at)] = blockR[i];
            }
            else if (at >= frames)
            {
                nextL[static_cast<size_t> (at - frames)] = blockL[i];
                nextR[static_cast<size_t> (at - frames)] = blockR[i];
            }
        }
    }

    for (int64_t i = 0; i < fade; ++i)
    {
        // Gains that add up to one: the two passes are nearly the same music,
        // so a louder law would lift the seam above the limiter's ceiling.
        const auto in = static_cast<float> (static_cast<double> (i) / static_cast<double> (fade));
        const float out = 1.0f - in;
        const auto k = static_cast<size_t> (i);
        left[k] = nextL[k] * out + left[k] * in;
        right[k] = nextR[k] * out + right[k] * in;
    }
}

} // namespace korvelle
