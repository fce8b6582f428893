#pragma once

namespace korvelle
{

constexpr int kNumKits = 5;

// How each kit shapes the eight drum sounds. Data, not branches: a new kit is
// a new row.
struct DrumKit
{
    float kickBase;
    float kickDecayFactor;
    float kickSweepTime;
    float kickSweepDepth;
    float kickDrive;
    float clickLevel;
    float snareBodyDecay;
    float snareNoiseDecay;
    float snareNoiseGain;
    bool snareClipped;        // the noise and body go through a soft clip
    float snareFilterFixed;   // > 0: fixed noise high-pass corner, else from snareTone
    float hatMultiplier;
    float hatBand;
    float hatDecayScale;
    float tomBase;
    float cowbellBase;
    float cowbellDecayFactor;
    float crushOffset;
};

extern const DrumKit kDrumKits[kNumKits];

inline const DrumKit& drumKit (int index) noexcept
{
    return kDrumKits[index < 0 ? 0 : (index >= kNumKits ? kNumKits - 1 : index)];
}

} // namespace korvelle
