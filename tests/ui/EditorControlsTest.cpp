/*
 * Works the editor's own controls and checks the result at three places: the commands they post,
 * the processor's parameters and presets, and what the editor shows. A click only posts; `block()`
 * lets the engine take the commands, and `editor->refresh()` then brings the display up to the
 * engine's state, so the tests of the display keep that order. `drain()` empties the queue and
 * returns what was in it, so a drained command reaches the engine only if the test posts it again.
 * The language setting is shared by the whole program, and a test that switches it switches it
 * back.
 */
#include "EditorFixture.h"

#include "processor/FactoryPresets.h"
#include "ui/EditorTexts.h"
#include "ui/Fonts.h"

#include <malloc.h>

namespace korvelle::testing
{

namespace
{
    // One row of the click table: the control's component ID, the modifier keys held, and the kind
    // and target of the single command expected.
    struct ClickCase
    {
        const char* control;
        juce::ModifierKeys mods;
        CommandKind kind;
        int target;
    };

    // Objects at namespace scope are initialised in the order they are written, so these modifiers
    // must stay above the table that copies them.
    const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };
    const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
    const juce::ModifierKeys shiftAlt { juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier };

    // For the scene buttons the target is the scene's number from 0. Shift turns queueing into
    // storing, also together with Alt, while Ctrl alone still queues.
    const ClickCase kClicks[] = {
        { "undo", {}, CommandKind::Undo, 0 },
        { "redo", {}, CommandKind::Redo, 0 },
        { "play", {}, CommandKind::PlayStop, 0 },
        { "summon", {}, CommandKind::Summon, 0 },
        { "diceDrums", {}, CommandKind::DiceDrums, 0 },
        { "diceAcid", {}, CommandKind::DiceAcid, 0 },
        { "diceMelody", {}, CommandKind::DiceMelody, 0 },
        { "newSound", {}, CommandKind::NewSound, 0 },
        { "allDice", {}, CommandKind::AllDice, 0 },
        { "makeMelody", {}, CommandKind::MakeMelody, 5 }, // HOOK, chosen at construction
        { "nextPhrases", {}, CommandKind::NextPhrases, 0 },
        { "try0", {}, CommandKind::TryPhrase, 0 },
        { "try1", {}, CommandKind::TryPhrase, 1 },
        { "try2", {}, CommandKind::TryPhrase, 2 },
        { "keep", {}, CommandKind::KeepPhrase, 0 },
        { "scene0", {}, CommandKind::QueueScene, 0 },
        { "scene7", {}, CommandKind::QueueScene, 7 },
        { "scene3", shift, CommandKind::StoreScene, 3 },
        { "scene5", ctrl, CommandKind::QueueScene, 5 },
        { "scene6", shiftAlt, CommandKind::StoreScene, 6 },
    };
}

TEST_F (EditorFixture, EachButtonPostsExactlyItsCommand)
{
    // Clears whatever was posted before the first click, which would otherwise count towards the
    // first row.
    drain();
    for (const auto& c : kClicks)
    {
        SCOPED_TRACE (c.control);
        click (c.control, c.mods);
        const auto posted = drain();
        // Stops at a wrong count, because the lines below read `posted[0]`. No audio block runs in
        // this loop, so the engine's state has no part in the result.
        ASSERT_EQ (1u, posted.size());
        EXPECT_EQ ((int32_t) c.kind, posted[0].kind);
        EXPECT_EQ (c.target, posted[0].target);
        EXPECT_EQ (0, posted[0].position);
        EXPECT_EQ (0, posted[0].row);
    }
}

// The command's target is the chosen item's ID less one: ID 2 sends 1. A ComboBox uses ID 0 for no
// selection, which therefore sends -1.
TEST_F (EditorFixture, MakeMelodySendsTheChosenShape)
{
    auto& shapes = find<juce::ComboBox> ("shape");
    shapes.setSelectedId (2);
    drain();
    click ("makeMelody");
    auto posted = drain();
    ASSERT_EQ (1u, posted.size());
    EXPECT_EQ (1, posted[0].target);

    shapes.setSelectedId (0);
    click ("makeMelody");
    posted = drain();
    ASSERT_EQ (1u, posted.size());
    EXPECT_EQ (-1, posted[0].target) << "nothing chosen";
}

