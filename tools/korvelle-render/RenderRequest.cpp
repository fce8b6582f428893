#include "RenderRequest.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "generate/StyleDef.h"
#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"
#include "processor/ParamTable.h"

namespace korvelle
{

namespace
{
    constexpr int kMaxVariations = 999;

    // The whole text must be the number: "3x" or "" is a mistake, not 3 or 0.
    bool parseInt (const juce::String& text, int& out)
    {
        const std::string t = text.trim().toStdString();
        if (t.empty())
            return false;
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol (t.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
            return false;
        out = (int) v;
        return true;
    }

    bool parseFloat (const juce::String& text, float& out)
    {
        const std::string t = text.trim().toStdString();
        if (t.empty())
            return false;
        char* end = nullptr;
        const float v = std::strtof (t.c_str(), &end);
        if (*end != '\0' || ! std::isfinite (v))
            return false;
        out = v;
        return true;
    }

    // An entry of a list of `count`, by its number or by a name that
    // `matches (i, text)` accepts (case-insensitive). Out-of-list numbers fail.
    template <typename Matches>
    bool parseIndexOrName (const juce::String& text, int count, int& out, Matches matches)
    {
        if (parseInt (text, out))
            return out >= 0 && out < count;
        const auto name = text.trim();
        for (int i = 0; i < count; ++i)
        {
            if (matches (i, name))
            {
                out = i;
                return true;
            }
        }
        return false;
    }

    bool parseChoice (const juce::String& text, const ParamDef& def, float& out)
    {
        int index = 0;
        const bool ok = parseIndexOrName (text, def.choiceCount, index, [&] (int i, const juce::String& name) {
            return name.equalsIgnoreCase (def.choices[i]);
        });
        out = (float) index;
        return ok;
    }

    bool parseStyle (const juce::String& text, int& out)
    {
        return parseIndexOrName (text, kNumStyles, out, [] (int i, const juce::String& name) {
            return name.equalsIgnoreCase (kStyles[i].longName) || name.equalsIgnoreCase (kStyles[i].shortName);
        });
    }

    bool parsePreset (const juce::String& text, int& out)
    {
        return parseIndexOrName (text, kNumFactoryPresets, out, [] (int i, const juce::String& name) {
            const auto& p = kFactoryPresets[i];
            return name.equalsIgnoreCase (p.name) || name.equalsIgnoreCase (juce::String (p.category) + " / " + p.name);
        });
    }

    bool parseSetting (const juce::String& text, RenderRequest& request, juce::String& error)
    {
        const int eq = text.indexOfChar ('=');
        if (eq <= 0)
        {
            error = "--set needs id=value, got \"" + text + "\"";
            return false;
        }
        const auto id = text.substring (0, eq).trim();
        const auto valueText = text.substring (eq + 1);
        const int index = paramIndex (id.toRawUTF8());
        if (index < 0)
        {
            error = "unknown parameter id \"" + id + "\"";
            return false;
        }
        const auto& def = kParamDefs[index];
        float value = 0.0f;
        const bool ok = def.kind == ParamKind::Choice ? parseChoice (valueText, def, value) : parseFloat (valueText, value);
        if (! ok)
        {
            error = "\"" + valueText + "\" is not a value for " + id;
            return false;
        }
        if (value < def.min || value > def.max)
        {
            error = "value " + valueText + " for " + id + " is out of range (" + juce::String (def.min) + " to "
                    + juce::String (def.max) + ")";
            return false;
        }
        request.overrides.emplace_back (id, value);
        return true;
    }
}

juce::String renderUsage()
{
    return R"(korvelle-render: renders Korvelle patterns to a seamless WAV loop and a MIDI file.

Usage:
  korvelle-render --preset <number|name> [options]
  korvelle-render [--style-a <style>] [--style-b <style>] [--fusion <0..1>]
                  [--chaos <0..1>] [--key <C..B|0..11>] [--seed <n>] [options]

Options:
  --preset <p>        a factory preset, by number (0..42) or name, e.g. "Reese Pressure"
  --style-a <s>       style A by number (0..14) or name, e.g. "ACID" or "BREAKCORE"
  --style-b <s>       style B, as --style-a
  --fusion <x>        how far the pattern moves from style A to style B (0..1)
  --chaos <x>         amount of chaos (0..1)
  --key <k>           key, "C" .. "B" or 0..11 (a preset keeps the default key unless given)
  --seed <n>          the seed of the first variation (not 0; default 1)
  --set <id>=<value>  set a parameter after the pattern is made, e.g. --set acidCut=0.4
                      (values in the parameter's own range; choices by number or name);
                      may be given many times
  --variations <n>    how many patterns to render, each with the next seed (default 1)
  --out <folder>      where the files go (default: the instrument's export folder)
  --help              show this text

A preset renders exactly as when it is chosen in a DAW: the parameters reset,
its seeded SUMMON writes the pattern, its sound settings follow. Variation 1 of
a preset is the preset itself; variation n uses the preset's seed + n - 1.
Styles render as a SUMMON with the seed (variation n: seed + n - 1). With no
preset, styles or seed given, variation 1 is the pattern a new instance starts
with, and variation n a SUMMON with seed n - 1.

Files are named as the instrument's own exports, KORVELLE_<style>_<tempo>bpm_<time>,
with _<n> added when more than one variation is rendered. Exit status: 0 when
every file was written, 1 when a file could not be written, 2 on bad arguments.
)";
}

bool parseRenderRequest (const juce::StringArray& args, RenderRequest& request, juce::String& error)
{
    request.folder = KorvelleProcessor::exportFolder();
    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i];
        if (arg == "--help" || arg == "-h")
        {
            request.help = true;
            return true;
        }
        if (! arg.startsWith ("--"))
        {
            error = "unexpected argument \"" + arg + "\"";
            return false;
        }
        if (i + 1 >= args.size())
        {
            error = arg + " needs a value";
            return false;
        }
        const auto value = args[++i];
        bool ok = true;
        if (arg == "--preset" || arg == "--style-a" || arg == "--style-b" || arg == "--fusion" || arg == "--chaos"
            || arg == "--seed")
            request.firstPattern = false;
        if (arg == "--preset")
            ok = parsePreset (value, request.preset) || (error = "unknown preset \"" + value + "\"", false);
        else if (arg == "--style-a")
            ok = parseStyle (value, request.styleA) || (error = "unknown style \"" + value + "\"", false);
        else if (arg == "--style-b")
            ok = parseStyle (value, request.styleB) || (error = "unknown style \"" + value + "\"", false);
        else if (arg == "--fusion" || arg == "--chaos")
        {
            float& target = arg == "--fusion" ? request.fusion : request.chaos;
            ok = (parseFloat (value, target) && target >= 0.0f && target <= 1.0f)
                 || (error = arg + " must be a number from 0 to 1, got \"" + value + "\"", false);
        }
        else if (arg == "--key")
        {
            float key = 0.0f;
            ok = parseChoice (value, kParamDefs[paramIndex ("key")], key) || (error = "unknown key \"" + value + "\"", false);
            request.key = (int) key;
        }
        else if (arg == "--seed")
            ok = (parseInt (value, request.seed) && request.seed != 0) || (error = "--seed must be a whole number other than 0", false);
        else if (arg == "--variations")
            ok = (parseInt (value, request.variations) && request.variations >= 1 && request.variations <= kMaxVariations)
                 || (error = "--variations must be from 1 to " + juce::String (kMaxVariations), false);
        else if (arg == "--set")
            ok = parseSetting (value, request, error);
        else if (arg == "--out")
            request.folder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
        {
            error = "unknown option " + arg;
            ok = false;
        }
        if (! ok)
            return false;
    }
    return true;
}

} // namespace korvelle
