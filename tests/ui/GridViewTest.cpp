/*
 * Tests the step grid on its own, without an editor or processor: a test writes a snapshot by
 * hand, paints the grid and reads pixels back, or sends it a mouse press and reads what arrives in
 * the engine's command queue. Both directions find their points through GridView::geometryFor at
 * the same 600 by 226 the grid is given, so the two sizes have to stay equal. The engine never
 * runs here, so a press does not change the snapshot.
 */
#include "EditorFixture.h"

#include "ui/Language.h"
#include "ui/Palette.h"

namespace korvelle::testing
{

namespace
{
    using korvelleui::GridView;
    using korvelleui::Palette;

    // A grid of the editor's size on a snapshot the test writes itself.
    struct Grid : ViewGround
    {
        // Built after the port and snapshot of the base and destroyed before them. Tests change
        // the snapshot afterwards, and the next paint has to show it.
        GridView grid { port, snapshot };

        Grid()
        {
            grid.setBounds (0, 0, 600, 226);
            for (auto& t : snapshot.pattern.tracks)
                t = Track {};
        }

        juce::Image picture() { return grid.createComponentSnapshot (grid.getLocalBounds()); }

        // The middle of a cell, a point that only the cell's own fills reach.
        juce::Point<int> cellCentre (int row, int v) const
        {
            // Two pixels in from the left edge and three up from the bottom.
            const auto cell = GridView::geometryFor (600, 226).cell (row, v);
            return { (int) (cell.getX() + 2.0f), (int) (cell.getBottom() - 3.0f) };
        }

        juce::Colour at (const juce::Image& image, int row, int v) const
        {
            const auto p = cellCentre (row, v);
            return image.getPixelAt (p.x, p.y);
        }

        void press (float x, float y) { grid.mouseDown (EditorFixture::mouseAt (grid, { x, y })); }
    };

    const juce::Colour kBeat { 0xff221d19u }, kOther { 0xff1a1613u };
    juce::Colour darkened (juce::Colour cell) { return cell.overlaidWith (Palette::background.withAlpha ((juce::uint8) 0x99)); }
    juce::Colour played (juce::Colour cell) { return cell.overlaidWith (Palette::terracotta.withAlpha ((juce::uint8) 0x59)); }

