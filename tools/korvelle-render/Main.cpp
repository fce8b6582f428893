// korvelle-render: the instrument's own processor, driven from a terminal the
// way a DAW drives it, writing each pattern as a seamless WAV loop and a MIDI
// file.
#include "RenderRequest.h"

#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

using namespace korvelle;

namespace
{
    void runBlock (KorvelleProcessor& processor)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Brings the processor to the variation's pattern and sound, as a user in
    // a DAW would by choosing the preset (or the styles) and pressing SUMMON.
    void prepareVariation (KorvelleProcessor& processor, const RenderRequest& request, int variation)
    {
        int seed = request.seed + variation;
        if (request.preset >= 0)
        {
            processor.setCurrentProgram (request.preset);
            runBlock (processor); // the preset's own Summon
            seed = kFactoryPresets[request.preset].seed + variation;
        }
        else if (request.firstPattern)
        {
            seed = variation; // the first variation keeps the instance's own first pattern
        }
        else
        {
            processor.setParameterById ("styleA", (float) request.styleA);
            processor.setParameterById ("styleB", (float) request.styleB);
            processor.setParameterById ("fusion", request.fusion);
            processor.setParameterById ("chaos", request.chaos);
            runBlock (processor);
        }
        const bool summon = (request.preset >= 0 || request.firstPattern) ? variation > 0 : true;
        if (summon)
        {
            processor.getEngine().postCommand (static_cast<int32_t> (CommandKind::Summon), seed == 0 ? 1 : seed);
            runBlock (processor);
        }
        // What a host's timer does next: the style sounds, then a preset's own values.
        processor.pushEngineRequests();

        for (const auto& [id, value] : request.overrides)
            processor.setParameterById (id.toRawUTF8(), value);
        runBlock (processor); // the settings reach the engine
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
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    RenderRequest request;
    juce::String error;
    if (! parseRenderRequest (args, request, error))
    {
        std::cerr << "korvelle-render: " << error << "\n"
                  << "Try 'korvelle-render --help'.\n";
        return 2;
    }
    if (request.help)
    {
        std::cout << renderUsage();
        return 0;
    }
    if (! folderIsWritable (request.folder))
    {
        std::cerr << "korvelle-render: cannot write into " << request.folder.getFullPathName() << "\n";
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI framework;
    KorvelleProcessor processor;
    if (request.key >= 0)
        processor.setParameterById ("key", (float) request.key); // before the first pattern is written
    processor.prepareToPlay (48000.0, 512);
    processor.pushEngineRequests(); // a new instance's own first sounds, as a host's timer would push them

    bool allWritten = true;
    for (int v = 0; v < request.variations; ++v)
    {
        std::cout << "[" << (v + 1) << "/" << request.variations << "] preparing the pattern..." << std::flush;
        prepareVariation (processor, request, v);

        auto base = processor.exportFileBase();
        if (request.variations > 1)
            base << "_" << (v + 1);
        const auto wav = request.folder.getChildFile (base + ".wav");
        const auto mid = request.folder.getChildFile (base + ".mid");

        std::cout << " rendering the loop..." << std::flush;
        const bool wavOk = processor.writeWavLoop (wav);
        const bool midOk = processor.writeMidiFile (mid);
        std::cout << " done\n";
        for (const auto& [file, ok] : { std::pair { wav, wavOk }, std::pair { mid, midOk } })
        {
            if (ok)
                std::cout << "  wrote " << file.getFullPathName() << "\n";
            else
                std::cerr << "korvelle-render: could not write " << file.getFullPathName() << "\n";
            allWritten = allWritten && ok;
        }
    }
    return allWritten ? 0 : 1;
}
