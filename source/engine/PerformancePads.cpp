/*
 * Turns pad presses into held state that the clock and the mix read later. press sets the flags,
 * drumStep picks the made step while a pad is held, and addRiser turns the build's ramp into noise
 * and filter movement. The build's time starts at zero on the press and is advanced by the clock,
 * so the ramp handed to addRiser follows it.
 */
#include "engine/PerformancePads.h"

#include <cmath>

namespace korvelle
{

bool PerformancePads::press (int pad, bool down, float stutRate, float tempo) noexcept
{
    // Mute pads toggle on the press and ignore the release.
    if (pad < kNumTracks)
    {
        if (down)
            muted[pad] = ! muted[pad];
        return false;
    }

    padHeld[pad] = down;
    switch (pad)
    {
        case FillPad:
            fillActive = down;
            break;
        case StutterPad:
            if (down)
                stutter.press (stutRate, tempo);
            else
                stutter.release();
            break;
        case BuildDropPad:
            if (down)
            {
                buildActive = true;
                buildTime = 0.0f;
            }
            else if (buildActive)
            {
                // Only a running build leads to a drop, so a stray release mutes nothing. From 1
                // the level falls to 0.5 in a quarter of a bar, and until then silences() holds
                // back the tracks other than the lead.
                buildActive = false;
                dropLevel = 1.0f;
            }
            break;
        case NextPhrasePad:
            return down;
        default:
            break;
    }
    return false;
}

Step PerformancePads::drumStep (int positionInBar) const noexcept
{
    // BUILD wins when both are held. With neither held this still gives a fill step, so
    // makesDrumSteps() has to be asked first.
    return buildActive ? makeBuildStep (positionInBar, buildTime) : makeFillStep (positionInBar);
}

void PerformancePads::addRiser (const float* ramp, float djSetting, float sampleRate, float* dj, float* left,
                                float* right, int numSamples) noexcept
{
    if (buildActive)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // BUILD can only raise the value: with a setting of 0.5, a ramp of 0.4 gives 0.3 and
            // leaves 0.5, while 0.8 gives 0.6.
            dj[i] = std::max (djSetting, 0.75f * ramp[i]);
            const float rise = riser.process (ramp[i], sampleRate);
            left[i] += rise;
            right[i] += rise;
        }
    }
    else
    {
        std::fill (dj, dj + numSamples, djSetting);
    }
}

void PerformancePads::recover() noexcept
{
    // Mutes, held pads and a running build are kept; a held BUILD goes on with a fresh riser.
    stutter.reset();
    riser = Riser {};
    dropLevel = 0.0f;
}

namespace
{
    Step madeStep (uint16_t mask, int velocity, int ratchet) noexcept
    {
        Step s;
        s.drumMask = mask;
        s.velocity = static_cast<uint8_t> (velocity);
        s.ratchet = static_cast<uint8_t> (ratchet);
        s.gate = Note;
        s.probability = 100;
        return s;
    }

    constexpr uint16_t bit (int drum) noexcept { return static_cast<uint16_t> (1u << drum); }
}

Step makeFillStep (int p) noexcept
{
    const uint16_t mask = p % 4 == 0 ? bit (Kick) | bit (Snare) : (p % 2 == 0 ? bit (Snare) : bit (Tom));
    return madeStep (mask, 110, p >= 12 ? 3 : 1);
}

Step makeBuildStep (int p, float buildTime) noexcept
{
    const uint16_t mask = p % 4 == 0 ? bit (Kick) | bit (Snare) : bit (Snare);
    const int velocity = static_cast<int> (std::floor (std::min (70.0f + 12.0f * buildTime, 127.0f)));
    // One hit per step for the first two seconds, two until the fourth, then four.
    const int ratchet = buildTime < 2.0f ? 1 : (buildTime < 4.0f ? 2 : 4);
    return madeStep (mask, velocity, ratchet);
}

} // namespace korvelle
