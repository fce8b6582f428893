/*
 * Runs the command-line renderer as a child process and judges it from outside, by its exit code,
 * its output text and the files it leaves in a temporary folder. Where the sound or the notes
 * matter, the same preset or pattern is also played by a KorvelleProcessor inside the test, and
 * the two results are compared sample by sample or byte by byte. The helpers capture either both
 * output streams or standard output alone, because what lands on which stream is part of what is
 * tested. A second launcher goes through the shell for tests that need environment variables or
 * redirections.
 */
#include "processor/KorvelleProcessor.h"
#include "processor/UserPresets.h"
#include "support/PrivateDataFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <csignal>

using namespace korvelle;

namespace
{
    struct ToolRun
    {
        // Stays -1 when the child could not be started. The tests expect 0, 1, 2, 130 or 143, so a
        // renderer that never ran fails their exit code checks.
        int exitCode = -1;
        juce::String output;
    };

    // Runs the renderer with both output streams, or standard output alone,
    // optionally from a working folder of its own.
    ToolRun runTool (const juce::StringArray& args, bool standardOutputOnly = false, const juce::File& workingFolder = {})
    {
        // The program is the first word of the command, so the shell form below can number it
        // together with its arguments.
        juce::StringArray command { KORVELLE_RENDER_TOOL };
        command.addArray (args);
        // A default File means no folder was asked for, and the child then inherits the working
        // folder of the test process.
        if (workingFolder != juce::File())
        {
            // Builds a script that takes its words as positional parameters, so spaces in paths
            // need no quoting. For the tool with "--preset=0" and "--quiet" it reads: cd "$0" &&
            // exec "$1" "$2" "$3". The exec replaces the shell, so the exit code collected later
            // is the renderer's own.
            juce::String line = "cd \"$0\" && exec";
            for (int i = 0; i < command.size(); ++i)
                line << " \"$" << (i + 1) << "\"";
            // Each insert goes to the front, so the words are added last to first. The finished
            // command is /bin/sh, -c, the script, the folder as $0, then the tool and its
            // arguments from $1 on. The script must be complete before this, since its loop counts
            // only the tool's words.
            command.insert (0, workingFolder.getFullPathName());
            command.insert (0, line);
            command.insert (0, "-c");
            command.insert (0, "/bin/sh");
        }
        juce::ChildProcess child;
        ToolRun run;
        // Standard error is left out of the capture when the caller wants to compare standard
        // output exactly, as a progress or error message would otherwise mix with the paths.
        if (! child.start (command, juce::ChildProcess::wantStdOut | (standardOutputOnly ? 0 : juce::ChildProcess::wantStdErr)))
            return run;
        // Reads until the child closes its output, and does so before waiting for it to end.
        // Waiting first could hang both sides: a child that fills the pipe blocks until somebody
        // reads. The two minutes below therefore limit only the wait after the output has ended.
        run.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (120000);
        run.exitCode = (int) child.getExitCode();
        return run;
    }

    // Owns a folder on disk for the length of a test. The destructor also runs when an ASSERT
    // leaves the test early. Don't copy it: the copy's destructor would delete the folder while
    // the first object still uses it.
    struct TemporaryFolder
    {
        // createTempFile only picks a free name and creates nothing, so the constructor has to
        // make the folder.
        juce::File folder = juce::File::createTempFile ("korvelle-render");
        TemporaryFolder() { folder.createDirectory(); }
        ~TemporaryFolder() { folder.deleteRecursively(); }
        juce::String path() const { return folder.getFullPathName(); }
        juce::Array<juce::File> files (const char* pattern) const
        {
            auto found = folder.findChildFiles (juce::File::findFiles, false, pattern);
            // The order of a folder search is not fixed, so sorting gives an index the same
            // meaning on each run.
            found.sort();
            return found;
        }
    };

