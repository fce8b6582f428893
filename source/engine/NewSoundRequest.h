#pragma once

#include <cstdint>

namespace korvelle
{

// NEW SOUND draws one change of sound, but only the message thread may make
// it (it sets host parameters), so it travels to the timer as one number:
// the kind of change in the hundreds, the choice below them, 0 for none. The
// ranges reach to the next kind's start, and an acid sound's number may pass
// 399, so that every number is read the same way wherever it came from.
enum class NewSoundKind : int32_t
{
    None = 0,
    Kit = 1,
    BassMode = 2,
    LeadMode = 3,
    AcidSound = 4, // the whole code seeds the draw of the acid's tone
};

struct NewSound
{
    NewSoundKind kind = NewSoundKind::None;
    int32_t choice = 0;
};

namespace newsound
{
    constexpr int32_t kKitBase = 1, kBassBase = 100, kLeadBase = 200, kAcidBase = 300;
}

constexpr int32_t encodeNewSound (NewSound sound) noexcept
{
    using namespace newsound;
    switch (sound.kind)
    {
        case NewSoundKind::Kit:       return kKitBase + sound.choice;
        case NewSoundKind::BassMode:  return kBassBase + sound.choice;
        case NewSoundKind::LeadMode:  return kLeadBase + sound.choice;
        case NewSoundKind::AcidSound: return kAcidBase + sound.choice;
        case NewSoundKind::None:      break;
    }
    return 0;
}

constexpr NewSound decodeNewSound (int32_t code) noexcept
{
    using namespace newsound;
    if (code >= kAcidBase)
        return { NewSoundKind::AcidSound, code - kAcidBase };
    if (code >= kLeadBase)
        return { NewSoundKind::LeadMode, code - kLeadBase };
    if (code >= kBassBase)
        return { NewSoundKind::BassMode, code - kBassBase };
    if (code >= kKitBase)
        return { NewSoundKind::Kit, code - kKitBase };
    return {};
}

} // namespace korvelle
