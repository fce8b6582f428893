/*
 * Pins down how a sound choice travels as a single integer: the range a code falls in gives the
 * kind, and its offset within that range the choice. One test fixes the borders of the ranges, the
 * other sends choices of each kind there and back.
 */
#include "dsp/DrumKit.h"
#include "engine/NewSoundRequest.h"
#include "model/SoundModes.h"

#include <gtest/gtest.h>

namespace korvelle
{

// Found by argument lookup, so in the type's own namespace.
static bool operator== (NewSound a, NewSound b) { return a.kind == b.kind && a.choice == b.choice; }

// Lets a failed comparison print the kind and choice in readable form.
static std::ostream& operator<< (std::ostream& out, NewSound s)
{
    return out << "kind " << static_cast<int> (s.kind) << ", choice " << s.choice;
}

TEST (NewSoundRequest, CodesReadAsTheRangeTheyFallIn)
{
    struct Case { int32_t code; NewSound sound; };
    // Kits start at 1, so code 99 is choice 98, while the other kinds start on a round hundred.
    // The last range is open: 4242 - 300 = 3942.
    const Case cases[] = {
        { 0, {} },
        { -7, {} },
        { 1, { NewSoundKind::Kit, 0 } },
        { 99, { NewSoundKind::Kit, 98 } },
        { 100, { NewSoundKind::BassMode, 0 } },
        { 199, { NewSoundKind::BassMode, 99 } },
        { 200, { NewSoundKind::LeadMode, 0 } },
        { 299, { NewSoundKind::LeadMode, 99 } },
        { 300, { NewSoundKind::AcidSound, 0 } },
        { 4242, { NewSoundKind::AcidSound, 3942 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.sound, decodeNewSound (c.code)) << c.code;
}

TEST (NewSoundRequest, EveryDrawnSoundComesBackAsItWent)
{
    struct Kind { NewSoundKind kind; int32_t choices; };
    for (const auto& k : { Kind { NewSoundKind::Kit, kNumKits }, Kind { NewSoundKind::BassMode, kNumBassModes },
                           Kind { NewSoundKind::LeadMode, kNumLeadModes }, Kind { NewSoundKind::AcidSound, 100 } })
        for (int32_t choice = 0; choice < k.choices; ++choice)
        {
            const NewSound sound { k.kind, choice };
            // Codes of 0 and below decode to the empty sound, so a real choice must not encode to
            // 0.
            EXPECT_NE (0, encodeNewSound (sound)) << sound;
            EXPECT_EQ (sound, decodeNewSound (encodeNewSound (sound)));
        }
}

} // namespace korvelle
