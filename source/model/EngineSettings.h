#pragma once

#include "model/Relaxed.h"
#include "model/SoundModes.h"

#include <cstdint>

namespace korvelle
{

// The engine's copy of the host parameters. The processor overwrites it at the
// start of every block; the voices, effects and generators read nothing else.
// The initial values hold until the parameters are first stored.

struct DrumSettings
{
    int32_t kit = 0;
    float drumPitch = 0.0f;
    float drumDecay = 0.5f;
    float drumCrush = 0.0f;
    float kickTune = 0.5f;
    float kickDecay = 0.5f;
    float snareTone = 0.5f;
    float hatDecay = 0.5f;
    float drumTrim = 0.8f; // becomes 1.0 with the first store of drumVol
};

struct AcidSettings
{
    float acidCut = 0.35f;
    float acidRes = 0.7f;
    float acidEnv = 0.6f;
    float acidDec = 0.35f;
    float acidAcc = 0.6f;
    float acidSlide = 0.5f;
    float acidWave = 0.0f;
    float acidDrive = 0.3f;
    float acidTune = 0.0f;
    float acidTrim = 0.8f;
};

struct BassSettings
{
    int32_t bassMode = SubBass; // a BassMode
    float bassCut = 0.5f;
    float bassWah = 0.5f;
    float bassGlide = 0.2f;
    float bassDrive = 0.2f;
    float bassTune = 0.0f;
    float bassDetune = 0.3f;
    float bassTrim = 0.8f;
};

struct LeadSettings
{
    int32_t leadMode = VelvetEp; // a LeadMode
    float leadBright = 0.5f;
    float leadAtk = 0.05f;
    float leadRel = 0.4f;
    float leadVowel = 0.3f;
    float leadVib = 0.2f;
    float leadDetune = 0.3f;
    float leadTrim = 0.7f;
    float pitchBend = 0.0f; // -1 .. +1, from the MIDI pitch wheel
};

struct EngineSettings
{
    DrumSettings drums;
    AcidSettings acid;
    BassSettings bass;
    LeadSettings lead;

    int32_t echoHeads = 7;
    float echoTime = 0.375f;
    float echoFb = 0.45f;
    float echoWow = 0.3f;
    float echoMix = 0.35f;
    float revSize = 0.6f;
    float revDamp = 0.5f;
    float revMix = 0.25f;
    float crushBits = 0.0f;
    float crushRate = 0.0f;
    float filter = 0.0f;
    float drive = 0.15f;
    float master = 0.8f;

    // Per track, in track order: drums, acid, bass, lead.
    float drumVol = 0.85f, acidVol = 0.8f, bassVol = 0.8f, leadVol = 0.7f;
    float drumEcho = 0.05f, acidEcho = 0.3f, bassEcho = 0.05f, leadEcho = 0.35f;
    float drumRev = 0.1f, acidRev = 0.15f, bassRev = 0.05f, leadRev = 0.4f;

    float swing = 0.0f;
    float stutRate = 0.125f; // beats per stutter repeat

    int32_t styleA = 0;
    int32_t styleB = 2;
    float fusion = 0.3f;
    float chaos = 0.4f;
    int32_t mood = 1;
    int32_t key = 9;
    float density = 0.5f;

    int32_t playTarget = 3;
    uint8_t scaleLock = 1;
    // Written by the editor's KEYS TRANSPOSE toggle on the message thread.
    Relaxed<bool> keysTranspose { false };
};

} // namespace korvelle
