// The renderer's claims on file names and the arrival of its files, with
// two runs in one folder interleaved step by step.
#include "korvelle-render/OutputFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvelle;

namespace
{
    // A folder of its own for each test, deleted with everything in it at the end. Declare it
    // before the OutputFiles that work in it: locals are destroyed in reverse order, so the folder
    // then outlasts them.
    struct Folder
    {
        // createTempFile only picks an unused name; the constructor makes the directory.
        juce::File folder = juce::File::createTempFile ("korvelle-claims");
        Folder() { folder.createDirectory(); }
        ~Folder() { folder.deleteRecursively(); }

        // Every name in the folder, hidden ones included, sorted.
        juce::StringArray names() const
        {
            juce::StringArray found;
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
                found.add (f.getFileName());
            // The second walk looks for symbolic links, so that one whose target does not exist is
            // listed too. A link already found by the first walk is not added twice.
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
                if (entry.getFile().isSymbolicLink() && ! found.contains (entry.getFile().getFileName()))
                    found.add (entry.getFile().getFileName());
            // The sort goes by character code, where the hyphen comes before the point. That is
            // why x-2.mid stands ahead of x.mid in the expected lists.
            found.sort (false);
            return found;
        }
    };

    // The closing zero is left out, so a file written from these bytes reads back as exactly the
    // text.
    juce::MemoryBlock bytes (const char* text) { return { text, strlen (text) }; }

    juce::String nameOf (OutputFiles& files, int claim) { return files.wavFile (claim).getFileNameWithoutExtension(); }

    // The WAV file comes first, then the MIDI file, which is the order the tests expect from
    // arrived and stop.
    juce::StringArray pathsOf (OutputFiles& files, int claim)
    {
        juce::StringArray paths;
        paths.add (files.wavFile (claim).getFullPathName());
        paths.add (files.midiFile (claim).getFullPathName());
        return paths;
    }
}

TEST (OutputFiles, TwoRunsInOneFolderNeverShareAName)
{
    Folder f;
    // The two objects stand for two runs and are given nothing in common but the folder, so one
    // can learn of the other's claims only from the files there.
    OutputFiles a (f.folder, false), b (f.folder, false);
    const int first = a.claim ("x");
    const int second = b.claim ("x"); // before the first has written anything
    const int third = a.claim ("x");
    // A claim is a number from 0 up that wavFile and midiFile take, so a negative one must end the
    // test before it is used.
    ASSERT_GE (first, 0);
    ASSERT_GE (second, 0);
    ASSERT_GE (third, 0);
    EXPECT_EQ (juce::String ("x"), nameOf (a, first));
    EXPECT_EQ (juce::String ("x-2"), nameOf (b, second));
    EXPECT_EQ (juce::String ("x-3"), nameOf (a, third));
    EXPECT_EQ (juce::StringArray ({ "x-2.mid", "x-2.wav", "x-3.mid", "x-3.wav", "x.mid", "x.wav" }), f.names())
        << "a claim is the two files, empty until written";

    // Half of a name taken, or taken by a link to nowhere: passed over, and
    // the link is not followed.
    f.folder.getChildFile ("y.mid").replaceWithText ("theirs");
    // The file it is called on is the target, and the argument is the link to create: z.wav points
    // to nowhere, which does not exist.
    ASSERT_TRUE (f.folder.getChildFile ("nowhere").createSymbolicLink (f.folder.getChildFile ("z.wav"), true));
    EXPECT_EQ (juce::String ("y-2"), nameOf (a, a.claim ("y")));
    EXPECT_EQ (juce::String ("z-2"), nameOf (b, b.claim ("z")));
    EXPECT_EQ (juce::String ("theirs"), f.folder.getChildFile ("y.mid").loadFileAsString());
    // Opening z.wav for writing through the link would have created this file.
    EXPECT_FALSE (f.folder.getChildFile ("nowhere").exists());

    // Told to overwrite, a run takes the name as it is, once.
    OutputFiles c (f.folder, true);
    EXPECT_EQ (juce::String ("y"), nameOf (c, c.claim ("y")));
    // The first claim has used up y for this run. The files of y-2 are there already, claimed by
    // run a, but with overwrite on they are no obstacle; otherwise the answer would be y-3.
    EXPECT_EQ (juce::String ("y-2"), nameOf (c, c.claim ("y")));
}

TEST (OutputFiles, FilesArriveWholeUnderTheirNames)
{
    Folder f;
    OutputFiles files (f.folder, false);
    const int n = files.claim ("loop");
    ASSERT_TRUE (files.write (n, bytes ("RIFF wav"), bytes ("MThd mid")));
    EXPECT_EQ (juce::StringArray ({ "loop.mid", "loop.wav" }), f.names()) << "no temporary file left";
    EXPECT_EQ (juce::String ("RIFF wav"), files.wavFile (n).loadFileAsString());
    EXPECT_EQ (juce::String ("MThd mid"), files.midiFile (n).loadFileAsString());
    // arrived gives full paths and lists both files of the written claim.
    EXPECT_EQ (pathsOf (files, n), files.arrived());

    // With overwrite, the user's old file is replaced only by a whole new one.
    f.folder.getChildFile ("old.wav").replaceWithText ("old");
    OutputFiles replacing (f.folder, true);
    const int m = replacing.claim ("old");
    // An overwriting claim must not empty the file it names, unlike a claim on a free name, which
    // puts empty files there.
    EXPECT_EQ (juce::String ("old"), replacing.wavFile (m).loadFileAsString()) << "untouched until written";
    ASSERT_TRUE (replacing.write (m, bytes ("new wav"), bytes ("new mid")));
    EXPECT_EQ (juce::String ("new wav"), replacing.wavFile (m).loadFileAsString());
}

TEST (OutputFiles, AStopLeavesOnlyWhatArrived)
{
    Folder f;
    f.folder.getChildFile ("keep.wav").replaceWithText ("the user's");
    OutputFiles files (f.folder, false), replacing (f.folder, true);
    const int done = files.claim ("done");
    const int waiting = files.claim ("waiting");
    // This claim is never written, so the replacing run has nothing to report and nothing to
    // remove when it stops.
    const int replaced = replacing.claim ("keep");
    ASSERT_TRUE (files.write (done, bytes ("wav"), bytes ("mid")));
    ASSERT_GE (waiting, 0);
    ASSERT_GE (replaced, 0);

    // stop returns what arrived before it, and takes away the empty files of the waiting claim.
    EXPECT_EQ (pathsOf (files, done), files.stop());
    EXPECT_TRUE (replacing.stop().isEmpty());
    EXPECT_EQ (juce::StringArray ({ "done.mid", "done.wav", "keep.wav" }), f.names())
        << "claims not written are gone; a file only planned to be replaced stays";
    EXPECT_EQ (juce::String ("the user's"), f.folder.getChildFile ("keep.wav").loadFileAsString());
}
