/*
 * Picks a per-user folder from the environment or the platform, without creating it or checking
 * that it exists.
 */
#include "processor/UserFolders.h"

#include <cstdlib>

namespace korvelle
{

juce::File perUserFolder (const char* xdgVariable)
{
    // A relative value falls through to the default, since juce::File needs an absolute path.
    if (const char* named = std::getenv (xdgVariable); named != nullptr && juce::File::isAbsolutePath (named))
        return juce::File (named);
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

} // namespace korvelle
