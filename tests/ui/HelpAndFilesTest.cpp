// The quick guide, and patterns leaving and entering the editor as files.
#include "EditorFixture.h"

#include "ui/Palette.h"

#include <cstring>

namespace korvelle::testing
{

using korvelleui::DragMidiButton;
using korvelleui::HelpPanel;

TEST_F (EditorFixture, HelpOpensOnceAndClosesFromTheDarkenedAreaOnly)
{
    click ("help");
    HelpPanel* panel = editor->getHelpPanel();
    ASSERT_NE (nullptr, panel);
    editor->showHelp (true);
    EXPECT_EQ (panel, editor->getHelpPanel()) << "opening twice does nothing";
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 1200, 760), panel->getBounds());

    // Buttons without an address are not shown; X always is.
    for (const char* id : { "helpManual", "helpSource", "helpDonate" })
        EXPECT_FALSE (panel->findChildWithID (id)->isVisible()) << id;
    EXPECT_TRUE (panel->findChildWithID ("helpClose")->isVisible());

    const auto card = panel->cardBounds();
    panel->mouseUp (mouseAt (*panel, card.getCentre().toFloat()));
    // Closing happens in a later message, so staying open can only be shown by waiting: this runs
    // the full 500 turns of 5 ms, about 2.5 s.
    EXPECT_FALSE (dispatchUntil ([&] { return editor->getHelpPanel() == nullptr; })) << "a click on the card keeps it";

    panel->mouseUp (mouseAt (*panel, { 5.0f, 5.0f }));
    EXPECT_TRUE (dispatchUntil ([&] { return editor->getHelpPanel() == nullptr; })) << "the darkened area closes it";

    click ("help");
    // The earlier pointer is dead once the editor has dropped that panel, so the new one is
    // fetched from the editor.
    ASSERT_NE (nullptr, editor->getHelpPanel());
    // click searches the editor's content, and this button is a child of the panel, so its handler
    // is called directly.
    dynamic_cast<juce::Button*> (editor->getHelpPanel()->findChildWithID ("helpClose"))->onClick();
    EXPECT_TRUE (dispatchUntil ([&] { return editor->getHelpPanel() == nullptr; })) << "X closes it";
}

// Finds the card's rows with something drawn on them and measures the blank distance between
// neighbours and down to the card's bottom, so a text that is too short for its space in one
// language shows up as a hole. Rows 100, 101 and 130 would give a widest gap of 29.
TEST_F (EditorFixture, TheHelpCardFitsItsContent)
{
    for (const bool spanish : { false, true })
    {
        korvelleui::setSpanish (spanish);
        editor->applyLanguage();
        click ("help");
        auto* panel = editor->getHelpPanel();
        ASSERT_NE (nullptr, panel);
        const auto card = panel->cardBounds();
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds());

        // The rows of the card that hold anything drawn on it (text, buttons).
        std::vector<int> inked;
        const juce::Colour fill = korvelleui::Palette::panel;
        for (int y = card.getY() + 4; y < card.getBottom() - 4; ++y)
            for (int x = card.getX() + 4; x < card.getRight() - 4; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The three channel differences are added up, so 20 in each is still fill and 21
                // in each is ink.
                if (std::abs (c.getRed() - fill.getRed()) + std::abs (c.getGreen() - fill.getGreen()) + std::abs (c.getBlue() - fill.getBlue()) > 60)
                {
                    // One inked pixel settles the row, so the list holds a row once at most and in
                    // rising order, as the gaps below need.
                    inked.push_back (y);
                    break;
                }
            }
        ASSERT_FALSE (inked.empty());
        int widestGap = 0;
        for (size_t i = 1; i < inked.size(); ++i)
            widestGap = std::max (widestGap, inked[i] - inked[i - 1]);
        const auto where = spanish ? "Spanish" : "English";
        EXPECT_LT (widestGap, 40) << where << ": no blank band inside the card";
        EXPECT_LT (card.getBottom() - inked.back(), 40) << where << ": the card ends below its last line";
        EXPECT_GE (card.getY(), 0);
        EXPECT_LE (card.getBottom(), panel->getHeight());
        // Closed here so that the Spanish round opens its panel from the button and not through
        // the rebuild in applyLanguage.
        editor->showHelp (false);
    }
    korvelleui::setSpanish (false);
}

