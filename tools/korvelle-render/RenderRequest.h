#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace korvelle
{

// What to render, as given on the command line.
struct RenderRequest
{
    int preset = -1; // -1: render from styles and a seed
    // Nothing asked for but defaults: the first variation is the pattern a
    // new instance starts with.
    bool firstPattern = true;
    int styleA = 0;
    int styleB = 2;
    float fusion = 0.3f;
    float chaos = 0.4f;
    int key = -1; // -1: leave the parameter's default (or the preset's kept key)
    int seed = 1;
    std::vector<std::pair<juce::String, float>> overrides; // parameter id, plain value
    int variations = 1;
    juce::File folder;
    bool help = false;
};

// Reads the arguments; on a mistake returns false and says why in `error`.
bool parseRenderRequest (const juce::StringArray& args, RenderRequest& request, juce::String& error);

juce::String renderUsage();

} // namespace korvelle
