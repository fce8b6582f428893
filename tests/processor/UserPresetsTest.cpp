// The user's presets as files: names made safe, the whole state kept, damaged
// or foreign files refused without a trace, nothing replaced unasked.
#include "processor/ProcessorFixture.h"
#include "processor/UserPresets.h"
#include "support/PrivateDataFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvelle;
using korvelle::testing::PrivateDataFolder;
using korvelle::testing::ProcessorFixture;
using korvelle::testing::savedState;

namespace
{
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    // Compares raw memory, so any padding between members counts too, and floats must match bit
    // for bit.
    bool samePattern (const Pattern& a, const Pattern& b) { return std::memcmp (&a, &b, sizeof (Pattern)) == 0; }

    // The order of the bases matters: PrivateDataFolder is built before ProcessorFixture and
    // destroyed after it, so XDG_DATA_HOME points at the test's own folder for the processor's
    // whole life.
    struct UserPresets : ::testing::Test, PrivateDataFolder, ProcessorFixture
    {
        float param (const char* id) { return processor->getParameterTree().getRawParameterValue (id)->load(); }

        // A sound and pattern of the user's own: summoned, tweaked, a scene stored.
        void makeASound (int seed, float cutoff)
        {
            // The summon is posted and then taken up by the next block; the two parameters are set
            // after that, so that they change the summoned sound instead of coming before it.
            engine().postCommand (CommandKind::Summon, seed);
            block();
            processor->pushEngineRequests();
            setParam ("acidCut", cutoff);
            setParam ("leadMode", 4.0f);
            // Slot 2 is the one the round-trip test looks up afterwards in scenes.patterns[2] and
            // scenes.used[2].
            engine().postCommand (CommandKind::StoreScene, 2);
            block();
        }

        // Gives only the path and creates nothing; the "not there" case depends on that.
        juce::File fileNamed (const char* name) { return presetFileFor (presets(), name); }

        // A sound of the user's own, saved under the name.
        juce::File saveASound (const char* name, int seed, float cutoff)
        {
            makeASound (seed, cutoff);
            const auto file = fileNamed (name);
            // Saves without leave to replace, so a name can be used once per test: a second save
            // would return Exists. EXPECT rather than ASSERT, because a fatal assertion cannot be
            // used in a function that returns a value.
            EXPECT_EQ (PresetFileResult::Done, savePresetFile (*processor, file, false)) << name;
            return file;
        }
    };
}

TEST (UserPresetNames, AreSafeAsFileNamesEverywhere)
{
    struct Case { const char* typed; const char* kept; };
    // Characters that some file system forbids become '-', and dots at either end are dropped:
    // "../../etc/passwd" turns into "..-..-etc-passwd" and then, without its leading dots,
    // "-..-etc-passwd". Windows reserves device names such as CON and NUL in either case and even
    // with an extension, so they get an underscore in front; CONSOLE merely begins like one and
    // stays.
    const Case cases[] = {
        { "Night Acid 2", "Night Acid 2" },
        { "../../etc/passwd", "-..-etc-passwd" },
        { "C:\\Users\\me", "C--Users-me" },
        { ".hidden", "hidden" },
        { "...", "" },
        { "   ", "" },
        { "", "" },
        { "  two\nlines\tand  tabs  ", "two lines and tabs" },
        { "ends with dots...", "ends with dots" },
        { "what? <this> | \"that\" *", "what- -this- - -that- -" },
        { "CON", "_CON" },
        { "nul.txt", "_nul.txt" },
        { "CONSOLE", "CONSOLE" },
        { "Ñandú rítmico", "Ñandú rítmico" },
    };
    // The table holds accented letters, so both sides are decoded as UTF-8; juce::String's plain
    // constructor expects ASCII.
    for (const auto& c : cases)
        EXPECT_EQ (juce::String::fromUTF8 (c.kept), sanitizedPresetName (juce::String::fromUTF8 (c.typed))) << c.typed;

    const auto longest = sanitizedPresetName (juce::String::repeatedString ("ab", 100));
    EXPECT_EQ (kMaxPresetNameLength, longest.length());
    // The input has 65 characters: 63 letters, a blank and "b". A cut after the 64th leaves the
    // blank last, and that has to go as well.
    EXPECT_EQ (juce::String::repeatedString ("a", 63), sanitizedPresetName (juce::String::repeatedString ("a", 63) + " b"))
        << "cut to length, then no trailing blank";
}

TEST_F (UserPresets, LiveInTheUsersDataFolderAndAreListedByName)
{
    EXPECT_EQ (folder.getChildFile ("Korvelle/Presets"), userPresetFolder());
    presets().createDirectory();
    // The files hold just an "x", so the listing must go by file name and not by content. Left out
    // are the dot files, among them a temporary file of a save, and the other extensions.
    for (const char* name : { "beta 10.korvellepreset", "Alpha.korvellepreset", "beta 9.korvellepreset",
                              ".korvelle-saving1.tmp", ".Hidden.korvellepreset", "notes.txt", "Song.mid" })
        presets().getChildFile (name).replaceWithText ("x");
    // A folder with the right extension is still not a preset.
    presets().getChildFile ("Folder.korvellepreset").createDirectory();

    juce::StringArray names;
    for (const auto& preset : listUserPresets (userPresetFolder()))
    {
        names.add (preset.name);
        EXPECT_EQ (presets().getChildFile (preset.name + ".korvellepreset"), preset.file);
    }
    // Numbers inside names sort by value: plain text order would put "beta 10" before "beta 9".
    EXPECT_EQ (juce::StringArray ({ "Alpha", "beta 9", "beta 10" }), names);
    EXPECT_TRUE (listUserPresets (folder.getChildFile ("nowhere")).empty());
}