    // A file that cannot be read gives an empty block and no failure here, so a comparison means
    // something only if the files are known to exist.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    juce::AudioBuffer<float> readWav (const juce::File& file, double& rate, unsigned& bits)
    {
        juce::WavAudioFormat wav;
        // The true hands the stream to the format: it is deleted if no reader can be made, and
        // otherwise belongs to the reader.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        // On failure rate and bits keep the caller's values and the buffer has no samples, which
        // the callers' checks on the length then catch.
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
        // This block plays the Summon that choosing the preset has queued. Without it the next
        // tick would have no style sounds to bring, and the order under test would not occur.
        processor.processBlock (buffer, midi);
        processor.pushEngineRequests(); // the timer's next tick: style sounds, then the preset's values
        processor.processBlock (buffer, midi);
        const auto file = folder.getChildFile ("daw.wav");
        // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in
        // functions returning void.
        EXPECT_TRUE (processor.writeWavLoop (file));
        return file;
    }
}

TEST (RenderTool, RendersAPresetAsADawWould)
{
    TemporaryFolder temporary;
    const auto folder = temporary.folder;
    const auto run = runTool ({ "--preset", "Reese Pressure", "--out", folder.getFullPathName() }, true);
    ASSERT_EQ (0, run.exitCode) << run.output;

    const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    const auto mids = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (1, wavs.size());
    ASSERT_EQ (1, mids.size());
    // The preset was asked for by name and the file carries its number, 28, the one "--list
    // presets" prints beside it. The star leaves the tempo open, and false makes the match
    // case-sensitive.
    EXPECT_TRUE (wavs[0].getFileName().matchesWildcard ("KORVELLE_DNB_*bpm_preset28_A.wav", false)) << wavs[0].getFileName();
    EXPECT_EQ (wavs[0].getFullPathName() + "\n" + mids[0].getFullPathName() + "\n", run.output)
        << "standard output holds the paths written, one per line, and nothing else";

    juce::FileInputStream in (mids[0]);
    juce::MidiFile midiFile;
    EXPECT_TRUE (midiFile.readFrom (in));
    // A positive time format counts ticks per quarter note, so a sixteenth is 24 ticks long.
    EXPECT_EQ (96, midiFile.getTimeFormat());

    double rate = 0.0;
    unsigned bits = 0;
    const auto tool = readWav (wavs[0], rate, bits);
    EXPECT_EQ (48000.0, rate);
    EXPECT_EQ (24u, bits);
    ASSERT_EQ (2, tool.getNumChannels());
    // More than 48000 frames at 48 kHz is more than one second, so a file with a header and hardly
    // any sound does not pass.
    ASSERT_GT (tool.getNumSamples(), 48000);

    // Writes daw.wav into the folder the renderer used, which is harmless only because the
    // searches above are already done. It also overwrites rate and bits, whose checks must come
    // before it.
    const auto daw = readWav (dawRenderOfPreset (28, folder), rate, bits);
    // Must be an ASSERT: the loop below reads both buffers up to the length of the first.
    ASSERT_EQ (tool.getNumSamples(), daw.getNumSamples());
    // Samples must be equal, with no tolerance. The ASSERT stops at the first difference, so a
    // mismatch prints one line and not one for each sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tool.getNumSamples(); ++i)
            ASSERT_EQ (daw.getSample (ch, i), tool.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

TEST (RenderTool, RendersAPresetFileAsTheInstrumentPlaysIt)
{
    TemporaryFolder temporary;
    // The name holds spaces and a colon on purpose, to see what becomes of them in the names of
    // the rendered files.
    const auto preset = temporary.folder.getChildFile ("Late Set: v2.korvellepreset");
    {
        // A sound of the user's own, saved from the instrument.
        KorvelleProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.getEngine().postCommand (CommandKind::Summon, 20260);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Plays the queued Summon, and the push after it brings the style sounds. Only then are
        // the user's own values set. Set any earlier, acidCut would be replaced by the style's
        // value and the saved file would not hold 0.33.
        processor.processBlock (buffer, midi);
        processor.pushEngineRequests();
        processor.setParameterById ("acidCut", 0.33f);
        processor.setParameterById ("echoMix", 0.5f);
        processor.processBlock (buffer, midi);
        ASSERT_EQ (PresetFileResult::Done, savePresetFile (processor, preset, false));
    }
    // A folder that does not exist yet, so the renderer has to create it. It also keeps the
    // rendered files apart from daw.wav and daw.mid.
    const auto out = temporary.folder.getChildFile ("out");
    const auto run = runTool ({ "--preset-file", preset.getFullPathName(), "--out", out.getFullPathName() }, true);
    ASSERT_EQ (0, run.exitCode) << run.output;
    const auto wavs = out.findChildFiles (juce::File::findFiles, false, "*.wav");
    const auto mids = out.findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (1, wavs.size());
    ASSERT_EQ (1, mids.size());
    // Each space and the colon turn into a hyphen, so the ": " in "Late Set: v2" gives the double
    // hyphen in "Late-Set--v2".
    EXPECT_TRUE (wavs[0].getFileName().matchesWildcard ("KORVELLE_*bpm_Late-Set--v2_*.wav", false)) << wavs[0].getFileName();

    // The same file loaded in a DAW's instance plays the same loop and notes.
    KorvelleProcessor daw;
    daw.prepareToPlay (48000.0, 512);
    ASSERT_EQ (PresetFileResult::Done, loadPresetFile (daw, preset));
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    daw.processBlock (buffer, midi);
    const auto wav = temporary.folder.getChildFile ("daw.wav");
    const auto mid = temporary.folder.getChildFile ("daw.mid");
    ASSERT_TRUE (daw.writeWavLoop (wav));
    ASSERT_TRUE (daw.writeMidiFile (mid));
    EXPECT_EQ (bytesOf (mid), bytesOf (mids[0]));
    // Comparing whole files is stricter than comparing samples, as the headers have to agree too.
    EXPECT_EQ (bytesOf (wav), bytesOf (wavs[0]));

    // Sound settings may still be given on top of it.
    const auto brighter = temporary.folder.getChildFile ("brighter");
    // Changes one sound setting, acidCut from the saved 0.33 to 0.9. The audio must then differ
    // while the MIDI file stays the same, which shows that the setting reached the sound and left
    // the pattern alone.
    ASSERT_EQ (0, runTool ({ "--preset-file", preset.getFullPathName(), "--set", "acidCut=0.9", "-q", "--out", brighter.getFullPathName() }).exitCode);
    const auto brighterWavs = brighter.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (1, brighterWavs.size());
    EXPECT_NE (bytesOf (wavs[0]), bytesOf (brighterWavs[0]));
    EXPECT_EQ (bytesOf (mids[0]), bytesOf (brighter.findChildFiles (juce::File::findFiles, false, "*.mid")[0])) << "the same pattern";
}

TEST (RenderTool, VariationsAreDifferentPatternsInFilesOfTheirOwn)
{
    TemporaryFolder temporary;
    // No shell is involved, so "BIG BEAT" and "leadMode=VOX FORMANT" each arrive as one argument
    // in spite of the space. Three variations on two jobs mean that the work is shared out
    // unevenly.
    const auto run = runTool ({ "--style-a", "ACID", "--style-b", "BIG BEAT", "--fusion", "0.6", "--chaos", "0.2",
                                "--key", "E", "--seed", "4294967294", "--variations", "3", "--jobs", "2", "--set",
                                "acidCut=0.4", "--set", "leadMode=VOX FORMANT", "--out", temporary.path() });
    ASSERT_EQ (0, run.exitCode) << run.output;
    const auto mids = temporary.files ("*.mid");
    ASSERT_EQ (3, mids.size());
    EXPECT_EQ (3, temporary.files ("*.wav").size());
    // The seeds run over the top of the 32-bit range and past 0.
    juce::StringArray names;
    for (const auto& f : mids)
        names.add (f.getFileName());
    // The first seed is 2^32 - 2. Adding one gives 4294967295, and the next step would wrap to 0,
    // which --seed does not accept, so the third variation gets seed 1.
    for (const char* part : { "_seed4294967294_E_v1.mid", "_seed4294967295_E_v2.mid", "_seed1_E_v3.mid" })
        EXPECT_TRUE (names.joinIntoString ("|").contains (part)) << part << " in " << names.joinIntoString (", ");
    // Visits each pair once: 0 and 1, 0 and 2, 1 and 2.
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            EXPECT_NE (bytesOf (mids[a]), bytesOf (mids[b])) << "variations " << a + 1 << " and " << b + 1;
}

TEST (RenderTool, NeverOverwritesWithoutBeingTold)
{
    TemporaryFolder temporary;
    const juce::StringArray args { "--preset", "3", "--key", "D", "--quiet", "--out", temporary.path() };
    ASSERT_EQ (0, runTool (args).exitCode);
    const auto first = temporary.files ("*.wav");
    ASSERT_EQ (1, first.size());
    // Contents and time are both noted before the second run. The same arguments give the same
    // loop, so equal bytes alone could not tell an untouched file from one written again.
    const auto kept = bytesOf (first[0]);
    const auto firstTime = first[0].getLastModificationTime();

    const auto again = runTool (args, true);
    ASSERT_EQ (0, again.exitCode);
    const auto base = first[0].getFileNameWithoutExtension();
    // The number goes before the extension: the second loop is the first one's name with "-2"
    // added.
    EXPECT_TRUE (again.output.contains (base + "-2.wav")) << again.output;
    EXPECT_EQ (2, temporary.files ("*.wav").size());
    EXPECT_EQ (kept, bytesOf (first[0]));
    EXPECT_EQ (firstTime, first[0].getLastModificationTime()) << "the first file untouched";

    juce::StringArray replacing (args);
    replacing.add ("--overwrite");
    const auto replaced = runTool (replacing, true);
    ASSERT_EQ (0, replaced.exitCode);
    // This cannot be satisfied by the "-2" file, since base + "-2.wav" does not contain base +
    // ".wav". The replaced file must be the first one.
    EXPECT_TRUE (replaced.output.contains (base + ".wav")) << replaced.output;
    EXPECT_EQ (2, temporary.files ("*.wav").size()) << "--overwrite replaces, nothing more";
    EXPECT_EQ (2, temporary.files ("*.mid").size());
}

TEST (RenderTool, GenerationInputsGivenAsSettingsShapeThePattern)
{
    // --set key=F is --key F, and --set styleA names and makes the pattern.
    TemporaryFolder a, b, c, d;
    ASSERT_EQ (0, runTool ({ "--preset", "5", "--key", "F", "-q", "--out", a.path() }).exitCode);
    ASSERT_EQ (0, runTool ({ "--preset", "5", "--set", "key=F", "-q", "--out", b.path() }).exitCode);
    ASSERT_EQ (1, a.files ("*.mid").size());
    ASSERT_EQ (1, b.files ("*.mid").size());
    // The key shapes the notes and is part of the file name, so both are compared to show that the
    // two spellings take the same path.
    EXPECT_EQ (bytesOf (a.files ("*.mid")[0]), bytesOf (b.files ("*.mid")[0]));
    EXPECT_EQ (a.files ("*.mid")[0].getFileName(), b.files ("*.mid")[0].getFileName());

    // The seed is the same in both runs, so a difference in the notes can only come from styleA.
    ASSERT_EQ (0, runTool ({ "--seed", "7", "-q", "--out", c.path() }).exitCode);
    ASSERT_EQ (0, runTool ({ "--seed", "7", "--set", "styleA=JUNGLE", "-q", "--out", d.path() }).exitCode);
    EXPECT_NE (bytesOf (c.files ("*.mid")[0]), bytesOf (d.files ("*.mid")[0]));
    EXPECT_TRUE (d.files ("*.mid")[0].getFileName().startsWith ("KORVELLE_JUNGLE_")) << d.files ("*.mid")[0].getFileName();

    // A value as the instrument shows it is the same value.
    TemporaryFolder plain, shown;
    // The pairs are 0.25 with "+3.0 st" and 0.375 with "1.5/16". The comparison uses the WAV
    // files, because these settings are heard in the sound.
    ASSERT_EQ (0, runTool ({ "--preset", "5", "--set", "bassTune=0.25", "--set", "echoTime=0.375", "-q", "--out", plain.path() }).exitCode);
    ASSERT_EQ (0, runTool ({ "--preset", "5", "--set", "bassTune=+3.0 st", "--set", "echoTime=1.5/16", "-q", "--out", shown.path() }).exitCode);
    EXPECT_EQ (bytesOf (plain.files ("*.wav")[0]), bytesOf (shown.files ("*.wav")[0]));
}

TEST (RenderTool, ListsWhatExists)
{
    // The user's own presets follow the factory ones, with their files.
    korvelle::testing::PrivateDataFolder data;
    data.presets().createDirectory();
    data.presets().getChildFile ("My Loop.korvellepreset").replaceWithText ("listed by name, read only when rendered");
    const auto path = data.presets().getChildFile ("My Loop.korvellepreset").getFullPathName();

    struct Case { const char* what; int lines; juce::String says; };
    // The 44 lines are the 43 factory presets, numbered 0 to 42, and the one user preset made
    // above. Adding a factory preset, a style or a parameter changes these counts.
    const Case cases[] = {
        { "presets", 44, "28  JUNGLE / DNB / Reese Pressure" },
        { "presets", 44, "USER / My Loop  " + path + "\n" },
        { "styles", 15, "BREAKCORE" },
        { "params", 64, "GRIT 909" },
    };
    for (const auto& c : cases)
    {
        const auto run = runTool ({ "--list", c.what }, true);
        EXPECT_EQ (0, run.exitCode) << c.what;
        // The trim keeps the closing newline from counting as one more, empty line. The check
        // below uses the untrimmed text, since the USER case expects a newline straight after the
        // path.
        EXPECT_EQ (c.lines, juce::StringArray::fromLines (run.output.trimEnd()).size()) << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
    }
    const auto equalsForm = runTool ({ "--list=styles" }, true);
    EXPECT_EQ (0, equalsForm.exitCode);
    EXPECT_TRUE (equalsForm.output.contains ("BREAKCORE"));
}

TEST (RenderTool, WritesIntoTheCurrentFolderByDefault)
{
    TemporaryFolder here;
    // No --out is given, so the files can only be placed by the folder the shell changes to before
    // it starts the renderer.
    const auto run = runTool ({ "--preset=0", "--quiet" }, true, here.folder);
    ASSERT_EQ (0, run.exitCode) << run.output;
    ASSERT_EQ (1, here.files ("*.wav").size());
    // Only the start is compared, as the path of the MIDI file follows on the next line.
    EXPECT_TRUE (run.output.startsWith (here.files ("*.wav")[0].getFullPathName())) << run.output;
}

TEST (RenderTool, BadArgumentsSayWhatIsWrong)
{
    TemporaryFolder files;
    // Well-formed XML with the element name KORVELLE but an unusable pattern, so it has to be
    // refused for its contents. The second file, a MIDI file under the preset extension, is not
    // XML at all.
    const auto broken = files.folder.getChildFile ("broken.korvellepreset");
    broken.replaceWithText ("<?xml version=\"1.0\"?><KORVELLE pattern=\"12.abc\"/>");
    const auto foreign = files.folder.getChildFile ("other.korvellepreset");
    juce::MemoryBlock midiBytes;
    {
        // The stream needs a scope of its own: it allocates ahead and trims the block to the bytes
        // really written when it is destroyed. Reading the size earlier could include unused
        // space.
        juce::MemoryOutputStream out (midiBytes, false);
        juce::MidiFile midi;
        midi.addTrack (juce::MidiMessageSequence());
        midi.writeTo (out);
    }
    foreign.replaceWithData (midiBytes.getData(), midiBytes.getSize());
    const auto b = broken.getFullPathName();

    struct Case { juce::StringArray args; int exitCode; const char* says; };
    // Exit code 2 stands for arguments or input files that cannot be used, 1 for output that
    // cannot be written, and 0 for help and version. Several rows combine the damaged file with a
    // second option and expect the clash to be named, so that message has to come before any
    // complaint about the file. The limits are tested one step outside: preset 43 after the last
    // one, 42, and seeds 0 and 4294967296 around 1 to 4294967295.
    const Case cases[] = {
        { { "--preset-file", "/nonexistent/x.korvellepreset" }, 2, "no preset file \"/nonexistent/x.korvellepreset\"" },
        { { "--preset-file", b }, 2, "broken.korvellepreset is not a Korvelle preset (damaged, or another program's file)" },
        { { "--preset-file", foreign.getFullPathName() }, 2, "other.korvellepreset is not a Korvelle preset" },
        { { "--preset-file", b, "--preset", "3" }, 2, "give one of them" },
        { { "--preset-file", b, "--seed", "9" }, 2, "--preset-file brings its own pattern and sound, so --seed cannot" },
        { { "--preset-file", b, "--set", "styleB=JUNGLE" }, 2, "so --set styleB cannot be given with it" },
        { { "--preset-file", b, "--key", "E" }, 2, "--key cannot be given with it" },
        { { "--preset-file", b, "--variations", "2" }, 2, "holds one pattern" },
        { { "--preset-file", b, "--preset-file", b }, 2, "given twice" },
        { { "--preset-file" }, 2, "needs a value" },
        { { "--preset-file=" }, 2, "--preset-file needs a file" },
        { { "--version" }, 0, "Licence GPL-3.0-or-later" },
        { {}, 2, "Usage:" },
        { { "--preset", "Nonexistent Groove" }, 2, "unknown preset \"Nonexistent Groove\" (see --list presets)" },
        { { "--preset", "43" }, 2, "unknown preset" },
        { { "--set", "wobble=1" }, 2, "unknown parameter id \"wobble\" (see --list params)" },
        { { "--set", "acidCut=1.5" }, 2, "out of range" },
        { { "--set", "kit=SPOONS" }, 2, "one of GRIT 909, DEEP 808" },
        { { "--set", "acidCut=35%%" }, 2, "such as \"35%\"" },
        { { "--set", "mood=DARK" }, 2, "would change nothing" },
        { { "--set", "density=0.9" }, 2, "would change nothing" },
        { { "--preset", "3", "--seed", "9" }, 2, "--preset brings its own" },
        { { "--preset", "3", "--set", "styleA=ACID" }, 2, "--set styleA cannot be given with it" },
        { { "--key", "E", "--set", "key=F" }, 2, "given twice" },
        { { "--set", "acidCut=0.1", "--set", "acidCut=0.2" }, 2, "given twice" },
        { { "--list", "presets", "--key", "E" }, 2, "give it on its own" },
        { { "--list", "kits" }, 2, "presets, styles or params" },
        { { "--fusion", "2" }, 2, "from 0 to 1" },
        { { "--seed", "0" }, 2, "1 to 4294967295" },
        { { "--seed", "4294967296" }, 2, "1 to 4294967295" },
        { { "--variations", "0" }, 2, "--variations" },
        { { "--jobs", "0" }, 2, "--jobs" },
        { { "--style-a", "POLKA" }, 2, "unknown style \"POLKA\" (see --list styles)" },
        { { "--frobnicate", "1" }, 2, "unknown option \"--frobnicate\"" },
        { { "--version=2" }, 2, "takes no value" },
        { { "--preset" }, 2, "needs a value" },
        { { "--style-a", "A\x1b[2J\nB" }, 2, "\"A\\x1b[2J\\nB\"" },
        { { "--out", "/proc/korvelle" }, 1, "cannot write" },
        { { "--help" }, 0, "--preset" },
        // Help wins wherever it stands, even after a mistake.
        { { "--seed", "0", "--help" }, 0, "--preset" },
        { { "--help", "--seed", "0" }, 0, "--preset" },
        { { "--frobnicate", "--version" }, 0, "korvelle-render " JucePlugin_VersionString },
        { { "--version" }, 0, "korvelle-render " JucePlugin_VersionString },
    };
    for (const auto& c : cases)
    {
        // Captures both streams, because the table mixes mistakes, reported on standard error,
        // with help and version texts.
        const auto run = runTool (c.args);
        EXPECT_EQ (c.exitCode, run.exitCode) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.says)) << run.output;
        // Matters for the style name that contains a real escape byte: the message must show it as
        // the four characters \x1b.
        EXPECT_FALSE (run.output.containsChar ((juce::juce_wchar) 0x1b)) << "no control character reaches the terminal";
    }
    // Mistakes go to standard error: standard output stays empty.
    EXPECT_EQ (juce::String(), runTool ({ "--frobnicate" }, true).output);
    // Running without arguments prints the usage text too, but as a mistake with exit code 2, so
    // it must not appear on standard output.
    EXPECT_EQ (juce::String(), runTool ({}, true).output);
}