// Programs count from 0 and box IDs from 1, since ID 0 means no selection. Next from the last
// program gives program 0 with ID 1, and Prev from there returns to the last program, whose ID
// equals the number of presets.
TEST_F (EditorFixture, PresetArrowsWrapAround)
{
    auto& box = find<juce::ComboBox> ("preset");
    processor->setCurrentProgram (kNumFactoryPresets - 1);
    click ("next");
    EXPECT_EQ (0, processor->getCurrentProgram());
    EXPECT_EQ (1, box.getSelectedId());

    click ("prev");
    EXPECT_EQ (kNumFactoryPresets - 1, processor->getCurrentProgram());
    EXPECT_EQ (kNumFactoryPresets, box.getSelectedId());

    // Choosing from the box applies that preset: its seeded Summon goes out.
    drain();
    // The synchronous notification runs the box's handler before the next line reads the program.
    // ID 3 is program 2.
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (2, processor->getCurrentProgram());
    const auto posted = drain();
    ASSERT_FALSE (posted.empty());
    // Only the last command is checked, so a preset may post others ahead of its Summon. The
    // target carries the preset's seed.
    EXPECT_EQ ((int32_t) CommandKind::Summon, posted.back().kind);
    EXPECT_EQ (kFactoryPresets[2].seed, posted.back().target);
}

TEST_F (EditorFixture, PresetBoxListsEveryPresetUnderItsCategory)
{
    auto& box = find<juce::ComboBox> ("preset");
    // With no preset of the user's: the factory presets, then what can be
    // done with the user's own.
    ASSERT_EQ (kNumFactoryPresets + 3, box.getNumItems());
    // ComboBox leaves headings and separators out of its item count and indexes, so the factory
    // names must follow the table's order straight across the categories.
    for (int i = 0; i < kNumFactoryPresets; ++i)
        EXPECT_EQ (juce::String (kFactoryPresets[i].name), box.getItemText (i));
    // `indexOfItemId` gives -1 for an absent ID, so this also fails when an entry is missing, not
    // just when it stands among the factory presets.
    for (int id : { KorvelleEditor::kSavePresetId, KorvelleEditor::kRenamePresetId, KorvelleEditor::kDeletePresetId })
        EXPECT_GE (box.indexOfItemId (id), kNumFactoryPresets);
    processor->setCurrentProgram (4);
    // The program was changed on the processor and not through the box, so the refresh is what
    // brings the box to ID 5 for program 4.
    editor->refresh();
    EXPECT_EQ (5, box.getSelectedId());
}

namespace
{
    // The saved block as a host keeps it, and read back into a new instance.
    juce::MemoryBlock savedState (KorvelleProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }
}

