// What the editor draws, and when: only what changed, and nothing while
// nobody can see the window.
#include "BareDisplay.h"
#include "EditorFixture.h"

#include <cstdlib>

namespace korvelle::testing
{

namespace
{
    // Takes every repaint the editor asks for, in its own coordinates, and
    // keeps it from the screen.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        explicit RepaintRecorder (juce::Component& c) : owner (c) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            asked.add (owner.getLocalBounds());
            return false;
        }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            asked.add (area);
            return false;
        }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> asked;
    };

    long areaOf (const juce::RectangleList<int>& list)
    {
        long a = 0;
        for (const auto& r : list)
            a += (long) r.getWidth() * r.getHeight();
        return a;
    }

    // The editor in a window on the (virtual) display, with every repaint it
    // asks for recorded.
    struct Drawing : EditorFixture
    {
        RepaintRecorder* recorder = nullptr;
        double seconds = 100.0; // the eye's clock, a tick's 33 ms on at every tick

        Drawing()
        {
            find<korvelleui::EyeView> ("eye").clock = [this] { return seconds; };
            ignoreDisplayErrors();
            editor->addToDesktop (0);
            editor->setVisible (true);
            recorder = new RepaintRecorder (*editor);
            editor->setCachedComponentImage (recorder); // the editor owns it
        }

        juce::Rectangle<int> inEditor (const char* id) { return editor->getLocalArea (&editor->getContent(), find (id).getBounds()); }

        // One tick of the timer, the repaints it asked for.
        juce::RectangleList<int> tick()
        {
            recorder->asked.clear();
            seconds += 0.033;
            editor->tick();
            return recorder->asked;
        }

        // Audio until the play position has moved on by a step.
        void playOnToTheNextStep()
        {
            const int from = engine().published.playStep.load();
            for (int i = 0; i < 200 && engine().published.playStep.load() == from; ++i)
                block();
        }
    };
}

TEST_F (Drawing, NothingIsDrawnForAMinimisedOrHiddenWindow)
{
    // Minimising needs a display to mark the window on; CTest runs this case
    // once more on a virtual one (EditorDrawingOnAVirtualDisplay).
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display to minimise a window on";
    EXPECT_FALSE (tick().isEmpty()) << "a window on the screen animates";
    click ("play");
    const auto window = editor->getPeer()->getNativeHandle();
    for (const bool minimise : { true, false })
    {
        if (minimise)
            showAsMinimised (window, true);
        else
            editor->setVisible (false);
        for (int i = 0; i < 20; ++i)
        {
            block();
            EXPECT_TRUE (tick().isEmpty()) << (minimise ? "minimised" : "hidden") << ", tick " << i;
        }
        showAsMinimised (window, false);
        editor->setVisible (true);
        EXPECT_FALSE (tick().isEmpty()) << "and it catches up once it shows again";
    }
}

TEST_F (Drawing, AStoppedInstrumentRepaintsOnlyTheEyesEmblem)
{
    block();
    tick();
    const auto eye = inEditor ("eye");
    for (int i = 0; i < 10; ++i)
    {
        block();
        const auto asked = tick();
        EXPECT_TRUE (eye.contains (asked.getBounds())) << asked.getBounds().toString();
        // The emblem sits in the middle of its wide view.
        EXPECT_LT (areaOf (asked), (long) eye.getWidth() * eye.getHeight() * 3 / 4) << asked.getBounds().toString();
    }
}

TEST_F (Drawing, APlayingInstrumentAddsOnlyTheCellsThePlayPositionLeavesAndEnters)
{
    click ("play");
    block();
    tick();
    const auto eye = inEditor ("eye"), grid = inEditor ("grid");
    for (int step = 0; step < 6; ++step)
    {
        playOnToTheNextStep();
        auto asked = tick();
        asked.subtract (eye);
        EXPECT_TRUE (grid.contains (asked.getBounds())) << asked.getBounds().toString();
        // Four rows, a cell left and a cell entered in each: 8 cells of at most 17 x 59 units.
        const float scale = (float) editor->getWidth() / 1200.0f;
        EXPECT_LE (areaOf (asked), (long) (8 * 19 * 61 * scale * scale)) << "step " << step;
        EXPECT_FALSE (asked.isEmpty()) << "the play position moved";
    }
}

TEST_F (Drawing, APadRepaintsWhenItsLightChanges)
{
    tick();
    const auto eye = inEditor ("eye"), pads = inEditor ("pads");
    click ("nextPhrases"); // pad 8 lights through the audition
    block();
    auto asked = tick();
    asked.clipTo (pads);
    ASSERT_FALSE (asked.isEmpty());
    EXPECT_LT (asked.getBounds().getWidth(), pads.getWidth() / 2) << "the lit pad, not all eight";
    EXPECT_LT (asked.getBounds().getHeight(), pads.getHeight() / 2 + 4);

    block();
    asked = tick();
    asked.subtract (eye);
    EXPECT_TRUE (asked.isEmpty()) << "nothing else changed: " << asked.getBounds().toString();
}

TEST_F (Drawing, AQuietEyeDrawsOnlyWhatMoves)
{
    // Silence: the rays turn slowly and the glitches are few, about ten new
    // frames a second; loud music changes the picture at every tick.
    block();
    tick();
    int drawnQuiet = 0;
    for (int i = 0; i < 30; ++i)
        drawnQuiet += tick().isEmpty() ? 0 : 1;
    EXPECT_GE (drawnQuiet, 8);
    EXPECT_LE (drawnQuiet, 11);

    int drawnLoud = 0;
    for (int i = 0; i < 30; ++i)
    {
        engine().published.energy.store (0.5f + 0.01f * (float) (i % 4));
        engine().published.peakLevel.store (0.4f + 0.05f * (float) (i % 3));
        drawnLoud += tick().isEmpty() ? 0 : 1;
    }
    EXPECT_EQ (30, drawnLoud);
}

} // namespace korvelle::testing
