#pragma once

#include "dsp/DriveShaper.h"
#include "dsp/Memo.h"
#include "dsp/Svf.h"

#include <cstdint>

namespace korvelle
{

struct EngineSettings;

// DJ filter, rate and bit crush, drive, DC blocking, limiter and master level.
struct MasterSection
{
    Svf djL {}, djR {};
    DcBlocker dcBlocker {};
    float djSampleRate = 48000.0f;
    float heldL = 0.0f, heldR = 0.0f;
    int32_t crushCount = 0;
    float limiterGain = 1.0f;
    Memo djPowMemo {}, crushPowMemo {}, crushStepMemo {}, driveGainMemo {};

    void prepare (float rate) noexcept;
    // Clears the filters, the crusher's hold and the limiter.
    void reset() noexcept;
    // n samples of silence, as process would take them: the limiter moves
    // back towards full gain and the rate crusher keeps counting.
    void passSilence (int n, const EngineSettings& settings) noexcept;
    // djValues: the filter parameter at each sample, possibly pushed up by the BUILD riser.
    void process (float* left, float* right, const float* djValues, int numSamples, const EngineSettings& settings) noexcept;
    void process (float& left, float& right, float djValue, const EngineSettings& settings) noexcept
    {
        process (&left, &right, &djValue, 1, settings);
    }

private:
    void filterDj (float* left, float* right, const float* djValues, int numSamples) noexcept;
};

} // namespace korvelle
