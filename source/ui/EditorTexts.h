#pragma once

#include <juce_core/juce_core.h>

namespace korvelleui
{

// Every text the editor shows that changes with the language. Button and
// label texts are capitals; panel titles and the hint are painted.
enum class Text : int
{
    Undo, Redo, Play, Summon, Drums, Acid, Melody, Sound, All, MakeMelody,
    NextPhrases, Keep, ScaleLock, KeysTranspose,
    Shape0, Shape1, Shape2, Shape3, Shape4, Shape5, Shape6, Shape7,
    Target0, Target1, Target2, Target3,
    Page0, Page1, Page2, Page3, Page4, Page5, Page6, Page7,
    FusionLabel, ChaosLabel, KeysPlayLabel, KeylabHint, SoundPanel, MakerCredit,
    LanguageButton, LanguageTip, HelpTip, DonateTip, PresetPlaceholder, NoAudioDevice,
    Options, OptionsTip, AudioSettings, SaveState, LoadState, ResetState,
    SceneTip, MidiDragTip, WavDragTip, PlayTip, StandalonePlayTip,
    PresetTip, PrevTip, NextTip, UndoTip, RedoTip, SummonTip, DrumsTip, AcidTip, MelodyTip,
    SoundTip, AllTip, ShapeTip, MakeMelodyTip, NextPhrasesTip, TryTip, KeepTip, PlayTargetTip,
    ScaleLockTip, KeysTransposeTip, PageTip, TempoTip,
    UserPresetsHeading, SavePresetItem, RenamePresetItem, DeletePresetItem,
    SavePresetTitle, RenamePresetTitle, DeletePresetTitle, NamePrompt, RenamePrompt, NameNeeded, ReplaceQuestion, DeleteQuestion,
    SaveButton, RenameButton, ReplaceButton, DeleteButton, CancelButton,
    PresetSaved, PresetLoaded, PresetRenamed, PresetDeleted, PresetRefused, PresetUnreadable,
    PresetNotSaved, PresetNotRenamed, PresetNotDeleted,
    LicenceNote,
    Count
};

// The text in the language given; the English one when spanish is false.
juce::String text (Text id, bool spanish);

// A text whose %1 stands for a name, the name put in.
juce::String text (Text id, bool spanish, const juce::String& name);

// The same in the process-wide language.
juce::String text (Text id);

// Offsets a numbered run of texts (Shape0 + 3 is Shape3).
constexpr Text operator+ (Text first, int offset) { return static_cast<Text> (static_cast<int> (first) + offset); }

} // namespace korvelleui