TEST (RenderTool, WithoutARecipeRendersTheFirstPattern)
{
    // Used only for its unique name: the renderer creates a folder there, not a file.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    const auto run = runTool ({ "--key", "D", "--out", folder.getFullPathName() });
    ASSERT_EQ (0, run.exitCode) << run.output;
    const auto mids = folder.findChildFiles (juce::File::findFiles, false, "*.mid");
    ASSERT_EQ (1, mids.size());

    KorvelleProcessor fresh;
    // Key 2 is D, counting semitones up from C at 0. It is set before anything is prepared or
    // played, and no block is processed, so the file holds the pattern the instance starts with.
    fresh.setParameterById ("key", 2.0f);
    fresh.prepareToPlay (48000.0, 512);
    // Written into the renderer's folder only after the search for MIDI files, which would
    // otherwise have found two.
    const auto own = folder.getChildFile ("own.mid");
    ASSERT_TRUE (fresh.writeMidiFile (own));
    juce::MemoryBlock a, b;
    mids[0].loadFileAsData (a);
    own.loadFileAsData (b);
    EXPECT_EQ (a, b) << "the same notes a new instance in D starts with";
    // TemporaryFile can remove a file or an empty folder but not one with contents, so the folder
    // is cleared here before its destructor runs.
    folder.deleteRecursively();
}

