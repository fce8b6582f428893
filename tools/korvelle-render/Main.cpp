// korvelle-render: the instrument's own processor, driven from a terminal the
// way a DAW drives it, writing each pattern as a seamless WAV loop and a MIDI
// file. Patterns are made one after another on one processor (each depends
// on the last only through the seed); the loops, the slow part, are then
// rendered on all cores, each from its own copies.
//
// Files arrive whole or not at all: names are claimed before rendering, each
// file is written under a temporary name and renamed into place, and SIGINT
// or SIGTERM removes what is unfinished, lists what arrived and ends the run
// with 130 or 143.
#include "OutputFiles.h"
#include "RenderListings.h"
#include "RenderRequest.h"
#include "StopSignals.h"

#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"
#include "processor/ParamTable.h"
#include "processor/PatternFiles.h"
#include "processor/UserPresets.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvelle;

namespace
{
    // A seed that makes a new pattern is passed over when its pattern was
    // rendered already; this many in a row mean the settings make no more.
    constexpr int kTriesForANewPattern = 64;

    void runBlock (KorvelleProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    uint32_t nextSeed (uint32_t seed) { return seed == UINT32_MAX ? 1u : seed + 1u; }

    // Brings the processor to a pattern and its sound, as a user in a DAW
    // would by choosing the preset (or the styles) and pressing SUMMON.
    // seed 0: no SUMMON (the preset's own pattern, or the instance's first).
    void prepare (KorvelleProcessor& processor, const RenderRequest& request, uint32_t seed)
    {
        if (request.presetFile != juce::File())
        {
            // Checked before anything was planned, so it loads.
            loadPresetFile (processor, request.presetFile);
        }
        else if (request.preset >= 0)
        {
            processor.setCurrentProgram (request.preset);
            runBlock (processor); // the preset's own Summon
        }
        else if (! request.firstPattern)
        {
            processor.setParameterById ("styleA", (float) request.styleA);
            processor.setParameterById ("styleB", (float) request.styleB);
            processor.setParameterById ("fusion", request.fusion);
            processor.setParameterById ("chaos", request.chaos);
            runBlock (processor);
        }
        if (seed != 0)
        {
            processor.getEngine().postCommand (CommandKind::Summon, static_cast<int32_t> (seed));
            runBlock (processor);
        }
        // What a host's timer does next: the style sounds, then a preset's own values.
        processor.pushEngineRequests();

        for (const auto& [id, value] : request.overrides)
            processor.setParameterById (id.toRawUTF8(), value);
        runBlock (processor); // the settings reach the engine
    }

    struct Job
    {
        Pattern pattern;
        EngineSettings settings;
        int claim = -1; // of its two file names
        juce::File wav, mid;
        bool written = false;
    };

    juce::String keyForName (const EngineSettings& settings)
    {
        const auto& def = kParamDefs[paramIndex ("key")];
        return juce::String (def.choices[std::clamp (settings.key, 0, def.choiceCount - 1)]).replace ("#", "sharp");
    }

    // A preset's own name in an output file's name: letters, digits, "-" and
    // "_" only, so the name stays one word a shell or a DAW takes as it is.
    juce::String fileNamePart (const juce::String& name)
    {
        juce::String out;
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            const bool plain = (c < 0x80 && juce::CharacterFunctions::isLetterOrDigit (c)) || c == '-' || c == '_';
            out << (plain ? juce::String::charToString (c) : juce::String ("-"));
        }
        return out.isEmpty() ? juce::String ("preset") : out;
    }

    bool folderIsWritable (const juce::File& folder)
    {
        if (! folder.createDirectory())
            return false;
        const auto probe = folder.getNonexistentChildFile (".korvelle-write-test", "");
        const bool ok = probe.replaceWithText ("ok");
        probe.deleteFile();
        return ok;
    }

    struct Progress
    {
        bool quiet;
        std::mutex lock;

        void say (const juce::String& text)
        {
            if (! quiet)
                complain (text);
        }

        // Failures are told even when progress is not.
        void complain (const juce::String& text)
        {
            const std::lock_guard<std::mutex> hold (lock);
            std::cerr << text << std::endl;
        }
    };

    // Plans every variation: its seed (never one whose pattern is already
    // planned), its pattern and settings, its file names. False when the
    // settings cannot make as many different patterns as asked.
    bool plan (const RenderRequest& request, std::vector<Job>& jobs, OutputFiles& files, Progress& progress)
    {
        KorvelleProcessor processor;
        if (request.key >= 0)
            processor.setParameterById ("key", (float) request.key); // before the first pattern is written
        processor.prepareToPlay (48000.0, 512);
        processor.pushEngineRequests(); // a new instance's own first sounds, as a host's timer would push them

        uint32_t seed = request.preset >= 0 ? nextSeed (static_cast<uint32_t> (kFactoryPresets[request.preset].seed))
                                            : (request.firstPattern ? 1u : request.seed);
        for (int v = 0; v < request.variations; ++v)
        {
            Job job;
            uint32_t used = 0;
            bool fresh = false;
            for (int attempt = 0; attempt < kTriesForANewPattern && ! fresh; ++attempt)
            {
                // The first variation of a preset or of a new instance is its own pattern.
                const bool own = v == 0 && attempt == 0
                                 && (request.preset >= 0 || request.firstPattern || request.presetFile != juce::File());
                used = own ? 0u : seed;
                if (! own)
                    seed = nextSeed (seed);
                prepare (processor, request, used);
                processor.copyLiveState (job.pattern, job.settings);
                fresh = std::none_of (jobs.begin(), jobs.end(), [&] (const Job& earlier) {
                    return std::memcmp (&earlier.pattern, &job.pattern, sizeof (Pattern)) == 0;
                });
            }
            if (! fresh)
            {
                progress.complain ("korvelle-render: these settings make no more than " + juce::String (jobs.size())
                                   + " different patterns; rendering those");
                return false;
            }

            juce::String what;
            if (request.presetFile != juce::File())
                what << fileNamePart (presetNameOf (request.presetFile));
            else if (request.preset >= 0)
                what << "preset" << request.preset << (used != 0 ? "_seed" + juce::String (used) : juce::String());
            else
                what << (used != 0 ? "seed" + juce::String (used) : juce::String ("first"));
            auto base = patternFileStem (job.pattern, job.settings) + "_" + what + "_" + keyForName (job.settings);
            if (request.variations > 1)
                base << "_v" << (v + 1);
            job.claim = files.claim (base);
            if (job.claim < 0)
            {
                progress.complain ("korvelle-render: could not claim a file name in " + escapedForTerminal (request.folder.getFullPathName()));
                return false;
            }
            job.wav = files.wavFile (job.claim);
            job.mid = files.midiFile (job.claim);
            jobs.push_back (job);
        }
        return true;
    }