TEST_F (EditorFixture, PresetBoxNamesOnlyAPresetThatWasApplied)
{
    // Looks the box up at every use, because reopening destroys the editor and a kept reference
    // would dangle.
    const auto box = [this] () -> juce::ComboBox& { return find<juce::ComboBox> ("preset"); };
    const auto reopenWith = [this] (const juce::MemoryBlock& state) {
        // The editor must go before the processor it belongs to is replaced. The state is loaded
        // before the new editor opens, so that editor has to learn of the preset from the
        // processor alone.
        close();
        processor = std::make_unique<KorvelleProcessor>();
        processor->prepareToPlay (48000.0, 256);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        open();
        editor->refresh();
    };

    // A new instance holds the initial sound, not the first preset's.
    editor->refresh();
    EXPECT_EQ (0, box().getSelectedId());
    EXPECT_EQ (juce::String ("CHOOSE A PRESET"), box().getTextWhenNothingSelected());
    click ("language");
    EXPECT_EQ (juce::String ("ELIGE UN PRESET"), box().getTextWhenNothingSelected());
    click ("language");
    // Taken before any preset is applied, and after the second language click has brought English
    // back. It is the counterpart of `applied` below.
    const auto fresh = savedState (*processor);

    click ("next");
    editor->refresh();
    EXPECT_EQ (1, box().getSelectedId()) << "the first preset after none";
    const auto applied = savedState (*processor);

    reopenWith (applied);
    EXPECT_EQ (1, box().getSelectedId()) << "restored: the state says the preset was applied";
    reopenWith (fresh);
    EXPECT_EQ (0, box().getSelectedId()) << "restored: no preset was ever applied";

    // A block saved before the instrument said so names no preset either.
    auto xml = juce::AudioProcessor::getXmlFromBinary (applied.getData(), (int) applied.getSize());
    ASSERT_NE (nullptr, xml);
    // Unpacks the block to XML, takes out this one attribute and packs it again, so the stored
    // preset number stays. The box must then show nothing although the program still reads 0.
    xml->removeAttribute ("presetApplied");
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);
    reopenWith (older);
    EXPECT_EQ (0, box().getSelectedId());
    EXPECT_EQ (0, processor->getCurrentProgram()) << "the preset number itself loads as before";
}

// The parameter table is laid out in pages of eight: knob `i` of a page shows entry page * 8 + i,
// so knob 0 of page 6 is entry 48. Reordering the table moves parameters between knobs and pages.
TEST_F (EditorFixture, SoundPagesFollowTheParameterTable)
{
    for (int page = 0; page < 8; ++page)
    {
        click ("page" + juce::String (page));
        EXPECT_EQ (page, editor->getSoundPage());
        for (int i = 0; i < 8; ++i)
        {
            const ParamDef& def = kParamDefs[page * 8 + i];
            EXPECT_EQ (juce::String (def.name).toUpperCase(), find<juce::Label> ("knobLabel" + juce::String (i)).getText());
            auto& knob = find<juce::Slider> ("knob" + juce::String (i));
            EXPECT_EQ ((double) def.min, knob.getMinimum()) << def.id;
            EXPECT_EQ ((double) def.max, knob.getMaximum()) << def.id;
        }
        // Lighting one page button must put out the other seven.
        for (int other = 0; other < 8; ++other)
            EXPECT_EQ (other == page, find<juce::Button> ("page" + juce::String (other)).getToggleState());
    }
}

// The knob and the box are two views of one parameter. The knob holds the value itself and the box
// that value plus one: 4 selects ID 5, and ID 2 puts the knob at 1.
TEST_F (EditorFixture, GroovePageKnobMovesStyleAAndItsBoxFollows)
{
    click ("page6");
    find<juce::Slider> ("knob0").setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (4.0f, param ("styleA"));
    EXPECT_EQ (5, find<juce::ComboBox> ("styleA").getSelectedId());

    // And the other way round.
    find<juce::ComboBox> ("styleA").setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (1.0, find<juce::Slider> ("knob0").getValue());
}

TEST_F (EditorFixture, KnobsTurnOnlyTheirPagesParameters)
{
    click ("page0");
    // The same slider serves every page, so this reference stays good after the page changes; only
    // the parameter behind it is another, entry 4 first and entry 12 on the next page.
    auto& knob = find<juce::Slider> ("knob4"); // acidCut on page 1
    knob.setValue (0.9, juce::sendNotificationSync);
    EXPECT_NEAR (0.9f, param ("acidCut"), 1e-6f);
    click ("page1");
    // Had the slider kept its tie to the old page, this value would also reach `acidCut`.
    knob.setValue (-0.5, juce::sendNotificationSync); // acidTune now
    EXPECT_NEAR (0.9f, param ("acidCut"), 1e-6f) << "the old page's parameter stays";
    EXPECT_NEAR (-0.5f, param ("acidTune"), 1e-6f);
}

