/*
 * Builds the plug-in's window, sends the user's actions to the engine and shows the engine's
 * state. Controls sit on content at one fixed design size, and resized() scales content as a
 * whole. Some controls are bound to parameters through attachments, others post commands to the
 * port. A timer drives tick(), and refresh() takes a snapshot from the port before the views,
 * scene buttons and status line are brought up to date from it. Preset questions run as a chain of
 * dialog answers, and a loop is rendered ahead so that dragging out a WAV can start at once.
 */
#include "ui/KorvelleEditor.h"

#include "processor/FactoryPresets.h"
#include "processor/ParamTable.h"
#include "processor/PatternFiles.h"
#include "ui/EditorLayout.h"
#include "ui/EditorTexts.h"
#include "ui/Fonts.h"
#include "ui/Language.h"
#include "ui/Palette.h"
#include "ui/ProductInfo.h"
#include "ui/StatusWords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvelle
{

using korvelleui::Palette;
using korvelleui::Text;
using korvelleui::text;
namespace place = korvelleui::place;

namespace
{
    // About 30 ticks a second. What refresh() does is repeated at that rate, which is why it
    // compares before it repaints.
    constexpr int kRefreshMs = 33;
    // A radio group needs a number other than 0, which means no group in JUCE, and other than that
    // of another group on the same parent.
    constexpr int kPageRadioGroup = 77;
    constexpr int kPagesCount = 8;
    constexpr int kKnobsPerPage = 8;
    static_assert (kPagesCount * kKnobsPerPage == kNumParams, "the SOUND pages show every parameter once");

    // Null for an unknown id, so callers must test the result.
    const ParamDef* paramDef (const char* id)
    {
        const int index = paramIndex (id);
        return index >= 0 ? &kParamDefs[index] : nullptr;
    }

}

KorvelleEditor::KorvelleEditor (KorvelleProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), port (p.makeEditorPort())
{
    // Pointers to the live values, looked up once and read on later ticks. A parameter the tree
    // does not hold leaves a null, which liveLoopSource and keepLoopAhead read as 0.
    for (int i = 0; i < kNumParams; ++i)
        parameterValues[(size_t) i] = processor.getParameterTree().getRawParameterValue (kParamDefs[i].id);
    setLookAndFeel (&lookAndFeel);
    content.setBounds (0, 0, korvelleui::kDesignWidth, korvelleui::kDesignHeight);
    addAndMakeVisible (content);

    // Header
    fillPresetBox();
    addControl (presetBox, place::preset);
    // The id tells what was chosen: 1 to kNumFactoryPresets are factory presets (id 1 is program
    // 0), ids from kFirstUserPresetId are positions in userPresets, and the rest are tried as
    // actions. The box and userPresets must therefore be filled together, as fillPresetBox does;
    // with an older list the same id could load another file.
    presetBox.onChange = [this] {
        const int id = presetBox.getSelectedId();
        const int user = id - kFirstUserPresetId;
        if (id >= 1 && id <= kNumFactoryPresets)
        {
            processor.setCurrentProgram (id - 1);
            showLoadedPreset();
        }
        else if (user >= 0 && user < (int) userPresets.size())
            loadPreset (userPresets[(size_t) user].file);
        else
        {
            // An action is not a sound: the box goes back to what is loaded.
            showLoadedPreset();
            if (id == kSavePresetId)
                savePreset();
            else if (id == kRenamePresetId)
                renamePreset();
            else if (id == kDeletePresetId)
                deletePreset();
        }
    };
    // Reads the folder again before the list opens, so presets added or removed on disk since the
    // last fill are taken into account.
    presetBox.beforePopup = [this] { fillPresetBox(); };
    presetBox.onChosenAgain = [this] (int id) {
        // A user's preset chosen again is loaded again: the sound as saved.
        const int user = id - kFirstUserPresetId;
        if (user >= 0 && user < (int) userPresets.size())
            loadPreset (userPresets[(size_t) user].file);
    };
    addControl (prevButton, place::prev);
    addControl (nextButton, place::next);
    // One step back is written as a long way forward, because % of a negative number stays
    // negative in C++ and would not wrap to the last preset.
    prevButton.onClick = [this] { stepPreset (kNumFactoryPresets - 1); };
    nextButton.onClick = [this] { stepPreset (1); };
    addCommandButton (undoButton, place::undo, CommandKind::Undo);
    addCommandButton (redoButton, place::redo, CommandKind::Redo);
    addCommandButton (playButton, place::play, CommandKind::PlayStop);
    playButton.setClickingTogglesState (true);
    midiDrag = makeDragButton (false);
    wavDrag = makeDragButton (true);
    addControl (*midiDrag, place::midiDrag);
    addControl (*wavDrag, place::wavDrag);
    // These two keep the language of the editor's creation.
    midiDrag->setTooltip (text (Text::MidiDragTip));
    wavDrag->setTooltip (text (Text::WavDragTip));

    // RITUAL
    attachChoiceBox (styleABox, place::styleA, "styleA");
    attachChoiceBox (styleBBox, place::styleB, "styleB");
    attachChoiceBox (moodBox, place::mood, "mood");
    attachChoiceBox (keyBox, place::key, "key");
    styleAAttachment = std::make_unique<ComboAttachment> (processor.getParameterTree(), "styleA", styleABox);
    styleBAttachment = std::make_unique<ComboAttachment> (processor.getParameterTree(), "styleB", styleBBox);
    moodAttachment = std::make_unique<ComboAttachment> (processor.getParameterTree(), "mood", moodBox);
    keyAttachment = std::make_unique<ComboAttachment> (processor.getParameterTree(), "key", keyBox);
    addControl (fusionKnob, place::fusion);
    addControl (chaosKnob, place::chaos);
    configureKnob (fusionKnob, korvelleui::kRitualValueBoxWidth);
    configureKnob (chaosKnob, korvelleui::kRitualValueBoxWidth);
    fusionAttachment = std::make_unique<SliderAttachment> (processor.getParameterTree(), "fusion", fusionKnob);
    chaosAttachment = std::make_unique<SliderAttachment> (processor.getParameterTree(), "chaos", chaosKnob);

    summonButton.getProperties().set (korvelleui::LnF::kBig, true);
    addCommandButton (summonButton, place::summon, CommandKind::Summon);
    addCommandButton (diceDrumsButton, place::diceDrums, CommandKind::DiceDrums);
    addCommandButton (diceAcidButton, place::diceAcid, CommandKind::DiceAcid);
    addCommandButton (diceMelodyButton, place::diceMelody, CommandKind::DiceMelody);
    addCommandButton (newSoundButton, place::newSound, CommandKind::NewSound);
    addCommandButton (allDiceButton, place::allDice, CommandKind::AllDice);
    // Item ids run from 1, as 0 means no selection in a JUCE box, while the command counts shapes
    // from 0: the starting id 6 posts shape 5. The English words stand until applyLanguage rewords
    // them. No parameter is attached, so the chosen shape lives in this window.
    for (int i = 0; i < 8; ++i)
        shapeBox.addItem (text (Text::Shape0 + i, false), i + 1);
    shapeBox.setSelectedId (6, juce::dontSendNotification);
    addControl (shapeBox, place::shape);
    addControl (makeMelodyButton, place::makeMelody);
    makeMelodyButton.onClick = [this] { port.post (CommandKind::MakeMelody, shapeBox.getSelectedId() - 1); };

    // Views
    addControl (eye, place::eye);
    addControl (grid, place::grid);
    addControl (pads, place::pads);

    // LIVE
    for (int i = 0; i < 8; ++i)
    {
        auto& button = sceneButtons[(size_t) i];
        button.setButtonText (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
        addControl (button, place::scene, i);
        button.onClick = [this, i] {
            // Shift stores; every other modifier leaves a plain click.
            const bool store = juce::ModifierKeys::getCurrentModifiers().isShiftDown();
            port.post (store ? CommandKind::StoreScene : CommandKind::QueueScene, i);
        };
    }
    addCommandButton (nextPhrasesButton, place::nextPhrases, CommandKind::NextPhrases);
    for (int i = 0; i < 3; ++i)
    {
        tryButtons[(size_t) i].setButtonText (juce::String (i + 1));
        addCommandButton (tryButtons[(size_t) i], place::tryPhrase, CommandKind::TryPhrase, i);
    }
    addCommandButton (keepButton, place::keep, CommandKind::KeepPhrase);
    for (int i = 0; i < 4; ++i)
        playTargetBox.addItem (text (Text::Target0 + i, false), i + 1);
    addControl (playTargetBox, place::playTarget);
    playTargetAttachment = std::make_unique<ComboAttachment> (processor.getParameterTree(), "playTarget", playTargetBox);
    addControl (scaleLockButton, place::scaleLock);
    scaleLockAttachment = std::make_unique<ButtonAttachment> (processor.getParameterTree(), "scaleLock", scaleLockButton);
    addControl (keysTransposeButton, place::keysTranspose);
    // Goes straight through the port and not as a command. refresh() later writes the engine's
    // value back without notification, so it does not run this again.
    keysTransposeButton.onClick = [this] { port.setKeysTranspose (keysTransposeButton.getToggleState()); };

    // SOUND
    for (int i = 0; i < kPagesCount; ++i)
    {
        // Pages and knobs share this loop because there are eight of both. Knob i does not belong
        // to page i: setSoundPage binds the same knobs anew for the page shown.
        auto& button = pageButtons[(size_t) i];
        button.setClickingTogglesState (true);
        button.setRadioGroupId (kPageRadioGroup, juce::dontSendNotification);
        addControl (button, place::page, i);
        button.onClick = [this, i] { setSoundPage (i); };

        auto& knob = pageKnobs[(size_t) i];
        addControl (knob, place::knob, i);
        configureKnob (knob, korvelleui::kPageValueBoxWidth);

        auto& label = pageLabels[(size_t) i];
        label.setJustificationType (juce::Justification::centred);
        label.setFont (korvelleui::bodyFont (16.0f, true));
        addControl (label, place::knobLabel, i);
    }
    // Set without notification, so the button's onClick does not run and the next line has to load
    // the page.
    pageButtons[0].setToggleState (true, juce::dontSendNotification);
    setSoundPage (0);

    // Footer
    addControl (tempoReadout, place::tempo);
    // The keyboard comes back to the window, for the computer keyboard's notes.
    tempoReadout.onTypingDone = [this] { grabKeyboardFocus(); };
    addControl (languageButton, place::language);
    languageButton.onClick = [this] {
        korvelleui::setSpanish (! korvelleui::isSpanish());
        applyLanguage();
    };
    addControl (helpButton, place::help);
    helpButton.onClick = [this] { showHelp (true); };
    addControl (optionsButton, place::options);
    // Hidden until offerOptions hands over a function for it to run.
    optionsButton.setVisible (false);
    optionsButton.onClick = [this] {
        if (showOptions)
            showOptions (optionsButton);
    };
    addControl (donateButton, place::donate);
    donateButton.setButtonText (juce::String::fromUTF8 ("♥"));
    donateButton.onClick = [] { juce::URL (korvelleui::ProductLinks::donation).launchInDefaultBrowser(); };
    donateButton.setVisible (std::strlen (korvelleui::ProductLinks::donation) > 0);

    // Has to follow the controls' creation, since it sets their words and refills the preset box.
    applyLanguage();
    // These two replace the tips that applyLanguage has just set, so both languages are shown
    // until the language is first switched.
    helpButton.setTooltip ("Ayuda / Help");
    donateButton.setTooltip (juce::String::fromUTF8 ("Si te gusta, apoya con una donación (PayPal) · If you like it, donate"));

    // With true, presses on nested children reach this editor's mouseDown as well, so both drag
    // buttons forget their offered file whichever control was pressed.
    addMouseListener (this, true);
    // The window keeps the keyboard: keys play notes and never click a
    // control that happens to have the focus.
    setWantsKeyboardFocus (true);
    keepKeyboardFromControls (content);
    setOpaque (true);
    setResizable (true, true);
    // Both limits have the shape 30 : 19. The ratio below comes from the design size, so a design
    // of another shape needs other limits. setSize follows them because it calls resized(), which
    // scales content.
    setResizeLimits (720, 456, 2400, 1520);
    getConstrainer()->setFixedAspectRatio ((double) korvelleui::kDesignWidth / (double) korvelleui::kDesignHeight);
    setSize (korvelleui::kDesignWidth, korvelleui::kDesignHeight);
    // Gives the window a snapshot and a status line before the first tick.
    refresh();
    startTimer (kRefreshMs);
}

// Held keys are released and the timer is stopped while the members they use still exist. The look
// and feel is a member too and is destroyed before the Component base, so the pointer to it is
// dropped first.
KorvelleEditor::~KorvelleEditor()
{
    computerKeys.releaseAll();
    stopTimer();
    showHelp (false);
    setLookAndFeel (nullptr);
}

// A place supplies both the id and the bounds, in design pixels of content and not of the window.
// index picks one out of a row of like controls, such as scene 0 to 7.
void KorvelleEditor::addControl (juce::Component& control, const korvelleui::Place& where, int index)
{
    control.setComponentID (where.idOf (index));
    control.setBounds (where.bounds (index));
    content.addAndMakeVisible (control);
}

// target serves twice, as the index of the button's place and as the number sent with the command:
// the second of the three phrase buttons sits at place 1 and posts TryPhrase with 1.
void KorvelleEditor::addCommandButton (juce::TextButton& button, const korvelleui::Place& where, CommandKind kind, int target)
{
    addControl (button, where, target);
    button.onClick = [this, kind, target] { port.post (kind, target); };
}

// Called once the knob sits on the content: its value box is made by the
// look and feel in force when the box style is set.
void KorvelleEditor::configureKnob (juce::Slider& knob, int valueBoxWidth)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // true makes the value box read-only, so no text editor opens in it.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, valueBoxWidth, korvelleui::kValueBoxHeight);
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    knob.setColour (juce::Slider::textBoxTextColourId, Palette::dimText);
}

// Choice i becomes item id i + 1 in the parameter's own order, which the attachment relies on to
// match values with items. An unknown id leaves the box empty, though still placed.
void KorvelleEditor::attachChoiceBox (juce::ComboBox& box, const korvelleui::Place& where, const char* paramId)
{
    if (const ParamDef* def = paramDef (paramId))
        for (int i = 0; i < def->choiceCount; ++i)
            box.addItem (def->choices[i], i + 1);
    addControl (box, where);
}

// Rebuilds the list from the factory table and the folder. Clearing the box drops its selection,
// so the last call puts it back. Both happen without notification, so filling the box does not
// load a sound.
void KorvelleEditor::fillPresetBox()
{
    presetBox.clear (juce::dontSendNotification);
    const char* previousCategory = nullptr;
    for (int i = 0; i < kNumFactoryPresets; ++i)
    {
        const FactoryPreset& preset = kFactoryPresets[i];
        // A heading is added where the category differs from the one before, so presets of one
        // category must be neighbours in the table or their heading would be repeated.
        const bool newSection = previousCategory == nullptr || std::strcmp (previousCategory, preset.category) != 0;
        if (newSection && preset.category[0] != '\0')
            presetBox.addSectionHeading (preset.category);
        previousCategory = preset.category;
        // A preset without a name is left out of the list but keeps its number, so id minus 1
        // remains the program number.
        if (preset.name[0] != '\0')
            presetBox.addItem (preset.name, i + 1);
    }

    // Cut before the ids are given out, so list and ids agree. A preset beyond the cut is missing
    // from userPresets too, and editablePreset() then offers no renaming or deleting for it.
    userPresets = listUserPresets (userPresetFolder());
    if (userPresets.size() > (size_t) kMaxUserPresetsShown)
        userPresets.resize ((size_t) kMaxUserPresetsShown);
    if (! userPresets.empty())
        presetBox.addSectionHeading (text (Text::UserPresetsHeading));
    for (size_t i = 0; i < userPresets.size(); ++i)
        presetBox.addItem (userPresets[i].name, kFirstUserPresetId + (int) i);
    presetBox.addSeparator();
    presetBox.addItem (text (Text::SavePresetItem), kSavePresetId);
    presetBox.addItem (text (Text::RenamePresetItem), kRenamePresetId);
    presetBox.addItem (text (Text::DeletePresetItem), kDeletePresetId);
    showLoadedPreset();
}

// A loaded file is looked at first; the program number counts when there is none. 0 means that the
// list has no entry to show, because no preset was applied or because the file is not in it.
int KorvelleEditor::shownPresetId()
{
    // The box never names a sound that is not loaded.
    const auto loaded = processor.getLoadedPresetFile();
    if (loaded != juce::File())
    {
        for (size_t i = 0; i < userPresets.size(); ++i)
            if (userPresets[i].file == loaded)
                return kFirstUserPresetId + (int) i;
        return 0;
    }
    return processor.hasAppliedPreset() ? processor.getCurrentProgram() + 1 : 0;
}

// Runs on each refresh as well as after preset actions, so it compares before it sets.
// Notification is off, because a selection made here must not reach onChange, which would load the
// preset again.
void KorvelleEditor::showLoadedPreset()
{
    // Rename and delete act on the user's preset that is loaded, if any.
    const bool editable = editablePreset() != juce::File();
    presetBox.setItemEnabled (kRenamePresetId, editable);
    presetBox.setItemEnabled (kDeletePresetId, editable);

    const int id = shownPresetId();
    if (presetBox.getSelectedId() != id)
        presetBox.setSelectedId (id, juce::dontSendNotification);
    if (id == 0)
    {
        // A preset file from elsewhere (dropped on the window, or no longer
        // in the folder) is named, though the list does not hold it.
        const auto loaded = processor.getLoadedPresetFile();
        const auto name = loaded != juce::File() ? presetNameOf (loaded) : juce::String();
        if (presetBox.getText() != name)
            presetBox.setText (name, juce::dontSendNotification);
    }
}

// Empty when nothing is loaded or the loaded file is not in the list; callers compare the result
// with juce::File() before they act on it.
juce::File KorvelleEditor::editablePreset()
{
    const auto loaded = processor.getLoadedPresetFile();
    for (const auto& preset : userPresets)
        if (preset.file == loaded)
            return loaded;
    return {};
}

// The fields are filled before refresh(), which reads them and shows the words at once. The
// pattern is copied from the processor because the snapshot may lag behind it. settings is filled
// by the same call and not used.
void KorvelleEditor::notify (Text id, const juce::String& name)
{
    notice.shown = true;
    notice.fresh = true;
    notice.id = id;
    notice.name = name;
    EngineSettings settings;
    processor.copyLiveState (notice.pattern, settings);
    refresh();
}

// Closes the dialog that is open, so there is one at a time and an answer can ask the next
// question, as savePresetAs does. The keyboard is moved only when the dialog is on screen, since
// JUCE cannot focus a component that is not showing.
void KorvelleEditor::ask (const korvelleui::PresetDialog::Question& question, korvelleui::PresetDialog::Answer answer)
{
    closeDialog();
    presetDialog = std::make_unique<korvelleui::PresetDialog> (question, std::move (answer));
    presetDialog->setComponentID ("presetDialog");
    content.addAndMakeVisible (*presetDialog);
    presetDialog->setBounds (0, 0, korvelleui::kDesignWidth, korvelleui::kDesignHeight);
    presetDialog->toFront (false);
    if (presetDialog->isShowing())
    {
        if (question.asksName)
            presetDialog->getNameField().grabKeyboardFocus();
        else
            presetDialog->grabKeyboardFocus();
    }
}

// Can run inside the dialog's own answer, so the dialog is moved to retiredDialog and freed by a
// later tick. Destroying it here would take away the function that is still running.
void KorvelleEditor::closeDialog()
{
    if (presetDialog == nullptr)
        return;
    content.removeChildComponent (presetDialog.get());
    retiredDialog = std::move (presetDialog);
    // The keys play notes again.
    if (isShowing())
        grabKeyboardFocus();
}

// The loaded user preset's name is offered as the start. A confirmed answer leaves the closing to
// savePresetAs, which may keep the dialog open for another name.
void KorvelleEditor::savePreset()
{
    const auto loaded = editablePreset();
    const bool es = korvelleui::isSpanish();
    ask ({ text (Text::SavePresetTitle, es), text (Text::NamePrompt, es), text (Text::SaveButton, es), text (Text::CancelButton, es),
           true, loaded != juce::File() ? presetNameOf (loaded) : juce::String() },
         [this] (bool confirmed, const juce::String& typed) {
             if (confirmed)
                 savePresetAs (typed, false);
             else
                 closeDialog();
         });
}

// Returns an empty string when nothing usable is left of the typed name and says so in the open
// dialog. Callers then return, and the dialog waits for another try.
juce::String KorvelleEditor::usableName (const juce::String& typed)
{
    const auto name = sanitizedPresetName (typed);
    if (name.isEmpty() && presetDialog != nullptr)
        presetDialog->setMessage (text (Text::NameNeeded, korvelleui::isSpanish()));
    return name;
}

// Takes the place of the name dialog, which ask() closes first. replace is copied into the answer
// because it runs after this method has returned.
void KorvelleEditor::askToReplace (Text title, const juce::String& name, std::function<void()> replace)
{
    const bool es = korvelleui::isSpanish();
    ask ({ text (title, es), text (Text::ReplaceQuestion, es, name), text (Text::ReplaceButton, es), text (Text::CancelButton, es),
           false, {} },
         [this, replace] (bool confirmed, const juce::String&) {
             if (confirmed)
                 replace();
             else
                 closeDialog();
         });
}

// Can run twice: first with replace false and, if the file exists, again with true once the user
// agrees. typed is captured by value for the second run, which comes after this call has ended.
// Without a user folder the result is Failed and nothing is written.
void KorvelleEditor::savePresetAs (const juce::String& typed, bool replace)
{
    const auto name = usableName (typed);
    if (name.isEmpty())
        return;
    const auto folder = userPresetFolder();
    const auto file = presetFileFor (folder, name);
    const auto result = folder != juce::File() ? savePresetFile (processor, file, replace) : PresetFileResult::Failed;
    if (result == PresetFileResult::Exists)
    {
        askToReplace (Text::SavePresetTitle, name, [this, typed] { savePresetAs (typed, true); });
        return;
    }
    closeDialog();
    // The new file becomes the loaded one before the box is refilled, so that fillPresetBox can
    // select it.
    if (result == PresetFileResult::Done)
        processor.setLoadedPresetFile (file);
    fillPresetBox();
    notify (result == PresetFileResult::Done ? Text::PresetSaved : Text::PresetNotSaved, name);
}

void KorvelleEditor::renamePreset()
{
    const auto file = editablePreset();
    if (file == juce::File())
        return;
    const bool es = korvelleui::isSpanish();
    ask ({ text (Text::RenamePresetTitle, es), text (Text::RenamePrompt, es, presetNameOf (file)), text (Text::RenameButton, es),
           text (Text::CancelButton, es), true, presetNameOf (file) },
         [this, file] (bool confirmed, const juce::String& typed) {
             if (confirmed)
                 renamePresetTo (file, typed, false);
             else
                 closeDialog();
         });
}

// Takes the same two steps as savePresetAs, for the file chosen when the question was asked. The
// loaded file follows the new name only if it is still this one, as another preset may have been
// loaded while the dialog was open. After a failure the notice gives the old name, which still
// holds.
void KorvelleEditor::renamePresetTo (const juce::File& file, const juce::String& typed, bool replace)
{
    const auto name = usableName (typed);
    if (name.isEmpty())
        return;
    juce::File renamed;
    const auto result = renamePresetFile (file, name, replace, renamed);
    if (result == PresetFileResult::Exists)
    {
        askToReplace (Text::RenamePresetTitle, name, [this, file, typed] { renamePresetTo (file, typed, true); });
        return;
    }
    closeDialog();
    if (result == PresetFileResult::Done && processor.getLoadedPresetFile() == file)
        processor.setLoadedPresetFile (renamed);
    fillPresetBox();
    notify (result == PresetFileResult::Done ? Text::PresetRenamed : Text::PresetNotRenamed,
            result == PresetFileResult::Done ? name : presetNameOf (file));
}

void KorvelleEditor::deletePreset()
{
    const auto file = editablePreset();
    if (file == juce::File())
        return;
    const bool es = korvelleui::isSpanish();
    const auto name = presetNameOf (file);
    // file and name are taken before asking, so the answer acts on the preset named in the
    // question, whatever is loaded by then.
    ask ({ text (Text::DeletePresetTitle, es), text (Text::DeleteQuestion, es, name), text (Text::DeleteButton, es),
           text (Text::CancelButton, es), false, {} },
         [this, file, name] (bool confirmed, const juce::String&) {
             closeDialog();
             if (! confirmed)
                 return;
             // The sound stays as it is; the box keeps its name, no longer
             // one of the list.
             const auto result = deletePresetFile (file);
             fillPresetBox();
             notify (result == PresetFileResult::Done ? Text::PresetDeleted : Text::PresetNotDeleted, name);
         });
}

// The box is brought in line after a failure too, when the entry just chosen names a sound that
// was not loaded. Success is reported with the preset's name, failure with the full file name,
// extension included.
void KorvelleEditor::loadPreset (const juce::File& file)
{
    const auto result = loadPresetFile (processor, file);
    showLoadedPreset();
    if (result == PresetFileResult::Done)
        notify (Text::PresetLoaded, presetNameOf (file));
    else
        notify (result == PresetFileResult::NotAPreset ? Text::PresetRefused : Text::PresetUnreadable, file.getFileName());
}

void KorvelleEditor::stepPreset (int delta)
{
    // With no preset applied yet, ">" begins at the first and "<" at the last.
    const int from = processor.hasAppliedPreset() ? processor.getCurrentProgram() : (delta == 1 ? -1 : 0);
    // With 10 presets and none applied, ">" gives (-1 + 1) % 10 = 0 and "<" gives (0 + 9) % 10 =
    // 9. From program 9, ">" wraps to 0.
    processor.setCurrentProgram ((from + delta) % kNumFactoryPresets);
    showLoadedPreset();
}

// Binds the same eight knobs to the page's parameters: page 2, knob 3 is entry 2 * 8 + 3 = 19 of
// the table. A page out of range is ignored, and the page buttons are not touched.
void KorvelleEditor::setSoundPage (int page)
{
    if (page < 0 || page >= kPagesCount)
        return;
    pageIndex = page;
    for (int i = 0; i < kKnobsPerPage; ++i)
    {
        auto& knob = pageKnobs[(size_t) i];
        // The old attachment has to go before the new one is built. With both on the knob, the
        // range and value set for the new parameter would also be passed on to the old one.
        pageAttachments[(size_t) i].reset();
        const ParamDef& def = kParamDefs[page * kKnobsPerPage + i];
        if (processor.getParameterTree().getParameter (def.id) != nullptr)
            pageAttachments[(size_t) i] = std::make_unique<SliderAttachment> (processor.getParameterTree(), def.id, knob);
        pageLabels[(size_t) i].setText (juce::String (def.name).toUpperCase(), juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, def.defaultValue);
        knob.setTooltip (def.name);
    }
}

void KorvelleEditor::offerOptions (std::function<void (juce::Component&)> show)
{
    // An empty function takes the options away again and hides the button.
    showOptions = std::move (show);
    optionsButton.setVisible (showOptions != nullptr);
}

void KorvelleEditor::applyLanguage()
{
    const bool es = korvelleui::isSpanish();
    const auto t = [es] (Text id) { return text (id, es); };

    if (languageButton.getButtonText() != t (Text::LanguageButton))
        languageButton.setButtonText (t (Text::LanguageButton));
    languageButton.setTooltip (t (Text::LanguageTip));
    helpButton.setTooltip (t (Text::HelpTip));
    optionsButton.setButtonText (t (Text::Options));
    optionsButton.setTooltip (t (Text::OptionsTip));
    donateButton.setTooltip (t (Text::DonateTip));
    presetBox.setTextWhenNothingSelected (t (Text::PresetPlaceholder));
    // The user's heading and the preset actions are words too.
    fillPresetBox();

    const std::pair<juce::TextButton*, Text> buttons[] = {
        { &undoButton, Text::Undo }, { &redoButton, Text::Redo }, { &playButton, Text::Play },
        { &summonButton, Text::Summon }, { &diceDrumsButton, Text::Drums }, { &diceAcidButton, Text::Acid },
        { &diceMelodyButton, Text::Melody }, { &newSoundButton, Text::Sound }, { &allDiceButton, Text::All },
        { &makeMelodyButton, Text::MakeMelody }, { &nextPhrasesButton, Text::NextPhrases }, { &keepButton, Text::Keep },
    };
    for (const auto& [button, id] : buttons)
        button->setButtonText (t (id));
    scaleLockButton.setButtonText (t (Text::ScaleLock));
    keysTransposeButton.setButtonText (t (Text::KeysTranspose));

    // A box forgets its selection once the shown text no longer matches the
    // item's, so the selection is taken first and shown again in new words.
    const int shape = shapeBox.getSelectedId();
    const int target = playTargetBox.getSelectedId();
    for (int i = 0; i < 8; ++i)
        shapeBox.changeItemText (i + 1, t (Text::Shape0 + i));
    for (int i = 0; i < 4; ++i)
        playTargetBox.changeItemText (i + 1, t (Text::Target0 + i));
    shapeBox.setSelectedId (shape, juce::dontSendNotification);
    playTargetBox.setSelectedId (target, juce::dontSendNotification);
    for (int i = 0; i < kPagesCount; ++i)
    {
        pageButtons[(size_t) i].setButtonText (juce::String (i + 1) + " " + t (Text::Page0 + i));
        pageButtons[(size_t) i].setTooltip (t (Text::PageTip));
    }
    for (auto& scene : sceneButtons)
        scene.setTooltip (t (Text::SceneTip));

    // Boxes and buttons have different types, so the table holds them by the tooltip base they
    // share. PLAY has a tip of its own in the standalone program.
    const std::pair<juce::SettableTooltipClient*, Text> tips[] = {
        { &presetBox, Text::PresetTip }, { &prevButton, Text::PrevTip }, { &nextButton, Text::NextTip },
        { &undoButton, Text::UndoTip }, { &redoButton, Text::RedoTip },
        { &playButton, processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone ? Text::StandalonePlayTip : Text::PlayTip },
        { &summonButton, Text::SummonTip }, { &diceDrumsButton, Text::DrumsTip }, { &diceAcidButton, Text::AcidTip },
        { &diceMelodyButton, Text::MelodyTip }, { &newSoundButton, Text::SoundTip }, { &allDiceButton, Text::AllTip },
        { &shapeBox, Text::ShapeTip }, { &makeMelodyButton, Text::MakeMelodyTip },
        { &nextPhrasesButton, Text::NextPhrasesTip }, { &keepButton, Text::KeepTip },
        { &playTargetBox, Text::PlayTargetTip }, { &scaleLockButton, Text::ScaleLockTip },
        { &keysTransposeButton, Text::KeysTransposeTip },
    };
    for (const auto& [client, id] : tips)
        client->setTooltip (t (id));
    for (auto& button : tryButtons)
        button.setTooltip (t (Text::TryTip));
    tempoReadout.setTooltip (t (Text::TempoTip));

    if (helpPanel != nullptr)
    {
        // Rebuilt in the new language.
        showHelp (false);
        showHelp (true);
    }

    // Words drawn in the artwork change as well: the next paint() finds that backdropSpanish
    // differs and draws the picture again.
    content.repaint();
    repaint();
    for (auto* child : content.getChildren())
        child->repaint();
}

// A second opening keeps the panel there is, and closing with none open does nothing, which the
// destructor relies on.
void KorvelleEditor::showHelp (bool open)
{
    if (! open)
    {
        helpPanel.reset();
        return;
    }
    if (helpPanel != nullptr)
        return;
    // The panel asks to be closed from inside its own click; it goes once
    // that event is over, and not at all when the editor went first.
    juce::Component::SafePointer<KorvelleEditor> self (this);
    helpPanel = std::make_unique<korvelleui::HelpPanel> ([self] {
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->showHelp (false);
        });
    });
    helpPanel->setComponentID ("helpPanel");
    // The constructor's pass covered the controls of that moment; the panel's buttons came later
    // and need a pass of their own.
    keepKeyboardFromControls (*helpPanel);
    content.addAndMakeVisible (*helpPanel);
    helpPanel->setBounds (0, 0, korvelleui::kDesignWidth, korvelleui::kDesignHeight);
    helpPanel->toFront (false);
}