    void render (std::vector<Job>& jobs, int threads, OutputFiles& files, Progress& progress)
    {
        std::atomic<size_t> next { 0 };
        std::atomic<int> done { 0 };
        const auto work = [&] {
            for (size_t i = next++; i < jobs.size(); i = next++)
            {
                auto& job = jobs[i];
                juce::MemoryBlock mid, wav;
                const bool made = patternMidiBytes (job.pattern, mid)
                                  && patternWavLoopBytes (job.pattern, job.settings, 0.0, wav);
                if (made)
                    job.written = files.write (job.claim, wav, mid);
                else
                    files.abandon (job.claim);
                const auto line = "[" + juce::String (++done) + "/" + juce::String ((int) jobs.size()) + "] ";
                if (job.written)
                    progress.say (line + "rendered " + escapedForTerminal (job.wav.getFileNameWithoutExtension()));
                else
                    progress.complain ("korvelle-render: could not write " + escapedForTerminal (job.wav.getFullPathName())
                                       + " and its .mid");
            }
        };
        std::vector<std::thread> pool;
        for (int t = 1; t < threads; ++t)
            pool.emplace_back (work);
        work();
        for (auto& t : pool)
            t.join();
    }
}

namespace
{
    // Standard output is the program's result: a write that fails is a
    // failed run, even when every file was written.
    bool printed (const juce::String& text)
    {
        std::cout << text;
        std::cout.flush();
        return std::cout.good();
    }

    // The list of written files, one per line, each path escaped so that no
    // character of a folder's name can split or forge a line.
    bool listed (const juce::StringArray& paths)
    {
        juce::String text;
        for (const auto& path : paths)
            text << escapedForTerminal (path) << "\n";
        return printed (text);
    }

    // The list is printed once, by the run's end or by a stop, never both.
    std::mutex listing;
    bool listDone = false;
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
    {
        std::cerr << renderUsage();
        return 2;
    }
    RenderRequest request;
    juce::String error;
    if (! parseRenderRequest (args, request, error))
    {
        std::cerr << "korvelle-render: " << error << "\n"
                  << "Try 'korvelle-render --help'.\n";
        return 2;
    }
    if (request.help || request.version || request.listing != Listing::None)
    {
        const auto text = request.help      ? renderUsage()
                          : request.version ? versionText()
                                            : listingText (request.listing);
        if (printed (text))
            return 0;
        std::cerr << "korvelle-render: could not write to standard output\n";
        return 1;
    }

    // Before any thread starts (the framework's included), and before the
    // first file is made.
    holdStopSignals();
    if (! folderIsWritable (request.folder))
    {
        std::cerr << "korvelle-render: cannot write into " << escapedForTerminal (request.folder.getFullPathName()) << "\n";
        return 1;
    }
    OutputFiles files (request.folder, request.overwrite);
    takeStopSignals ([&files] (int signal) {
        {
            const std::lock_guard<std::mutex> hold (listing);
            if (! listDone)
            {
                listed (files.stop());
                std::cerr << "korvelle-render: stopped; unfinished files removed" << std::endl;
            }
        }
        ::_exit (128 + signal);
    });

    const juce::ScopedJuceInitialiser_GUI framework;
    if (request.presetFile != juce::File())
    {
        KorvelleProcessor check;
        const auto loaded = loadPresetFile (check, request.presetFile);
        if (loaded != PresetFileResult::Done)
        {
            std::cerr << "korvelle-render: " << escapedForTerminal (request.presetFile.getFullPathName())
                      << (loaded == PresetFileResult::NotAPreset ? " is not a Korvelle preset (damaged, or another program's file)\n"
                                                                 : " could not be read\n");
            return 2;
        }
    }
    Progress progress { request.quiet, {} };
    std::vector<Job> jobs;
    progress.say ("korvelle-render: making " + juce::String (request.variations) + (request.variations == 1 ? " pattern" : " patterns"));
    const bool allPlanned = plan (request, jobs, files, progress);

    const int cores = (int) std::max (1u, std::thread::hardware_concurrency());
    const int threads = std::clamp (request.jobs > 0 ? request.jobs : cores, 1, (int) std::max<size_t> (1, jobs.size()));
    render (jobs, threads, files, progress);

    bool allWritten = allPlanned;
    for (const auto& job : jobs)
        allWritten = allWritten && job.written;
    const auto paths = files.arrived();
    const std::lock_guard<std::mutex> hold (listing);
    listDone = true;
    if (! listed (paths))
    {
        progress.complain ("korvelle-render: could not write the list of files to standard output");
        return 1;
    }
    return allWritten ? 0 : 1;
}
