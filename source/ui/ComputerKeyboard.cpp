/*
 * Turns polled key states into note-on and note-off calls by comparing them with what was held at
 * the previous call. keysChanged handles the octave keys first and the piano keys after, so a key
 * newly down in the same call already strikes in the new octave. isOwnKey tests key presses
 * against the same keys without touching that state.
 */
#include "ui/ComputerKeyboard.h"

#include <algorithm>

namespace korvelleui
{

namespace
{
    struct PianoKey
    {
        char key;
        int semitone; // above the note of A
    };

    constexpr PianoKey kPiano[] = {
        { 'a', 0 },  { 'w', 1 },  { 's', 2 },  { 'e', 3 },  { 'd', 4 },  { 'f', 5 },  { 't', 6 },  { 'g', 7 },  { 'y', 8 },
        { 'h', 9 },  { 'u', 10 }, { 'j', 11 }, { 'k', 12 }, { 'o', 13 }, { 'l', 14 }, { 'p', 15 }, { ';', 16 },
    };
    constexpr char kOctaveDown = 'z', kOctaveUp = 'x';
    // MIDI notes. From 60, steps of 12 land exactly on both limits, and the top key then plays 96
    // + 16 = 112, still within MIDI's 127.
    constexpr int kLowestBase = 24, kHighestBase = 96;
}

bool ComputerKeyboard::isOwnKey (const juce::KeyPress& key)
{
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;
    // The key code stands in when a press carries no character; lower case lets a shifted letter
    // match too.
    const auto c = juce::CharacterFunctions::toLowerCase (key.getTextCharacter() != 0 ? key.getTextCharacter()
                                                                                      : (juce::juce_wchar) key.getKeyCode());
    if (c == kOctaveDown || c == kOctaveUp)
        return true;
    return std::any_of (std::begin (kPiano), std::end (kPiano), [c] (const PianoKey& k) { return c == k.key; });
}

bool ComputerKeyboard::keysChanged()
{
    bool changed = false;

    // Only the change from up to down moves base, so a held octave key shifts it once.
    const bool down = isDown (kOctaveDown), up = isDown (kOctaveUp);
    if (down && ! downHeld)
        base = std::max (kLowestBase, base - 12);
    if (up && ! upHeld)
        base = std::min (kHighestBase, base + 12);
    changed = changed || down != downHeld || up != upHeld;
    downHeld = down;
    upHeld = up;

    static_assert (std::size (kPiano) == kPianoKeys);
    for (size_t i = 0; i < std::size (kPiano); ++i)
    {
        const bool held = isDown (kPiano[i].key);
        auto& note = sounding[i];
        if (held && note < 0)
        {
            note = base + kPiano[i].semitone;
            play (note, true);
            changed = true;
        }
        else if (! held && note >= 0)
        {
            // Let go of the note it struck, wherever the octave went since.
            play (note, false);
            note = -1;
            changed = true;
        }
    }
    return changed;
}

// A key still down at the next keysChanged strikes again, because its entry is back to -1.
void ComputerKeyboard::releaseAll()
{
    for (auto& note : sounding)
        if (note >= 0)
        {
            play (note, false);
            note = -1;
        }
}

} // namespace korvelleui
