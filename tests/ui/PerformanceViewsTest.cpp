// The pads and the eye: what the performer touches and watches.
#include "EditorFixture.h"

#include "ui/Palette.h"

#include <cstring>

namespace korvelle::testing
{

namespace
{
    using korvelleui::EyeFrame;
    using korvelleui::PadView;

    // The port and the snapshot come from the base class, which is constructed first, so the view
    // can take them in its initialiser. At 254 by 140, with four columns and two rows, a column is
    // 63.5 wide and a row 70 high; the test coordinates below depend on this size.
    struct Pads : ViewGround
    {
        PadView pads { port, snapshot };

        Pads() { pads.setBounds (0, 0, 254, 140); }
    };
}

TEST_F (Pads, APressAndItsReleaseWhereverTheMouseGoesUp)
{
    struct Case { const char* what; juce::Point<float> down, up; int pad; };
    // The pad number is row * 4 + column. For (230, 120) the column is 230 / 63.5 = 3 and the row
    // 120 / 70 = 1, giving 7; for (100, 100) both are 1, giving 5.
    const Case cases[] = {
        { "released on the pad", { 20.0f, 20.0f }, { 20.0f, 20.0f }, 0 },
        { "released outside the view", { 230.0f, 120.0f }, { 900.0f, -300.0f }, 7 },
        { "released on another pad", { 100.0f, 100.0f }, { 20.0f, 20.0f }, 5 },
    };
    for (const auto& c : cases)
    {
        pads.mouseDown (EditorFixture::mouseAt (pads, c.down));
        pads.mouseUp (EditorFixture::mouseAt (pads, c.up, c.down));
        const auto posted = drain();
        // An assertion rather than an expectation, because the lines below index both entries.
        // Exactly two per round also means that nothing may be left over from the case before.
        ASSERT_EQ (2u, posted.size()) << c.what;
        EXPECT_EQ ((int32_t) CommandKind::Pad, posted[0].kind);
        EXPECT_EQ (c.pad, posted[0].target) << c.what;
        EXPECT_EQ (1, posted[0].position) << c.what;
        EXPECT_EQ (c.pad, posted[1].target) << c.what << ": the release goes to the pressed pad";
        EXPECT_EQ (0, posted[1].position) << c.what;
    }
}

TEST_F (Pads, TheGapsBetweenPadsSendNothing)
{
    // Pads are 6 pixels apart: x 60.5 .. 66.5 between pads 0 and 1, y 67 .. 73 between the rows.
    for (const auto p : { juce::Point<float> (63.0f, 30.0f), juce::Point<float> (30.0f, 70.0f), juce::Point<float> (1.0f, 1.0f) })
    {
        // The three points are the gap between columns, the gap between rows, and the outer margin
        // at the view's corner. Press and release are both sent, so a stray release without a
        // press would show up too.
        pads.mouseDown (EditorFixture::mouseAt (pads, p));
        pads.mouseUp (EditorFixture::mouseAt (pads, p, p));
        EXPECT_TRUE (drain().empty()) << p.toString();
    }
}

TEST_F (Pads, LitFromTheEnginesStateOnly)
{
    EXPECT_FALSE (PadView::isLit (snapshot, 7));
    // The snapshot is written directly and no mouse event is sent, so whatever lights up comes
    // from the state alone. Three different fields are covered: the audition for pad 7, a mute for
    // pad 2 and a held pad for pad 5.
    snapshot.phrasesActive = true;
    EXPECT_TRUE (PadView::isLit (snapshot, 7)) << "NEXT PHRASE shines through the whole audition";
    snapshot.muted[2] = true;
    EXPECT_TRUE (PadView::isLit (snapshot, 2));
    snapshot.padHeld[5] = true;
    EXPECT_TRUE (PadView::isLit (snapshot, 5));
    EXPECT_FALSE (PadView::isLit (snapshot, 4));

    const auto image = pads.createComponentSnapshot (pads.getLocalBounds());
    // The sample is taken 18 pixels below the pad's centre, where its plain fill has to show. Pad
    // 7 is lit by the running audition; pad 4 has nothing set and keeps the body colour.
    const auto centreOf = [&] (int pad) { return pads.padBounds (pad).getCentre().translated (0, 18); };
    EXPECT_EQ (korvelleui::Palette::terracotta.getARGB(), image.getPixelAt (centreOf (7).x, centreOf (7).y).getARGB());
    EXPECT_EQ (korvelleui::Palette::body.getARGB(), image.getPixelAt (centreOf (4).x, centreOf (4).y).getARGB());
}

TEST (Eye, SilenceAndFullEnergyDifferAsTheyShould)
{
    struct Case
    {
        const char* what;
        float energy, peak;
        bool shaking, brows, hotRing;
        int veins, drips, blocks;
        double blink;
        float opening, glitch;
    };
    // The opening does not simply grow with the energy: it goes from 0.55 in silence to 1.0 in the
    // middle and back to 0.694 at full, so a change that makes it monotonic fails here.
    const Case cases[] = {
        { "silence", 0.0f, 0.0f, false, false, false, 0, 13, 1, 7.9, 0.55f, 0.12f },
        { "full", 1.0f, 1.0f, true, true, true, 5, 66, 6, 2.6, 0.694f, 1.0f },
        { "middle", 0.5f, 0.2f, false, false, false, 1, 18, 2, 5.3, 1.0f, 0.21f },
    };
    for (const auto& c : cases)
    {
        // The table's peak is divided by 1.5 on the way in: the full case passes about 0.667 and
        // the middle one about 0.133.
        const auto f = EyeFrame::at (c.energy, c.peak / 1.5f, 1.0, 600, 200); // t = 1 s: eyes open
        EXPECT_EQ (c.shaking, f.shaking) << c.what;
        EXPECT_EQ (c.brows, f.browsShown) << c.what;
        EXPECT_EQ (c.hotRing, f.hotRing) << c.what;
        EXPECT_EQ (c.veins, f.veins) << c.what;
        EXPECT_EQ (c.drips, f.drips) << c.what;
        EXPECT_EQ (c.blocks, f.maxBlocks) << c.what;
        EXPECT_DOUBLE_EQ (c.blink, f.blinkPeriod) << c.what;
        EXPECT_NEAR (c.opening, f.opening, 1e-4f) << c.what;
        EXPECT_NEAR (c.glitch, f.glitch, 1e-5f) << c.what;
        // The same radius for all three cases: it follows from the view's size and not from the
        // music.
        EXPECT_NEAR (84.0f, f.radius, 1e-4f);
    }
    // 7.9 * 3 + 0.05 is 0.05 s into the fourth blink period of silence. The lid then leaves 0.08
    // of the resting 0.55, an opening of 0.044.
    EXPECT_NEAR (0.08f * 0.55f, EyeFrame::at (0.0f, 0.0f, 7.9 * 3 + 0.05, 600, 200).opening, 1e-5f) << "a blink";
    // Converting NaN to an integer is undefined in C++, so bad input has to be replaced before the
    // counts are worked out.
    EXPECT_EQ (0, EyeFrame::at (std::nanf (""), INFINITY, 1.0, 600, 200).veins) << "no number, no veins";
}

TEST (Eye, PaintsAtEverySizeAndMovesWithTheMusic)
{
    Engine engine;
    EditorSnapshot snapshot;
    korvelleui::EyeView eye { snapshot };
    // A fixed clock keeps blinking and other timed motion out of the comparison between the quiet
    // and the loud frame.
    eye.clock = [] { return 2.0; };
    // The order matters at its end: 600 by 200 comes last and stays in force for the frames
    // compared below, whose pixel loops assume that size.
    for (const auto size : { juce::Point<int> (8, 8), juce::Point<int> (1, 1), juce::Point<int> (0, 0), juce::Point<int> (600, 200) })
    {
        eye.setSize (size.x, size.y);
        for (const float energy : { 0.0f, 1.0f })
        {
            snapshot.energy = energy;
            snapshot.peakLevel = energy;
            // The image needs at least one pixel even when the eye has none, hence the lower limit
            // of 1.
            juce::Image target (juce::Image::ARGB, std::max (1, size.x), std::max (1, size.y), true);
            juce::Graphics g (target);
            // Painted directly because createComponentSnapshot returns early for an empty area,
            // and the 0 by 0 case would then test nothing.
            eye.paintEntireComponent (g, true);
        }
    }

    // The same moment and the same glitch sequence: only the music differs.
    const auto frameAt = [&] (float energy) {
        snapshot.energy = energy;
        snapshot.peakLevel = energy;
        // Reseeding comes before advancing, so both frames start from the same random sequence and
        // differ in energy and peak alone.
        eye.reseed (7);
        eye.advance();
        return eye.createComponentSnapshot (eye.getLocalBounds());
    };
    const auto quiet = frameAt (0.0f), loud = frameAt (1.0f);
    // Solid terracotta, not the faint glow behind everything.
    const auto burning = [] (juce::Colour c) {
        const auto t = korvelleui::Palette::terracotta;
        return c.getAlpha() >= 230 && std::abs (c.getRed() - t.getRed()) < 24 && std::abs (c.getGreen() - t.getGreen()) < 24
               && std::abs (c.getBlue() - t.getBlue()) < 24;
    };
    int terracottaQuiet = 0, terracottaLoud = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 600; ++x)
        {
            terracottaQuiet += burning (quiet.getPixelAt (x, y)) ? 1 : 0;
            terracottaLoud += burning (loud.getPixelAt (x, y)) ? 1 : 0;
        }
    EXPECT_GT (terracottaLoud, terracottaQuiet + 50) << "the loud eye burns: ring, rays, iris, veins, brows";
}

