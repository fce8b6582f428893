/*
 * Draws four tracks of steps as a grid and turns a press on a cell into an edit command for the
 * engine. geometryFor works out rows and columns from the component's size, and painting, partial
 * repaints and mouseDown use that same geometry, so a press lands on the cell that is seen. The
 * pattern is read from the editor's snapshot by reference and not changed here: an edit goes out
 * through the port and shows once a later snapshot holds it. update() compares the snapshot with
 * what it found last time, so it must run after the snapshot is refreshed.
 */
#include "ui/GridView.h"

#include "ui/EditorTexts.h"
#include "ui/Fonts.h"
#include "ui/Language.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvelleui
{

namespace
{
    // Shares of the usable height, top row first. They must add up to 1, or the rows would leave a
    // gap or run into the audition line.
    constexpr float kRowShare[4] = { 0.34f, 0.22f, 0.22f, 0.22f };
    constexpr const char* kRowNames[4] = { "DRUMS", "ACID", "BASS", "LEAD" };
    // The drum lanes, top to bottom, as the kits' voices. UTF-8.
    struct LaneName
    {
        const char* english;
        const char* spanish;
    };
    constexpr LaneName kLaneNames[8] = {
        { "KICK", "BOMBO" }, { "SNARE", "CAJA" },         { "CLAP", "PALMAS" }, { "HAT", "CHARLES" },
        { "OPEN HAT", "CHARL. AB." }, { "TOM", "TOM" }, { "RIM", "ARO" },     { "COWBELL", "CENCERRO" },
    };
    constexpr int kColumns = 32;
    const juce::Colour kBeatCell { 0xff221d19u };
    const juce::Colour kOtherCell { 0xff1a1613u };
}

GridView::GridView (korvelle::EditorPort& p, const korvelle::EditorSnapshot& s) : port (p), snapshot (s)
{
    // The panel is filled with rounded corners, so what lies behind shows there; an opaque
    // component would leave those pixels undrawn.
    setOpaque (false);
}

// At 708 by 228 the usable height is 228 - 12 - 16 = 200 and the steps take 708 - 12 - 56 = 640,
// or 20 per column. The drum row then starts at 8 and is 64 high; the next starts at 76 and is 40
// high. The 16 held back at the bottom are where paint() writes the audition line. Too small a
// size clamps the totals to 0, but a row height can then be -4, which cell() clamps and mouseDown
// passes over.
GridView::Geometry GridView::geometryFor (int width, int height) noexcept
{
    Geometry g {};
    g.usableHeight = std::max (0.0f, std::max (0.0f, (float) height - 12.0f) - 16.0f);
    g.stepsWidth = std::max (0.0f, std::max (0.0f, (float) width - 12.0f) - 56.0f);
    g.step = g.stepsWidth / (float) kColumns;
    float above = 0.0f;
    for (int r = 0; r < 4; ++r)
    {
        g.rowTop[r] = 6.0f + above + 2.0f;
        g.rowHeight[r] = g.usableHeight * kRowShare[r] - 4.0f;
        above += g.usableHeight * kRowShare[r];
    }
    return g;
}

juce::Rectangle<float> GridView::Geometry::cell (int row, int v) const noexcept
{
    return { columnLeft (v) + 1.2f, rowTop[row] + 1.2f, std::max (0.0f, step - 2.4f), std::max (0.0f, rowHeight[row] - 2.4f) };
}

void GridView::paint (juce::Graphics& g)
{
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    const auto geometry = geometryFor (getWidth(), getHeight());
    for (int r = 0; r < 4; ++r)
        paintRow (g, geometry, r);

    if (snapshot.phrasesActive)
    {
        const auto line = auditionLine (snapshot.phraseIndex, isSpanish());
        const int h = getHeight(), w = getWidth();
        g.setColour (Palette::hot);
        g.setFont (bodyFont (14.0f, true));
        g.drawText (line, 60, h - std::min (h, 16), std::max (0, w - 120), std::min (h, 16), juce::Justification::centredRight, true);
    }
}

// phraseIndex counts from 0 and is shown from 1, so index 0 reads as NEXT 1.
juce::String GridView::auditionLine (int phraseIndex, bool es)
{
    // Names the button as it reads in the language shown.
    const juce::String n (phraseIndex + 1), keep = text (Text::Keep, es);
    return es ? juce::String::fromUTF8 ("MELODÍA: PROBANDO ") + n + "  (" + keep + " para quedarte con ella)"
              : "LEAD: TRYING NEXT " + n + "  (" + keep + " to keep it)";
}

juce::String GridView::laneName (int lane, bool spanish)
{
    if (lane < 0 || lane >= 8)
        return {};
    return juce::String::fromUTF8 (spanish ? kLaneNames[lane].spanish : kLaneNames[lane].english);
}

void GridView::paintRow (juce::Graphics& g, const Geometry& geometry, int r)
{
    // While phrases are auditioned the lead row shows the one heard, marked.
    const bool trial = r == korvelle::LeadTrack && snapshot.phrasesActive;
    const korvelle::Track& track = getSnapshotTrack (r);
    // Must be at least 1, as the columns are wrapped with v % length.
    const int length = korvelle::playLength (track);
    const float y = geometry.rowTop[r], rowH = geometry.rowHeight[r];

    const auto nameColour = snapshot.muted[r] ? Palette::dimText.withAlpha ((juce::uint8) 0x99) : Palette::terracotta;
    if (r == korvelle::DrumTrack)
    {
        // Each lane's voice beside it, in a face the lane's height allows;
        // the chosen lane brighter.
        const float f = std::max (0.0f, rowH - 2.4f) / 8.0f;
        // f is the lane height used inside a cell too, so names line up with the hits: a row 64
        // high gives (64 - 2.4) / 8 = 7.7 and a face of about 8.1.
        g.setFont (bodyFont (std::clamp (f * 1.05f, 4.0f, 11.0f), true));
        const bool es = isSpanish();
        for (int k = 0; k < 8; ++k)
        {
            g.setColour (k == selectedLane && ! snapshot.muted[r] ? Palette::hot : nameColour);
            g.drawText (laneName (k, es), juce::Rectangle<float> (2.0f, y + 1.2f + (float) k * f, kLabelWidth - 6.0f, f),
                        juce::Justification::centredRight, true);
        }
    }
    else
    {
        g.setFont (bodyFont (15.0f, true));
        g.setColour (trial ? Palette::hot : nameColour);
        g.drawText (kRowNames[r], 4, (int) y, 54, (int) rowH, juce::Justification::centredLeft, true);
    }

    // The range of the row's notes, for the bars' heights.
    int lo = 255, hi = -1;
    // With no Note step in the row, lo stays 255 and hi -1, but then no bar is drawn that would
    // use them.
    if (r > 0)
        for (int j = 0; j < length; ++j)
            if (track.steps[j].gate == korvelle::Note)
            {
                lo = std::min<int> (lo, track.steps[j].notes[0]);
                hi = std::max<int> (hi, track.steps[j].notes[0]);
            }

    for (int v = 0; v < kColumns; ++v)
    {
        // A track shorter than 32 steps repeats across the row: with length 12, column 14 shows
        // step 2 and is veiled below, because 14 >= 12.
        const korvelle::Step& step = track.steps[v % length];
        const auto cell = geometry.cell (r, v);
        const float cx = cell.getX(), cy = cell.getY(), cw = cell.getWidth(), ch = cell.getHeight();

        g.setColour (v % 4 == 0 ? kBeatCell : kOtherCell);
        g.fillRect (cell);
        if (trial)
        {
            g.setColour (Palette::hot.withAlpha ((juce::uint8) 0x2a));
            g.fillRect (cell);
        }
        if (v >= length)
        {
            g.setColour (Palette::background.withAlpha ((juce::uint8) 0x99));
            g.fillRect (cell);
        }

        if (r == 0)
        {
            const float f = ch / 8.0f;
            for (int k = 0; k < 8; ++k)
            {
                // Bit k stands for lane k, with lane 0 at the top of the cell.
                if ((step.drumMask & (1u << k)) == 0)
                    continue;
                if ((step.drumAccents & (1u << k)) != 0)
                    g.setColour (Palette::hot);
                else
                    g.setColour (Palette::text.withAlpha ((juce::uint8) (k == selectedLane ? 255 : 140)));
                g.fillRect (cx + 1.0f, cy + (float) k * f + 0.5f, cw - 2.0f, std::max (1.0f, f - 1.0f));
            }
            if (step.ratchet > 1)
            {
                g.setColour (Palette::hot);
                g.fillRect (cx, cy + ch - std::min (ch, 2.0f), cw, std::min (ch, 2.0f));
            }
        }
        else if (step.gate == korvelle::Note)
        {
            const int note = step.notes[0];
            // The highest note sits at the top: in a range of 36 to 48, note 39 gives 1 - 3/12 =
            // 0.75 of the way down. When the row has a single pitch the range is 0, so 0.5 avoids
            // the division and centres the bar. A chord is placed by its first note.
            const float p = hi > lo ? 1.0f - (float) (note - lo) / (float) (hi - lo) : 0.5f;
            const float barTop = cy + (ch - 6.0f) * p;
            // An auditioned phrase's notes in the hot colour, not yet kept.
            g.setColour (trial ? (step.accent ? Palette::brightText : Palette::hot) : (step.accent ? Palette::hot : Palette::text));
            g.fillRoundedRectangle (cx + 1.0f, barTop, cw - 2.0f, 6.0f, 2.0f);
            if (step.noteCount > 1)
            {
                g.setColour (Palette::text.withAlpha ((juce::uint8) 0x66));
                g.fillRect (cx + 1.0f, cy, cw - 2.0f, ch);
            }
            if (step.slide)
            {
                g.setColour (Palette::terracotta);
                g.drawLine (cx + cw - 1.0f, barTop + 3.0f, cx + cw - 1.0f + geometry.step / 2.0f, barTop + 3.0f, 2.0f);
            }
        }
        else if (step.gate == korvelle::Tie)
        {
            g.setColour (Palette::text.withAlpha ((juce::uint8) 0x59));
            g.fillRect (cx, cy + ch / 2.0f, cw, 3.0f);
        }

        if (v < length && snapshot.playStep >= 0 && v == snapshot.playStep % length)
        {
            g.setColour (Palette::terracotta.withAlpha ((juce::uint8) 0x59));
            g.fillRect (cell);
        }
    }
}

// The auditioned track is compared as raw bytes, and only while an audition runs, since otherwise
// it is not drawn. shown.valid is false until the first call, which therefore repaints the whole
// grid. shown is written after the comparisons, which need the old values. The selected lane is
// not compared, because mouseDown repaints for it.
void GridView::update (bool patternChanged)
{
    const auto& s = snapshot;
    const bool sameRest = shown.valid && std::equal (std::begin (s.muted), std::end (s.muted), std::begin (shown.muted))
                          && s.phrasesActive == shown.phrasesActive && s.phraseIndex == shown.phraseIndex
                          && (! s.phrasesActive || std::memcmp (&s.auditioned, &shown.auditioned, sizeof (korvelle::Track)) == 0);
    if (patternChanged || ! sameRest)
        repaint();
    else if (s.playStep != shown.playStep)
    {
        repaintPlayCells (shown.playStep);
        repaintPlayCells (s.playStep);
    }
    shown.valid = true;
    std::copy (std::begin (s.muted), std::end (s.muted), std::begin (shown.muted));
    shown.phrasesActive = s.phrasesActive;
    shown.phraseIndex = s.phraseIndex;
    shown.auditioned = s.auditioned;
    shown.playStep = s.playStep;
}

void GridView::repaintPlayCells (int playStep)
{
    if (playStep < 0)
        return;
    const auto geometry = geometryFor (getWidth(), getHeight());
    for (int r = 0; r < 4; ++r)
    {
        // Tracks wrap by their own length: at play step 18 a 16-step track lights column 2 and a
        // 32-step one column 18. Steps past column 31 have no cell.
        const int v = playStep % korvelle::playLength (getSnapshotTrack (r));
        if (v < kColumns)
            repaint (geometry.cell (r, v).expanded (1.0f).getSmallestIntegerContainer());
    }
}

void GridView::mouseDown (const juce::MouseEvent& e)
{
    const auto geometry = geometryFor (getWidth(), getHeight());
    const float x = e.position.x, y = e.position.y;
    for (int r = 0; r < 4; ++r)
    {
        const float top = geometry.rowTop[r], h = geometry.rowHeight[r];
        // A row or column area without size fails this test, so the divisions by step and h below
        // cannot meet a zero.
        if (x < kLabelWidth || x >= kLabelWidth + geometry.stepsWidth || y < top || y >= top + h)
            continue;
        const int v = std::clamp ((int) ((x - kLabelWidth) / geometry.step), 0, kColumns - 1);
        if (r > 0)
        {
            // The height in the row becomes a number from 0 at the bottom to 7 at the top edge:
            // halfway down, t is 0.5 and 3 is posted.
            const float t = 1.0f - (y - top) / h;
            port.post (korvelle::CommandKind::EditStep, r, v, (int) (t * 7.0f));
        }
        else
        {
            // The lane pressed is edited and also stays selected. In a row 64 high a lane takes 8,
            // so a press 20 below the top picks lane 2.
            selectedLane = std::clamp ((int) ((y - top) / (h / 8.0f)), 0, 7);
            port.post (korvelle::CommandKind::EditStep, 0, v, selectedLane);
        }
        repaint();
        return;
    }
}

} // namespace korvelleui