namespace
{
    // Runs the renderer through the shell, with variables set in its
    // environment and the shell's redirections (e.g. ">/dev/full").
    ToolRun runToolThroughShell (const juce::StringArray& args, const juce::String& environment, const juce::String& redirections)
    {
        // The tool is $0 and its arguments are "$@", so they reach it unchanged. The environment
        // and redirections are pasted into the script as shell text and must be valid there. An
        // empty environment leaves a plain env call. Through exec the renderer takes the shell's
        // place, so its exit code comes back directly.
        juce::StringArray command { "/bin/sh", "-c", "exec env " + environment + " \"$0\" \"$@\" " + redirections, KORVELLE_RENDER_TOOL };
        command.addArray (args);
        juce::ChildProcess child;
        ToolRun run;
        if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return run;
        run.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (120000);
        run.exitCode = (int) child.getExitCode();
        return run;
    }

    // Takes in every file in the folder whatever its extension, so a temporary file left behind
    // shows up in the count.
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }
}

TEST (RenderTool, AStopRemovesWhatIsUnfinishedAndListsWhatArrived)
{
    // Order, not time: the renderer sends itself the signal once the files
    // of the variation named are complete under their temporary names, and
    // goes no further until the stop has taken over.
    struct Case { int signal; int stopAt; int exitCode; };
    // The exit codes follow the shell's convention of 128 plus the signal number: SIGTERM is 15
    // and gives 143, SIGINT is 2 and gives 130.
    for (const auto& c : { Case { SIGTERM, 1, 143 }, Case { SIGINT, 0, 130 }, Case { SIGINT, 2, 130 } })
    {
        SCOPED_TRACE (juce::String (c.signal) + " at " + juce::String (c.stopAt));
        TemporaryFolder temporary;
        // One job makes the variations finish in order, so the number complete at the stop is
        // known exactly.
        const auto run = runToolThroughShell ({ "--preset", "0", "--variations", "3", "--jobs", "1", "--quiet", "--out", temporary.path() },
                                              "KORVELLE_RENDER_TEST_STOP=" + juce::String (c.stopAt) + "," + juce::String (c.signal),
                                              "2>/dev/null");
        EXPECT_EQ (c.exitCode, run.exitCode) << run.output;

        const auto names = namesIn (temporary.folder);
        // Variations count from 0. A stop at 1 finds variation 0 in place, a WAV and a MIDI file,
        // so two names. A stop at 0 leaves none and a stop at 2 leaves four. One more name would
        // be an unfinished file.
        EXPECT_EQ (2 * c.stopAt, names.size()) << names.joinIntoString (", ");
        juce::StringArray written;
        for (const auto& wav : temporary.files ("*.wav"))
        {
            const auto mid = wav.withFileExtension (".mid");
            EXPECT_TRUE (mid.existsAsFile()) << "a loop without its MIDI file";
            written.addArray ({ wav.getFullPathName(), mid.getFullPathName() });
            double rate = 0.0;
            unsigned bits = 0;
            EXPECT_GT (readWav (wav, rate, bits).getNumSamples(), 48000);
            const auto data = bytesOf (wav);
            const auto* b = static_cast<const uint8_t*> (data.getData());
            // Bytes 4 to 7 of a WAV file hold its size, lowest byte first, without the 8 bytes up
            // to and including this field: a file of 1000 bytes stores 992. The cast on the top
            // byte keeps the shift out of the sign bit of an int.
            const auto riffSize = (juce::int64) (b[4] | (b[5] << 8) | (b[6] << 16) | ((uint32_t) b[7] << 24));
            EXPECT_EQ ((juce::int64) data.getSize(), riffSize + 8) << "a whole file";
        }
        auto listed = juce::StringArray::fromLines (run.output.trimEnd());
        // With a stop at 0 nothing is printed, and an empty line must not count as a listed file.
        listed.removeEmptyStrings();
        listed.sort (false);
        written.sort (false);
        EXPECT_EQ (written, listed) << "standard output lists what arrived";
    }
}