// The button gets a function that makes the file, so nothing is exported or rendered until it is
// called. The function holds this, which is valid as long as the button is, since the editor owns
// it.
std::unique_ptr<korvelleui::DragMidiButton> KorvelleEditor::makeDragButton (bool isWav)
{
    if (isWav)
        return std::make_unique<korvelleui::DragMidiButton> (true, [this] { return writeWavForDrag(); });
    return std::make_unique<korvelleui::DragMidiButton> (false, [this] { return processor.exportMidiFile(); });
}

// Gathers pattern, settings, parameter values and host tempo. The same kind of source orders a
// render and later asks whether the finished one still matches, so whatever else comes to shape
// the loop belongs in it too.
korvelleui::LoopAhead::Source KorvelleEditor::liveLoopSource()
{
    korvelleui::LoopAhead::Source source;
    processor.copyLiveState (source.pattern, source.settings);
    for (size_t i = 0; i < parameterValues.size(); ++i)
        source.parameters[i] = parameterValues[i] != nullptr ? parameterValues[i]->load() : 0.0f;
    source.hostTempo = processor.getHostTempo();
    return source;
}

// A render is ordered on the first tick without a change. A knob turned during ticks 1 to 5 marks
// the loop stale on those ticks, tick 6 finds equal values and requests one render, and tick 7
// does nothing.
void KorvelleEditor::keepLoopAhead (bool patternChanged)
{
    std::array<float, kNumParams> parameters {};
    for (size_t i = 0; i < parameterValues.size(); ++i)
        parameters[i] = parameterValues[i] != nullptr ? parameterValues[i]->load() : 0.0f;
    const double hostTempo = processor.getHostTempo();
    if (patternChanged || parameters != seenParameters || hostTempo != seenHostTempo)
    {
        // Still changing (a knob being turned): wait for a quiet tick.
        seenParameters = parameters;
        seenHostTempo = hostTempo;
        loopStale = true;
    }
    else if (loopStale)
    {
        loopStale = false;
        loopAhead.request (liveLoopSource());
    }
}

