#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvelle
{

class KorvelleProcessor;

// The user's own presets: each a file holding the whole saved state (the
// block a host keeps in its project, pattern and scenes included), kept in
// the user's data folder, named after the preset.
constexpr const char* kPresetFileExtension = ".korvellepreset";
// Long enough for any name a person types; short enough for every file system.
constexpr int kMaxPresetNameLength = 64;

// $XDG_DATA_HOME/Korvelle/Presets, else the per-user application-data folder's
// Korvelle/Presets. Not created here.
juce::File userPresetFolder();

// A name fit to be a file name on every system: no path separators or
// characters Windows refuses, no control characters, no leading dots, no
// trailing dots or spaces, no device name (CON, NUL, ...), at most
// kMaxPresetNameLength characters. Empty when nothing usable is left.
juce::String sanitizedPresetName (const juce::String& typed);

// The preset file of that (sanitised) name in the folder.
juce::File presetFileFor (const juce::File& folder, const juce::String& name);
juce::String presetNameOf (const juce::File& file);
bool isPresetFileName (const juce::String& path);

struct UserPreset
{
    juce::String name;
    juce::File file;
};

// The folder's preset files, by name as a person sorts them.
std::vector<UserPreset> listUserPresets (const juce::File& folder);

enum class PresetFileResult
{
    Done,
    BadName,     // nothing usable in the name
    Exists,      // a preset of that name is there and replacing was not asked for
    Failed,      // the file system refused
    Unreadable,  // no such file, or it could not be read
    NotAPreset,  // damaged, or another program's file: nothing was changed
};

// Writes the processor's whole state into a new file of the name, or over
// an existing one only when `replace` is given; the file appears whole.
PresetFileResult savePresetFile (KorvelleProcessor& processor, const juce::File& file, bool replace);

// Loads a preset file into the processor as one undoable step; a file that
// is not wholly one of ours changes nothing.
PresetFileResult loadPresetFile (KorvelleProcessor& processor, const juce::File& file);

// Gives a preset file a new name in its folder; over an existing preset only
// when `replace` is given. `renamed` is the file it now is.
PresetFileResult renamePresetFile (const juce::File& file, const juce::String& newName, bool replace, juce::File& renamed);

PresetFileResult deletePresetFile (const juce::File& file);

} // namespace korvelle
