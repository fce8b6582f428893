#include "processor/FactoryPresets.h"

namespace korvelle
{

// Program numbers, names and seeds are what hosts and users' projects refer
// to: append new presets at the end, never reorder or reseed these.
const FactoryPreset kFactoryPresets[kNumFactoryPresets] = {
    // name, category, styleA, styleB, fusion, chaos, seed, override count, { id, value }...
    { "Ladder Squelch 303", "ACID", 0, 0, 0.0f, 0.3f, 101, 5, { { "acidCut", 0.28f }, { "acidRes", 0.85f }, { "acidEnv", 0.75f }, { "acidDec", 0.3f }, { "acidDrive", 0.4f } } },
    { "Chicago Night Acid", "ACID", 0, 8, 0.2f, 0.4f, 102, 5, { { "acidCut", 0.22f }, { "acidRes", 0.9f }, { "acidEnv", 0.8f }, { "echoHeads", 5.0f }, { "echoMix", 0.4f } } },
    { "Square Rubber Acid", "ACID", 0, 7, 0.3f, 0.5f, 103, 4, { { "acidWave", 1.0f }, { "acidCut", 0.32f }, { "acidRes", 0.8f }, { "acidSlide", 0.7f } } },
    { "Distorted Mind Acid", "ACID", 0, 4, 0.25f, 0.6f, 104, 3, { { "acidDrive", 0.85f }, { "acidRes", 0.88f }, { "drive", 0.4f } } },
    { "Hypnotic 1993", "ACID", 0, 14, 0.3f, 0.2f, 105, 3, { { "mood", 7.0f }, { "acidCut", 0.3f }, { "echoWow", 0.5f } } },
    { "Analog Tape Acid", "ACID", 0, 9, 0.25f, 0.3f, 106, 4, { { "echoHeads", 7.0f }, { "echoWow", 0.7f }, { "echoFb", 0.6f }, { "acidCut", 0.25f } } },
    { "Rubber Lips Funk", "WARPED FUNK", 11, 10, 0.2f, 0.4f, 201, 5, { { "leadMode", 2.0f }, { "leadVowel", 0.35f }, { "bassMode", 2.0f }, { "bassWah", 0.75f }, { "swing", 0.22f } } },
    { "Window Glass Vox", "WARPED FUNK", 11, 7, 0.3f, 0.5f, 202, 4, { { "leadMode", 2.0f }, { "leadVowel", 0.6f }, { "leadVib", 0.45f }, { "crushRate", 0.15f } } },
    { "Velvet EP Warp", "WARPED FUNK", 11, 10, 0.5f, 0.3f, 203, 3, { { "leadMode", 0.0f }, { "bassMode", 2.0f }, { "mood", 8.0f } } },
    { "Talkbox Tantrum", "WARPED FUNK", 11, 4, 0.25f, 0.7f, 204, 3, { { "leadMode", 2.0f }, { "leadVowel", 0.1f }, { "drumCrush", 0.3f } } },
    { "Pitch-Bent Lover", "WARPED FUNK", 11, 14, 0.3f, 0.4f, 205, 3, { { "leadMode", 2.0f }, { "leadVib", 0.6f }, { "echoHeads", 3.0f } } },
    { "Slow Wah Strut", "WARPED FUNK", 11, 10, 0.6f, 0.2f, 206, 3, { { "bassMode", 2.0f }, { "bassWah", 0.9f }, { "bassGlide", 0.45f } } },
    { "Brain Square Lead", "BRAINDANCE", 7, 7, 0.0f, 0.5f, 301, 2, { { "leadMode", 4.0f }, { "crushBits", 0.2f } } },
    { "Prepared Toy Piano", "BRAINDANCE", 13, 7, 0.3f, 0.4f, 302, 2, { { "leadMode", 3.0f }, { "kit", 4.0f } } },
    { "Music Box Melancholy", "BRAINDANCE", 13, 9, 0.4f, 0.3f, 303, 3, { { "leadMode", 3.0f }, { "mood", 3.0f }, { "revMix", 0.4f } } },
    { "Ratchet Brain Drill", "BRAINDANCE", 7, 1, 0.5f, 0.8f, 304, 2, { { "kit", 2.0f }, { "drumCrush", 0.25f } } },
    { "Glass Bell Garden", "BRAINDANCE", 7, 9, 0.5f, 0.3f, 305, 2, { { "leadMode", 6.0f }, { "echoHeads", 6.0f } } },
    { "Crunchy Lullaby", "BRAINDANCE", 13, 4, 0.3f, 0.6f, 306, 2, { { "crushRate", 0.3f }, { "leadMode", 3.0f } } },
    { "Selected Haze", "AMBIENT", 9, 9, 0.0f, 0.2f, 401, 3, { { "leadMode", 1.0f }, { "revMix", 0.5f }, { "echoWow", 0.6f } } },
    { "Tape Hiss Sunrise", "AMBIENT", 9, 13, 0.3f, 0.2f, 402, 3, { { "leadMode", 1.0f }, { "echoHeads", 7.0f }, { "echoFb", 0.7f } } },
    { "Frozen Lake Pads", "AMBIENT", 9, 14, 0.3f, 0.1f, 403, 3, { { "leadMode", 1.0f }, { "mood", 4.0f }, { "revSize", 0.9f } } },
    { "Bell Fog", "AMBIENT", 9, 7, 0.4f, 0.3f, 404, 2, { { "leadMode", 6.0f }, { "revMix", 0.45f } } },
    { "Slap Bass Frenzy", "DRILL N BASS", 12, 1, 0.3f, 0.6f, 501, 2, { { "bassMode", 3.0f }, { "leadMode", 0.0f } } },
    { "Fretless Breakdown", "DRILL N BASS", 12, 10, 0.3f, 0.5f, 502, 3, { { "bassMode", 3.0f }, { "bassGlide", 0.4f }, { "mood", 2.0f } } },
    { "Machine Gun Snares", "DRILL N BASS", 1, 4, 0.4f, 0.9f, 503, 1, { { "kit", 3.0f } } },
    { "Jazz Chord Drill", "DRILL N BASS", 1, 12, 0.5f, 0.6f, 504, 2, { { "leadMode", 0.0f }, { "mood", 8.0f } } },
    { "Hyper Funk Kit", "DRILL N BASS", 12, 12, 0.0f, 0.7f, 505, 1, { { "swing", 0.08f } } },
    { "Dark Amen Rollers", "JUNGLE / DNB", 2, 3, 0.3f, 0.5f, 601, 1, { { "bassMode", 0.0f } } },
    { "Reese Pressure", "JUNGLE / DNB", 3, 3, 0.0f, 0.4f, 602, 2, { { "bassMode", 1.0f }, { "bassDetune", 0.6f } } },
    { "Ragga Vox Jungle", "JUNGLE / DNB", 2, 11, 0.3f, 0.5f, 603, 1, { { "leadMode", 2.0f } } },
    { "Atmos Roll", "JUNGLE / DNB", 3, 9, 0.35f, 0.3f, 604, 1, { { "leadMode", 1.0f } } },
    { "Punk Rave Breaks", "RAVE / BIG BEAT", 5, 6, 0.3f, 0.6f, 701, 2, { { "drive", 0.5f }, { "acidDrive", 0.7f } } },
    { "Hoover Stab Rave", "RAVE / BIG BEAT", 6, 6, 0.0f, 0.5f, 702, 1, { { "leadMode", 5.0f } } },
    { "Smack Big Beat", "RAVE / BIG BEAT", 5, 8, 0.3f, 0.5f, 703, 2, { { "bassMode", 2.0f }, { "drive", 0.45f } } },
    { "Warehouse 1992", "RAVE / BIG BEAT", 6, 2, 0.4f, 0.6f, 704, 2, { { "leadMode", 5.0f }, { "bassMode", 1.0f } } },
    { "Detroit 808 Ghost", "ELECTRO", 8, 8, 0.0f, 0.3f, 801, 1, { { "kit", 1.0f } } },
    { "Laser Grid", "ELECTRO", 8, 14, 0.4f, 0.4f, 802, 2, { { "leadMode", 4.0f }, { "echoHeads", 1.0f } } },
    { "Shredded Amen Core", "BREAKCORE", 4, 4, 0.0f, 0.9f, 901, 1, { { "crushBits", 0.3f } } },
    { "Cartoon Violence", "BREAKCORE", 4, 13, 0.4f, 0.9f, 902, 1, { { "leadMode", 3.0f } } },
    { "Broken Funk Pocket", "FUNK", 10, 10, 0.0f, 0.3f, 1001, 2, { { "leadMode", 0.0f }, { "bassMode", 3.0f } } },
    { "Clavinet Fever", "FUNK", 10, 11, 0.3f, 0.4f, 1002, 3, { { "leadMode", 4.0f }, { "leadBright", 0.8f }, { "mood", 2.0f } } },
    { "Soul 9ths", "FUNK", 10, 12, 0.3f, 0.3f, 1003, 2, { { "mood", 8.0f }, { "leadMode", 0.0f } } },
    { "Spectral Step", "FUNK", 14, 11, 0.3f, 0.4f, 1004, 0, {} },
};

} // namespace korvelle