juce::File KorvelleEditor::writeWavForDrag()
{
    // The loop rendered ahead, when it is of what plays now: offered at once.
    if (const auto ahead = loopAhead.readyFor (liveLoopSource()); ahead != juce::File())
    {
        // The loop is copied into the export folder under the export's own name. If the old file
        // cannot be deleted or the copy fails, the method goes on and renders instead.
        const auto file = KorvelleProcessor::exportFolder().getChildFile (processor.exportFileBase() + ".wav");
        if ((! file.exists() || file.deleteFile()) && ahead.copyFileTo (file))
            return file;
    }
    ++loopsRenderedOnDrag;

    // None ready (the drag came right after a change): the loop renders
    // here, on the message thread. When it will take more than a moment
    // (judged by the last render's speed), the busy cursor shows the pause
    // is work, not a hang.
    constexpr double kMomentSeconds = 0.2;
    const double loopSeconds = patternWavLoopSeconds (snapshot.pattern, processor.getHostTempo());
    // wavRenderCost is seconds of work per second of loop. At a cost of 0.05, a loop of 8 seconds
    // is expected to take 0.4 and shows the busy cursor; one of 2 seconds takes 0.1 and does not.
    // The cost is measured again after a render, except for a loop of 0 seconds, which would
    // divide by zero.
    const bool slow = loopSeconds * wavRenderCost > kMomentSeconds;
    if (slow)
        juce::MouseCursor::showWaitCursor();
    const double started = juce::Time::getMillisecondCounterHiRes();
    const auto file = processor.renderWavLoop();
    const double took = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    if (loopSeconds > 0.0)
        wavRenderCost = took / loopSeconds;
    if (slow)
        juce::MouseCursor::hideWaitCursor();
    return file;
}

