// The user's own presets through the real editor: saved by name from the
// preset box, listed after the factory ones, loaded, renamed and deleted;
// nothing replaced without asking; damaged files refused with a message.
#include "EditorFixture.h"
#include "support/PrivateDataFolder.h"

#include "processor/UserPresets.h"
#include "ui/EditorTexts.h"

#include <cstring>

namespace korvelle::testing
{

using korvelleui::PresetDialog;
using korvelleui::Text;

namespace
{
    // The private data folder comes first: the editor reads the presets
    // folder as soon as it opens.
    struct UserPresetsInTheEditor : PrivateDataFolder, EditorFixture
    {
        korvelleui::PresetBox& box() { return find<korvelleui::PresetBox> ("preset"); }

        // A click on the item in the open list.
        void choose (int id) { box().choose (id); }

        // The box's item of that text, or 0.
        int idOf (const juce::String& text)
        {
            for (int i = 0; i < box().getNumItems(); ++i)
                if (box().getItemText (i) == text)
                    return box().getItemId (i);
            return 0;
        }

        // Section headings carry no item ID and are not counted by getNumItems, so they are read
        // from the menu behind the box, in the order shown.
        juce::StringArray headings()
        {
            juce::StringArray found;
            for (juce::PopupMenu::MenuItemIterator it (*box().getRootMenu()); it.next();)
                if (it.getItem().isSectionHeader)
                    found.add (it.getItem().text);
            return found;
        }

        // Throws when no dialog is open, so a helper that needs one fails the test with a message
        // instead of following a null pointer.
        PresetDialog& dialog()
        {
            auto* d = editor->getPresetDialog();
            if (d == nullptr)
                throw std::runtime_error ("no dialog is open");
            return *d;
        }

        // The assertion leaves only this helper, not the calling test. The handler is called
        // directly because triggerClick would deliver the click later through the message queue,
        // after the caller's checks.
        void press (const char* id)
        {
            auto* button = dynamic_cast<juce::Button*> (dialog().findChildWithID (id));
            ASSERT_NE (nullptr, button) << id;
            button->onClick();
        }

        void confirm() { press ("dialogConfirm"); }
        void cancel() { press ("dialogCancel"); }
        juce::String confirmText() { return dynamic_cast<juce::Button*> (dialog().findChildWithID ("dialogConfirm"))->getButtonText(); }

        // The text is set without a change notification; the dialog reads the field when it is
        // confirmed.
        void typeName (const juce::String& name) { dialog().getNameField().setText (name, false); }

        // Confirms once and no more. If the name is taken or unusable a dialog is still open
        // afterwards, and the caller has to answer it.
        void saveAs (const juce::String& name)
        {
            choose (KorvelleEditor::kSavePresetId);
            typeName (name);
            confirm();
        }

        // The seed decides the pattern, so different seeds give tests patterns they can tell
        // apart. The cutoff is set after a block has handled the summon, and a second block and a
        // refresh follow, so that engine and editor agree before the test goes on.
        void newSound (int seed, float cutoff)
        {
            engine().postCommand (CommandKind::Summon, seed);
            block();
            processor->setParameterById ("acidCut", cutoff);
            block();
            editor->refresh();
        }

        juce::MemoryBlock state()
        {
            // Inside this method the name refers to the local data and hides the fixture's block()
            // call.
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            return block;
        }

        // A file that is missing or cannot be read gives an empty block, which then differs from
        // the saved bytes it is compared with.
        static juce::MemoryBlock bytesOf (const juce::File& file)
        {
            juce::MemoryBlock data;
            file.loadFileAsData (data);
            return data;
        }

        // Takes the name as it stands on disk. Typed names are cleaned by the editor first, so
        // tests pass the cleaned form here, such as "Second-Take".
        juce::File presetFile (const char* name) { return presets().getChildFile (juce::String (name) + ".korvellepreset"); }
    };

