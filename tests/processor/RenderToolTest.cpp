#include "processor/KorvelleProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace korvelle;

namespace
{
    struct ToolRun
    {
        int exitCode = -1;
        juce::String output;
    };

    ToolRun runTool (const juce::StringArray& args)
    {
        juce::StringArray command { KORVELLE_RENDER_TOOL };
        command.addArray (args);
        juce::ChildProcess child;
        ToolRun run;
        if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (60000);
        run.exitCode = (int) child.getExitCode();
        return run;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file, double& rate, unsigned& bits)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        bits = reader->bitsPerSample;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    // A preset chosen in a DAW: the host's timer runs, the preset is chosen,
    // blocks are processed, and the preset's own settings follow its style sounds.
    juce::File dawRenderOfPreset (int preset, const juce::File& folder)
    {
        KorvelleProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.pushEngineRequests();
        processor.setCurrentProgram (preset);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        processor.pushEngineRequests(); // the timer's next tick: style sounds, then the preset's values
        processor.processBlock (buffer, midi);
        const auto file = folder.getChildFile ("daw.wav");
        EXPECT_TRUE (processor.writeWavLoop (file));
        return file;
    }
}

TEST (RenderTool, RendersAPresetAsADawWould)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    const auto run = runTool ({ "--preset", "Reese Pressure", "--out", folder.getFullPathName() });
    ASSERT_EQ (0, run.exitCode) << run.output;
    EXPECT_TRUE (run.output.contains ("wrote")) << run.output;

    const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    const auto mids = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (1, wavs.size());
    ASSERT_EQ (1, mids.size());
    EXPECT_TRUE (wavs[0].getFileName().matchesWildcard ("KORVELLE_DNB_*bpm_??????.wav", false)) << wavs[0].getFileName();
    EXPECT_TRUE (run.output.contains (wavs[0].getFullPathName())) << "says where the files went";

    juce::FileInputStream in (mids[0]);
    juce::MidiFile midiFile;
    EXPECT_TRUE (midiFile.readFrom (in));
    EXPECT_EQ (96, midiFile.getTimeFormat());

    double rate = 0.0;
    unsigned bits = 0;
    const auto tool = readWav (wavs[0], rate, bits);
    EXPECT_EQ (48000.0, rate);
    EXPECT_EQ (24u, bits);
    ASSERT_EQ (2, tool.getNumChannels());
    ASSERT_GT (tool.getNumSamples(), 48000);

    const auto daw = readWav (dawRenderOfPreset (28, folder), rate, bits);
    ASSERT_EQ (tool.getNumSamples(), daw.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tool.getNumSamples(); ++i)
            ASSERT_EQ (daw.getSample (ch, i), tool.getSample (ch, i)) << "channel " << ch << " sample " << i;
    folder.deleteRecursively();
}

TEST (RenderTool, VariationsKeepEveryFile)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    const auto run = runTool ({ "--style-a", "ACID", "--style-b", "BIG BEAT", "--fusion", "0.6", "--chaos", "0.2",
                                "--key", "E", "--seed", "11", "--variations", "3", "--set", "acidCut=0.4", "--set",
                                "leadMode=VOX FORMANT", "--out", folder.getFullPathName() });
    ASSERT_EQ (0, run.exitCode) << run.output;
    EXPECT_EQ (3, folder.findChildFiles (juce::File::findFiles, false, "*.wav").size());
    EXPECT_EQ (3, folder.findChildFiles (juce::File::findFiles, false, "*.mid").size());
    folder.deleteRecursively();
}

TEST (RenderTool, BadArgumentsSayWhatIsWrong)
{
    struct Case { juce::StringArray args; int exitCode; const char* says; };
    const Case cases[] = {
        { { "--preset", "Nonexistent Groove" }, 2, "unknown preset" },
        { { "--preset", "43" }, 2, "unknown preset" },
        { { "--set", "wobble=1" }, 2, "unknown parameter id" },
        { { "--set", "acidCut=1.5" }, 2, "out of range" },
        { { "--set", "kit=SPOONS" }, 2, "not a value" },
        { { "--fusion", "2" }, 2, "from 0 to 1" },
        { { "--seed", "0" }, 2, "--seed" },
        { { "--variations", "0" }, 2, "--variations" },
        { { "--style-a", "POLKA" }, 2, "unknown style" },
        { { "--frobnicate", "1" }, 2, "unknown option" },
        { { "--preset" }, 2, "needs a value" },
        { { "--out", "/proc/korvelle" }, 1, "cannot write" },
    };
    for (const auto& c : cases)
    {
        const auto run = runTool (c.args);
        EXPECT_EQ (c.exitCode, run.exitCode) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
    }
    const auto help = runTool ({ "--help" });
    EXPECT_EQ (0, help.exitCode);
    EXPECT_TRUE (help.output.contains ("--preset")) << help.output;
}

TEST (RenderTool, WithoutARecipeRendersTheFirstPattern)
{
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    const auto run = runTool ({ "--key", "D", "--out", folder.getFullPathName() });
    ASSERT_EQ (0, run.exitCode) << run.output;
    const auto mids = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (1, mids.size());

    KorvelleProcessor fresh;
    fresh.setParameterById ("key", 2.0f);
    fresh.prepareToPlay (48000.0, 512);
    const auto own = folder.getChildFile ("own.mid");
    ASSERT_TRUE (fresh.writeMidiFile (own));
    juce::MemoryBlock a, b;
    mids[0].loadFileAsData (a);
    own.loadFileAsData (b);
    EXPECT_EQ (a, b) << "the same notes a new instance in D starts with";
    folder.deleteRecursively();
}