// Judges by the extension, in capitals or not; the file itself is not opened.
bool KorvelleEditor::isMidiFileName (const juce::String& path)
{
    return path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi");
}

// One usable file among those dragged is enough, as filesDropped skips the ones it does not know.
bool KorvelleEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (isMidiFileName (f) || isPresetFileName (f))
            return true;
    return false;
}

// Goes down through the children there are at the time. The parent itself is left alone, and
// children added later keep their own setting.
void KorvelleEditor::keepKeyboardFromControls (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        child->setWantsKeyboardFocus (false);
        keepKeyboardFromControls (*child);
    }
}

// Claims the keys that the computer keyboard uses, so they go no further; for the others false
// lets them pass on. The notes are handled in keyStateChanged, which is called for releases too.
bool KorvelleEditor::keyPressed (const juce::KeyPress& key)
{
    return korvelleui::ComputerKeyboard::isOwnKey (key);
}

bool KorvelleEditor::keyStateChanged (bool)
{
    return computerKeys.keysChanged();
}

// Releases no longer arrive once the focus is elsewhere, so keys held at this moment have to be
// let go here.
void KorvelleEditor::focusLost (FocusChangeType)
{
    computerKeys.releaseAll();
}

void KorvelleEditor::mouseDown (const juce::MouseEvent&)
{
    // A drop after this press is not the end of an earlier drag-out.
    midiDrag->forgetOffered();
    wavDrag->forgetOffered();
}

