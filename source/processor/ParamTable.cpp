/*
 * Holds the table of the instrument's parameters and converts their values to and from text. Each
 * row gives an id, a name, a kind, a range, a default, the choice names if it has them, and a
 * function that writes a raw value into EngineSettings. paramValueToText and paramValueFromText
 * mirror each other: the units and words the first one writes are those the second one reads, so a
 * change to one needs the same change in the other. Both pick their special cases by id, and so
 * does paramIndex when it looks up a row.
 */
#include "processor/ParamTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace korvelle
{

namespace
{
    // In these lists a name's position is the value of the parameter, so moving or inserting a
    // name changes what an existing number selects.
    const char* const kKitChoices[] = { "GRIT 909", "DEEP 808", "WARPED", "LIVE BREAK", "TOY BOX" };
    const char* const kBassModeChoices[] = { "SUB", "REESE", "RUBBER WAH", "SLAP", "FM BASS" };
    const char* const kLeadModeChoices[] = { "VELVET EP", "ANALOG HAZE", "VOX FORMANT", "MUSIC BOX",
                                             "BRAIN SQUARE", "RAVE STAB", "GLASS BELL" };
    // Read in binary, the position shows the heads: H1 is 1, H2 is 2 and H3 is 4, so H1+3 is 5 and
    // ALL is 7.
    const char* const kEchoHeadChoices[] = { "DIGITAL", "H1", "H2", "H1+2", "H3", "H1+3", "H2+3", "ALL" };
    const char* const kStyleChoices[] = { "ACID", "DRILL N BASS", "JUNGLE", "ROLLING DNB", "BREAKCORE",
                                          "BIG BEAT", "RAVE HARDCORE", "BRAINDANCE", "DARK ELECTRO",
                                          "AMBIENT IDM", "BROKEN FUNK", "WARPED FUNK", "SLAP DNB",
                                          "MUSIC BOX IDM", "SPECTRAL STEP" };
    const char* const kMoodChoices[] = { "DARK", "ACID", "FUNKY", "MELANCHOLY", "DREAMY",
                                         "ALIEN", "RAVE", "HYPNO", "SOUL" };
    const char* const kKeyChoices[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The order matters to the stutRate row, which halves the repeat once per position: entry 2,
    // 1/16, gives 1/4 of a beat.
    const char* const kStutRateChoices[] = { "1/4", "1/8", "1/16", "1/32" };
    const char* const kPlayTargetChoices[] = { "DRUMS", "ACID", "BASS", "LEAD" };

    // Drops the fraction, so 2.9 becomes 2; a choice is expected to arrive as a whole number.
    constexpr int32_t toIndex (float raw) noexcept { return static_cast<int32_t> (raw); }

// The field is pasted behind "s.", so a nested one such as acid.acidCut works as well. The value
// goes in as it is, in the row's own range.
#define KV_FLOAT(id, name, lo, hi, def, field) \
    { id, name, ParamKind::Float, lo, hi, def, nullptr, 0, [] (EngineSettings& s, float v) noexcept { s.field = v; } }
// The range follows from the list: five kits give 0 to 4, and a name added at the end raises the
// maximum by itself. The list has to be a real array, as std::size does not take a pointer.
#define KV_CHOICE(id, name, list, def, field) \
    { id, name, ParamKind::Choice, 0.0f, float (std::size (list) - 1), def, list, int (std::size (list)), \
      [] (EngineSettings& s, float v) noexcept { s.field = toIndex (v); } }
}

// Needs exactly kNumParams rows, because paramIndex walks that many. The default of a choice row
// is a position: key 9 is A, and styleB 2 is JUNGLE. Three rows are written out because their
// setters do more than copy: drumVol also sets drumTrim to 1, stutRate turns a position into a
// fraction of a beat, and scaleLock switches above 0.5.
const ParamDef kParamDefs[kNumParams] = {
    KV_FLOAT ("filter", "DJ Filter", -1.0f, 1.0f, 0.0f, filter),
    KV_FLOAT ("drive", "Drive", 0.0f, 1.0f, 0.15f, drive),
    KV_FLOAT ("echoMix", "Echo", 0.0f, 1.0f, 0.35f, echoMix),
    KV_FLOAT ("revMix", "Reverb", 0.0f, 1.0f, 0.25f, revMix),
    KV_FLOAT ("acidCut", "Acid Cutoff", 0.0f, 1.0f, 0.35f, acid.acidCut),
    KV_FLOAT ("acidRes", "Acid Reso", 0.0f, 1.0f, 0.7f, acid.acidRes),
    KV_FLOAT ("acidEnv", "Acid Env", 0.0f, 1.0f, 0.6f, acid.acidEnv),
    KV_FLOAT ("acidDec", "Acid Decay", 0.0f, 1.0f, 0.35f, acid.acidDec),
    KV_FLOAT ("acidAcc", "Accent", 0.0f, 1.0f, 0.6f, acid.acidAcc),
    KV_FLOAT ("acidSlide", "Slide Time", 0.0f, 1.0f, 0.5f, acid.acidSlide),
    KV_FLOAT ("acidWave", "Saw/Square", 0.0f, 1.0f, 0.0f, acid.acidWave),
    KV_FLOAT ("acidDrive", "Acid Drive", 0.0f, 1.0f, 0.3f, acid.acidDrive),
    KV_FLOAT ("acidTune", "Acid Tune", -1.0f, 1.0f, 0.0f, acid.acidTune),
    KV_FLOAT ("acidVol", "Acid Level", 0.0f, 1.0f, 0.8f, acidVol),
    KV_FLOAT ("acidEcho", "Acid Echo", 0.0f, 1.0f, 0.3f, acidEcho),
    KV_FLOAT ("acidRev", "Acid Reverb", 0.0f, 1.0f, 0.15f, acidRev),
    KV_CHOICE ("kit", "Drum Kit", kKitChoices, 0.0f, drums.kit),
    KV_FLOAT ("drumPitch", "Drum Pitch", -12.0f, 12.0f, 0.0f, drums.drumPitch),
    KV_FLOAT ("drumDecay", "Drum Decay", 0.0f, 1.0f, 0.5f, drums.drumDecay),
    KV_FLOAT ("drumCrush", "Drum Crush", 0.0f, 1.0f, 0.0f, drums.drumCrush),
    KV_FLOAT ("kickTune", "Kick Tune", 0.0f, 1.0f, 0.5f, drums.kickTune),
    KV_FLOAT ("kickDecay", "Kick Decay", 0.0f, 1.0f, 0.5f, drums.kickDecay),
    KV_FLOAT ("snareTone", "Snare Tone", 0.0f, 1.0f, 0.5f, drums.snareTone),
    KV_FLOAT ("hatDecay", "Hat Decay", 0.0f, 1.0f, 0.5f, drums.hatDecay),
    KV_CHOICE ("bassMode", "Bass Sound", kBassModeChoices, 0.0f, bass.bassMode),
    KV_FLOAT ("bassCut", "Bass Tone", 0.0f, 1.0f, 0.5f, bass.bassCut),
    KV_FLOAT ("bassWah", "Bass Wah", 0.0f, 1.0f, 0.5f, bass.bassWah),
    KV_FLOAT ("bassGlide", "Bass Glide", 0.0f, 1.0f, 0.2f, bass.bassGlide),
    KV_FLOAT ("bassDrive", "Bass Drive", 0.0f, 1.0f, 0.2f, bass.bassDrive),
    KV_FLOAT ("bassDetune", "Bass Detune", 0.0f, 1.0f, 0.3f, bass.bassDetune),
    KV_FLOAT ("bassTune", "Bass Tune", -1.0f, 1.0f, 0.0f, bass.bassTune),
    KV_FLOAT ("bassVol", "Bass Level", 0.0f, 1.0f, 0.8f, bassVol),
    KV_CHOICE ("leadMode", "Lead Sound", kLeadModeChoices, 0.0f, lead.leadMode),
    KV_FLOAT ("leadBright", "Brightness", 0.0f, 1.0f, 0.5f, lead.leadBright),
    KV_FLOAT ("leadVowel", "Vowel", 0.0f, 1.0f, 0.3f, lead.leadVowel),
    KV_FLOAT ("leadVib", "Vibrato", 0.0f, 1.0f, 0.2f, lead.leadVib),
    KV_FLOAT ("leadAtk", "Attack", 0.0f, 1.0f, 0.05f, lead.leadAtk),
    KV_FLOAT ("leadRel", "Release", 0.0f, 1.0f, 0.4f, lead.leadRel),
    KV_FLOAT ("leadDetune", "Detune", 0.0f, 1.0f, 0.3f, lead.leadDetune),
    KV_FLOAT ("leadVol", "Lead Level", 0.0f, 1.0f, 0.7f, leadVol),
    KV_CHOICE ("echoHeads", "Echo Heads", kEchoHeadChoices, 7.0f, echoHeads),
    KV_FLOAT ("echoTime", "Echo Time", 0.125f, 1.0f, 0.375f, echoTime),
    KV_FLOAT ("echoFb", "Echo Repeats", 0.0f, 0.95f, 0.45f, echoFb),
    KV_FLOAT ("echoWow", "Tape Wow", 0.0f, 1.0f, 0.3f, echoWow),
    KV_FLOAT ("revSize", "Reverb Size", 0.0f, 1.0f, 0.6f, revSize),
    KV_FLOAT ("revDamp", "Reverb Damp", 0.0f, 1.0f, 0.5f, revDamp),
    KV_FLOAT ("crushBits", "Bit Crush", 0.0f, 1.0f, 0.0f, crushBits),
    KV_FLOAT ("crushRate", "Rate Crush", 0.0f, 1.0f, 0.0f, crushRate),
    KV_CHOICE ("styleA", "Style A", kStyleChoices, 0.0f, styleA),
    KV_CHOICE ("styleB", "Style B", kStyleChoices, 2.0f, styleB),
    KV_FLOAT ("fusion", "Fusion", 0.0f, 1.0f, 0.3f, fusion),
    KV_FLOAT ("chaos", "Chaos", 0.0f, 1.0f, 0.4f, chaos),
    KV_CHOICE ("mood", "Feel", kMoodChoices, 1.0f, mood),
    KV_CHOICE ("key", "Key", kKeyChoices, 9.0f, key),
    KV_FLOAT ("swing", "Swing", 0.0f, 0.6f, 0.0f, swing),
    KV_FLOAT ("density", "Density", 0.0f, 1.0f, 0.5f, density),
    { "drumVol", "Drums Level", ParamKind::Float, 0.0f, 1.0f, 0.85f, nullptr, 0,
      [] (EngineSettings& s, float v) noexcept { s.drumVol = v; s.drums.drumTrim = 1.0f; } },
    KV_FLOAT ("drumEcho", "Drums Echo", 0.0f, 1.0f, 0.05f, drumEcho),
    KV_FLOAT ("leadEcho", "Lead Echo", 0.0f, 1.0f, 0.35f, leadEcho),
    KV_FLOAT ("leadRev", "Lead Reverb", 0.0f, 1.0f, 0.4f, leadRev),
    { "stutRate", "Stutter Rate", ParamKind::Choice, 0.0f, 3.0f, 1.0f, kStutRateChoices, 4,
      // One stutter repeat lasts 1, 1/2, 1/4 or 1/8 of a beat.
      [] (EngineSettings& s, float v) noexcept { s.stutRate = 1.0f / static_cast<float> (1 << std::clamp (toIndex (v), 0, 3)); } },
    KV_CHOICE ("playTarget", "Keys Play", kPlayTargetChoices, 3.0f, playTarget),
    { "scaleLock", "Scale Lock", ParamKind::Toggle, 0.0f, 1.0f, 1.0f, nullptr, 0,
      [] (EngineSettings& s, float v) noexcept { s.scaleLock = v > 0.5f ? 1 : 0; } },
    KV_FLOAT ("master", "Master", 0.0f, 1.0f, 0.8f, master),
};

#undef KV_FLOAT
#undef KV_CHOICE

// Ids must match exactly, including case, and id must not be null. An unknown id gives -1, which
// dropForeignStateEntries relies on to skip entries.
int paramIndex (const char* id) noexcept
{
    for (int i = 0; i < kNumParams; ++i)
        if (std::strcmp (kParamDefs[i].id, id) == 0)
            return i;
    return -1;
}

namespace
{
    // The format must take exactly one double. Text beyond 63 characters would be cut, not overrun
    // the buffer.
    std::string formatted (const char* format, double value)
    {
        char buffer[64];
        std::snprintf (buffer, sizeof (buffer), format, value);
        return buffer;
    }

    std::string semitones (float value)
    {
        // The format writes a minus but no plus, so the plus is added here: 6 becomes "+6.0 st".
        return (value >= 0.0f ? "+" : "") + formatted ("%.1f", value) + " st";
    }

    long roundedPercent (double fraction)
    {
        return std::lround (fraction * 100.0);
    }
}

std::string paramValueToText (const char* id, float min, float max, float value)
{
    // A host may ask for the text of any number it holds, even one it should
    // never have sent: every text names a value the instrument can hold.
    value = std::isfinite (value) ? std::clamp (value, min, max) : min;
    if (std::strcmp (id, "filter") == 0)
    {
        // A small zone around the centre reads as open. Since "OPEN" is read back as exactly 0, a
        // value such as 0.01 does not survive the way through text.
        if (std::abs (value) < 0.02f)
            return "OPEN";
        return std::string (value < 0.0f ? "LOW-PASS " : "HIGH-PASS ")
               + std::to_string (roundedPercent (std::abs (value))) + "%";
    }
    // These two run from -1 to 1 for an octave either way, so 0.5 shows as "+6.0 st". drumPitch
    // below is in semitones already and is not scaled.
    if (std::strcmp (id, "acidTune") == 0 || std::strcmp (id, "bassTune") == 0)
        return semitones (value * 12.0f);
    if (std::strcmp (id, "drumPitch") == 0)
        return semitones (value);
    if (std::strcmp (id, "echoTime") == 0)
    {
        // In sixteenth notes, without trailing zeros: 1.5/16, 1/16, 0.5/16.
        auto text = formatted ("%.2f", value * 4.0f);
        while (! text.empty() && text.back() == '0')
            text.pop_back();
        // The loop above stops at the point, so zeros before it are kept: 1.0 gives "4.00", then
        // "4." and here "4", while 0.375 gives "1.50" and then "1.5".
        if (! text.empty() && text.back() == '.')
            text.pop_back();
        return text + "/16";
    }
    // The percentage is the place within the range, not the raw value: a swing of 0.3 in 0 to 0.6
    // shows as 50%. A range without width gives 0% and avoids the division by zero.
    const double span = static_cast<double> (max) - static_cast<double> (min);
    const double fraction = span > 0.0 ? (static_cast<double> (value) - min) / span : 0.0;
    return std::to_string (roundedPercent (fraction)) + "%";
}

namespace
{
    std::string trimmed (const std::string& text)
    {
        // Only spaces and tabs count as blank; text made of nothing else comes back empty.
        const auto first = text.find_first_not_of (" \t");
        if (first == std::string::npos)
            return {};
        const auto last = text.find_last_not_of (" \t");
        return text.substr (first, last - first + 1);
    }

    std::string upper (std::string text)
    {
        for (auto& c : text)
            c = (char) std::toupper ((unsigned char) c);
        return text;
    }

    // The whole text must be the number: "3x" is no number.
    bool wholeNumber (const std::string& text, float& out)
    {
        const auto t = trimmed (text);
        // Without this test empty text would pass as 0, since strtof stops at once and the end
        // check below finds the terminator.
        if (t.empty())
            return false;
        char* end = nullptr;
        const float v = std::strtof (t.c_str(), &end);
        // The finite test turns away "inf", "nan" and numbers too large for a float, such as
        // "1e99". On failure out keeps its old value.
        if (*end != '\0' || ! std::isfinite (v))
            return false;
        out = v;
        return true;
    }

    // A number followed by a unit, with or without a space between.
    bool numberWithUnit (const std::string& text, const char* unit, float& out)
    {
        const std::string u (unit);
        // At least one character has to stand before the unit, so "%" alone fails. Case does not
        // matter: "6 ST" leaves "6 ", and wholeNumber trims the space.
        if (text.size() <= u.size() || upper (text.substr (text.size() - u.size())) != upper (u))
            return false;
        return wholeNumber (text.substr (0, text.size() - u.size()), out);
    }

    bool startsWith (const std::string& text, const char* prefix, std::string& rest)
    {
        const std::string p (prefix);
        // Only the text is raised to upper case, so the prefix has to be given in capitals. Text
        // shorter than the prefix simply does not match.
        if (upper (text.substr (0, p.size())) != p)
            return false;
        rest = text.substr (p.size());
        return true;
    }
}

// The result is not limited to the parameter's range: "200%" on a range of 0 to 1 gives 2. The
// caller should use value only after a true result, as a refused choice such as "2.5" has already
// written to it.
bool paramValueFromText (const ParamDef& def, const std::string& text, float& value)
{
    const auto t = trimmed (text);
    switch (def.kind)
    {
        case ParamKind::Choice:
            // Names are tried before numbers and in any case, so "h1+2" gives 3.
            for (int i = 0; i < def.choiceCount; ++i)
                if (upper (t) == upper (def.choices[i]))
                {
                    value = (float) i;
                    return true;
                }
            // A number is taken as the position in the list, and only a whole one is accepted.
            return wholeNumber (t, value) && value == std::floor (value);
        case ParamKind::Toggle:
        {
            const auto u = upper (t);
            if (u == "ON" || u == "TRUE" || u == "YES")
                value = 1.0f;
            else if (u == "OFF" || u == "FALSE" || u == "NO")
                value = 0.0f;
            else
                return wholeNumber (t, value);
            return true;
        }
        case ParamKind::Float:
            break;
    }

    // A number without a unit is the raw value, not the unit shown. For echoTime, "0.5" means 0.5,
    // which shows as 2/16, while "0.5/16" means 0.125.
    if (wholeNumber (t, value))
        return true;
    const std::string id (def.id);
    float number = 0.0f;
    std::string rest;
    if (id == "filter")
    {
        if (upper (t) == "OPEN")
        {
            value = 0.0f;
            return true;
        }
        // The word carries the sign and the percentage the amount: "low-pass 50%" gives -0.5. A
        // word without a percentage is refused.
        for (const auto& [prefix, sign] : { std::pair { "LOW-PASS", -1.0f }, std::pair { "HIGH-PASS", 1.0f } })
            if (startsWith (t, prefix, rest) && numberWithUnit (trimmed (rest), "%", number))
            {
                value = sign * number / 100.0f;
                return true;
            }
        return false;
    }
    if (id == "acidTune" || id == "bassTune" || id == "drumPitch")
    {
        if (! numberWithUnit (t, "st", number))
            return false;
        // Undoes the scaling of the display: "+6.0 st" gives 0.5 for the two tunes and 6 for
        // drumPitch. strtof accepts the leading plus.
        value = id == "drumPitch" ? number : number / 12.0f;
        return true;
    }
    if (id == "echoTime")
    {
        if (! numberWithUnit (t, "/16", number))
            return false;
        // Back from sixteenths to the stored value: "1.5/16" gives 0.375.
        value = number / 4.0f;
        return true;
    }
    if (! numberWithUnit (t, "%", number))
        return false;
    // The percentage is again a place within the range, so "50%" of swing gives 0.3. As the text
    // has whole percents, an echoFb of 0.45 shows as 47% and reads back as 0.4465.
    value = def.min + number / 100.0f * (def.max - def.min);
    return true;
}

} // namespace korvelle
