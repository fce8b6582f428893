#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvelleui
{

// The fixed design surface every control is placed on; the window scales it
// as a whole.
constexpr int kDesignWidth = 1200;
constexpr int kDesignHeight = 760;

// Each control of the editor, by the component ID it carries (tests and the
// layout find controls by it). Rows of several controls (scenes, pages) are
// one entry with a stride.
struct Place
{
    const char* id; // component ID; a row's members get the index appended
    int x, y, w, h;
    int count = 1;  // controls in the row
    int dx = 0;     // step from one member to the next

    juce::Rectangle<int> bounds (int index = 0) const { return { x + dx * index, y, w, h }; }
    juce::String idOf (int index = 0) const { return count > 1 ? juce::String (id) + juce::String (index) : juce::String (id); }
};

namespace place
{
    // Header
    inline constexpr Place preset { "preset", 480, 22, 300, 30 };
    inline constexpr Place prev { "prev", 448, 22, 30, 30 };
    inline constexpr Place next { "next", 782, 22, 30, 30 };
    inline constexpr Place undo { "undo", 826, 22, 64, 30 };
    inline constexpr Place redo { "redo", 894, 22, 64, 30 };
    inline constexpr Place play { "play", 966, 22, 76, 30 };
    inline constexpr Place midiDrag { "midiDrag", 1050, 22, 64, 30 };
    inline constexpr Place wavDrag { "wavDrag", 1118, 22, 62, 30 };
    // RITUAL
    inline constexpr Place styleA { "styleA", 34, 108, 242, 28 };
    inline constexpr Place styleB { "styleB", 34, 142, 242, 28 };
    inline constexpr Place fusion { "fusion", 40, 190, 100, 88 };
    inline constexpr Place chaos { "chaos", 170, 190, 100, 88 };
    inline constexpr Place mood { "mood", 34, 282, 150, 28 };
    inline constexpr Place key { "key", 190, 282, 86, 28 };
    inline constexpr Place summon { "summon", 34, 318, 242, 48 };
    inline constexpr Place diceDrums { "diceDrums", 34, 374, 78, 30 };
    inline constexpr Place diceAcid { "diceAcid", 116, 374, 78, 30 };
    inline constexpr Place diceMelody { "diceMelody", 198, 374, 78, 30 };
    inline constexpr Place newSound { "newSound", 34, 408, 118, 30 };
    inline constexpr Place allDice { "allDice", 158, 408, 118, 30 };
    inline constexpr Place shape { "shape", 34, 448, 130, 30 };
    inline constexpr Place makeMelody { "makeMelody", 168, 448, 108, 30 };
    // Views
    inline constexpr Place eye { "eye", 300, 66, 600, 200 };
    inline constexpr Place grid { "grid", 300, 270, 600, 226 };
    inline constexpr Place pads { "pads", 918, 104, 254, 140 };
    // LIVE
    inline constexpr Place scene { "scene", 922, 252, 29, 28, 8, 31 };
    inline constexpr Place nextPhrases { "nextPhrases", 922, 290, 80, 30 };
    inline constexpr Place tryPhrase { "try", 1006, 290, 36, 30, 3, 40 };
    inline constexpr Place keep { "keep", 1124, 290, 48, 30 };
    inline constexpr Place playTarget { "playTarget", 922, 338, 250, 28 };
    inline constexpr Place scaleLock { "scaleLock", 922, 370, 120, 26 };
    // Ends where the panel's other controls end, 8 pixels before its edge.
    inline constexpr Place keysTranspose { "keysTranspose", 1046, 370, 126, 26 };
    // SOUND
    inline constexpr Place page { "page", 110, 514, 128, 26, 8, 132 };
    inline constexpr Place knob { "knob", 36, 566, 120, 112, 8, 142 };
    inline constexpr Place knobLabel { "knobLabel", 26, 544, 140, 20, 8, 142 };
    // Footer
    // The standalone program's menu, past the credit; hidden in a host.
    inline constexpr Place options { "options", 190, 720, 84, 20 };
    inline constexpr Place language { "language", 1080, 720, 34, 20 };
    inline constexpr Place help { "help", 1118, 720, 26, 20 };
    inline constexpr Place donate { "donate", 1148, 720, 32, 20 };

    // Painted areas of the content
    inline constexpr Place title { "", 24, 16, 420, 34 };
    inline constexpr Place tagline { "", 26, 46, 420, 16 };
    inline constexpr Place ritualPanel { "", 20, 76, 270, 420 };
    inline constexpr Place livePanel { "", 910, 76, 270, 420 };
    inline constexpr Place soundPanel { "", 20, 508, 1160, 200 };
    inline constexpr Place fusionLabel { "", 40, 174, 100, 16 };
    inline constexpr Place chaosLabel { "", 170, 174, 100, 16 };
    inline constexpr Place keysPlayLabel { "", 922, 322, 160, 14 };
    inline constexpr Place keylabHint { "", 922, 404, 250, 84 };
    inline constexpr Place credit { "", 20, 722, 700, 18 };
    // Right-aligned, ending before the footer's buttons; room enough to the
    // left, past the short credit, for the longest status.
    inline constexpr Place status { "", 380, 722, 692, 18 };
    inline constexpr Place statusStrip { "", 370, 716, 830, 30 };
    // Over the tempo at the status line's right end, wide enough for 999.9 BPM.
    inline constexpr Place tempo { "tempo", 1002, 718, 70, 24 };
}

// Knob value boxes under the knobs: fusion and chaos, and the page knobs.
constexpr int kRitualValueBoxWidth = 70;
constexpr int kPageValueBoxWidth = 110;
constexpr int kValueBoxHeight = 16;

} // namespace korvelleui