TEST_F (UserPresets, AFileHoldsTheWholeStateAndBringsItBack)
{
    const auto file = saveASound ("Mine", 4242, 0.61f);
    EXPECT_EQ (savedState (*processor), bytesOf (file)) << "the file is the saved plug-in state, byte for byte";
    // The search does not ask to ignore hidden files, so a leftover whose name starts with a dot
    // would be found too.
    EXPECT_TRUE (presets().findChildFiles (juce::File::findFiles, false, "*.tmp").isEmpty()) << "nothing left half written";

    const Pattern saved = engine().pattern;
    const Pattern scene = engine().scenes.patterns[2];

    // A second processor that never had the sound: whatever matches below can only have come from
    // the file. It is outside the fixture and has to be prepared here.
    KorvelleProcessor other;
    other.prepareToPlay (kRate, kBlock);
    // No block is played between the load and the checks, so the load must have taken effect when
    // it returns.
    ASSERT_EQ (PresetFileResult::Done, loadPresetFile (other, file));
    EXPECT_TRUE (samePattern (saved, other.getEngine().pattern));
    EXPECT_TRUE (samePattern (scene, other.getEngine().scenes.patterns[2]));
    EXPECT_TRUE (other.getEngine().scenes.used[2]);
    for (const auto& def : kParamDefs)
        EXPECT_EQ (param (def.id), other.getParameterTree().getRawParameterValue (def.id)->load()) << def.id;
    EXPECT_EQ (file, other.getLoadedPresetFile());
    EXPECT_EQ (savedState (*processor), savedState (other)) << "nothing of the sound or pattern left out";

    // A factory preset chosen afterwards is no longer the file's sound.
    other.setCurrentProgram (3);
    EXPECT_EQ (juce::File(), other.getLoadedPresetFile());
}

TEST_F (UserPresets, LoadingIsOneStepOfTheHistory)
{
    const auto file = saveASound ("Step", 77, 0.3f);
    const Pattern fromFile = engine().pattern;

    engine().postCommand (CommandKind::Summon, 9001);
    block();
    const Pattern before = engine().pattern;
    // If both patterns were equal, the UNDO and REDO checks below could not tell them apart.
    ASSERT_FALSE (samePattern (before, fromFile));

    ASSERT_EQ (PresetFileResult::Done, loadPresetFile (*processor, file));
    EXPECT_TRUE (samePattern (fromFile, engine().pattern));
    engine().postCommand (CommandKind::Undo);
    block();
    EXPECT_TRUE (samePattern (before, engine().pattern)) << "UNDO brings back the pattern from before the load";
    engine().postCommand (CommandKind::Redo);
    block();
    EXPECT_TRUE (samePattern (fromFile, engine().pattern));

    // A host's state load is not the user's step: it adds nothing to UNDO.
    engine().postCommand (CommandKind::Summon, 9002);
    block();
    const Pattern summoned = engine().pattern;
    // The newest steps are now fromFile and then summoned. Had the host's load added a step of its
    // own, UNDO would return to summoned; as it adds none, UNDO arrives at fromFile.
    const auto state = bytesOf (file);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    engine().postCommand (CommandKind::Undo);
    block();
    EXPECT_TRUE (samePattern (fromFile, engine().pattern)) << "UNDO skips over the host's load to the step before it";
    EXPECT_FALSE (samePattern (summoned, engine().pattern));
}