TEST_F (EditorFixture, RefreshShowsWhatTheEngineDoes)
{
    block();
    editor->refresh();
    EXPECT_FALSE (find<juce::Button> ("play").getToggleState());
    EXPECT_TRUE (editor->getStatusLine().endsWith (" BPM"));
    EXPECT_TRUE (editor->getStatusLine().startsWith (juce::String::fromUTF8 ("SUMMONED  ·  ")));

    // Queued scene: marked until the bar comes; the current one is lit.
    click ("scene2");
    // The instrument is stopped, so no bar line comes and the scene stays queued after the block,
    // long enough for the status line and the mark to be read.
    block();
    editor->refresh();
    EXPECT_EQ (juce::String::fromUTF8 ("NEXT BAR: C  ·  ") + juce::String ((int) engine().transport.tempo) + " BPM", editor->getStatusLine());
    EXPECT_TRUE ((bool) find ("scene2").getProperties()[korvelleui::LnF::kQueued]);
    EXPECT_FALSE ((bool) find ("scene1").getProperties()[korvelleui::LnF::kQueued]);
    EXPECT_TRUE (find<juce::Button> ("scene0").getToggleState());
    EXPECT_EQ (1.0f, find ("scene0").getAlpha());
    EXPECT_NEAR (140.0f / 255.0f, find ("scene1").getAlpha(), 1e-6f) << "unused scenes at 55 %";

    // A click's feedback stays while the engine has not played the command yet.
    click ("play");
    // No block runs between the click and this refresh, so the engine still counts as stopped. A
    // refresh that simply copied the engine's state would put the button out again.
    editor->refresh();
    EXPECT_TRUE (find<juce::Button> ("play").getToggleState());

    // The instrument plays: a new editor shows PLAY on, and KEYS TRANSPOSE as the engine holds it.
    click ("keysTranspose");
    // The engine has to take the PLAY command before the editor closes. The new editor knows
    // nothing of the earlier clicks and can light its buttons only from the processor's state.
    block();
    close();
    open();
    editor->refresh();
    EXPECT_TRUE (find<juce::Button> ("play").getToggleState());
    EXPECT_TRUE (find<juce::Button> ("keysTranspose").getToggleState());
    EXPECT_TRUE (engine().settings.keysTranspose.load());
}

TEST_F (EditorFixture, NextBarLeavesTheStatusLineOnceTheSceneCameIn)
{
    // Playback starts first and moves past its opening bar line. A scene queued before that could
    // come in at once, and NEXT BAR would never be seen.
    click ("play");
    block(); // past the first bar line
    click ("scene1");
    block();
    editor->refresh();
    ASSERT_TRUE (editor->getStatusLine().startsWith ("NEXT BAR: B")) << editor->getStatusLine();

    // Play on to the bar line, where B comes in.
    for (int i = 0; i < 2000 && engine().scenes.pending.load() >= 0; ++i)
        block();
    ASSERT_EQ (1, engine().scenes.current.load());
    editor->refresh();
    EXPECT_FALSE (editor->getStatusLine().contains ("NEXT BAR")) << editor->getStatusLine();
    EXPECT_TRUE (editor->getStatusLine().startsWith ("SCENE B")) << editor->getStatusLine();
}

