/*
 * Turns the command line into a checked RenderRequest or one error text, and holds the usage,
 * version and escaping texts that go with it. A first walk over the arguments looks only for help
 * and version. If neither is there, a second walk splits each argument into option and value and
 * hands them to a Parser, which writes converted values straight into the request and records in
 * `given` how each option arrived. Options are checked against each other after the last argument,
 * so a clash is found whichever came first. The first mistake ends the parse, and the request may
 * then be partly filled.
 */
#include "RenderRequest.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "generate/StyleDef.h"
#include "processor/FactoryPresets.h"
#include "processor/ParamTable.h"

namespace korvelle
{

namespace
{
    // Both limits serve the check and its error text, so a changed value shows up in both.
    constexpr int kMaxVariations = 999;
    constexpr int kMaxJobs = 256;

    // Text is escaped before it is quoted, so a control character in an argument appears in the
    // error as an escape.
    juce::String quoted (const juce::String& text) { return "\"" + escapedForTerminal (text) + "\""; }

    // The whole text must be the number: "3x" or "" is a mistake, not 3 or 0.
    bool parseWhole (const juce::String& text, long long low, long long high, long long& out)
    {
        const std::string t = text.trim().toStdString();
        // strtoll reads an empty text as 0 and leaves `end` on the terminator, which the test
        // below would accept, so it is refused here. A leading plus is refused as well, though
        // strtoll would take it.
        if (t.empty() || t[0] == '+')
            return false;
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it on success, so a leftover error
        // would make a good number fail.
        errno = 0;
        const long long v = std::strtoll (t.c_str(), &end, 10);
        // `end` rests on the first character not read, so "12x" fails at the x. "4294967296" given
        // as a seed reads whole without overflow and fails only against `high`, 4294967295.
        if (*end != '\0' || errno != 0 || v < low || v > high)
            return false;
        out = v;
        return true;
    }

    // The bounds are ints, so the narrowing cast cannot lose anything. On failure `out` keeps its
    // old value.
    bool parseInt (const juce::String& text, int low, int high, int& out)
    {
        long long v = 0;
        if (! parseWhole (text, low, high, v))
            return false;
        out = (int) v;
        return true;
    }

    bool parseUnit (const juce::String& text, float& out)
    {
        const std::string t = text.trim().toStdString();
        if (t.empty())
            return false;
        char* end = nullptr;
        const float v = std::strtof (t.c_str(), &end);
        // The finite test is there for NaN: strtof reads "nan" whole, and NaN is neither below 0
        // nor above 1. "35%" fails because strtof stops at the percent sign.
        if (*end != '\0' || ! std::isfinite (v) || v < 0.0f || v > 1.0f)
            return false;
        out = v;
        return true;
    }