TEST_F (EditorFixture, ALanguageChangeRebuildsTheOpenHelp)
{
    // Looks the panel up at each call, because the language change replaces it and an older
    // pointer would dangle. The button carries its text even while it is hidden.
    const auto sourceButtonText = [&] {
        return dynamic_cast<juce::Button*> (editor->getHelpPanel()->findChildWithID ("helpSource"))->getButtonText();
    };
    click ("help");
    ASSERT_NE (nullptr, editor->getHelpPanel());
    EXPECT_EQ (juce::String ("SOURCE CODE"), sourceButtonText());
    korvelleui::setSpanish (true);
    editor->applyLanguage();
    ASSERT_NE (nullptr, editor->getHelpPanel());
    EXPECT_EQ (juce::String::fromUTF8 ("CÓDIGO FUENTE"), sourceButtonText()) << "built anew in Spanish";
    korvelleui::setSpanish (false);

    // Closed from its own click while the editor goes away: nothing is left to close.
    auto* panel = editor->getHelpPanel();
    panel->mouseUp (mouseAt (*panel, { 5.0f, 5.0f }));
    close();
    // The close asked for by the click is still queued when the editor is destroyed. Running the
    // queue delivers it, and it has to cope with editor and panel being gone.
    EXPECT_TRUE (dispatchPosted());
}

namespace
{
    // Replaces the system's drag: startDrag notes the file and reports the end at once, so a whole
    // drag runs inside one call and the test can look at the file afterwards.
    struct Drags : EditorFixture
    {
        std::vector<juce::File> offered;

        DragMidiButton& button (const char* id)
        {
            auto& b = find<DragMidiButton> (id);
            b.startDrag = [this] (const juce::File& f, std::function<void()> done) {
                offered.push_back (f);
                done();
            };
            return b;
        }

        // Both events carry the press point, so the button sees a gesture of that length: distance
        // 7 goes from (10, 10) to (17, 10).
        static void drag (DragMidiButton& b, float distance)
        {
            const juce::Point<float> from { 10.0f, 10.0f };
            b.mouseDrag (mouseAt (b, from + juce::Point<float> (distance, 0.0f), from));
            b.mouseUp (mouseAt (b, from + juce::Point<float> (distance, 0.0f), from));
        }
    };
}

TEST_F (Drags, ShortMovesWriteNothingAndEachDragWritesItsFile)
{
    for (const char* id : { "midiDrag", "wavDrag" })
    {
        auto& b = button (id);
        offered.clear();
        drag (b, 5.0f);
        EXPECT_TRUE (offered.empty()) << id << ": five pixels are not a drag";

        drag (b, 7.0f);
        ASSERT_EQ (1u, offered.size()) << id;
        EXPECT_TRUE (offered[0].existsAsFile()) << id;
        EXPECT_TRUE (offered[0].getFileName().startsWith ("KORVELLE_"));
        // Deleted before the next drag, so a file found afterwards was written by that drag, even
        // under the same name.
        offered[0].deleteFile();

        drag (b, 9.0f);
        ASSERT_EQ (2u, offered.size()) << id;
        EXPECT_TRUE (offered[1].existsAsFile()) << id << ": the second drag writes again";
        offered[1].deleteFile();
    }
}

// A button calls its writer to get the file to drag. One writer here returns an empty File, the
// other a path where nothing exists, and in both cases the drag has to stop before startDrag.
TEST_F (Drags, AFileThatWasNotWrittenIsNeverOffered)
{
    for (const auto& writer : std::vector<DragMidiButton::FileWriter> {
             [] { return juce::File(); },
             [] { return juce::File ("/nonexistent/folder/KORVELLE_x.mid"); } })
    {
        DragMidiButton b (false, writer);
        b.setBounds (0, 0, 64, 30);
        b.startDrag = [this] (const juce::File& f, std::function<void()>) { offered.push_back (f); };
        drag (b, 20.0f);
        EXPECT_TRUE (offered.empty());
    }
}