TEST_F (EditorFixture, TheStandaloneSaysWhenNoAudioDeviceIsOpen)
{
    // A standalone program that found no audio device: never prepared.
    close();
    // The framework gives this type to the next processor constructed, so it is set just before
    // and put back to undefined straight after; otherwise later processors in this process could
    // count as standalone too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor = std::make_unique<KorvelleProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    open();
    // Refreshes in the asked language and then restores English for the rest of the program. The
    // status line was already built by the refresh, so the returned text keeps the asked language.
    const auto statusIn = [this] (bool spanish) {
        korvelleui::setSpanish (spanish);
        editor->applyLanguage();
        editor->refresh();
        korvelleui::setSpanish (false);
        return editor->getStatusLine();
    };
    EXPECT_EQ (juce::String::fromUTF8 ("NO AUDIO DEVICE  ·  CHOOSE ONE IN OPTIONS > AUDIO/MIDI SETTINGS"), statusIn (false));
    EXPECT_EQ (juce::String::fromUTF8 ("SIN DISPOSITIVO DE AUDIO  ·  ELIGE UNO EN OPCIONES > AJUSTES DE AUDIO/MIDI"), statusIn (true));
    EXPECT_LE (korvelleui::bodyFont (16.0f, true).getStringWidthFloat (statusIn (true)), (float) korvelleui::place::status.w)
        << "the whole hint fits the status line";

    // Preparing and releasing the processor stand for a device opening and closing: the hint goes
    // after the first and returns after the second.
    processor->prepareToPlay (48000.0, 256);
    block();
    EXPECT_TRUE (statusIn (false).startsWith (juce::String::fromUTF8 ("SUMMONED  ·  "))) << "a device opened";
    processor->releaseResources();
    EXPECT_TRUE (statusIn (false).startsWith ("NO AUDIO DEVICE")) << "and closed again";

    // A plug-in the host has not prepared yet says nothing of devices.
    close();
    processor = std::make_unique<KorvelleProcessor>();
    open();
    EXPECT_FALSE (statusIn (false).contains ("AUDIO DEVICE"));
}

TEST_F (EditorFixture, OptionsAppearOnlyWhereTheWindowOffersThem)
{
    // A plug-in's editor has no program menu to offer.
    auto& options = find<juce::TextButton> ("options");
    EXPECT_FALSE (options.isVisible());

    // The standalone program's window offers its menu; the button opens it,
    // anchored on itself, and reads in the chosen language.
    juce::Component* anchor = nullptr;
    int opened = 0;
    // The callback holds references to this test's locals, so it must be withdrawn before the test
    // returns; the `nullptr` at the end does that and hides the button again.
    editor->offerOptions ([&] (juce::Component& at) { anchor = &at; ++opened; });
    ASSERT_TRUE (options.isVisible());
    click ("options");
    EXPECT_EQ (1, opened);
    EXPECT_EQ (&options, anchor);
    EXPECT_EQ (juce::String ("OPTIONS"), options.getButtonText());
    click ("language");
    EXPECT_EQ (juce::String ("OPCIONES"), options.getButtonText());
    click ("language");

    // It sits in the footer clear of the credit and the longest status.
    const auto credit = korvelleui::bodyFont (13.0f, false).getStringWidthFloat (korvelleui::text (korvelleui::Text::MakerCredit, true));
    EXPECT_GT ((float) korvelleui::place::options.x, (float) korvelleui::place::credit.x + credit);
    // The status is taken to end at the right edge of its place, so its text begins at that edge
    // less its width. The button must end before that point, measured with the Spanish hint.
    const auto longest = korvelleui::bodyFont (16.0f, true).getStringWidthFloat (korvelleui::text (korvelleui::Text::NoAudioDevice, true));
    EXPECT_LT ((float) (korvelleui::place::options.x + korvelleui::place::options.w),
               (float) (korvelleui::place::status.x + korvelleui::place::status.w) - longest);

    editor->offerOptions (nullptr);
    EXPECT_FALSE (options.isVisible());
}

// The play head reports nothing but a tempo. It lives on this test's stack, so it is taken off the
// processor again before the test ends.
TEST_F (EditorFixture, HostTempoShowsInTheStatusLine)
{
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (133.7);
            return info;
        }
    } head;
    processor->setPlayHead (&head);
    for (int i = 0; i < 10; ++i)
        block();
    editor->refresh();
    EXPECT_TRUE (editor->getStatusLine().endsWith ("133.7 BPM")) << "a tempo shows its tenth: " << editor->getStatusLine();
    processor->setPlayHead (nullptr);
}

TEST_F (EditorFixture, PhraseButtonsLightTheAuditionedPhrase)
{
    click ("nextPhrases");
    block();
    editor->refresh();
    // Which phrase is auditioned is read from the engine, so the test does not depend on a
    // particular choice. The other buttons must be dark.
    const int lit = engine().phrases.index;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (i == lit, find<juce::Button> ("try" + juce::String (i)).getToggleState());
}

