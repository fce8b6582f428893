// The instrument against Debian's peer plug-ins: the same notes to both
// sides in one LV2 host, played in turns of a chunk each, the thread's CPU
// time of the run() calls only. Prints milliseconds of CPU per second of
// audio and the ratios peer / instrument.

#include "Clips.h"
#include "Host.h"
#include "Korvelle.h"
#include "Peers.h"
#include "Report.h"
#include "Rig.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace korvelle::peers;

namespace
{

constexpr double kSampleRate = 48000.0;
// At 48 kHz this is 24000 frames, played ahead of frame 0.
constexpr double kWarmUpSeconds = 0.5;
constexpr uint8_t kMidiStart = 0xfa;

struct Settings
{
    std::string bundle = KORVELLE_DEFAULT_BUNDLE;
    double seconds = 20.0;       // of each measurement of the acid line and of each lead sound
    double presetSeconds = 16.0; // of each factory preset
    double chunk = 1.0;          // of audio on one side before the other takes its turn
    // A double only because the option parser writes doubles; parse() accepts whole numbers from
    // 16 to 8192, so the later cast to int loses nothing.
    double block = 256;          // frames of one run() call
    // Both ends are included, and a negative last means up to the final preset.
    int firstPreset = 0, lastPreset = -1;
    std::string chainLead = peer::kJx10;
    bool acid = true, lead = true, presets = true;
    bool parts = false;          // each peer's own share of the chain
};

const char* const kUsage =
    "usage: korvelle_peer_bench [--bundle DIR] [--seconds S] [--preset-seconds S] [--chunk S] [--block FRAMES]\n"
    "                           [--presets FIRST-LAST] [--chain-lead jx10|synthv1] [--only acid|lead|presets] [--parts]\n";

// Changes the settings as it reads, so after false they may be half filled and main() stops. An
// unknown option, or one whose value is missing, ends in false.
bool parse (int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Takes the next argument as a number and steps past it only when it is good. The whole
        // text must be numeric, so "12x" fails. The range test is written as a negation so that
        // NaN fails too.
        const auto positive = [&] (double& to) {
            char* end = nullptr;
            const double x = v != nullptr ? std::strtod (v, &end) : 0.0;
            if (v == nullptr || *end != '\0' || ! (x > 0.0 && x < 1e5))
                return false;
            to = x;
            ++i;
            return true;
        };
        if (a == "--bundle" && v != nullptr)
            s.bundle = argv[++i];
        else if (a == "--seconds")
        {
            if (! positive (s.seconds))
                return false;
        }
        else if (a == "--preset-seconds")
        {
            if (! positive (s.presetSeconds))
                return false;
        }
        else if (a == "--chunk")
        {
            if (! positive (s.chunk))
                return false;
        }
        else if (a == "--block")
        {
            if (! positive (s.block) || s.block != std::floor (s.block) || s.block < 16 || s.block > 8192)
                return false;
        }
        else if (a == "--parts")
            s.parts = true;
        else if (a == "--presets" && v != nullptr)
        {
            int first = 0, last = 0;
            char dash = 0;
            // "3" fills one field and means preset 3 alone, "2-5" fills three, and "2-" fills two
            // and is refused.
            const int n = std::sscanf (argv[++i], "%d%c%d", &first, &dash, &last);
            if (n == 1)
                last = first;
            else if (n != 3 || dash != '-')
                return false;
            if (first < 0 || last < first)
                return false;
            s.firstPreset = first;
            s.lastPreset = last;
        }
        else if (a == "--chain-lead" && v != nullptr)
        {
            const std::string lead = argv[++i];
            if (lead != "jx10" && lead != "synthv1")
                return false;
            s.chainLead = lead == "jx10" ? peer::kJx10 : peer::kSynthv1;
        }
        else if (a == "--only" && v != nullptr)
        {
            const std::string row = argv[++i];
            if (row != "acid" && row != "lead" && row != "presets")
                return false;
            // Sets all three switches, so with several --only options the last one decides.
            s.acid = row == "acid";
            s.lead = row == "lead";
            s.presets = row == "presets";
        }
        else
            return false;
    }
    return true;
}

int64_t framesOf (double seconds) { return static_cast<int64_t> (seconds * kSampleRate); }

// Before the measurement: what a plug-in does once (a kit loaded by its
// worker, a pattern written, parameters taken in) is not counted.
void warmUp (Rig& rig)
{
    const int64_t frames = framesOf (kWarmUpSeconds);
    // Plays silence from -24000 up to 0, so the measurement can start at frame 0 with its clip.
    // The counters are cleared afterwards, or the start-up work would stay in the figures.
    rig.play ({}, -frames, frames);
    rig.resetCounters();
}