TEST_F (UserPresets, ADamagedOrForeignFileChangesNothing)
{
    const auto whole = bytesOf (saveASound ("Good", 5, 0.2f));

    // The saved state is XML in JUCE's binary wrapping. It is unwrapped here so that single
    // attributes can be changed, and blockOf wraps it again, so those cases are refused for their
    // content and not for a broken wrapper.
    auto xml = juce::AudioProcessor::getXmlFromBinary (whole.getData(), (int) whole.getSize());
    ASSERT_NE (nullptr, xml);
    const auto blockOf = [] (const juce::XmlElement& e) {
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (e, b);
        return b;
    };
    // Each copy differs from the good file in one thing alone, so a refusal can be traced to that
    // thing.
    auto foreign = std::make_unique<juce::XmlElement> (*xml);
    foreign->setTagName ("OTHERSYNTH");
    auto noPattern = std::make_unique<juce::XmlElement> (*xml);
    noPattern->removeAttribute ("pattern");
    auto shortScenes = std::make_unique<juce::XmlElement> (*xml);
    // This is proper base64, but it decodes to just 100 zero bytes: the length has to be checked,
    // not only the decoding.
    shortScenes->setAttribute ("scenes", juce::MemoryBlock (100, true).toBase64Encoding());

    struct Case { const char* what; juce::MemoryBlock bytes; PresetFileResult result; };
    const Case cases[] = {
        { "cut in half", juce::MemoryBlock (whole.getData(), whole.getSize() / 2), PresetFileResult::NotAPreset },
        { "empty", {}, PresetFileResult::NotAPreset },
        { "text", juce::MemoryBlock ("not a preset at all", 19), PresetFileResult::NotAPreset },
        { "another instrument's state", blockOf (*foreign), PresetFileResult::NotAPreset },
        { "no pattern", blockOf (*noPattern), PresetFileResult::NotAPreset },
        { "scenes cut short", blockOf (*shortScenes), PresetFileResult::NotAPreset },
    };

    // The processor that is asked to load them holds a sound of its own.
    engine().postCommand (CommandKind::Summon, 31337);
    block();
    setParam ("acidCut", 0.9f);
    engine().postCommand (CommandKind::Summon, 31338);
    block();
    const auto before = savedState (*processor);
    // The history is a ring, and this is the entry just before the write position. Adding
    // kHistorySize first keeps the index from going below zero: with write at 0 it gives the last
    // entry.
    const Pattern previous = engine().history.entries[(engine().history.write + kHistorySize - 1) % kHistorySize];

    for (const auto& c : cases)
    {
        const auto file = fileNamed (c.what);
        // An empty block would delete the file rather than write it.
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.what;
        ASSERT_TRUE (file.existsAsFile()) << c.what;
        EXPECT_EQ (c.result, loadPresetFile (*processor, file)) << c.what;
        // Anything a refused load might have posted to the engine would act in this block and show
        // up in the comparison.
        block();
        EXPECT_EQ (before, savedState (*processor)) << c.what << ": nothing changed";
        EXPECT_EQ (juce::File(), processor->getLoadedPresetFile()) << c.what;
    }
    // A missing file is told apart from one that was read and refused.
    EXPECT_EQ (PresetFileResult::Unreadable, loadPresetFile (*processor, fileNamed ("not there")));
    EXPECT_EQ (before, savedState (*processor));

    // Nor did any refusal add a step to UNDO.
    engine().postCommand (CommandKind::Undo);
    block();
    EXPECT_TRUE (samePattern (previous, engine().pattern));
}

TEST_F (UserPresets, NothingIsReplacedUnlessAskedFor)
{
    const auto file = saveASound ("Keep", 11, 0.4f);
    const auto kept = bytesOf (file);

    // Changes the state, so that a replaced file would differ from the bytes kept above.
    setParam ("acidCut", 0.95f);
    EXPECT_EQ (PresetFileResult::Exists, savePresetFile (*processor, file, false));
    EXPECT_EQ (kept, bytesOf (file));
    EXPECT_EQ (PresetFileResult::Done, savePresetFile (*processor, file, true));
    EXPECT_NE (kept, bytesOf (file));
    EXPECT_EQ (savedState (*processor), bytesOf (file));

    // Renaming: onto another preset only when asked, and the name made safe.
    const auto other = fileNamed ("Other");
    ASSERT_EQ (PresetFileResult::Done, savePresetFile (*processor, other, false));
    // Text that no save would write, so any change to this file shows. Exists is expected all the
    // same: what counts is that the file is there, not whether it is a preset.
    other.replaceWithText ("the other one");
    const auto mine = bytesOf (file);
    juce::File renamed;
    EXPECT_EQ (PresetFileResult::Exists, renamePresetFile (file, "Other", false, renamed));
    EXPECT_EQ (mine, bytesOf (file));
    EXPECT_EQ (juce::String ("the other one"), other.loadFileAsString());
    // Without its blanks and dots nothing is left of this name, and an empty name is refused.
    EXPECT_EQ (PresetFileResult::BadName, renamePresetFile (file, " .. ", false, renamed));
    // The target exists, but it is the file itself, so this counts as no clash and needs no leave
    // to replace.
    EXPECT_EQ (PresetFileResult::Done, renamePresetFile (file, "Keep", false, renamed)) << "its own name again";
    EXPECT_EQ (file, renamed);

    // The slash and the colon each become '-', giving "sub-dir- new" in the same folder rather
    // than a file in a subfolder.
    EXPECT_EQ (PresetFileResult::Done, renamePresetFile (file, "sub/dir: new", false, renamed));
    EXPECT_EQ (fileNamed ("sub-dir- new"), renamed);
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (mine, bytesOf (renamed));
    EXPECT_EQ (PresetFileResult::Done, renamePresetFile (renamed, "Other", true, renamed));
    EXPECT_EQ (mine, bytesOf (other));

    EXPECT_EQ (PresetFileResult::Done, deletePresetFile (other));
    EXPECT_FALSE (other.exists());
    EXPECT_EQ (PresetFileResult::Unreadable, deletePresetFile (other));
    // Both renames moved the file instead of copying it, so deleting "Other" leaves no preset
    // behind.
    EXPECT_TRUE (listUserPresets (presets()).empty());
}