namespace
{
    // Writes eight short notes on three neighbouring pitches: from 76 they run 76, 77, 78, 76 and
    // so on. At 480 ticks a quarter, the 240 between them is an eighth note. The stream closes on
    // return, so the caller finds the file complete.
    juce::File midiFileAt (const juce::File& file, int note, int channel)
    {
        juce::MidiMessageSequence seq;
        for (int i = 0; i < 8; ++i)
        {
            seq.addEvent (juce::MidiMessage::noteOn (channel, note + (i % 3), (juce::uint8) 100), i * 240.0);
            seq.addEvent (juce::MidiMessage::noteOff (channel, note + (i % 3)), i * 240.0 + 100.0);
        }
        seq.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (seq);
        file.deleteFile();
        juce::FileOutputStream out (file);
        midi.writeTo (out);
        return file;
    }

    // Compares byte for byte over the whole pattern, so a change in one step of one track is
    // enough to differ.
    bool same (const Pattern& a, const Pattern& b) { return std::memcmp (&a, &b, sizeof (Pattern)) == 0; }
}

TEST_F (EditorFixture, DroppedMidiFilesLoadByTheirName)
{
    juce::TemporaryFile folderFile;
    // Only the unique path of the temporary file is used, as a folder for the four files below,
    // which is why it is removed recursively at the end.
    const auto folder = folderFile.getFile();
    folder.createDirectory();
    const auto upper = midiFileAt (folder.getChildFile ("lead.MID"), 76, 1);
    const auto longer = midiFileAt (folder.getChildFile ("lead.midix"), 76, 1);
    const auto damaged = folder.getChildFile ("broken.mid");
    damaged.replaceWithText ("MThd this is not a MIDI file at all");
    const auto bass = midiFileAt (folder.getChildFile ("bass.midi"), 28, 2);
    block();

    struct Case { const char* what; juce::StringArray files; bool interested, changes; };
    const Case cases[] = {
        { "a longer extension", { longer.getFullPathName() }, false, false },
        { "a damaged file", { damaged.getFullPathName() }, true, false },
        { "capitals", { upper.getFullPathName() }, true, true },
    };
    for (const auto& c : cases)
    {
        const Pattern before = engine().pattern;
        // Interest is decided by the name alone: the damaged file is welcome while it is dragged
        // and changes nothing once dropped.
        EXPECT_EQ (c.interested, editor->isInterestedInFileDrag (c.files)) << c.what;
        if (c.interested)
            editor->filesDropped (c.files, 10, 10);
        EXPECT_EQ (c.changes, ! same (before, engine().pattern)) << c.what;
    }

    // Of two, the first only: the lead file's notes, not the bass file's.
    const Pattern before = engine().pattern;
    // The first name is not a MIDI name and is passed over, bass.midi comes next and is loaded,
    // and lead.MID after it is not.
    editor->filesDropped ({ longer.getFullPathName(), bass.getFullPathName(), upper.getFullPathName() }, 0, 0);
    EXPECT_EQ (0, std::memcmp (&before.tracks[LeadTrack], &engine().pattern.tracks[LeadTrack], sizeof (Track)))
        << "the second MIDI file is left alone";
    EXPECT_FALSE (same (before, engine().pattern)) << "the first MIDI file (the bass line) loads";
    folder.deleteRecursively();
}

TEST_F (Drags, TheFileBeingDraggedOutIsNotTakenBack)
{
    // SUMMON, drag the MIDI out, change your mind and let go over the grid:
    // the system reports that drop after the button's release and the drag's end.
    click ("summon");
    block();
    const Pattern before = engine().pattern;
    // This includes the release and the done callback, so the drop below arrives when the drag is
    // already over.
    drag (button ("midiDrag"), 7.0f);
    ASSERT_EQ (1u, offered.size());
    const juce::StringArray dropped { offered[0].getFullPathName() };
    editor->filesDropped (dropped, 400, 400);
    block();
    EXPECT_TRUE (same (before, engine().pattern)) << "no track overwritten by the pattern's own file";

    // After the next press on the window the file is one like any other.
    editor->mouseDown (mouseAt (find ("grid"), { 1.0f, 1.0f }));
    // Reading the exported file back does not give the same bytes as the pattern it came from, so
    // a difference shows that the drop was taken.
    editor->filesDropped (dropped, 400, 400);
    EXPECT_FALSE (same (before, engine().pattern));
    offered[0].deleteFile();
}