// The layout is 1200 x 760 units. The limits are 0.6 and 2 times that, 720 x 456 and 2400 x 1520,
// so both have the same aspect and the corner cases can be compared exactly.
TEST_F (EditorFixture, WindowKeepsItsLimitsAndAspect)
{
    struct SizeCase { int w, h, expectW, expectH; };
    const SizeCase cases[] = {
        { 5000, 5000, 2400, 1520 },
        { 100, 50, 720, 456 },
        { 2400, 1520, 2400, 1520 },
        { 720, 456, 720, 456 },
    };
    for (const auto& c : cases)
    {
        // The constrained call is needed here: a plain `setBounds` does not pass through the
        // component's size limits.
        editor->setBoundsConstrained ({ 0, 0, c.w, c.h });
        EXPECT_EQ (c.expectW, editor->getWidth()) << c.w << "x" << c.h;
        EXPECT_EQ (c.expectH, editor->getHeight()) << c.w << "x" << c.h;
    }
    // This request lies within the width limits but has the wrong shape. The tolerance leaves room
    // for rounding to whole pixels.
    editor->setBoundsConstrained ({ 0, 0, 1500, 1400 });
    EXPECT_NEAR (1200.0 / 760.0, (double) editor->getWidth() / editor->getHeight(), 0.01);
    // `mat00` is the horizontal scale: the content keeps its 1200 units and is stretched to the
    // window, so a width of 1500 would give 1.25.
    const auto scaled = editor->getContent().getTransform();
    EXPECT_NEAR ((double) editor->getWidth() / 1200.0, (double) scaled.mat00, 0.002);
}

namespace
{
    // Messages the closed editors left for the message loop hold a little
    // memory until the loop runs; a host's loop always runs.
    void flushMessages()
    {
        EXPECT_TRUE (EditorFixture::dispatchPosted());
    }
}

TEST_F (EditorFixture, OpeningAndClosingTwentyTimesLeavesNothingBehind)
{
    // One round first: the shared faces and the framework's caches settle.
    close();
    open();
    editor->refresh();
    close();
    flushMessages();
    // Bytes in use on the C library's heap. It is read with no editor open and the messages
    // flushed, and the final reading is taken in the same condition.
    const auto heapBefore = (long) mallinfo2().uordblks;
    open();
    // What one open editor holds, used as the yardstick: a leak of a twentieth of it, repeated
    // twenty times, adds up to the limit.
    const auto oneEditor = (long) mallinfo2().uordblks - heapBefore;
    close();

    for (int i = 0; i < 20; ++i)
    {
        open();
        ASSERT_NE (nullptr, editor);
        // The processor must know its editor while it is open and forget it on closing, or it
        // would keep a pointer to a deleted component.
        EXPECT_EQ (editor.get(), processor->getActiveEditor());
        editor->refresh();
        close();
        EXPECT_EQ (nullptr, processor->getActiveEditor());
    }
    flushMessages();
    const auto growth = (long) mallinfo2().uordblks - heapBefore;
    // Twenty editors leaking even a twentieth of themselves would show. (The
    // address sanitizer's allocator keeps no such count; it has its own checks.)
#if ! defined (__SANITIZE_ADDRESS__)
    EXPECT_LT (growth, oneEditor) << "bytes still held after twenty editors; one editor holds " << oneEditor;
#else
    (void) growth;
    (void) oneEditor;
#endif

    drain();
    block();
    EXPECT_TRUE (drain().empty()) << "closing posts nothing";
    open();
}

namespace
{
    struct Tempo : EditorFixture
    {
        korvelleui::TempoReadout& readout() { return find<korvelleui::TempoReadout> ("tempo"); }

