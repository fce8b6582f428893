// Playing without a controller: the computer keyboard as a small piano.
#include "EditorFixture.h"

#include <set>

namespace korvelle::testing
{

namespace
{
    // The editor with a keyboard whose keys the test holds down and lets go.
    struct ComputerKeys : EditorFixture
    {
        std::set<int> down;

        ComputerKeys()
        {
            editor->getComputerKeyboard().isDown = [this] (int code) { return down.count (code) > 0; };
            // Keys Play: LEAD, which holds every key it plays.
            find<juce::ComboBox> ("playTarget").setSelectedId (4, juce::sendNotificationSync);
            block();
        }

        void press (char key)
        {
            down.insert (key);
            editor->keyStateChanged (true);
            block();
        }

        void release (char key)
        {
            down.erase (key);
            editor->keyStateChanged (false);
            block();
        }

        // The voice a raw note sounds on, 0 when none (see the MIDI intake).
        int playedBy (int note) { return engine().keys.playedBy[note]; }
    };

    constexpr int kLead = 1 + 3;
}

TEST_F (ComputerKeys, TwoRowsPlayThePianoAndZXMoveTheOctave)
{
    struct Case { char key; int note; };
    for (const Case c : { Case { 'a', 60 }, Case { 'w', 61 }, Case { 'j', 71 }, Case { ';', 76 } })
    {
        press (c.key);
        EXPECT_EQ (kLead, playedBy (c.note)) << c.key;
        release (c.key);
        EXPECT_EQ (0, playedBy (c.note)) << c.key << " let go";
    }

    press ('x');
    release ('x');
    press ('a');
    EXPECT_EQ (kLead, playedBy (72)) << "an octave up";
    press ('z'); // moved while A is held: A still lets go of what it struck
    release ('a');
    EXPECT_EQ (0, playedBy (72));
    release ('z');
    press ('a');
    EXPECT_EQ (kLead, playedBy (60));
    release ('a');
}

TEST_F (ComputerKeys, LosingTheKeyboardLetsGoOfEveryNote)
{
    press ('a');
    press ('d');
    editor->focusLost (juce::Component::focusChangedDirectly);
    block();
    EXPECT_EQ (0, playedBy (60));
    EXPECT_EQ (0, playedBy (64));
    EXPECT_EQ (0, engine().keys.held);
}

TEST_F (ComputerKeys, NoControlTakesTheKeyboard)
{
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            EXPECT_FALSE (child->getWantsKeyboardFocus()) << child->getComponentID();
            visit (*child);
        }
    };
    visit (editor->getContent());
    click ("help");
    visit (*editor->getHelpPanel());

    // The piano's keys stay with the window; others go on to the host.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('X')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0)));
}

TEST (ComputerKeysHelp, TheGuideTellsHowToPlayWithoutAController)
{
    for (const bool spanish : { false, true })
    {
        const auto rows = korvelleui::HelpPanel::guideRows (spanish);
        bool told = false;
        for (const auto& row : rows)
            told = told || (row.contains ("A-L") && row.contains ("W-P") && row.contains ("Z / X"));
        EXPECT_TRUE (told) << (spanish ? "Spanish" : "English");
    }
}

} // namespace korvelle::testing