TEST_F (EditorFixture, ADroppedFileIsOneStepOfTheHistory)
{
    juce::TemporaryFile temp (".mid");
    const auto file = midiFileAt (temp.getFile(), 76, 1);
    click ("summon");
    block();
    const Pattern before = engine().pattern;
    editor->filesDropped ({ file.getFullPathName() }, 10, 10);
    // The import changes the engine's pattern at once, with no block in between, while UNDO and
    // REDO travel as commands and need one.
    const Pattern imported = engine().pattern;
    ASSERT_FALSE (same (before, imported));

    click ("undo");
    block();
    EXPECT_TRUE (same (before, engine().pattern)) << "UNDO brings back the pattern from before the drop";
    click ("redo");
    block();
    EXPECT_TRUE (same (imported, engine().pattern)) << "and REDO the dropped notes";
}

TEST_F (Drags, TheLoopIsRenderedAheadSoADragStartsAtOnce)
{
    auto& loops = editor->getLoopAhead();
    auto& wav = button ("wavDrag");
    const auto readFile = [] (const juce::File& f) {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    };

    // A change of the pattern, then a quiet tick: the loop is rendered ahead.
    click ("summon");
    block();
    editor->refresh();
    // The first refresh notices the change; the second finds nothing new and starts the render.
    editor->refresh();
    ASSERT_TRUE (loops.waitUntilIdle (60000));
    const int rendered = loops.rendersDone();
    EXPECT_GE (rendered, 1);

    drag (wav, 20.0f);
    ASSERT_EQ (1u, offered.size());
    EXPECT_EQ (0, editor->getLoopsRenderedOnDrag()) << "the drag took the loop rendered ahead";
    EXPECT_TRUE (offered[0].getFileName().endsWith (".wav"));

    // The same loop rendered on the spot is the same file.
    const auto ahead = readFile (offered[0]);
    const auto onTheSpot = processor->renderWavLoop();
    EXPECT_EQ (ahead, readFile (onTheSpot));
    offered[0].deleteFile();
    onTheSpot.deleteFile();

    // A knob turned and the drag comes before a quiet tick: rendered on the spot.
    processor->setParameterById ("acidCut", 0.9f);
    // A single refresh: the change is seen, yet the next render ahead has not begun, and the loop
    // already rendered no longer fits the sound.
    editor->refresh();
    drag (wav, 20.0f);
    ASSERT_EQ (2u, offered.size());
    EXPECT_EQ (1, editor->getLoopsRenderedOnDrag());
    EXPECT_TRUE (offered[1].existsAsFile());
    offered[1].deleteFile();

    // After the quiet tick it is ahead again, of the new sound.
    editor->refresh();
    ASSERT_TRUE (loops.waitUntilIdle (60000));
    EXPECT_GT (loops.rendersDone(), rendered);
    drag (wav, 20.0f);
    // Still 1, from the drag before: this one added none.
    EXPECT_EQ (1, editor->getLoopsRenderedOnDrag());
    offered[2].deleteFile();
}

TEST_F (EditorFixture, ClosingTheEditorMidRenderAbandonsIt)
{
    // The longest loop there is: 64 steps at 40 BPM, 24 s rendered twice.
    for (auto& t : engine().pattern.tracks)
        t.length = 64;
    // The value is in tenths: 400 is 40 BPM, or 1.5 s a beat, and 64 steps of a quarter beat make
    // 16 beats, 24 s.
    engine().postCommand (CommandKind::SetTempo, 400, 0, 1);
    block();
    editor->refresh(); // the change
    editor->refresh(); // the quiet tick: the render begins
    close();           // and is abandoned; the editor goes without waiting for it
    EXPECT_EQ (nullptr, processor->getActiveEditor());
}

} // namespace korvelle::testing
