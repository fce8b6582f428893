#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace korvelle
{

enum class Listing
{
    None,
    Presets,
    Styles,
    Params,
};

// What to render, as given on the command line.
struct RenderRequest
{
    int preset = -1; // -1: render from styles and a seed
    // A preset the user saved: its pattern and sound as they are in the file.
    juce::File presetFile;
    // Nothing asked for but defaults: the first variation is the pattern a
    // new instance starts with.
    bool firstPattern = true;
    int styleA = 0;
    int styleB = 2;
    float fusion = 0.3f;
    float chaos = 0.4f;
    int key = -1;      // -1: leave the parameter's default (or the preset's kept key)
    uint32_t seed = 1; // any 32-bit value but 0
    // Sound settings by parameter id (plain values), applied after the
    // pattern and its sounds are made, in the order given.
    std::vector<std::pair<juce::String, float>> overrides;
    int variations = 1;
    int jobs = 0; // 0: one per processor core
    juce::File folder = juce::File::getCurrentWorkingDirectory();
    bool overwrite = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    Listing listing = Listing::None;
};

// Reads the arguments; on a mistake returns false and says why in `error`
// (user input in it already made safe for a terminal).
bool parseRenderRequest (const juce::StringArray& args, RenderRequest& request, juce::String& error);

juce::String renderUsage();

// The program's name, version and licence, for --version.
juce::String versionText();

// A text fit to be shown on a terminal and read back line by line: control
// characters become escapes such as \n or \x1b, and a backslash \\.
juce::String escapedForTerminal (const juce::String& text);

} // namespace korvelle
