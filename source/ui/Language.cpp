/*
 * Keeps one process-wide flag for the Spanish interface, backed by the "lang" key of an XML
 * settings file. The first isSpanish call fills the flag from the file. setSpanish changes the
 * flag first and then stores it, so the running interface follows the new choice even when the
 * write fails.
 */
#include "ui/Language.h"

#include "processor/UserFolders.h"

#include <juce_data_structures/juce_data_structures.h>

namespace korvelleui
{

namespace
{
    constexpr const char* kLangKey = "lang";

    // Both callers give PropertiesFile an explicit path, so the name and folder set here do not
    // decide which file is used.
    juce::PropertiesFile::Options fileOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Korvelle";
        options.filenameSuffix = ".settings";
        options.folderName = "Tessmoor";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        return options;
    }
}

juce::File settingsFilePath()
{
    const auto folder = korvelle::perUserFolder ("XDG_CONFIG_HOME");
    if (folder == juce::File())
        return {};
    return folder.getChildFile ("Tessmoor").getChildFile ("Korvelle.settings");
}

bool readSpanishFrom (const juce::File& settings)
{
    if (settings == juce::File() || ! settings.existsAsFile())
        return false;
    juce::PropertiesFile file (settings, fileOptions());
    // A missing key or any value other than "es" reads as false.
    return file.getValue (kLangKey, {}) == "es";
}

bool writeSpanishTo (const juce::File& settings, bool spanish)
{
    if (settings == juce::File())
        return false;
    juce::PropertiesFile file (settings, fileOptions());
    const juce::String value (spanish ? "es" : "en");
    // A choice already stored counts as success and leaves the file untouched.
    if (file.getValue (kLangKey, {}) == value && settings.existsAsFile())
        return true;
    file.setValue (kLangKey, value);
    if (! settings.getParentDirectory().createDirectory())
        return false;
    // Saving here, without waiting for the 3000 ms timer, lets the caller learn whether the write
    // worked.
    return file.saveIfNeeded();
}

bool& isSpanish()
{
    static bool spanish = readSpanishFrom (settingsFilePath());
    return spanish;
}

void setSpanish (bool spanish)
{
    isSpanish() = spanish;
    writeSpanishTo (settingsFilePath(), spanish);
}

} // namespace korvelleui
