/*
 * Tries candidate names until one is free, then records it so later calls pass it over.
 */
#include "FreeNames.h"

namespace korvelle
{

bool FreeNames::taken (const juce::String& name) const
{
    if (handedOut.count (name) != 0)
        return true;
    // Comes after the set lookup, so overwriting never lets one run repeat a name.
    if (overwrite)
        return false;
    return folder.getChildFile (name + ".wav").exists() || folder.getChildFile (name + ".mid").exists();
}

juce::String FreeNames::take (const juce::String& wanted)
{
    auto name = wanted;
    for (int n = 2; taken (name); ++n)
        name = wanted + "-" + juce::String (n);
    handedOut.insert (name);
    return name;
}

} // namespace korvelle
