#pragma once

#include <juce_core/juce_core.h>

namespace korvelleui
{

// The per-user settings file: the configuration folder (XDG_CONFIG_HOME when
// set, else the platform's per-user application-data folder), then
// "Tessmoor/Korvelle.settings". Empty when no such folder can be found.
juce::File settingsFilePath();

// The process-wide interface language, true for Spanish. The first call reads
// the settings file; later calls never touch it.
bool& isSpanish();

// Sets the language for this process and stores it in the settings file,
// keeping the file's other keys. A file that cannot be written loses only the
// choice at the next start.
void setSpanish (bool spanish);

// The file operations behind the two above, on any file.
bool readSpanishFrom (const juce::File& settings);
bool writeSpanishTo (const juce::File& settings, bool spanish);

} // namespace korvelleui