    // An entry of a list of `count`, by its number or by a name that
    // `matches (i, text)` accepts (case-insensitive). Out-of-list numbers fail.
    template <typename Matches>
    bool parseIndexOrName (const juce::String& text, int count, int& out, Matches matches)
    {
        // The number is tried first, so a name that is itself a number within the list is taken as
        // an index. With a count of 15, "14" gives 14, while "15" fails here and is then compared
        // as a name.
        if (parseInt (text, 0, count - 1, out))
            return true;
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

    // Either of a style's two names will do, and the earliest entry that matches wins.
    bool parseStyle (const juce::String& text, int& out)
    {
        return parseIndexOrName (text, kNumStyles, out, [] (int i, const juce::String& name) {
            return name.equalsIgnoreCase (kStyles[i].longName) || name.equalsIgnoreCase (kStyles[i].shortName);
        });
    }

    // Two presets with the same name are told apart by the "category / name" form; the plain name
    // finds the earlier one.
    bool parsePreset (const juce::String& text, int& out)
    {
        return parseIndexOrName (text, kNumFactoryPresets, out, [] (int i, const juce::String& name) {
            const auto& p = kFactoryPresets[i];
            return name.equalsIgnoreCase (p.name) || name.equalsIgnoreCase (juce::String (p.category) + " / " + p.name);
        });
    }

    juce::String choiceList (const ParamDef& def)
    {
        juce::StringArray names;
        for (int i = 0; i < def.choiceCount; ++i)
            names.add (def.choices[i]);
        return names.joinIntoString (", ");
    }

    struct Option
    {
        const char* name;
        // Decides in both walks whether the next argument is a value or an option of its own, so a
        // wrong flag here shifts the reading of what follows.
        bool takesValue;
    };

    // A new option needs an entry here and a branch in Parser::take(); without the branch it would
    // be accepted and change nothing.
    constexpr Option kOptions[] = {
        { "--preset", true },   { "--preset-file", true }, { "--style-a", true }, { "--style-b", true },    { "--fusion", true },
        { "--chaos", true },    { "--key", true },     { "--seed", true },       { "--set", true },
        { "--variations", true }, { "--out", true },   { "--jobs", true },       { "--list", true },
        { "--overwrite", false }, { "--quiet", false }, { "--help", false },     { "--version", false },
    };

    // The match is exact and case-sensitive, with no abbreviations: "--var" is unknown.
    const Option* findOption (const juce::String& name)
    {
        for (const auto& o : kOptions)
            if (name == o.name)
                return &o;
        return nullptr;
    }

    // What the pattern is made from; a preset brings all of these itself.
    constexpr const char* kRecipeOptions[] = { "--style-a", "--style-b", "--fusion", "--chaos", "--seed" };

    // Parameters a SUMMON reads, each the same as its own option.
    const std::map<std::string, const char*> kRecipeParameters = {
        { "styleA", "--style-a" }, { "styleB", "--style-b" }, { "fusion", "--fusion" }, { "chaos", "--chaos" }, { "key", "--key" },
    };

    // Parameters no render can show: a SUMMON chooses its feel from the styles
    // and its lead density from the style it picks.
    const std::map<std::string, const char*> kParametersWithoutEffect = {
        { "mood", "the styles choose the feel of every pattern they make" },
        { "density", "a new pattern takes its melody density from its styles (Density shapes MAKE MELODY only)" },
    };

    // Holds the caller's request and error by reference, so both must outlive it. The methods that
    // return bool give true to go on and false once `error` is set.
    struct Parser
    {
        RenderRequest& request;
        juce::String& error;
        std::map<juce::String, juce::String> given; // option -> how it was given

        // Returning false allows `parseStyle (...) || fail (...)`, where the message is built only
        // when the parse fails.
        bool fail (const juce::String& why)
        {
            error = why;
            return false;
        }

        // Each option once: a second value would leave the first unused.
        bool note (const juce::String& option, const juce::String& as)
        {
            const auto it = given.find (option);
            if (it != given.end())
                return fail (option + " is given twice (" + it->second + " and " + as + ")");
            given[option] = as;
            return true;
        }

        bool takeRecipe (const juce::String& option, const juce::String& value)
        {
            // Cleared even when the value equals the default: "--seed 1" asks for seed 1, while
            // giving nothing asks for the starting pattern.
            request.firstPattern = false;
            if (option == "--style-a" || option == "--style-b")
            {
                int& target = option == "--style-a" ? request.styleA : request.styleB;
                return parseStyle (value, target) || fail ("unknown style " + quoted (value) + " (see --list styles)");
            }
            if (option == "--fusion" || option == "--chaos")
            {
                float& target = option == "--fusion" ? request.fusion : request.chaos;
                return parseUnit (value, target) || fail (option + " must be a number from 0 to 1, got " + quoted (value));
            }
            // Whatever is not a style, fusion or chaos is read as the seed, so a new entry in
            // kRecipeOptions needs its own branch above.
            long long seed = 0;
            // Starting at 1 keeps out 0, which is not a valid seed, and ending at UINT32_MAX lets
            // the cast below keep the whole value.
            if (! parseWhole (value, 1, UINT32_MAX, seed))
                return fail ("--seed must be a whole number from 1 to 4294967295, got " + quoted (value));
            request.seed = (uint32_t) seed;
            return true;
        }

        // Unlike takeRecipe(), this leaves firstPattern as it is, so a key given alone still
        // counts as asking for the starting pattern.
        bool takeKey (const juce::String& value)
        {
            const auto& def = kParamDefs[paramIndex ("key")];
            float key = 0.0f;
            if (! paramValueFromText (def, value.toStdString(), key) || key < def.min || key > def.max)
                return fail ("unknown key " + quoted (value) + ": one of " + choiceList (def) + ", or 0 to 11");
            request.key = (int) key;
            return true;
        }

        bool takeSetting (const juce::String& text)
        {
            const int eq = text.indexOfChar ('=');
            // indexOfChar gives -1 when there is no '=' and 0 when the id is empty; both are
            // refused. For "acidCut=35%" it gives 7, so the id is "acidCut" and the value text
            // "35%".
            if (eq <= 0)
                return fail ("--set needs id=value, got " + quoted (text));
            const auto id = text.substring (0, eq).trim();
            const auto valueText = text.substring (eq + 1);
            const int index = paramIndex (id.toRawUTF8());
            if (index < 0)
                return fail ("unknown parameter id " + quoted (id) + " (see --list params)");
            const auto idText = id.toStdString();
            // Tested before the value is read, so these ids are refused whatever value comes with
            // them.
            if (const auto it = kParametersWithoutEffect.find (idText); it != kParametersWithoutEffect.end())
                return fail ("--set " + id + " would change nothing in these files: " + it->second);
            if (const auto it = kRecipeParameters.find (idText); it != kRecipeParameters.end())
            {
                const juce::String option (it->second);
                // Recorded under the option's name, not the id, so `--chaos 0.2 --set chaos=0.5`
                // is caught as given twice, and contradictions() treats it just like --chaos.
                if (! note (option, "--set " + id))
                    return false;
                return option == "--key" ? takeKey (valueText) : takeRecipe (option, valueText);
            }
            // The key includes the id, so several --set options can stand together as long as they
            // name different parameters.
            if (! note ("--set " + id, "--set " + id))
                return false;

            const auto& def = kParamDefs[index];
            float value = 0.0f;
            if (! paramValueFromText (def, valueText.toStdString(), value))
            {
                if (def.kind == ParamKind::Choice)
                    return fail (quoted (valueText) + " is not a value for " + id + ": one of " + choiceList (def));
                // The sample text is made from the parameter's own default, so it shows the
                // notation that belongs to this parameter.
                return fail (quoted (valueText) + " is not a value for " + id + ": a number from " + juce::String (def.min)
                             + " to " + juce::String (def.max) + " or a text the instrument shows, such as "
                             + quoted (juce::String (paramValueToText (def.id, def.min, def.max, def.defaultValue))));
            }
            // Parameters that are not Float must also be whole: 2.5 for a choice is refused with
            // this same message even when it lies between min and max.
            if (value < def.min || value > def.max || (def.kind != ParamKind::Float && value != std::floor (value)))
                return fail ("value " + quoted (valueText) + " for " + id + " is out of range ("
                             + juce::String (def.min) + " to " + juce::String (def.max) + ")");
            // The recipe parameters have returned above, so no style, fusion, chaos or key ends up
            // in the overrides.
            request.overrides.emplace_back (id, value);
            return true;
        }

        bool take (const juce::String& option, const juce::String& value)
        {
            // --set goes around the note() below because takeSetting() records one key per
            // parameter; noted here, a second --set would be refused as a repeat.
            if (option == "--set")
                return takeSetting (value);
            if (! note (option, option))
                return false;
            if (option == "--preset")
            {
                request.firstPattern = false;
                return parsePreset (value, request.preset) || fail ("unknown preset " + quoted (value) + " (see --list presets)");
            }
            if (option == "--preset-file")
            {
                request.firstPattern = false;
                if (value.isEmpty())
                    return fail ("--preset-file needs a file");
                // getChildFile() keeps an absolute path as it is and resolves a relative one
                // against the current folder.
                request.presetFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
                // existsAsFile() is false for a folder too, so a directory given here is reported
                // as no preset file.
                if (! request.presetFile.existsAsFile())
                    return fail ("no preset file " + quoted (request.presetFile.getFullPathName()));
                return true;
            }
            if (option == "--key")
                return takeKey (value);
            for (const char* recipe : kRecipeOptions)
                if (option == recipe)
                    return takeRecipe (option, value);
            if (option == "--variations")
                return parseInt (value, 1, kMaxVariations, request.variations)
                       || fail ("--variations must be from 1 to " + juce::String (kMaxVariations) + ", got " + quoted (value));
            // The default of 0, one job per core, cannot be typed because the range starts at 1;
            // leaving the option out is the way to get it.
            if (option == "--jobs")
                return parseInt (value, 1, kMaxJobs, request.jobs)
                       || fail ("--jobs must be from 1 to " + juce::String (kMaxJobs) + ", got " + quoted (value));
            if (option == "--out")
            {
                // `--out=` arrives as an empty value, which would resolve to the current folder
                // itself. Whether the folder exists is not checked at this point.
                if (value.isEmpty())
                    return fail ("--out needs a folder");
                request.folder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
                return true;
            }
            if (option == "--list")
            {
                const std::pair<const char*, Listing> lists[] = {
                    { "presets", Listing::Presets }, { "styles", Listing::Styles }, { "params", Listing::Params }
                };
                // The comparison is exact, so "Styles" is refused, unlike style and preset names,
                // which ignore case.
                for (const auto& [name, listing] : lists)
                    if (value == name)
                    {
                        request.listing = listing;
                        return true;
                    }
                return fail ("--list takes presets, styles or params, not " + quoted (value));
            }
            // --help and --version have no branch, since parseRenderRequest() returns before this
            // stage when either is found.
            if (option == "--overwrite")
                request.overwrite = true;
            else if (option == "--quiet")
                request.quiet = true;
            return true;
        }

        bool contradictions()
        {
            // A default-constructed File stands for no --preset-file.
            if (request.presetFile != juce::File())
            {
                if (request.preset >= 0)
                    return fail ("--preset and --preset-file each bring a whole sound and pattern: give one of them");
                // Spelled out instead of using kRecipeOptions because --key counts here too: a
                // factory preset may be given another key, a preset file may not. The error
                // repeats how the option was typed, so `--set key=3` is reported as "--set key".
                for (const char* recipe : { "--style-a", "--style-b", "--fusion", "--chaos", "--seed", "--key" })
                    if (const auto it = given.find (recipe); it != given.end())
                        return fail ("--preset-file brings its own pattern and sound, so " + it->second
                                     + " cannot be given with it");
                if (request.variations > 1)
                    return fail ("a preset file holds one pattern: --variations cannot be given with --preset-file");
            }
            if (request.preset >= 0)
                for (const char* recipe : kRecipeOptions)
                    if (const auto it = given.find (recipe); it != given.end())
                        return fail ("--preset brings its own styles, fusion, chaos and seed, so " + it->second
                                     + " cannot be given with it");
            // --list has an entry in `given` itself, so a size above 1 means something else came
            // with it, even just --quiet.
            if (request.listing != Listing::None && given.size() > 1)
                return fail ("--list prints a list and renders nothing: give it on its own");
            return true;
        }
    };
}

juce::String escapedForTerminal (const juce::String& text)
{
    juce::String out;
    // Goes by characters, not bytes, so the control range 0x80 to 0x9f is tested on code points
    // and the bytes of an accented letter are not mistaken for it.
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Without this, a backslash followed by the letter n would look the same as an escaped
        // newline. The named escapes come before the range test, which would write a newline as
        // \x0a; padding there keeps two digits, so 7 becomes \x07.
        if (c == '\\')
            out << "\\\\";
        else if (c == '\n')
            out << "\\n";
        else if (c == '\t')
            out << "\\t";
        else if (c == '\r')
            out << "\\r";
        else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
            out << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            out << juce::String::charToString (c);
    }
    return out;
}

juce::String renderUsage()
{
    // The preset and style ranges in this text are typed by hand, while the parser takes its
    // limits from kNumFactoryPresets and kNumStyles, so a change to either table needs an edit
    // here. In a raw string the backslashes print as they stand.
    return R"(korvelle-render: renders Korvelle patterns to a seamless WAV loop and a MIDI file.

Usage:
  korvelle-render --preset <number|name> [options]
  korvelle-render [--style-a <style>] [--style-b <style>] [--fusion <0..1>]
                  [--chaos <0..1>] [--key <key>] [--seed <n>] [options]
  korvelle-render --preset-file <file> [--set <id>=<value>] [options]
  korvelle-render --list presets|styles|params

Pattern:
  --preset <p>        a factory preset, by number (0..42) or name, e.g. "Reese Pressure";
                      it brings its own styles, fusion, chaos and seed
  --preset-file <f>   a preset saved in the instrument (a .korvellepreset file): its
                      pattern and sound exactly as saved
  --style-a <s>       style A by number (0..14) or name, e.g. "ACID" or "BREAKCORE"
  --style-b <s>       style B, as --style-a
  --fusion <x>        how far the pattern moves from style A to style B (0..1)
  --chaos <x>         amount of chaos (0..1)
  --key <k>           key, "C" .. "B" or 0..11 (a preset keeps the default key unless given)
  --seed <n>          the seed of the first variation, 1..4294967295 (default 1)
  --variations <n>    how many different patterns to render (default 1)

Sound:
  --set <id>=<value>  set a parameter, e.g. --set acidCut=0.4, --set acidCut=35%,
                      --set bassTune="+3.0 st", --set echoTime=1.5/16, --set leadMode="VOX FORMANT";
                      values in the parameter's own range or as the instrument shows them;
                      may be given for many parameters. styleA, styleB, fusion, chaos and key
                      are the options above and shape the pattern.

Output:
  --out <folder>      where the files go (default: the current folder)
  --overwrite         replace files of the same name (default: choose a free name)
  --jobs <n>          variations rendered at once (default: one per processor core)
  --quiet             no progress on standard error

  --list <what>       list the presets (the factory ones, then the user's own files),
                      the styles or the parameters (id, range, default, values)
  --version           show the version
  --help              show this text

Options may also be written --option=value.

A preset renders exactly as when it is chosen in a DAW: the parameters reset,
its seeded SUMMON writes the pattern, its sound settings follow. Variation 1 of
a preset is the preset itself; later ones take the next seeds. Styles render as
a SUMMON with the seed, then the next seeds. With no preset, styles or seed
given, variation 1 is the pattern a new instance starts with. A seed that
would give a pattern already rendered is passed over.

Files are named KORVELLE_<style>_<tempo>bpm_<preset, file or seed>_<key>[_v<n>].wav and
.mid; a name already taken gets -2, -3, ... unless --overwrite is given. Names
are claimed before rendering, so renderers writing into one folder at once never
share one. Each file appears whole: it is written under a temporary name first.
Standard output lists the files written, one per line (control characters and
backslashes in a path written as escapes such as \n and \\); progress and
errors go to standard error. Exit status: 0 when every file was written and
listed, 1 when something could not be written or rendered, 2 on bad arguments
(a preset file that is damaged or not one of the instrument's included).
Stopped by SIGINT or SIGTERM, it removes what is unfinished, lists what was
written and exits with 130 or 143.
)";
}

juce::String versionText()
{
    // The juce::String around the version is what lets + join the pieces, as two plain literals
    // cannot be added.
    return "korvelle-render " + juce::String (JucePlugin_VersionString) + "\n"
           "Licence GPL-3.0-or-later: GNU GPL version 3 or later <https://www.gnu.org/licenses/gpl-3.0.html>.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

namespace
{
    // A short form must be the whole argument: "-hq" is not split and ends as an unexpected
    // argument. Both walks use this, so they agree on what counts as help.
    juce::String longForm (const juce::String& arg)
    {
        if (arg == "-h")
            return "--help";
        if (arg == "-q")
            return "--quiet";
        return arg;
    }

    // Asking for help or the version wins over everything else given, wherever
    // it stands: the arguments are walked as options and their values (so
    // "--out --help" names a folder), without judging any of them yet.
    void findHelpOrVersion (const juce::StringArray& args, RenderRequest& request)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            // An argument such as `--out=x` is not found in the table because it is looked up
            // whole; nothing is skipped then, which fits, as its value is already inside it.
            const auto arg = longForm (args[i]);
            if (arg == "--help")
                request.help = true;
            else if (arg == "--version")
                request.version = true;
            else if (const auto* option = findOption (arg); option != nullptr && option->takesValue)
                ++i;
        }
    }
}

bool parseRenderRequest (const juce::StringArray& args, RenderRequest& request, juce::String& error)
{
    findHelpOrVersion (args, request);
    // Returns before anything else is judged, so `--seed abc --help` succeeds and the other fields
    // stay as the caller passed them.
    if (request.help || request.version)
        return true;

    Parser parser { request, error, {} };
    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = longForm (args[i]);
        if (! arg.startsWith ("--"))
            return parser.fail ("unexpected argument " + quoted (arg) + " (options begin with --; see --help)");

        // Only the first '=' splits, so `--set=acidCut=0.4` gives the name "--set" and the value
        // "acidCut=0.4".
        const int eq = arg.indexOfChar ('=');
        const auto name = eq > 0 ? arg.substring (0, eq) : arg;
        const auto* option = findOption (name);
        if (option == nullptr)
            return parser.fail ("unknown option " + quoted (name) + " (see --help)");
        juce::String value;
        if (option->takesValue)
        {
            // Without an '=' the next argument is consumed as it stands, even if it looks like an
            // option: `--out -q` names a folder "-q". findHelpOrVersion() skips the same argument,
            // which keeps the two walks in step.
            if (eq > 0)
                value = arg.substring (eq + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return parser.fail (name + " needs a value");
        }
        else if (eq > 0)
        {
            return parser.fail (name + " takes no value");
        }

        if (! parser.take (name, value))
            return false;
    }
    return parser.contradictions();
}

} // namespace korvelle