// Every rig plays `chunk` frames of the clip in turn, until `total`.
void interleave (const std::vector<Rig*>& rigs, const MidiClip& clip, int64_t total, int64_t chunk)
{
    // The rigs get the same span of the same clip one after another, so a change in the machine's
    // speed falls on them alike. The last turn may be shorter: 960000 frames in turns of 100000
    // end with one of 60000.
    for (int64_t start = 0; start < total; start += chunk)
        for (Rig* rig : rigs)
            rig->play (clip, start, std::min (chunk, total - start));
}

// One line of the final table, with figures already turned into text.
struct TableRow
{
    std::string work, korvelle, peer, ratio;
};

class PeerBench
{
public:
    PeerBench (const Settings& s) : settings (s), host (kSampleRate, static_cast<int> (s.block), s.bundle), controls (host), loader (host) {}

    bool instrumentLoads()
    {
        std::string why;
        // A trial load: the instance is dropped at once, and the measurements make their own.
        if (Plugin::load (host, kKorvelleUri, why) != nullptr)
            return true;
        std::cerr << "The instrument's LV2 bundle at " << settings.bundle << " does not load (" << why
                  << "); build it with: cmake --build build --target Korvelle_LV2\n";
        return false;
    }

    void run()
    {
        std::cout << "48 kHz, blocks of " << host.maxBlock() << " frames, turns of " << settings.chunk
                  << " s; one timing of run() costs " << figure (Plugin::timingCost() * 1e6)
                  << " us by itself, taken off every figure\n";
        if (settings.acid)
            acidLine();
        if (settings.lead)
            heldLead();
        if (settings.presets)
            factoryPresets();
        // The table waits until the measurements are over, because they print their own progress
        // lines as they go.
        std::cout << "\n| work | Korvelle (ms of CPU per s of audio) | peer | peer / Korvelle |\n|---|---|---|---|\n";
        for (const auto& r : rows)
            std::cout << "| " << r.work << " | " << r.korvelle << " | " << r.peer << " | " << r.ratio << " |\n";
    }

private:
    // A fresh instance of the instrument; empty (and said why) when it does not start.
    Rig korvelle()
    {
        std::string why;
        Rig rig (host, "Korvelle");
        rig.addInstrument (Plugin::load (host, kKorvelleUri, why));
        // An empty rig is still returned, so callers test empty() before they ask for instrument
        // (0).
        if (rig.empty())
            std::cerr << "the instrument did not start: " << why << '\n';
        return rig;
    }

    // Prints no line end, so that the sides of one contest share a line.
    static void detail (const Rig& rig)
    {
        std::cout << "  " << rig.name() << ' ' << figure (rig.msPerSecondOfAudio()) << " ms/s (peak "
                  << decibels (rig.peak()) << ")";
    }

    // The instrument and the peers that loaded play the clip in turns for
    // the measurement's length; the sides, the instrument first.
    std::vector<Rig*> contest (Rig& k, std::vector<Rig>& peers, const MidiClip& clip)
    {
        // Holds pointers into the caller's objects: the peers vector must not grow or go away
        // while the returned list is in use.
        std::vector<Rig*> sides { &k };
        for (auto& p : peers)
            if (! p.empty())
                sides.push_back (&p);
        // The sides are warmed up before the first measured turn, so none of that work falls
        // between the turns.
        for (Rig* r : sides)
            warmUp (*r);
        interleave (sides, clip, framesOf (settings.seconds), framesOf (settings.chunk));
        return sides;
    }

    void acidLine()
    {
        Rig k = korvelle();
        if (k.empty())
            return;
        // The message goes out with the next run(), which is in the warm-up inside contest(), so
        // taking in the setting is not timed.
        controls.set (k.instrument (0), "playTarget", choiceValue ("playTarget", "ACID"));
        std::vector<Rig> peers;
        peers.push_back (loader.single (peer::kSo404, "SO-404"));
        peers.push_back (loader.single (peer::kNekobi, "Nekobi"));
        // The full name is needed: inside this class plain acidLine means this method, not the
        // clip builder.
        const auto sides = contest (k, peers, korvelle::peers::acidLine (kSampleRate, settings.seconds, 130.0, 1));

        std::cout << "one 303-style line, 16ths at 130 BPM:";
        std::string names, ratios;
        for (const Rig* r : sides)
        {
            detail (*r);
            // The instrument is the base of the ratios and has its own column, so it is not listed
            // among the peers.
            if (r == &k)
                continue;
            names += (names.empty() ? "" : ", ") + r->name() + " " + figure (r->msPerSecondOfAudio());
            ratios += (ratios.empty() ? "" : ", ") + ratio (r->msPerSecondOfAudio() / k.msPerSecondOfAudio());
        }
        std::cout << '\n';
        rows.push_back ({ "one 303-style line, 16ths at 130 BPM (Keys Play ACID, defaults)",
                          figure (k.msPerSecondOfAudio()), names.empty() ? "none loads" : names, ratios });
    }