// Acts on the first preset or MIDI file of the list and leaves those after it. A MIDI file that
// the window itself is offering ends the drop without an import, so letting go of a drag-out over
// the window does not load the exported pattern back.
void KorvelleEditor::filesDropped (const juce::StringArray& files, int, int)
{
    for (const auto& f : files)
    {
        if (isPresetFileName (f))
        {
            loadPreset (juce::File (f));
            repaint();
            return;
        }
        if (! isMidiFileName (f))
            continue;
        const juce::File file (f);
        if (midiDrag->isOffering (file) || wavDrag->isOffering (file))
            return;
        processor.importMidiFile (file);
        repaint();
        return;
    }
}

void KorvelleEditor::tick()
{
    // Never from inside a dialog's own answer (which refreshes the window
    // too): the timer's tick comes only after that has returned.
    retiredDialog.reset();
    // Nothing is drawn for a window nobody sees (hidden or minimised); the
    // first tick after it shows again catches up.
    if (! isShowing())
        return;
    // The standalone program's window is the instrument: it takes the
    // keyboard as soon as it shows. In a host the keyboard stays the host's
    // until a click on the window.
    if (! keyboardOffered && processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        grabKeyboardFocus();
    // Set on the first tick that finds the window showing, in a host too, so tick() takes the
    // keyboard at most once.
    keyboardOffered = true;
    refresh();
}

// The snapshot is taken first because the steps below read it, and patternChanged tells the grid
// and the loop renderer whether the pattern differs from the last one.
void KorvelleEditor::refresh()
{
    const bool patternChanged = port.refresh (snapshot);
    keepLoopAhead (patternChanged);

    eye.advance();
    grid.update (patternChanged);
    pads.update();

    for (int i = 0; i < 8; ++i)
    {
        auto& button = sceneButtons[(size_t) i];
        const bool current = i == snapshot.currentScene;
        button.setToggleState (current, juce::dontSendNotification);
        // Scenes that are neither stored nor current are dimmed: 0.55 * 255 = 140.25 becomes 140.
        // Kept as a whole byte, the opacity can be compared exactly with the last one, and the
        // button is repainted when it or the queued mark has changed.
        const float opacity = snapshot.sceneUsed[i] || current ? 1.0f : 0.55f;
        const auto alpha = (juce::uint8) std::clamp ((int) std::lround (opacity * 255.0f), 0, 255);
        const bool queued = i == snapshot.pendingScene;
        if (alpha != sceneAlpha[(size_t) i] || queued != sceneQueued[(size_t) i])
        {
            sceneAlpha[(size_t) i] = alpha;
            sceneQueued[(size_t) i] = queued;
            button.setAlpha ((float) alpha / 255.0f);
            button.getProperties().set (korvelleui::LnF::kQueued, queued);
            button.repaint();
        }
    }

    for (int i = 0; i < 3; ++i)
        tryButtons[(size_t) i].setToggleState (snapshot.phrasesActive && snapshot.phraseIndex == i, juce::dontSendNotification);

    // A standalone program without an audio device plays nothing, whatever
    // it shows: the status line says so first.
    const bool silentStandalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone && ! processor.isAudioOpen();
    // A notice about a preset file stands until the engine has news: a
    // status of its own, or a pattern other than the one playing when the
    // notice was given (the view may show that one a block late).
    if (notice.shown)
    {
        // The refresh() made by notify() lands here and takes the status of that moment as the one
        // to compare with; the checks below begin with the next refresh. patternChanged alone
        // would not do, as it can announce the very pattern kept in the notice.
        if (notice.fresh)
        {
            notice.fresh = false;
            notice.status = snapshot.status;
        }
        else if (snapshot.status != notice.status
                 || (patternChanged && std::memcmp (&snapshot.pattern, &notice.pattern, sizeof (Pattern)) != 0))
        {
            notice.shown = false;
        }
    }
    const bool es = korvelleui::isSpanish();
    const juce::String words = notice.shown ? text (notice.id, es, notice.name) : korvelleui::statusWords (snapshot.status, es);
    const juce::String line = silentStandalone ? text (Text::NoAudioDevice)
                                               : words + juce::String::fromUTF8 ("  ·  ") + korvelleui::TempoReadout::textFor (snapshot.tempo);
    tempoReadout.setVisible (! silentStandalone);
    // Content::paint draws statusLine, so it is stored before the repaint is asked for. Just the
    // strip is marked, which keeps a changing status from redrawing the window.
    if (line != statusLine)
    {
        statusLine = line;
        content.repaint (place::statusStrip.bounds().getIntersection (content.getLocalBounds()));
    }

    // Picks up changes that did not come from this box, such as a program chosen by the host.
    showLoadedPreset();

    // PLAY shows the instrument's own transport, but only follows it when it
    // changes, so a click's feedback is not undone before the engine has
    // played the command.
    if (! runningSeen || snapshot.running != lastRunning)
        playButton.setToggleState (snapshot.running, juce::dontSendNotification);
    // Until this is set, the first refresh sets the button whatever lastRunning holds.
    runningSeen = true;
    lastRunning = snapshot.running;
    keysTransposeButton.setToggleState (snapshot.keysTranspose, juce::dontSendNotification);
}

void KorvelleEditor::paint (juce::Graphics& g)
{
    // The artwork only changes with the size and the language, and its glow
    // is the costliest fill of the window: it is drawn once into a picture
    // at the screen's own resolution, which every later paint copies.
    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The picture is measured in screen pixels: a window 1000 wide at a scale of 1.5 needs 1500.
    // At least 1 is kept, because an empty image would count as not valid and be built again on
    // each paint.
    const int w = std::max (1, juce::roundToInt ((float) getWidth() * physical));
    const int h = std::max (1, juce::roundToInt ((float) getHeight() * physical));
    const bool es = korvelleui::isSpanish();
    // The content's transform is not compared: it is set in resized(), so it changes together with
    // the size.
    if (! backdrop.isValid() || backdrop.getWidth() != w || backdrop.getHeight() != h || backdropSpanish != es)
    {
        // Opaque: laid on the window's picture as a plain copy, never blended.
        backdrop = juce::Image (juce::Image::RGB, w, h, false);
        backdropSpanish = es;
        juce::Graphics painter (backdrop);
        // The transforms add up: first from window units to screen pixels, then content's own
        // scale, so paintArtwork can draw in design units. The fill between them covers the whole
        // window, including an edge that content may not reach.
        painter.addTransform (juce::AffineTransform::scale (physical));
        painter.fillAll (Palette::background);
        painter.addTransform (content.getTransform());
        content.paintArtwork (painter, es);
    }
    if (physical == 1.0f)
    {
        // Only the part being painted: the framework works out a picture's
        // clip over all of the picture, whatever little of it is painted.
        const auto area = g.getClipBounds().getIntersection (backdrop.getBounds());
        if (! area.isEmpty())
            g.drawImageAt (backdrop.getClippedImage (area), area.getX(), area.getY());
    }
    else
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // The picture already holds screen pixels, so it is scaled by 1 / physical to land pixel
        // on pixel: 1500 / 1.5 = 1000. That is why the low resampling quality is enough.
        g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / physical));
    }
}

