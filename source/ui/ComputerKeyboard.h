#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace korvelleui
{

// The computer keyboard as a small piano, for playing without a controller:
// the row A S D F G H J K L ; plays the white keys from C, the row above it
// (W E, T Y U, O P) the black keys between them, Z and X move it an octave
// down and up. Every key strikes alike.
class ComputerKeyboard
{
public:
    // Plays or lets go of a MIDI note.
    using NotePlayer = std::function<void (int note, bool on)>;
    explicit ComputerKeyboard (NotePlayer player) : play (std::move (player)) { sounding.fill (-1); }

    // After any key went down or up: strikes the piano's keys newly down and
    // lets go of those released. True when one of its keys changed.
    bool keysChanged();
    // Lets go of every note it holds (the window lost the keyboard).
    void releaseAll();

    // The keys it plays or uses, which the window keeps to itself.
    static bool isOwnKey (const juce::KeyPress& key);
    // The note A plays now.
    int lowestNote() const noexcept { return base; }

    // Whether a key (by its code) is down; the system's answer unless a test
    // sets another.
    std::function<bool (int keyCode)> isDown = [] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); };

private:
    static constexpr int kPianoKeys = 17;
    NotePlayer play;
    int base = 60;
    std::array<int, kPianoKeys> sounding {}; // the note each key holds, -1 none
    bool downHeld = false, upHeld = false;
};

} // namespace korvelleui
