#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace korvelle
{

// Patterns are stored raw: in scene slots, in the undo history and in the
// host's saved project. The byte layouts below are therefore a file format and
// must never change (little-endian, one padding byte in Step, nothing else).

enum Gate : uint8_t
{
    Rest = 0,
    Note = 1,
    Tie = 2,
};

enum TrackIndex : int
{
    DrumTrack = 0,
    AcidTrack = 1,
    BassTrack = 2,
    LeadTrack = 3,
};

// Bit numbers of the drum voices in drumMask and drumAccents.
enum DrumType : int32_t
{
    Kick = 0,
    Snare = 1,
    Clap = 2,
    ClosedHat = 3,
    OpenHat = 4,
    Tom = 5,
    Rim = 6,
    Cowbell = 7,
};

constexpr int kNumTracks = 4;
constexpr int kMaxSteps = 64;
constexpr int kMaxNotes = 4;
constexpr int kNumDrumVoices = 8;

struct Step
{
    uint8_t noteCount = 0;
    uint8_t notes[kMaxNotes] = { 0, 0, 0, 0 };
    uint8_t gate = Rest;
    uint8_t accent = 0;
    uint8_t slide = 0;
    uint8_t velocity = 100;
    uint8_t probability = 100;
    uint8_t ratchet = 1;
    uint8_t padding = 0;
    uint16_t drumMask = 0;    // bit d: drum voice d hits
    uint16_t drumAccents = 0; // bit d: drum voice d hits at full velocity
};

struct Track
{
    int32_t length = 16;
    Step steps[kMaxSteps];
};

struct Pattern
{
    Track tracks[kNumTracks];
    int32_t keySlot = 9;  // stored with every pattern, never read
    int32_t moodSlot = 1; // stored with every pattern, never read
    float tempo = 128.0f;
    float swing = 0.0f;
};

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
 #error "Patterns are saved as raw little-endian bytes"
#endif

static_assert (std::is_trivially_copyable_v<Step> && std::is_standard_layout_v<Step>);
static_assert (sizeof (Step) == 16);
static_assert (offsetof (Step, noteCount) == 0);
static_assert (offsetof (Step, notes) == 1);
static_assert (offsetof (Step, gate) == 5);
static_assert (offsetof (Step, accent) == 6);
static_assert (offsetof (Step, slide) == 7);
static_assert (offsetof (Step, velocity) == 8);
static_assert (offsetof (Step, probability) == 9);
static_assert (offsetof (Step, ratchet) == 10);
static_assert (offsetof (Step, drumMask) == 12);
static_assert (offsetof (Step, drumAccents) == 14);

static_assert (std::is_trivially_copyable_v<Track> && std::is_standard_layout_v<Track>);
static_assert (sizeof (Track) == 1028);
static_assert (offsetof (Track, length) == 0);
static_assert (offsetof (Track, steps) == 4);

static_assert (std::is_trivially_copyable_v<Pattern> && std::is_standard_layout_v<Pattern>);
static_assert (sizeof (Pattern) == 4128);
static_assert (offsetof (Pattern, tracks) == 0);
static_assert (offsetof (Pattern, keySlot) == 4112);
static_assert (offsetof (Pattern, moodSlot) == 4116);
static_assert (offsetof (Pattern, tempo) == 4120);
static_assert (offsetof (Pattern, swing) == 4124);

// A pattern loaded from outside may carry any length or note count. Readers go
// through these so nothing indexes past 64 steps or 4 notes, while the stored
// bytes stay exactly as they arrived.
inline int playLength (const Track& track) noexcept
{
    return track.length < 1 ? 1 : (track.length > kMaxSteps ? kMaxSteps : track.length);
}

inline int validNoteCount (const Step& step) noexcept
{
    return step.noteCount > kMaxNotes ? kMaxNotes : step.noteCount;
}

// Every step back to the default; the track's length is kept.
inline void clearTrack (Track& track) noexcept
{
    for (auto& s : track.steps)
        s = Step {};
}

} // namespace korvelle