void KorvelleEditor::resized()
{
    // The smaller ratio is taken, so the whole design fits even if the window's shape is slightly
    // off. The controls keep their design bounds, and content's transform does the rest.
    const float scale = std::min ((float) getHeight() / (float) korvelleui::kDesignHeight,
                                  (float) getWidth() / (float) korvelleui::kDesignWidth);
    content.setTransform (juce::AffineTransform::scale (scale));
}

namespace
{
    // Draws the accent strip after the outline, because it lies over the frame's top edge, inset
    // by 1 px at both sides.
    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
    {
        const auto a = area.toFloat();
        g.setColour (Palette::panel);
        g.fillRoundedRectangle (a, 5.0f);
        g.setColour (Palette::outline);
        g.drawRoundedRectangle (a, 5.0f, 1.0f);
        g.setColour (Palette::terracotta);
        g.fillRect (area.getX() + 1, area.getY(), area.getWidth() - 2, 2);
        g.setColour (Palette::text);
        g.setFont (korvelleui::titleFont (15.0f));
        g.drawText (title, area.getX() + 12, area.getY() + 8, area.getWidth() - 20, 18, juce::Justification::centredLeft, true);
    }
}

// Draws in design units what stays the same between ticks. The editor's paint() calls it when it
// rebuilds the backdrop, that is, on a new size or language; something added here that varies in
// between would be shown out of date.
void KorvelleEditor::Content::paintArtwork (juce::Graphics& g, bool es) const
{
    const int w = getWidth(), h = getHeight();

    g.fillAll (Palette::background);
    // The glow ends transparent at its radius, so only the circle's bounding
    // box can change a pixel: filling just that box saves most of the most
    // expensive fill of the window.
    constexpr float glowX = 600.0f, glowY = -60.0f, glowRadius = 480.0f;
    g.setGradientFill (juce::ColourGradient (Palette::glow, glowX, glowY,
                                             Palette::background.withAlpha ((juce::uint8) 0), glowX, glowY + glowRadius, true));
    // The box runs from x 120 to 1080 and from y -540 to 420; cut to content's bounds, it starts
    // at y 0.
    g.fillRect (juce::Rectangle<float> (glowX - glowRadius, glowY - glowRadius, 2.0f * glowRadius, 2.0f * glowRadius)
                    .getIntersection (getLocalBounds().toFloat()));

    g.setColour (Palette::outline);
    g.drawRect (6, 6, w - 12, h - 12, 1);
    g.setColour (Palette::terracotta.withAlpha ((juce::uint8) 64));
    g.drawRect (10, 10, w - 20, h - 20, 1);

    g.setColour (Palette::text);
    g.setFont (korvelleui::titleFont (26.0f));
    g.drawText ("KORVELLE", place::title.bounds(), juce::Justification::centredLeft, true);
    g.setColour (Palette::terracotta);
    g.setFont (korvelleui::bodyFont (13.0f, true));
    g.drawText (juce::String::fromUTF8 ("ACID  ·  BREAKS  ·  RITUALS  ·  WARPED FUNK"), place::tagline.bounds(),
                juce::Justification::centredLeft, true);

    drawPanel (g, place::ritualPanel.bounds(), "RITUAL");
    drawPanel (g, place::livePanel.bounds(), "LIVE");

    g.setColour (Palette::dimText);
    g.setFont (korvelleui::bodyFont (13.0f, true));
    g.drawText (text (Text::FusionLabel, es), place::fusionLabel.bounds(), juce::Justification::centred, true);
    g.drawText (text (Text::ChaosLabel, es), place::chaosLabel.bounds(), juce::Justification::centred, true);
    g.drawText (text (Text::KeysPlayLabel, es), place::keysPlayLabel.bounds(), juce::Justification::centredLeft, true);

    {
        auto hint = korvelleui::withSymbolsFromSystemFont (text (Text::KeylabHint, es), korvelleui::bodyFont (13.0f, false),
                                                          Palette::dimText);
        hint.setJustification (juce::Justification::topLeft);
        hint.setWordWrap (juce::AttributedString::byWord);
        const auto area = place::keylabHint.bounds().toFloat();
        juce::TextLayout layout;
        layout.createLayout (hint, area.getWidth());
        // At most six lines fit the box; a longer hint is cut, not spilled.
        g.saveState();
        // This clip has to be undone by restoreState, or the SOUND panel and the credit below
        // would be cut to the hint's box.
        g.reduceClipRegion (place::keylabHint.bounds());
        layout.draw (g, area);
        g.restoreState();
    }

    drawPanel (g, place::soundPanel.bounds(), text (Text::SoundPanel, es));

    g.setColour (Palette::dimText);
    g.setFont (korvelleui::bodyFont (13.0f, false));
    g.drawText (text (Text::MakerCredit, es), place::credit.bounds(), juce::Justification::centredLeft, true);
}

// Draws the text that can change from tick to tick, on top of the kept artwork, so a new status
// does not cost a new backdrop. refresh() asks for this when statusLine changes.
void KorvelleEditor::Content::paint (juce::Graphics& g)
{
    // The artwork beneath comes from the editor's kept picture of it.
    g.setColour (Palette::hot);
    g.setFont (korvelleui::bodyFont (16.0f, true));
    g.drawText (editor.statusLine, place::status.bounds(), juce::Justification::centredRight, true);
}

} // namespace korvelle