    // Runs one contest for each lead mode in the description, with new instances of both sides,
    // and folds the results into a single row that shows the spread over the modes.
    void heldLead()
    {
        const std::vector<int> notes { 57, 60, 62, 64, 67, 69, 72, 74 };
        const auto modes = controls.choices ("leadMode");
        std::vector<double> own;
        struct Peer
        {
            // Collects one peer's results over the modes; ms and ratios grow together.
            const char* uri;
            const char* name;
            std::vector<double> ms, ratios;
        };
        std::vector<Peer> peers { { peer::kJx10, "mda JX10", {}, {} }, { peer::kSynthv1, "synthv1", {}, {} } };
        std::string modeNames;
        for (const auto& [value, modeName] : modes)
        {
            Rig k = korvelle();
            // A mode in which the instrument does not start adds nothing to the row.
            if (k.empty())
                continue;
            controls.set (k.instrument (0), "playTarget", choiceValue ("playTarget", "LEAD"));
            controls.set (k.instrument (0), "leadMode", value);
            std::vector<Rig> rigs;
            // A peer that does not load still gets an empty rig here, so rigs[i] always belongs to
            // peers[i]. The loop that gathers the results depends on it.
            for (const auto& p : peers)
                rigs.push_back (loader.single (p.uri, p.name));
            const auto sides = contest (k, rigs, heldNotes (notes, 1, 100));

            std::cout << "8 held notes, " << modeName << ':';
            for (const Rig* r : sides)
                detail (*r);
            std::cout << '\n';
            own.push_back (k.msPerSecondOfAudio());
            for (size_t i = 0; i < peers.size(); ++i)
                if (! rigs[i].empty())
                {
                    peers[i].ms.push_back (rigs[i].msPerSecondOfAudio());
                    // Divides by the instrument's cost in the same contest, not by an average over
                    // the modes.
                    peers[i].ratios.push_back (rigs[i].msPerSecondOfAudio() / k.msPerSecondOfAudio());
                }
            modeNames += (modeNames.empty() ? "" : ", ") + modeName;
        }
        std::string names, ratios;
        for (const auto& p : peers)
            if (! p.ms.empty())
            {
                names += (names.empty() ? "" : "; ") + std::string (p.name) + " " + span (p.ms, figure);
                ratios += (ratios.empty() ? "" : "; ") + span (p.ratios, ratio);
            }
        rows.push_back ({ "8 held notes (Keys Play LEAD: " + modeNames + ")", span (own, figure),
                          names.empty() ? "none loads" : names, ratios });
    }