TEST (RenderTool, TheListOfFilesKeepsOneLinePerFile)
{
    TemporaryFolder temporary;
    // Holds a real newline, a backslash followed by the letter n, and an escape byte. The first
    // two must still look different in the printed list.
    const auto folder = temporary.folder.getChildFile ("two\nlines, a \\n and \x1b[2J");
    const auto run = runTool ({ "--preset", "0", "--quiet", "--out", folder.getFullPathName() }, true);
    ASSERT_EQ (0, run.exitCode) << run.output;
    const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    ASSERT_EQ (1, wavs.size());
    // The backslash has to be replaced first. Done last, it would also double the backslashes
    // added for the newline and the escape byte, and a newline would print like the literal \n in
    // the name.
    const auto escaped = [] (const juce::File& f) {
        return f.getFullPathName().replace ("\\", "\\\\").replace ("\n", "\\n").replace ("\x1b", "\\x1b");
    };
    EXPECT_EQ (escaped (wavs[0]) + "\n" + escaped (wavs[0].withFileExtension (".mid")) + "\n", run.output);
}

TEST (RenderTool, AFailedWriteToStandardOutputFailsTheRun)
{
    TemporaryFolder temporary;
    // Covers each kind of output: the list of written files, the help, the version and a listing.
    // In the first run the sound files themselves can be written, and the run must still fail
    // because their paths could not be reported.
    const juce::StringArray runs[] = {
        { "--preset", "0", "--quiet", "--out", temporary.path() },
        { "--help" },
        { "--version" },
        { "--list", "presets" },
    };
    for (const auto& args : runs)
    {
        // Each write to /dev/full fails as if the disk were full. Standard error still goes to the
        // pipe, so run.output holds only the complaint checked below.
        const auto run = runToolThroughShell (args, {}, ">/dev/full");
        EXPECT_EQ (1, run.exitCode) << args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("standard output")) << run.output;
    }
}