    // Two steps of slack per channel absorb the rounding of blended colours.
    bool near (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
    }
}

TEST_F (Grid, CellsFollowEachTracksLengthAndThePlayPosition)
{
    struct Case
    {
        const char* what;
        int length, playStep, column;
        juce::Colour expected;
    };
    // The play position wraps at the track's length, and the columns past that length are dark:
    // with length 16 and position 21, column 21 - 16 = 5 lights up and column 21 stays dark. With
    // length 48, position 40 does not wrap, and column 8, which 40 - 32 would give, stays plain.
    const Case cases[] = {
        { "length 16, first half", 16, -1, 5, kOther },
        { "length 16, second half darkened", 16, -1, 21, darkened (kOther) },
        { "length 16, beat of the second half", 16, -1, 20, darkened (kBeat) },
        { "length 16, played in the first half", 16, 21, 5, played (kOther) },
        { "length 16, never played in the second", 16, 21, 21, darkened (kOther) },
        { "length 0 counts as 1", 0, -1, 1, darkened (kOther) },
        { "length 0, column 0", 0, -1, 0, kBeat },
        { "longer than 32: no column darkened", 48, -1, 31, kOther },
        { "longer than 32: a play position beyond 31 shows nowhere", 48, 40, 8, kBeat },
        { "stopped: nothing highlighted", 32, -1, 0, kBeat },
        { "playing step 3", 32, 3, 3, played (kOther) },
    };
    for (const auto& c : cases)
    {
        snapshot.pattern.tracks[AcidTrack].length = c.length;
        snapshot.playStep = c.playStep;
        const auto image = picture();
        EXPECT_TRUE (near (c.expected, at (image, AcidTrack, c.column)))
            << c.what << ": " << at (image, AcidTrack, c.column).toDisplayString (true) << " vs " << c.expected.toDisplayString (true);
    }
}

TEST_F (Grid, EqualNotesSitAtMidHeightAndTheHighestAtTheTop)
{
    auto& acid = snapshot.pattern.tracks[AcidTrack];
    acid.length = 4;
    for (int i = 0; i < 4; ++i)
    {
        acid.steps[i].gate = Note;
        acid.steps[i].notes[0] = 50;
        acid.steps[i].noteCount = 1;
    }
    const auto geometry = GridView::geometryFor (600, 226);
    const auto cell = geometry.cell (AcidTrack, 1);
    // The bar travels over the cell height less 6, starting 3 below the top. Half of that is the
    // exact middle of the cell, and none of it is the top used further down. Four equal notes
    // leave no span between lowest and highest to scale by.
    const int midBar = (int) (cell.getY() + (cell.getHeight() - 6.0f) * 0.5f + 3.0f);
    const int x = (int) cell.getCentreX();
    EXPECT_EQ (Palette::text.getARGB(), picture().getPixelAt (x, midBar).getARGB()) << "equal notes: the middle";

    acid.steps[1].notes[0] = 62;
    const int topBar = (int) (cell.getY() + 3.0f);
    EXPECT_EQ (Palette::text.getARGB(), picture().getPixelAt (x, topBar).getARGB()) << "the highest note: the top";
}

TEST_F (Grid, ClicksPostStepEditsOnlyInsideTheRows)
{
    const auto g = GridView::geometryFor (600, 226);
    struct Case { const char* what; float x, y; bool posts; int target, position, row; };
    // Rows of the note tracks count from the bottom up, 6 at the top edge and 0 at the bottom,
    // while drum lanes count downwards: 5.5 / 8 of the height is the middle of lane 5.
    const Case cases[] = {
        { "label column", 30.0f, g.rowTop[1] + 5.0f, false, 0, 0, 0 },
        { "under the rows", 300.0f, 222.0f, false, 0, 0, 0 },
        { "acid, column 0, top edge", 62.5f, g.rowTop[1] + 0.1f, true, AcidTrack, 0, 6 },
        { "lead, column 31, near the bottom", g.columnLeft (31) + 1.0f, g.rowTop[3] + g.rowHeight[3] - 0.5f, true, LeadTrack, 31, 0 },
        { "drums, lane 5", g.columnLeft (7) + 2.0f, g.rowTop[0] + g.rowHeight[0] * 5.5f / 8.0f, true, DrumTrack, 7, 5 },
    };
    for (const auto& c : cases)
    {
        press (c.x, c.y);
        const auto posted = drain();
        // The queue was emptied after the previous case, so a press that posts twice shows here
        // too. A wrong count has to end the test, since posted[0] is read below.
        ASSERT_EQ (c.posts ? 1u : 0u, posted.size()) << c.what;
        if (! c.posts)
            continue;
        EXPECT_EQ ((int32_t) CommandKind::EditStep, posted[0].kind) << c.what;
        EXPECT_EQ (c.target, posted[0].target) << c.what;
        EXPECT_EQ (c.position, posted[0].position) << c.what;
        EXPECT_EQ (c.row, posted[0].row) << c.what;
    }
}

TEST_F (Grid, AClickedDrumLaneBrightensInEveryCell)
{
    auto& drums = snapshot.pattern.tracks[DrumTrack];
    drums.length = 32;
    // Hits on columns 0, 4 and so on to 28, all beat columns, which is why the unselected colour
    // is blended over kBeat.
    for (int v = 0; v < 32; v += 4)
        drums.steps[v].drumMask = 1u << 2;
    const auto g = GridView::geometryFor (600, 226);
    const auto laneY = [&] (int v) {
        const auto cell = g.cell (DrumTrack, v);
        return juce::Point<int> ((int) cell.getCentreX(), (int) (cell.getY() + 2.0f * cell.getHeight() / 8.0f + cell.getHeight() / 16.0f));
    };
    auto image = picture();
    EXPECT_TRUE (near (kBeat.overlaidWith (Palette::text.withAlpha ((juce::uint8) 140)), image.getPixelAt (laneY (8).x, laneY (8).y)))
        << "lane 2 is not the chosen one yet";

    // Column 3 has no hit: the press selects the lane, and the hits elsewhere in it are painted
    // brighter.
    press (g.columnLeft (3) + 2.0f, g.rowTop[0] + g.rowHeight[0] * 2.5f / 8.0f);
    EXPECT_EQ (2, grid.getSelectedLane());
    image = picture();
    for (int v : { 0, 8, 28 })
        EXPECT_EQ (Palette::text.getARGB(), image.getPixelAt (laneY (v).x, laneY (v).y).getARGB()) << "column " << v;
}

TEST_F (Grid, DrumLanesCarryTheirVoicesNames)
{
    const auto g = GridView::geometryFor (600, 226);
    for (const bool spanish : { false, true })
    {
        korvelleui::setSpanish (spanish);
        juce::StringArray names;
        for (int k = 0; k < 8; ++k)
            names.addIfNotAlreadyThere (GridView::laneName (k, spanish));
        EXPECT_EQ (8, names.size());
        EXPECT_FALSE (names.contains ({}));

        // Written beside every lane, in the label column.
        const auto image = picture();
        // Eight lanes share the row less a margin of 1.2 at top and bottom. Rounding the top up
        // and the bottom down keeps the scan inside one lane.
        const float f = (g.rowHeight[0] - 2.4f) / 8.0f;
        for (int k = 0; k < 8; ++k)
        {
            const int top = (int) std::ceil (g.rowTop[0] + 1.2f + (float) k * f), bottom = (int) (g.rowTop[0] + 1.2f + (float) (k + 1) * f);
            bool ink = false;
            for (int y = top; y < bottom && ! ink; ++y)
                for (int x = 4; x < 58 && ! ink; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    ink = c.getRed() > 0x70 && c.getRed() > c.getBlue() + 0x30;
                }
            EXPECT_TRUE (ink) << (spanish ? "Spanish" : "English") << " lane " << k << " " << GridView::laneName (k, spanish);
        }
    }
    // The language is shared by the whole process and ViewGround does not reset it, so the next
    // test would start in Spanish.
    korvelleui::setSpanish (false);
}

} // namespace korvelle::testing
