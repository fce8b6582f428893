#pragma once

#include "engine/EditorPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvelleui
{

// The pattern the engine plays, four rows of 32 step cells, drawn from the
// editor's snapshot of the tick; a click posts a step edit.
class GridView : public juce::Component
{
public:
    GridView (korvelle::EditorPort& port, const korvelle::EditorSnapshot& snapshot);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // Once per refresh tick, after the snapshot was taken: repaints what
    // differs from what was last drawn. A new pattern, a mute or the audition
    // repaint the grid; a move of the play position only the cells it leaves
    // and enters.
    void update (bool patternChanged);

    int getSelectedLane() const noexcept { return selectedLane; }
    // The line under the rows while three next phrases are auditioned.
    static juce::String auditionLine (int phraseIndex, bool spanish);
    // The track a row shows: the pattern's, or in the lead row the phrase
    // being auditioned.
    const korvelle::Track& getSnapshotTrack (int row) const noexcept
    {
        return row == korvelle::LeadTrack && snapshot.phrasesActive ? snapshot.auditioned : snapshot.pattern.tracks[row];
    }
    // A drum lane's voice, top (0, KICK) to bottom (7, COWBELL).
    static juce::String laneName (int lane, bool spanish);

    // The same numbers serve painting and hit testing.
    // Row names sit left of this; the 32 columns start here.
    static constexpr float kLabelWidth = 62.0f;

    struct Geometry
    {
        float usableHeight, stepsWidth, step;
        float rowTop[4], rowHeight[4];
        float columnLeft (int v) const noexcept { return kLabelWidth + (float) v * step; }
        juce::Rectangle<float> cell (int row, int v) const noexcept;
    };
    static Geometry geometryFor (int width, int height) noexcept;

private:
    void paintRow (juce::Graphics&, const Geometry&, int row);
    // The cells the play position lights in each row.
    void repaintPlayCells (int playStep);

    korvelle::EditorPort& port;
    const korvelle::EditorSnapshot& snapshot;
    int selectedLane = 0;

    // What the last update found, to tell what changed since.
    struct Shown
    {
        bool valid = false;
        bool muted[korvelle::kNumTracks] {};
        bool phrasesActive = false;
        int32_t phraseIndex = -1;
        korvelle::Track auditioned {};
        int32_t playStep = -1;
    } shown;
};

} // namespace korvelleui
