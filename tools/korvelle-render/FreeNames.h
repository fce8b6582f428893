#pragma once

#include <juce_core/juce_core.h>

#include <set>

namespace korvelle
{

// Hands out file names (without extension) in one folder so that no render
// replaces a file silently: a name whose .wav or .mid exists already, or that
// this run has handed out, becomes name-2, name-3, ... With `overwrite`,
// existing files may be replaced, but this run still never writes one name twice.
class FreeNames
{
public:
    FreeNames (juce::File into, bool mayOverwrite) : folder (std::move (into)), overwrite (mayOverwrite) {}

    juce::String take (const juce::String& wanted);

private:
    bool taken (const juce::String& name) const;

    juce::File folder;
    bool overwrite;
    std::set<juce::String> handedOut;
};

} // namespace korvelle
