#pragma once

#include "engine/EditorPort.h"
#include "processor/KorvelleProcessor.h"
#include "processor/UserPresets.h"
#include "ui/ComputerKeyboard.h"
#include "ui/DragMidiButton.h"
#include "ui/EditorTexts.h"
#include "ui/EditorLayout.h"
#include "ui/EyeView.h"
#include "ui/GridView.h"
#include "ui/HelpPanel.h"
#include "ui/PadView.h"
#include "ui/PresetBox.h"
#include "ui/PresetDialog.h"
#include "ui/TempoReadout.h"
#include "ui/LnF.h"
#include "ui/LoopAhead.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace korvelle
{

// The instrument's window: one 1200 × 760 design surface scaled as a whole,
// every control bound to its parameter or posting its command through the
// editor's port, refreshed from one engine snapshot per tick.
class KorvelleEditor : public juce::AudioProcessorEditor, public juce::FileDragAndDropTarget, private juce::Timer
{
public:
    explicit KorvelleEditor (KorvelleProcessor& processor);
    ~KorvelleEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    // Any press on the window begins a new gesture (heard for every child).
    void mouseDown (const juce::MouseEvent&) override;

    // The computer keyboard plays the Keys Play target while the window has
    // the keyboard; no control takes it, so no key reaches a button.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    korvelleui::ComputerKeyboard& getComputerKeyboard() noexcept { return computerKeys; }
    korvelleui::LoopAhead& getLoopAhead() noexcept { return loopAhead; }
    // WAV drags that found no loop rendered ahead and rendered it on the spot.
    int getLoopsRenderedOnDrag() const noexcept { return loopsRenderedOnDrag; }

    // The design surface: paints the artwork, parents every control.
    class Content : public juce::Component
    {
    public:
        explicit Content (KorvelleEditor& owner) : editor (owner) {}
        void paint (juce::Graphics&) override;
        // Everything drawn beneath the controls, in design coordinates.
        void paintArtwork (juce::Graphics&, bool spanish) const;

    private:
        KorvelleEditor& editor;
    };

    Content& getContent() noexcept { return content; }
    int getSoundPage() const noexcept { return pageIndex; }
    const juce::String& getStatusLine() const noexcept { return statusLine; }

    void setSoundPage (int page);
    void applyLanguage();
    void showHelp (bool open);
    korvelleui::HelpPanel* getHelpPanel() const noexcept { return helpPanel.get(); }

    // The standalone program's window offers its menu (devices, saved state)
    // here, since a desktop's own title bar has no room for it; the footer's
    // OPTIONS button appears and calls it with itself as the menu's anchor.
    void offerOptions (std::function<void (juce::Component& anchor)> show);

    // The preset box beyond the factory presets (ids 1 ... 43): the user's
    // presets, then the three things to do with them.
    static constexpr int kFirstUserPresetId = 1001;
    static constexpr int kMaxUserPresetsShown = 1999;
    static constexpr int kSavePresetId = 3001;
    static constexpr int kRenamePresetId = 3002;
    static constexpr int kDeletePresetId = 3003;
    const std::vector<UserPreset>& getUserPresets() const noexcept { return userPresets; }

    // Each asks first (a name, whether to replace, whether to delete); the
    // answer comes through the dialog. Rename and delete act on the user's
    // preset that is loaded, and do nothing when none is.
    void savePreset();
    void renamePreset();
    void deletePreset();
    // Loads a preset file as one undoable step, or says in the status line
    // why it did not.
    void loadPreset (const juce::File& file);
    korvelleui::PresetDialog* getPresetDialog() const noexcept { return presetDialog.get(); }

    // A dropped ".mid" or ".midi" file (any case) loads into the pattern, a
    // preset file loads whole; of several, the first such file only. The file
    // this editor is dragging out is not taken back: a drag that changes its
    // mind over the window must not overwrite a track.
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    static bool isMidiFileName (const juce::String& path);
    // The timer's work: a refresh while the window is showing.
    void tick();
    // One refresh: the snapshot taken, and what changed in it repainted.
    void refresh();

private:
    void timerCallback() override { tick(); }
    void fillPresetBox();
    // The preset box shows what is loaded: a factory preset, one of the
    // user's, or the name of a preset file loaded from elsewhere.
    void showLoadedPreset();
    // The loaded preset when it is one of the user's listed: what rename and
    // delete act on.
    juce::File editablePreset();
    void ask (const korvelleui::PresetDialog::Question& question, korvelleui::PresetDialog::Answer answer);
    void closeDialog();
    // The typed name made safe; empty, with the dialog asking again, when
    // nothing usable is left of it.
    juce::String usableName (const juce::String& typed);
    void askToReplace (korvelleui::Text title, const juce::String& name, std::function<void()> replace);
    void savePresetAs (const juce::String& typed, bool replace);
    void renamePresetTo (const juce::File& file, const juce::String& typed, bool replace);
    // A line for the status line, in the language of the moment, until the
    // engine reports something new.
    void notify (korvelleui::Text id, const juce::String& name);
    static void keepKeyboardFromControls (juce::Component& parent);
    void stepPreset (int delta);
    int shownPresetId();
    void addControl (juce::Component& control, const korvelleui::Place& place, int index = 0);
    void addCommandButton (juce::TextButton& button, const korvelleui::Place& place, CommandKind kind, int target = 0);
    void configureKnob (juce::Slider& knob, int valueBoxWidth);
    void attachChoiceBox (juce::ComboBox& box, const korvelleui::Place& place, const char* paramId);
    std::unique_ptr<korvelleui::DragMidiButton> makeDragButton (bool isWav);
    juce::File writeWavForDrag();

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    KorvelleProcessor& processor;
    EditorPort port;
    EditorSnapshot snapshot;
    korvelleui::LnF lookAndFeel;
    Content content { *this };
    juce::TooltipWindow tooltips { this };

    // Header
    korvelleui::PresetBox presetBox;
    std::vector<UserPreset> userPresets;
    juce::TextButton prevButton { "<" }, nextButton { ">" }, undoButton, redoButton, playButton;
    std::unique_ptr<korvelleui::DragMidiButton> midiDrag, wavDrag;
    // Seconds of rendering per second of loop, learnt from the last WAV drag.
    double wavRenderCost = 0.1;

    // RITUAL
    juce::ComboBox styleABox, styleBBox, moodBox, keyBox;
    juce::Slider fusionKnob, chaosKnob;
    juce::TextButton summonButton, diceDrumsButton, diceAcidButton, diceMelodyButton, newSoundButton, allDiceButton;
    juce::ComboBox shapeBox;
    juce::TextButton makeMelodyButton;
    std::unique_ptr<ComboAttachment> styleAAttachment, styleBAttachment, moodAttachment, keyAttachment;
    std::unique_ptr<SliderAttachment> fusionAttachment, chaosAttachment;

    // Views: they read the snapshot of the tick and post through the port.
    korvelleui::EyeView eye { snapshot };
    korvelleui::GridView grid { port, snapshot };
    korvelleui::PadView pads { port, snapshot };
    korvelleui::TempoReadout tempoReadout { port, snapshot };

    // LIVE
    std::array<juce::TextButton, 8> sceneButtons;
    juce::TextButton nextPhrasesButton;
    std::array<juce::TextButton, 3> tryButtons;
    juce::TextButton keepButton;
    juce::ComboBox playTargetBox;
    juce::ToggleButton scaleLockButton, keysTransposeButton;
    std::unique_ptr<ComboAttachment> playTargetAttachment;
    std::unique_ptr<ButtonAttachment> scaleLockAttachment;

    // SOUND
    std::array<juce::TextButton, 8> pageButtons;
    std::array<juce::Slider, 8> pageKnobs;
    std::array<juce::Label, 8> pageLabels;
    std::array<std::unique_ptr<SliderAttachment>, 8> pageAttachments;
    int pageIndex = 0;

    // Footer
    juce::TextButton languageButton, helpButton { "?" }, donateButton, optionsButton;
    std::function<void (juce::Component&)> showOptions;

    std::unique_ptr<korvelleui::HelpPanel> helpPanel;
    // A dialog answered is taken off the window at once but destroyed at the
    // next tick: its answer may still be running.
    std::unique_ptr<korvelleui::PresetDialog> presetDialog, retiredDialog;
    struct Notice
    {
        bool shown = false;
        bool fresh = false; // not yet through a refresh
        korvelleui::Text id {};
        juce::String name;
        EngineStatus status {};
        Pattern pattern {}; // what played when it was given
    } notice;
    korvelleui::ComputerKeyboard computerKeys { [this] (int note, bool on) { processor.playNote (note, on); } };

    // The WAV loop, rendered ahead after each change of the pattern or the
    // sound: one quiet tick after the last change, from copies.
    korvelleui::LoopAhead loopAhead;
    std::array<std::atomic<float>*, kNumParams> parameterValues {};
    std::array<float, kNumParams> seenParameters {};
    double seenHostTempo = 0.0;
    bool loopStale = true;
    int loopsRenderedOnDrag = 0;
    korvelleui::LoopAhead::Source liveLoopSource();
    void keepLoopAhead (bool patternChanged);
    juce::String statusLine;
    juce::Image backdrop;
    bool backdropSpanish = false;
    std::array<juce::uint8, 8> sceneAlpha {};
    std::array<bool, 8> sceneQueued {};
    bool runningSeen = false;
    bool keyboardOffered = false;
    bool lastRunning = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelleEditor)
};

} // namespace korvelle
