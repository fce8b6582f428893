// Damaged saved states and MIDI files, made by flipping, cutting and
// duplicating bytes of good ones: every load must end without a crash, leave
// the instrument playable, and change nothing when it reports failure.
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    // Returns a damaged copy and leaves the good block as it was, so damage does not pile up from
    // round to round. The good block must hold at least one byte, because each case draws a
    // position below its size. The result can be empty, after a cut to size 0, or equal to the
    // good one, when a redrawn byte happens to get its old value.
    juce::MemoryBlock mutate (const juce::MemoryBlock& good, juce::Random& random)
    {
        juce::MemoryBlock bad (good);
        auto* bytes = static_cast<uint8_t*> (bad.getData());
        switch (random.nextInt (4))
        {
            case 0: // flip a few bytes
                for (int i = 0, n = 1 + random.nextInt (8); i < n; ++i)
                    bytes[random.nextInt ((int) bad.getSize())] = (uint8_t) random.nextInt (256);
                break;
            case 1: // cut the end off
                bad.setSize ((size_t) random.nextInt ((int) bad.getSize()));
                break;
            case 2: // repeat a slice somewhere
            {
                const int from = random.nextInt ((int) bad.getSize());
                // The slice stays inside the block: with 100 bytes and from = 98 the draw is below
                // 2, so the length is 1 or 2.
                const int length = random.nextInt (juce::jmin (64, (int) bad.getSize() - from)) + 1;
                const juce::MemoryBlock slice (bytes + from, (size_t) length); // insert may move the bytes
                bad.insert (slice.getData(), slice.getSize(), (size_t) random.nextInt ((int) bad.getSize()));
                break;
            }
            default: // change one of the first bytes, where lengths and counts live
                // The xor flips exactly one bit, so this case does change the block. The limit of
                // 24 gives way to the size when the block is shorter.
                bytes[random.nextInt (juce::jmin (24, (int) bad.getSize()))] ^= (uint8_t) (1 << random.nextInt (8));
                break;
        }
        return bad;
    }

    // Passes on silence too, since it only asks for finite samples. A failed ASSERT leaves this
    // helper, not the test that called it, so the remaining rounds still run.
    void expectPlayable (ProcessorFixture& f)
    {
        f.engine().postCommand (CommandKind::PlayStop);
        f.engine().postCommand (CommandKind::NextPhrases);
        for (int b = 0; b < 12; ++b)
        {
            f.block();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < f.kBlock; ++i)
                    ASSERT_TRUE (std::isfinite (f.buffer.getSample (ch, i)));
        }
    }
}

TEST (MutatedInput, DamagedStatesLoadSafely)
{
    ProcessorFixture source;
    source.engine().postCommand (CommandKind::Summon, 9);
    source.engine().postCommand (CommandKind::StoreScene, 3);
    // The commands are posted first and a block is run before the state is taken, so that they
    // have had a block to act in.
    source.block();
    juce::MemoryBlock good;
    source.processor->getStateInformation (good);

    juce::Random random (20261214);
    // One instrument takes all the damaged states in turn, so whatever a load leaves behind is
    // still there for the next. The fixed seed makes a failing round come back on the next run.
    ProcessorFixture f;
    for (int round = 0; round < 2000; ++round)
    {
        const auto bad = mutate (good, random);
        f.processor->setStateInformation (bad.getData(), (int) bad.getSize());
        if (round % 200 == 0)
            expectPlayable (f);
    }
    expectPlayable (f);
}

TEST (MutatedInput, DamagedMidiFilesImportSafely)
{
    ProcessorFixture source;
    source.engine().postCommand (CommandKind::Summon, 4);
    source.block();
    juce::TemporaryFile goodFile (".mid");
    ASSERT_TRUE (source.processor->writeMidiFile (goodFile.getFile()));
    juce::MemoryBlock good;
    goodFile.getFile().loadFileAsData (good);

    juce::Random random (1214);
    ProcessorFixture f;
    juce::TemporaryFile badFile (".mid");
    int loaded = 0;
    for (int round = 0; round < 2000; ++round)
    {
        const auto bad = mutate (good, random);
        badFile.getFile().replaceWithData (bad.getData(), bad.getSize());
        // Taken anew in each round, since an earlier file that did load may have replaced the
        // pattern.
        const Pattern before = f.engine().pattern;
        if (f.processor->importMidiFile (badFile.getFile()))
            ++loaded;
        else
            EXPECT_EQ (0, std::memcmp (&before, &f.engine().pattern, sizeof (Pattern))) << "a refused file changes nothing";
        // Checked after refused files as well as loaded ones: a track is one to four times 16
        // steps long, whatever the file said.
        for (const auto& t : f.engine().pattern.tracks)
            EXPECT_TRUE (t.length == 16 || t.length == 32 || t.length == 48 || t.length == 64);
        if (round % 200 == 0)
            expectPlayable (f);
    }
    // Without this the test could pass with every file refused, and the track lengths would then
    // say nothing about importing.
    EXPECT_GT (loaded, 0) << "lightly damaged files still load";
    expectPlayable (f);
}