    // Compares the entire pattern byte for byte, so a difference in any field counts, not only in
    // the notes.
    bool same (const Pattern& a, const Pattern& b) { return std::memcmp (&a, &b, sizeof (Pattern)) == 0; }
}

TEST_F (UserPresetsInTheEditor, SavedPresetsAreListedAfterTheFactoryOnesAndLoadAsOneStep)
{
    // With none saved: no heading of the user's, and nothing to rename or delete.
    EXPECT_FALSE (headings().contains ("MY PRESETS"));
    EXPECT_TRUE (box().isItemEnabled (KorvelleEditor::kSavePresetId));
    EXPECT_FALSE (box().isItemEnabled (KorvelleEditor::kRenamePresetId));
    EXPECT_FALSE (box().isItemEnabled (KorvelleEditor::kDeletePresetId));

    newSound (808, 0.37f);
    // A copy of the pattern as saved, since the engine's own is replaced by the next newSound.
    const Pattern saved = engine().pattern;
    choose (KorvelleEditor::kSavePresetId);
    ASSERT_NE (nullptr, editor->getPresetDialog());
    EXPECT_TRUE (dialog().getNameField().isVisible());
    EXPECT_EQ (0, box().getSelectedId()) << "the action is not left selected";
    typeName ("Night Drive");
    confirm();
    EXPECT_EQ (nullptr, editor->getPresetDialog());
    ASSERT_TRUE (presetFile ("Night Drive").existsAsFile());
    // The file holds exactly what the processor gives a host as its state, with nothing wrapped
    // around it.
    EXPECT_EQ (state(), bytesOf (presetFile ("Night Drive")));
    EXPECT_TRUE (editor->getStatusLine().startsWith ("SAVED: Night Drive")) << editor->getStatusLine();

    // Listed under its own heading, after the last factory preset, and shown.
    const int id = idOf ("Night Drive");
    // User presets have IDs from kFirstUserPresetId upwards, which keeps them apart from factory
    // presets and from the save, rename and delete actions.
    ASSERT_GE (id, KorvelleEditor::kFirstUserPresetId);
    EXPECT_EQ (juce::String ("MY PRESETS"), headings()[headings().size() - 1]);
    EXPECT_EQ (id, box().getSelectedId());
    EXPECT_TRUE (box().isItemEnabled (KorvelleEditor::kRenamePresetId));

    // Another sound, then the preset chosen again: its pattern and sound back.
    newSound (909, 0.8f);
    // Kept for the undo check further down: one UNDO has to bring back this pattern, not the one
    // that was saved.
    const Pattern before = engine().pattern;
    ASSERT_FALSE (same (saved, before));
    choose (idOf ("Night Drive"));
    // No block has run since the choice, so loading must have put the pattern in place before
    // choose returned.
    EXPECT_TRUE (same (saved, engine().pattern));
    EXPECT_FLOAT_EQ (0.37f, param ("acidCut"));
    EXPECT_TRUE (editor->getStatusLine().startsWith ("LOADED: Night Drive")) << editor->getStatusLine();

    // The notice stands while the engine shows the loaded pattern, and gives
    // way to the engine's next news.
    block();
    editor->refresh();
    EXPECT_TRUE (editor->getStatusLine().startsWith ("LOADED: Night Drive")) << editor->getStatusLine();

    click ("undo");
    block();
    editor->refresh();
    EXPECT_TRUE (same (before, engine().pattern)) << "UNDO brings back the pattern from before the load";
    EXPECT_TRUE (editor->getStatusLine().startsWith ("UNDO")) << editor->getStatusLine();

    // A factory preset chosen after it is what the box shows.
    choose (5);
    // With a factory preset shown, renaming is switched off again, since that action works on the
    // user's loaded preset.
    EXPECT_EQ (5, box().getSelectedId());
    EXPECT_FALSE (box().isItemEnabled (KorvelleEditor::kRenamePresetId));
}

TEST_F (UserPresetsInTheEditor, NothingIsReplacedWithoutAsking)
{
    newSound (1, 0.2f);
    saveAs ("Keeper");
    const auto file = presetFile ("Keeper");
    // The bytes from the first save are the reference: they must survive both the question and the
    // cancelled answer.
    const auto kept = bytesOf (file);

    newSound (2, 0.9f);
    saveAs ("Keeper");
    ASSERT_NE (nullptr, editor->getPresetDialog()) << "a preset of that name: the editor asks";
    EXPECT_TRUE (dialog().getMessage().contains ("\"Keeper\"")) << dialog().getMessage();
    EXPECT_EQ (juce::String ("REPLACE"), confirmText());
    EXPECT_FALSE (dialog().getNameField().isVisible());
    EXPECT_EQ (kept, bytesOf (file)) << "nothing written before the answer";
    cancel();
    EXPECT_EQ (nullptr, editor->getPresetDialog());
    EXPECT_EQ (kept, bytesOf (file));

    // Sound 2 is still playing, so after the confirmed replacement the file must match the current
    // state and no longer the bytes kept above.
    saveAs ("Keeper");
    confirm();
    EXPECT_EQ (nullptr, editor->getPresetDialog());
    EXPECT_EQ (state(), bytesOf (file)) << "replaced once the user said so";

    // Renaming onto another preset asks too.
    saveAs ("Other");
    const auto other = bytesOf (presetFile ("Other"));
    // Saving "Other" made it the loaded preset, so "Keeper" is chosen again first; renaming
    // applies to the preset that is loaded.
    choose (idOf ("Keeper"));
    choose (KorvelleEditor::kRenamePresetId);
    typeName ("Other");
    confirm();
    ASSERT_NE (nullptr, editor->getPresetDialog());
    EXPECT_EQ (juce::String ("REPLACE"), confirmText());
    cancel();
    // A cancelled rename must leave both ends alone: the source still under its old name and the
    // target with its old content.
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (other, bytesOf (presetFile ("Other")));
}

TEST_F (UserPresetsInTheEditor, TheLoadedPresetIsRenamedAndDeleted)
{
    newSound (3, 0.3f);
    saveAs ("First");
    newSound (4, 0.4f);
    saveAs ("Second");
    const auto second = bytesOf (presetFile ("Second"));

    choose (KorvelleEditor::kRenamePresetId);
    EXPECT_EQ (juce::String ("Second"), dialog().getNameField().getText()) << "the field starts with the preset's name";
    // Two clean-ups at once: the outer spaces are dropped and the slash, which would split a path,
    // becomes a hyphen, giving "Second-Take".
    typeName ("  Second/Take ");
    confirm();
    EXPECT_EQ (nullptr, editor->getPresetDialog());
    EXPECT_FALSE (presetFile ("Second").exists());
    // The same bytes under the new name: renaming moves the file and does not save the current
    // sound again.
    EXPECT_EQ (second, bytesOf (presetFile ("Second-Take")));
    EXPECT_EQ (idOf ("Second-Take"), box().getSelectedId()) << "the box follows the new name";
    EXPECT_TRUE (editor->getStatusLine().startsWith ("RENAMED: Second-Take")) << editor->getStatusLine();

    choose (KorvelleEditor::kDeletePresetId);
    // Deleting asks first and names the preset as it is called after the rename.
    EXPECT_TRUE (dialog().getMessage().contains ("\"Second-Take\"")) << dialog().getMessage();
    EXPECT_EQ (juce::String ("DELETE"), confirmText());
    cancel();
    EXPECT_TRUE (presetFile ("Second-Take").existsAsFile()) << "cancelled: still there";

    // Taken before the deletion to show that removing the file does not touch the pattern in the
    // engine.
    const Pattern playing = engine().pattern;
    choose (KorvelleEditor::kDeletePresetId);
    confirm();
    EXPECT_FALSE (presetFile ("Second-Take").exists());
    EXPECT_TRUE (presetFile ("First").existsAsFile());
    EXPECT_TRUE (editor->getStatusLine().startsWith ("DELETED: Second-Take")) << editor->getStatusLine();
    // The item is gone from the list, yet the box still shows the name as free text, because the
    // sound it belongs to is still playing.
    EXPECT_EQ (0, idOf ("Second-Take"));
    EXPECT_TRUE (same (playing, engine().pattern)) << "deleting the file leaves the sound playing";
    EXPECT_EQ (juce::String ("Second-Take"), box().getText()) << "and named";
    // "First" is still listed, but it is not the preset loaded, so there is nothing for the action
    // to work on.
    EXPECT_FALSE (box().isItemEnabled (KorvelleEditor::kDeletePresetId)) << "nothing listed left to delete";
}

TEST_F (UserPresetsInTheEditor, ANameWithNothingUsableIsAskedForAgain)
{
    // Nothing typed, dots alone and spaces alone: after cleaning, none of them leaves a usable
    // file name.
    for (const char* unusable : { "", "...", "   " })
    {
        choose (KorvelleEditor::kSavePresetId);
        typeName (unusable);
        confirm();
        ASSERT_NE (nullptr, editor->getPresetDialog()) << "'" << unusable << "'";
        EXPECT_EQ (korvelleui::text (Text::NameNeeded, false), dialog().getMessage());
        // Looks for files of any name and in subfolders too, so a file written under an odd name
        // would also be noticed.
        EXPECT_TRUE (presets().findChildFiles (juce::File::findFiles, true, "*").isEmpty());
        typeName (".hidden");
        confirm();
        EXPECT_EQ (nullptr, editor->getPresetDialog()) << "answered again";
        EXPECT_TRUE (presetFile ("hidden").existsAsFile()) << "no leading dot: a hidden file would never be listed";
        // Removed so that the next round finds the folder empty again and saving "hidden" does not
        // raise the replace question.
        presetFile ("hidden").deleteFile();
    }
}

TEST_F (UserPresetsInTheEditor, DamagedOrForeignFilesAreRefusedWithAMessageInEitherLanguage)
{
    newSound (5, 0.5f);
    saveAs ("Whole");
    const auto whole = bytesOf (presetFile ("Whole"));
    // The beginning is intact and the last 100 bytes are missing, so a check of the opening bytes
    // alone would not notice the damage.
    presetFile ("Broken").replaceWithData (whole.getData(), whole.getSize() - 100);
    juce::TemporaryFile foreignFile (".korvellepreset");
    // The extension is right but the content belongs to something else, so the refusal has to come
    // from reading the file and not from its name.
    foreignFile.getFile().replaceWithText ("<?xml version=\"1.0\"?><SOMEONEELSE/>");
    newSound (6, 0.6f);

    for (const bool spanish : { false, true })
    {
        korvelleui::setSpanish (spanish);
        editor->applyLanguage();
        // Taken after the language switch, so that the comparisons below cover the refused load
        // and nothing else.
        const auto before = state();
        const auto refused = korvelleui::text (Text::PresetRefused, spanish, "");

        choose (idOf ("Broken"));
        EXPECT_TRUE (editor->getStatusLine().startsWith (refused + "Broken.korvellepreset")) << editor->getStatusLine();
        // A block runs before the comparison, so a change still waiting for the engine would show
        // in the state.
        block();
        EXPECT_EQ (before, state()) << "nothing changed";

        // The drag is accepted on the strength of the file's name; the content is judged only when
        // the file is dropped.
        EXPECT_TRUE (editor->isInterestedInFileDrag ({ foreignFile.getFile().getFullPathName() }));
        editor->filesDropped ({ foreignFile.getFile().getFullPathName() }, 10, 10);
        EXPECT_TRUE (editor->getStatusLine().startsWith (refused + foreignFile.getFile().getFileName())) << editor->getStatusLine();
        block();
        EXPECT_EQ (before, state()) << "nothing changed";
    }
    // The language is set through a free function and not on this editor, so it is put back for
    // the tests that run after this one.
    korvelleui::setSpanish (false);
    editor->applyLanguage();
}

TEST_F (UserPresetsInTheEditor, APresetFileDroppedOnTheWindowLoads)
{
    newSound (7, 0.7f);
    const Pattern fromFile = engine().pattern;
    // JUCE puts a generated prefix before this suffix, so the file's full name is not known in
    // advance and the checks below ask presetNameOf for it.
    juce::TemporaryFile outside ("Shared Groove.korvellepreset");
    ASSERT_EQ (PresetFileResult::Done, savePresetFile (*processor, outside.getFile(), true));
    newSound (8, 0.1f);
    const Pattern before = engine().pattern;

    // Of two, the first that the window takes: the preset, not the MIDI file after it.
    editor->filesDropped ({ "/nowhere/notes.txt", outside.getFile().getFullPathName(), "/nowhere/song.mid" }, 5, 5);
    EXPECT_TRUE (same (fromFile, engine().pattern));
    EXPECT_FLOAT_EQ (0.7f, param ("acidCut"));
    EXPECT_TRUE (editor->getStatusLine().startsWith ("LOADED: " + presetNameOf (outside.getFile()))) << editor->getStatusLine();
    EXPECT_EQ (presetNameOf (outside.getFile()), box().getText()) << "named in the box, though not one of the list";
    EXPECT_FALSE (box().isItemEnabled (KorvelleEditor::kRenamePresetId)) << "a file from elsewhere is not renamed from here";

    // A dropped preset is a single undo step, just like one chosen from the box.
    click ("undo");
    block();
    EXPECT_TRUE (same (before, engine().pattern));
}

TEST_F (UserPresetsInTheEditor, PresetWordsFollowTheLanguage)
{
    saveAs ("Uno");
    struct Case { bool spanish; const char* heading; const char* saveItem; const char* saveButton; const char* cancelButton; };
    // Spanish comes first and English last, so the loop itself leaves the language as the other
    // tests expect it.
    for (const auto& c : { Case { true, "MIS PRESETS", "GUARDAR PRESET…", "GUARDAR", "CANCELAR" },
                           Case { false, "MY PRESETS", "SAVE PRESET…", "SAVE", "CANCEL" } })
    {
        korvelleui::setSpanish (c.spanish);
        editor->applyLanguage();
        EXPECT_TRUE (headings().contains (juce::String::fromUTF8 (c.heading))) << headings().joinIntoString (", ");
        // Found by ID because the text is what changes. The ellipsis is not ASCII, so the literal
        // has to be read as UTF-8.
        EXPECT_EQ (juce::String::fromUTF8 (c.saveItem), box().getItemText (box().indexOfItemId (KorvelleEditor::kSavePresetId)));
        // Changing the language rewrites the list's texts, and the selection has to survive that.
        EXPECT_EQ (idOf ("Uno"), box().getSelectedId()) << "the loaded preset stays shown";
        choose (KorvelleEditor::kSavePresetId);
        EXPECT_EQ (juce::String::fromUTF8 (c.saveButton), confirmText());
        EXPECT_EQ (juce::String::fromUTF8 (c.cancelButton),
                   dynamic_cast<juce::Button*> (dialog().findChildWithID ("dialogCancel"))->getButtonText());
        cancel();
    }
}

} // namespace korvelle::testing