        // Presses at a fixed point and moves up in four equal parts without letting go: 20 pixels
        // give offsets of 5, 10, 15 and 20 from the press. Screen y grows downwards, hence the
        // minus sign. The modifiers go with the moves.
        void drag (float pixelsUp, juce::ModifierKeys mods = {})
        {
            auto& r = readout();
            const juce::Point<float> from { 30.0f, 12.0f };
            r.mouseDown (mouseAt (r, from));
            const auto now = juce::Time::getCurrentTime();
            for (int i = 1; i <= 4; ++i)
                r.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                               from.translated (0.0f, -pixelsUp * (float) i / 4.0f), mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                               0.0f, &r, &r, now, from, now, 1, true));
        }

        // Double-clicks to open the text field, fills it and calls its Return handler directly.
        // Messages are then dispatched until the field has gone, so the next call starts without
        // one. A failed assertion here leaves only this helper; the calling test goes on.
        void type (const juce::String& text)
        {
            auto& r = readout();
            r.mouseDoubleClick (mouseAt (r, { 30.0f, 12.0f }));
            ASSERT_NE (nullptr, r.getTyping());
            r.getTyping()->setText (text);
            r.getTyping()->onReturnKey();
            EXPECT_TRUE (dispatchUntil ([&] { return r.getTyping() == nullptr; })) << "the field goes";
        }
    };
}

TEST_F (Tempo, ADragSetsTheTempoAsOneStepOfTheHistory)
{
    block();
    editor->refresh(); // the drag starts from the tempo shown
    const float before = engine().pattern.tempo;
    drain();
    drag (20.0f); // ten BPM up
    // Takes the commands out to look at them, which also keeps them from the engine; the loop
    // further down posts them again unchanged. A `row` of 1 opens a step of the history and 0
    // continues it.
    const auto posted = drain();
    ASSERT_GE (posted.size(), 2u);
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ ((int32_t) CommandKind::SetTempo, posted[i].kind);
        EXPECT_EQ (i == 0 ? 1 : 0, posted[i].row) << "only the first move begins a step";
    }
    for (const auto& c : posted)
        engine().postCommand (static_cast<CommandKind> (c.kind), c.target, c.position, c.row);
    block();
    // Two pixels make one BPM, and a plain drag counts from the whole part of the tempo: 127.6
    // dragged up by 20 pixels would become 137.
    EXPECT_EQ (std::trunc (before) + 10.0f, engine().pattern.tempo);
    editor->refresh();
    EXPECT_TRUE (editor->getStatusLine().endsWith (juce::String ((int) before + 10) + " BPM")) << editor->getStatusLine();

    click ("undo");
    block();
    EXPECT_EQ (before, engine().pattern.tempo) << "one UNDO takes the drag back";
}

TEST_F (Tempo, ShiftDragsInTenthsAndTypingTakesWholeOrTenths)
{
    // The command carries tenths of a BPM, so 1200 is 120.0.
    engine().postCommand (CommandKind::SetTempo, 1200, 0, 1);
    block();
    editor->refresh();
    // With Shift two pixels make a tenth: 6 pixels add 0.3 to 120.
    drag (6.0f, juce::ModifierKeys::shiftModifier); // three tenths
    block();
    EXPECT_FLOAT_EQ (120.3f, engine().pattern.tempo);

    struct Case { const char* typed; float tempo; };
    // The order matters, as each case starts from the tempo the one before left. A comma works as
    // a decimal point, 20 is raised to 30 and 1500 lowered to 999; the last two hold no number and
    // must leave that 999 alone.
    for (const Case c : { Case { "128.5", 128.5f }, Case { "97,2", 97.2f }, Case { "20", 30.0f }, Case { "1500", 999.0f },
                          Case { "..", 999.0f }, Case { "", 999.0f } })
    {
        editor->refresh();
        type (c.typed);
        block();
        EXPECT_FLOAT_EQ (c.tempo, engine().pattern.tempo) << "typed " << c.typed;
    }
    editor->refresh();
    // A whole tempo is shown without a decimal, and one with a tenth shows it.
    EXPECT_TRUE (editor->getStatusLine().endsWith ("999 BPM"));
    type ("128.5");
    block();
    editor->refresh();
    EXPECT_TRUE (editor->getStatusLine().endsWith ("128.5 BPM")) << editor->getStatusLine();
}

} // namespace korvelle::testing
