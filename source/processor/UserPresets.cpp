// The user's presets as files: the saved state a host would keep, in a
// folder of the user's own, so a sound outlives any one project.
#include "processor/UserPresets.h"

#include "processor/KorvelleProcessor.h"
#include "processor/StateBlockGuard.h"
#include "processor/UserFolders.h"

#include <algorithm>

namespace korvelle
{

namespace
{
    // Characters no file name may hold on one system or another.
    constexpr const char* kRefusedCharacters = "/\\:*?\"<>|";

    bool isDeviceName (const juce::String& name)
    {
        // Windows opens a device, not a file, for these, whatever the extension.
        static const juce::StringArray devices { "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5",
                                                 "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4",
                                                 "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };
        return devices.contains (name, true);
    }

    // A whole saved state is some 55 KB; a file far beyond that is not one.
    constexpr juce::int64 kMaxPresetFileBytes = (juce::int64) kMaxStateXmlBytes + 16;
}

juce::File userPresetFolder()
{
    const auto data = perUserFolder ("XDG_DATA_HOME");
    if (data == juce::File())
        return {};
    return data.getChildFile ("Korvelle").getChildFile ("Presets");
}

juce::String sanitizedPresetName (const juce::String& typed)
{
    juce::String name;
    for (auto p = typed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            name << ' ';
        else if (juce::String (kRefusedCharacters).containsChar (c))
            name << '-';
        else
            name << juce::String::charToString (c);
    }
    // Runs of blanks become one, so a pasted line break leaves one space.
    while (name.contains ("  "))
        name = name.replace ("  ", " ");
    name = name.trimStart().trimCharactersAtStart (". ");
    name = name.substring (0, kMaxPresetNameLength);
    name = name.trimCharactersAtEnd (". ");
    if (isDeviceName (name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase()))
        name = "_" + name;
    return name;
}

juce::File presetFileFor (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + kPresetFileExtension);
}

juce::String presetNameOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

bool isPresetFileName (const juce::String& path)
{
    return path.endsWithIgnoreCase (kPresetFileExtension);
}

std::vector<UserPreset> listUserPresets (const juce::File& folder)
{
    std::vector<UserPreset> presets;
    if (folder == juce::File() || ! folder.isDirectory())
        return presets;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + kPresetFileExtension))
    {
        // Hidden files are the system's or a half-written one's.
        const auto name = presetNameOf (file);
        if (! file.isHidden() && name.isNotEmpty())
            presets.push_back ({ name, file });
    }
    std::sort (presets.begin(), presets.end(), [] (const UserPreset& a, const UserPreset& b) {
        const int order = a.name.compareNatural (b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return presets;
}

PresetFileResult savePresetFile (KorvelleProcessor& processor, const juce::File& file, bool replace)
{
    if (sanitizedPresetName (presetNameOf (file)).isEmpty())
        return PresetFileResult::BadName;
    if (file.exists() && ! replace)
        return PresetFileResult::Exists;
    if (file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return PresetFileResult::Failed;

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Written beside the file under a hidden name of its own and moved over
    // it: a preset is never left half written, nor an old one half replaced,
    // and the listing never offers the unfinished one.
    const auto temporary = file.getParentDirectory().getNonexistentChildFile (".korvelle-saving", ".tmp", false);
    if (! temporary.replaceWithData (state.getData(), state.getSize()) || ! temporary.moveFileTo (file))
    {
        temporary.deleteFile();
        return PresetFileResult::Failed;
    }
    return PresetFileResult::Done;
}

PresetFileResult loadPresetFile (KorvelleProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile())
        return PresetFileResult::Unreadable;
    if (file.getSize() > kMaxPresetFileBytes)
        return PresetFileResult::NotAPreset;
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return PresetFileResult::Unreadable;
    if (! processor.loadPresetState (data.getData(), data.getSize()))
        return PresetFileResult::NotAPreset;
    processor.setLoadedPresetFile (file);
    return PresetFileResult::Done;
}

PresetFileResult renamePresetFile (const juce::File& file, const juce::String& newName, bool replace, juce::File& renamed)
{
    const auto name = sanitizedPresetName (newName);
    if (name.isEmpty())
        return PresetFileResult::BadName;
    if (! file.existsAsFile())
        return PresetFileResult::Unreadable;
    const auto target = presetFileFor (file.getParentDirectory(), name);
    renamed = file;
    if (target == file)
        return PresetFileResult::Done;
    if (target.exists() && ! replace)
        return PresetFileResult::Exists;
    if (target.isDirectory() || ! file.moveFileTo (target))
        return PresetFileResult::Failed;
    renamed = target;
    return PresetFileResult::Done;
}

PresetFileResult deletePresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return PresetFileResult::Unreadable;
    return file.deleteFile() ? PresetFileResult::Done : PresetFileResult::Failed;
}

juce::File KorvelleProcessor::getLoadedPresetFile()
{
    const juce::ScopedLock order (soundOrder);
    return loadedPresetFile;
}

void KorvelleProcessor::setLoadedPresetFile (const juce::File& file)
{
    const juce::ScopedLock order (soundOrder);
    loadedPresetFile = file;
}

} // namespace korvelle
