/*
 * Builds the text printed when a listing is asked for instead of a render. The request selects one
 * builder, which walks a table the processor also uses, so an entry added there is listed with no
 * change here. User presets are looked up in their folder on each call, and their names and paths
 * are escaped for the terminal.
 */
#include "RenderListings.h"

#include "generate/StyleDef.h"
#include "processor/FactoryPresets.h"
#include "processor/ParamTable.h"
#include "processor/UserPresets.h"

#include <cmath>

namespace korvelle
{

namespace
{
    juce::String number (float v)
    {
        // Whole values leave here first, because the trimming below would turn "10.000" into "10."
        // with a bare point.
        if (v == std::floor (v))
            return juce::String ((int) v);
        // 0.25 becomes "0.250", then "0.25".
        return juce::String (v, 3).trimCharactersAtEnd ("0");
    }

    juce::String presets()
    {
        juce::String out;
        // The number shown is the index into kFactoryPresets, which is also how a render request
        // picks its preset; user presets show "-" because they have none.
        for (int i = 0; i < kNumFactoryPresets; ++i)
            out << juce::String (i).paddedLeft (' ', 2) << "  " << kFactoryPresets[i].category << " / " << kFactoryPresets[i].name << "\n";
        // The user's own, for --preset-file: the name, then the file.
        for (const auto& preset : listUserPresets (userPresetFolder()))
            out << "  -  USER / " << escapedForTerminal (preset.name) << "  " << escapedForTerminal (preset.file.getFullPathName()) << "\n";
        return out;
    }

    juce::String styles()
    {
        juce::String out;
        for (int i = 0; i < kNumStyles; ++i)
            out << juce::String (i).paddedLeft (' ', 2) << "  " << juce::String (kStyles[i].longName).paddedRight (' ', 16)
                << kStyles[i].shortName << "\n";
        return out;
    }

    juce::String params()
    {
        juce::String out;
        for (const auto& def : kParamDefs)
        {
            out << juce::String (def.id).paddedRight (' ', 12) << juce::String (def.name).paddedRight (' ', 14);
            switch (def.kind)
            {
                case ParamKind::Choice:
                {
                    juce::StringArray names;
                    for (int i = 0; i < def.choiceCount; ++i)
                        names.add (juce::String (i) + " " + def.choices[i]);
                    // A choice's default is stored as a float but is an index, so it must lie
                    // within 0 to choiceCount - 1.
                    out << "choice, default " << def.choices[(int) def.defaultValue] << ": " << names.joinIntoString (", ");
                    break;
                }
                case ParamKind::Toggle:
                    out << "on/off, default " << (def.defaultValue > 0.5f ? "on" : "off");
                    break;
                case ParamKind::Float:
                    // Range and default are bare numbers; the brackets repeat the default as
                    // paramValueToText words it.
                    out << number (def.min) << " to " << number (def.max) << ", default " << number (def.defaultValue)
                        << " (" << paramValueToText (def.id, def.min, def.max, def.defaultValue) << ")";
                    break;
            }
            out << "\n";
        }
        return out;
    }
}

juce::String listingText (Listing what)
{
    switch (what)
    {
        case Listing::Presets: return presets();
        case Listing::Styles:  return styles();
        case Listing::Params:  return params();
        // None yields an empty string; main asks only for real listings.
        case Listing::None:    break;
    }
    return {};
}

} // namespace korvelle
