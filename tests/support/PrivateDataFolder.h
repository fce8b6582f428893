#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace korvelle::testing
{

// XDG_DATA_HOME pointed at an empty folder of the test's own, in the
// temporary folder, for as long as this lives; the user's presets then lie
// in presets(). Restores the variable and removes the folder afterwards.
struct PrivateDataFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("korvelle-data", "", false);
    juce::String earlierValue;
    bool hadEarlierValue = false;

    PrivateDataFolder()
    {
        folder.createDirectory();
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
        {
            earlierValue = old;
            hadEarlierValue = true;
        }
        setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateDataFolder()
    {
        if (hadEarlierValue)
            setenv ("XDG_DATA_HOME", earlierValue.toRawUTF8(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
        folder.deleteRecursively();
    }

    juce::File presets() const { return folder.getChildFile ("Korvelle").getChildFile ("Presets"); }
};

} // namespace korvelle::testing
