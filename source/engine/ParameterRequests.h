#pragma once

#include <atomic>
#include <cstdint>

namespace korvelle
{

// Changes only the message thread may make, because they set host
// parameters: the audio thread raises them, the processor's timer takes each
// with an exchange. 0 means nothing waits; a newer request replaces one not
// yet taken.
struct ParameterRequests
{
    std::atomic<int32_t> soundRequest { 0 };      // a NEW SOUND code (NewSoundRequest.h)
    std::atomic<int32_t> styleSoundPending { 0 }; // a full generation's styles (StyleSoundRequest.h)
};

} // namespace korvelle