TEST_F (EditorFixture, TheLeadRowShowsTheAuditionedPhraseUntilKept)
{
    auto& grid = find<korvelleui::GridView> ("grid");
    const auto geometry = korvelleui::GridView::geometryFor (grid.getWidth(), grid.getHeight());
    // How much of a row shows the plain cell colours (the rest: notes, marks).
    const auto plainPixels = [&] (const juce::Image& image, int row) {
        const juce::Colour beat { 0xff221d19u }, other { 0xff1a1613u };
        int plain = 0;
        // Counts over the 32 cells of a row. Each cell is shrunk by a pixel first, so that its
        // border does not enter the count.
        for (int v = 0; v < 32; ++v)
        {
            const auto cell = geometry.cell (row, v).reduced (1.0f).getSmallestIntegerContainer();
            for (int y = cell.getY(); y < cell.getBottom(); ++y)
                for (int x = cell.getX(); x < cell.getRight(); ++x)
                {
                    const auto c = image.getPixelAt (x, y).getARGB();
                    plain += c == beat.getARGB() || c == other.getARGB() ? 1 : 0;
                }
        }
        return plain;
    };

    click ("nextPhrases");
    // The block lets the engine act on the click and the refresh brings its new state to the grid,
    // so both have to come before the snapshot is taken.
    block();
    editor->refresh();
    ASSERT_TRUE (engine().phrases.active);
    // A copy, not a reference: it is compared again after KEEP, when the engine's candidates may
    // no longer hold this phrase.
    const Track heard = engine().phrases.candidates[engine().phrases.index];
    EXPECT_EQ (0, std::memcmp (&heard, &find<korvelleui::GridView> ("grid").getSnapshotTrack (LeadTrack), sizeof (Track)))
        << "the grid draws the phrase heard";
    auto image = grid.createComponentSnapshot (grid.getLocalBounds());
    EXPECT_EQ (0, plainPixels (image, LeadTrack)) << "its cells are marked";
    EXPECT_GT (plainPixels (image, BassTrack), 1000) << "the other rows are not";

    click ("keep");
    block();
    editor->refresh();
    image = grid.createComponentSnapshot (grid.getLocalBounds());
    EXPECT_GT (plainPixels (image, LeadTrack), 1000) << "kept: an ordinary lead row again";
    // The phrase kept must be the one heard, byte for byte, now in the pattern itself instead of
    // among the candidates.
    EXPECT_EQ (0, std::memcmp (&heard, &engine().pattern.tracks[LeadTrack], sizeof (Track)));
}

} // namespace korvelle::testing