    // Plays the chosen presets one by one and feeds the notes the instrument sends to a chain of
    // peers. Results go into parallel vectors, and the table row is built from them at the end.
    void factoryPresets()
    {
        const auto& names = controls.presetNames();
        // A negative last becomes a huge number, which the minimum then cuts to the final index:
        // with 8 presets both -1 and 20 give 7. Without presets the result is -1 and the loop does
        // not run.
        const int last = std::min<int> (settings.lastPreset < 0 ? 1 << 30 : settings.lastPreset,
                                        static_cast<int> (names.size()) - 1);
        std::vector<double> own, chained, ratios;
        std::string chainParts;
        int cheapest = -1, dearest = -1;
        for (int p = settings.firstPreset; p <= last; ++p)
        {
            Rig k = korvelle();
            // The order matters: applyPreset() may only touch instrument (0) once the rig is known
            // not to be empty.
            if (k.empty() || ! controls.applyPreset (k.instrument (0), p))
            {
                std::cerr << "skipped preset " << p << ": its state does not restore\n";
                continue;
            }
            Rig chain = loader.chain (settings.chainLead);
            if (chain.empty())
            {
                std::cerr << "no peer chain: none of its instruments loads\n";
                // The same chain would fail for the other presets too, so the method ends here and
                // adds no row.
                return;
            }
            warmUp (k);
            warmUp (chain);
            // The instrument's own transport, started by MIDI; the notes it
            // plays come out of its MIDI output and go to the peers in the
            // same chunk.
            const MidiClip start = systemMessage (0, kMidiStart);
            const int64_t total = framesOf (settings.presetSeconds), chunk = framesOf (settings.chunk);
            // Both sides move through time together. The start message lies at frame 0, so it
            // belongs to the first chunk only.
            for (int64_t at = 0; at < total; at += chunk)
            {
                const int64_t n = std::min (chunk, total - at);
                // Must come before the chain's turn, because this call produces the notes of the
                // span that the chain then plays.
                k.play (start, at, n);
                chain.play (k.sent, at, n);
            }
            int notes = 0;
            // A note-on with velocity 0 counts as a note-off in MIDI, so it is not a note here.
            for (const auto& m : k.sent)
                notes += (m.bytes[0] & 0xf0) == 0x90 && m.bytes[2] > 0 ? 1 : 0;

            // Above 1 the instrument is the cheaper side: 30 ms/s for the chain against 10 for the
            // instrument gives 3.
            const double r = chain.msPerSecondOfAudio() / k.msPerSecondOfAudio();
            std::cout << "preset " << p << " \"" << names[static_cast<size_t> (p)] << "\", " << notes << " notes:";
            detail (k);
            detail (chain);
            std::cout << "  ratio " << ratio (r) << '\n';
            if (settings.parts)
                std::cout << "    " << chain.parts() << '\n';
            // Tracks the lowest ratio, and below it the highest cost of the instrument. Both are
            // kept as positions in the result vectors, so they must be taken before the pushes,
            // while size() is still this preset's position.
            if (cheapest < 0 || r < ratios[static_cast<size_t> (cheapest)])
                cheapest = static_cast<int> (ratios.size());
            if (dearest < 0 || k.msPerSecondOfAudio() > own[static_cast<size_t> (dearest)])
                dearest = static_cast<int> (own.size());
            own.push_back (k.msPerSecondOfAudio());
            chained.push_back (chain.msPerSecondOfAudio());
            ratios.push_back (r);
            // Keeps the preset's number beside its results, since skipped presets leave gaps.
            presetsRun.push_back (p);
        }
        // With no results cheapest and dearest are still -1 and must not be used as indexes.
        if (ratios.empty())
            return;
        // Goes from a position in the results to the preset's name: if presets 3 to 5 were asked
        // for and 4 was skipped, position 1 is preset 5.
        const auto nameOf = [&] (int i) { return "\"" + names[static_cast<size_t> (presetsRun[static_cast<size_t> (i)])] + "\""; };
        rows.push_back ({ "a factory preset playing, " + std::to_string (ratios.size())
                              + " of them (peers: drums on avldrums, acid on SO-404 (else Nekobi), bass on mda JX10, lead on "
                              + (settings.chainLead == peer::kJx10 ? "mda JX10" : "synthv1")
                              + ", then mda Delay, Ambience, Overdrive, Limiter)",
                          span (own, figure), span (chained, figure),
                          "median " + ratio (median (ratios)) + ", min " + ratio (ratios[static_cast<size_t> (cheapest)]) + " ("
                              + nameOf (cheapest) + "), max " + ratio (*std::max_element (ratios.begin(), ratios.end()))
                              + "; dearest for Korvelle " + nameOf (dearest) + " " + figure (own[static_cast<size_t> (dearest)])
                              + " ms/s, ratio " + ratio (ratios[static_cast<size_t> (dearest)]) });
    }

    // Looks a value up by its exact label, so the benchmark does not fix the numbers itself. An
    // unknown label is reported and gives 0, and the measurement goes on with that.
    double choiceValue (const char* id, const char* label) const
    {
        for (const auto& [value, name] : controls.choices (id))
            if (name == label)
                return value;
        std::cerr << "the description has no \"" << label << "\" for " << id << '\n';
        return 0.0;
    }

    Settings settings;
    // Members are built in the order declared here: the controls and the loader take the host, so
    // it must stay above them.
    Host host;
    KorvelleControls controls;
    PeerLoader loader;
    std::vector<TableRow> rows;
    std::vector<int> presetsRun;
};

} // namespace

// Returns 2 for bad arguments, 1 when the bundle is missing or does not load, and 0 once the run
// is over.
int main (int argc, char** argv)
{
    Settings settings;
    if (! parse (argc, argv, settings))
    {
        std::cerr << kUsage;
        return 2;
    }
    if (! std::filesystem::is_directory (settings.bundle))
    {
        std::cerr << "no LV2 bundle at " << settings.bundle << "; build it with: cmake --build build --target Korvelle_LV2\n";
        return 1;
    }
    // Makes the path absolute, as the host needs for its file URI. canonical() throws on a path
    // that does not exist, so the directory test comes first.
    settings.bundle = std::filesystem::canonical (settings.bundle).string();
    PeerBench bench (settings);
    if (! bench.instrumentLoads())
        return 1;
    bench.run();
    return 0;
}
