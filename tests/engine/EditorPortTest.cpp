/*
 * Drives an engine through an editor port and checks the snapshot the port hands back. Posted
 * commands wait until a rendered block carries them out and the engine publishes a new view;
 * refresh then copies that view into the snapshot. So the usual order is post, block, refresh, and
 * a test leaves a step out only to show what it contributes.
 */
#include "engine/EditorPort.h"

#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace korvelle::testing
{

namespace
{
    struct EditorPortFixture : ::testing::Test
    {
        EngineHarness h;
        EditorPort port { *h.engine };
        EditorSnapshot snapshot;

        void block() { h.renderBlock (64); }
    };
}

TEST_F (EditorPortFixture, SnapshotIsOneConsistentCopy)
{
    port.post (CommandKind::EditStep, 0, 3, 1);
    port.post (CommandKind::StoreScene, 1);
    port.post (CommandKind::Pad, MuteDrumsPad, 1);
    port.post (CommandKind::PlayStop);
    block();
    port.refresh (snapshot);
    // Editing row 1 flips bit 1 of the step's drum mask, so the blank step goes from 0 to 2.
    EXPECT_EQ (2u, snapshot.pattern.tracks[DrumTrack].steps[3].drumMask);
    EXPECT_TRUE (snapshot.sceneUsed[1]);
    EXPECT_TRUE (snapshot.muted[0]);
    EXPECT_TRUE (snapshot.running);

    // Posted but not yet played: the editor keeps showing the last block.
    port.post (CommandKind::EditStep, 0, 3, 1);
    port.refresh (snapshot);
    EXPECT_EQ (2u, snapshot.pattern.tracks[DrumTrack].steps[3].drumMask);
    block();
    port.refresh (snapshot);
    // The same edit flips the bit back: 2 becomes 0 once the block has run.
    EXPECT_EQ (0u, snapshot.pattern.tracks[DrumTrack].steps[3].drumMask);
}

TEST_F (EditorPortFixture, FetchSaysWhetherAnythingNewWasPublished)
{
    // The harness marks its view as changed when it blanks the pattern, so this first block has
    // something to publish.
    block();
    EXPECT_TRUE (h.engine->fetchEditorView());
    EXPECT_FALSE (h.engine->fetchEditorView()) << "nothing published since the last fetch";
    block();
    EXPECT_FALSE (h.engine->fetchEditorView()) << "a block that changed nothing publishes nothing";
    port.post (CommandKind::Pad, MuteAcidPad, 1);
    block();
    EXPECT_TRUE (h.engine->fetchEditorView());
    EXPECT_TRUE (h.engine->editorView().muted[1]);
}

TEST_F (EditorPortFixture, HostTempoReachesTheViewOnItsOwn)
{
    h.hostTempo = 140.0;
    block();
    port.refresh (snapshot);
    ASSERT_EQ (140.0f, snapshot.tempo);

    // Nothing but the host's tempo changes for ten blocks.
    h.hostTempo = 133.0;
    for (int i = 0; i < 10; ++i)
        block();
    // The new tempo may arrive in any of the ten blocks; only the last state is checked.
    port.refresh (snapshot);
    EXPECT_EQ (133.0f, snapshot.tempo);
}

TEST_F (EditorPortFixture, RefreshSaysWhenThePatternChanged)
{
    block();
    EXPECT_TRUE (port.refresh (snapshot)) << "a port's first snapshot is always news";
    EXPECT_FALSE (port.refresh (snapshot));

    h.hostTempo = 90.0;
    block();
    EXPECT_FALSE (port.refresh (snapshot)) << "a new tempo is not a new pattern";
    EXPECT_EQ (90.0f, snapshot.tempo);

    port.post (CommandKind::EditStep, 0, 5, 2);
    block();
    EXPECT_TRUE (port.refresh (snapshot));
    EXPECT_FALSE (port.refresh (snapshot));

    // A second editor opened later gets the pattern as news on its first tick.
    EditorPort later { *h.engine };
    EditorSnapshot other;
    EXPECT_TRUE (later.refresh (other));
    EXPECT_EQ (snapshot.pattern.tracks[DrumTrack].steps[5].drumMask, other.pattern.tracks[DrumTrack].steps[5].drumMask);
}

TEST_F (EditorPortFixture, KeysTransposeAndPublishedValuesPassThrough)
{
    port.setKeysTranspose (true);
    port.post (CommandKind::QueueScene, 2);
    block();
    port.refresh (snapshot);
    EXPECT_TRUE (snapshot.keysTranspose);
    EXPECT_TRUE (h.engine->settings.keysTranspose.load());
    // Nothing started the transport, so the queued scene is still pending after the block.
    EXPECT_EQ (2, snapshot.pendingScene);
    EXPECT_TRUE (snapshot.status == (EngineStatus { StatusCode::NextBar, 2 }));

    // No block runs before the next refresh, because this setting does not travel with the queued
    // commands.
    port.setKeysTranspose (false);
    port.refresh (snapshot);
    EXPECT_FALSE (snapshot.keysTranspose);
}

} // namespace korvelle::testing

namespace korvelle::testing
{

TEST (EditorPortBeforeAudio, ThePreparedPatternShowsBeforeTheFirstBlock)
{
    // A host may open the editor before it plays a single block.
    Engine engine;
    // Preparing already writes a generated pattern, so the match below cannot come from two blank
    // patterns.
    engine.prepare (48000.0);
    EditorPort port { engine };
    EditorSnapshot snapshot;
    EXPECT_TRUE (port.refresh (snapshot));
    EXPECT_EQ (0, std::memcmp (&engine.pattern, &snapshot.pattern, sizeof (Pattern)));
    EXPECT_EQ (engine.pattern.tempo, snapshot.pattern.tempo);
}

} // namespace korvelle::testing
