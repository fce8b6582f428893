#include "dsp/AcidVoice.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

void triggerAcid (AcidVoice& v, float note, bool accent, bool slide, const AcidSettings& s) noexcept
{
    v.targetFreq = 440.0f * std::pow (2.0f, (s.acidTune * 12.0f + note - 69.0f) / 12.0f);

    const bool glides = slide && v.gateOpen > 0.0f;
    if (! glides)
    {
        v.freq = v.targetFreq;
        v.filterEnv.start (1.0f, 0.002f, std::max (0.002f, s.acidDec * 1.6f + 0.05f), v.sampleRate);
        v.ampEnv.start (1.0f, 0.002f, 0.6f, v.sampleRate);
    }
    v.sliding = glides ? 1 : 0;
    v.gateOpen = 1.0f;

    v.accentCharge *= 0.6f;
    if (accent)
    {
        v.accentCharge = std::min (v.accentCharge + 0.6f, 1.0f);
        v.accentAmount = s.acidAcc;
        v.filterEnv.start (1.0f, 0.002f, std::max (0.002f, s.acidDec * 0.4f + 0.09f), v.sampleRate);
    }
    else
    {
        v.accentAmount = 0.0f;
    }
}

float renderAcid (AcidVoice&, const AcidSettings&) noexcept
{
    return 0.0f; // the acid synthesis is not built yet: the voice is silent
}

} // namespace korvelle
