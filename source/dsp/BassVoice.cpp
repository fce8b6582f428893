#include "dsp/BassVoice.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

namespace
{
    constexpr int32_t kRubberWah = 2;
    constexpr int32_t kSlap = 3;
}

void triggerBass (BassVoice& v, float note, float velocity, bool legato, const BassSettings& s) noexcept
{
    v.targetFreq = 440.0f * std::pow (2.0f, (s.bassTune * 12.0f + note - 69.0f) / 12.0f);

    if (! (legato && v.gateOpen))
    {
        v.freq = v.targetFreq;
        const float d = s.bassMode == kSlap ? 0.12f : (s.bassMode == kRubberWah ? 0.28f : 0.35f);
        v.velEnv.start (velocity, 0.002f, std::max (0.002f, d), v.sampleRate);
        v.pluckEnv.start (1.0f, 0.0005f, s.bassMode == kRubberWah ? 0.09f : 0.03f, v.sampleRate);
    }
    v.ampHold = 1.0f;
    v.gateOpen = 1;
}

float renderBass (BassVoice&, const BassSettings&) noexcept
{
    return 0.0f; // the bass synthesis is not built yet: the voice is silent
}

} // namespace korvelle
