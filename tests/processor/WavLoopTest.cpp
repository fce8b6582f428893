/*
 * Checks the audio loop rendered from a pattern: its length, the join from its end back to its
 * start, its peak level and the WAV file made of it. The first two tests call the loop functions
 * directly with a pattern of their own. The others go through the fixture's processor, where
 * renderLoopBuffer returns the samples and renderWavLoop a file that the test has to delete.
 * Posted commands and the host's tempo are followed by a block before the render, since the
 * processor picks them up while playing.
 */
#include "engine/LoopRender.h"
#include "processor/FactoryPresets.h"
#include "processor/PatternFiles.h"
#include "processor/ProcessorFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    struct WavLoop : ::testing::Test, ProcessorFixture
    {
        // The processor can ask for the tempo only while a block runs, so the play head is
        // attached for one block and then taken away. The tempo has to be remembered after that,
        // as HostTempoDecidesTheLength expects.
        void setHostTempo (double bpm)
        {
            struct Head : juce::AudioPlayHead
            {
                double bpm = 0.0;
                juce::Optional<PositionInfo> getPosition() const override
                {
                    PositionInfo info;
                    info.setBpm (bpm);
                    return info;
                }
            };
            // setPlayHead keeps a plain pointer and does not own the object; being static, it
            // outlives the call.
            static Head head;
            head.bpm = bpm;
            processor->setPlayHead (&head);
            block();
            processor->setPlayHead (nullptr);
        }
    };
}

TEST (LoopLength, FramesFollowTheLongestTrackAndTheTempo)
{
    Pattern p;
    for (auto& t : p.tracks)
        t.length = 16;
    p.tracks[BassTrack].length = 32;
    p.tempo = 120.0f;
    EXPECT_EQ (120.0, loopTempo (p, 0.0));
    // Four steps make a beat, so 32 steps are 8 beats of half a second, or 4 s at 48000 frames
    // each. The bass track alone sets this, as the others have 16 steps.
    EXPECT_EQ (192000, loopFrames (p, loopTempo (p, 0.0))) << "32 steps at 120 BPM: 4 seconds";
    EXPECT_EQ (4.0, patternWavLoopSeconds (p, 0.0)) << "what the editor judges a render's wait by";
    EXPECT_EQ (100.0, loopTempo (p, 100.0)) << "the host's tempo wins";
    p.tempo = 30.0f;
    // With no host tempo, given as 0.0, the pattern's own counts, but not below 40: 30 is raised.
    EXPECT_EQ (40.0, loopTempo (p, 0.0));
    for (auto& t : p.tracks)
        t.length = 64;
    // 16 beats of 1.5 s are 24 s, or 1152000 frames.
    EXPECT_EQ (1152000, loopFrames (p, 40.0)) << "the longest loop: 64 steps at 40 BPM";
}

TEST (LoopRenderAhead, AnAbandonedRenderStopsAndWritesNothing)
{
    Pattern p;
    for (auto& t : p.tracks)
        t.length = 64;
    p.tempo = 40.0f;
    EngineSettings settings;
    std::atomic<bool> abandon { true };
    // The buffers start with content, so finding them empty shows that the abandoned render
    // cleared them.
    std::vector<float> left (7, 1.0f), right (7, 1.0f);
    renderSeamlessLoop (p, settings, 0.0, left, right, &abandon);
    EXPECT_TRUE (left.empty());
    EXPECT_TRUE (right.empty());

    // Only picks an unused name and creates no file, so a file found below would have come from
    // the writer.
    juce::TemporaryFile temp (".wav");
    EXPECT_FALSE (writePatternWavLoop (p, settings, 0.0, temp.getFile(), &abandon));
    EXPECT_FALSE (temp.getFile().exists());

    abandon.store (false);
    p.tempo = 120.0f;
    for (auto& t : p.tracks)
        t.length = 16;
    renderSeamlessLoop (p, settings, 0.0, left, right, &abandon);
    EXPECT_EQ ((size_t) loopFrames (p, 120.0), left.size()) << "not abandoned: the whole loop";
}

TEST_F (WavLoop, SeamlessAcrossTheWrap)
{
    // Played around, the loop's end must run into its start as the music
    // itself runs on. Reference: the same render continued past the loop.
    setParam ("echoMix", 0.6f);
    setParam ("revMix", 0.5f);
    engine().postCommand (CommandKind::Summon, 77);
    block();
    const auto loop = processor->renderLoopBuffer();
    const int frames = loop.getNumSamples();
    const double tempo = loopTempo (engine().pattern, 0.0);
    // Fatal on a mismatch, because frames is used below to index both renders.
    ASSERT_EQ (loopFrames (engine().pattern, tempo), (int64_t) frames);

    // A separate engine with the same settings and pattern plays three passes without a break. The
    // second pass already carries the echo and reverb of the first, as the loop must when it comes
    // round.
    auto continuous = std::make_unique<Engine>();
    continuous->prepare (48000.0);
    continuous->settings = engine().settings;
    continuous->pattern = engine().pattern;
    continuous->transport.running = true;
    std::vector<float> l ((size_t) frames * 3 + 512), r ((size_t) frames * 3 + 512);
    // Renders in blocks of 512; the last is shortened to end exactly at three passes.
    for (int done = 0; done < 3 * frames; done += 512)
        continuous->render (l.data() + done, r.data() + done, std::min (512, 3 * frames - done), false, 0.0, tempo);

    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = loop.getReadPointer (ch);
        const float* c = ch == 0 ? l.data() : r.data();
        std::vector<float> steps;
        for (int i = 1; i < frames; ++i)
            steps.push_back (std::abs (x[i] - x[i - 1]));
        std::sort (steps.begin(), steps.end());
        // The median step is above zero, so the signal moves over more than half of the loop.
        ASSERT_GT (steps[steps.size() / 2], 0.0f) << "the loop is not silent";

        EXPECT_EQ (c[2 * frames - 1], x[frames - 1]) << "the loop ends as the second pass ends";
        // The loop opens with the first sample of the third pass and has faded to the second by
        // kLoopSeamFrames. Its last and first samples are therefore c[2 * frames - 1] and c[2 *
        // frames], neighbours in the unbroken render.
        EXPECT_EQ (c[2 * frames], x[0]) << "and starts with what comes next";
        for (int i = (int) kLoopSeamFrames; i < frames; i += 4801)
            ASSERT_EQ (c[frames + i], x[i]) << "after the fade the loop is the second pass";

        EXPECT_NE (c[frames], c[2 * frames]) << "the passes differ where they start: the fade matters";

    }
}

TEST_F (WavLoop, SmoothMusicWrapsWithAnOrdinaryStep)
{
    // Held chords through echo and reverb, no percussive starts: the step
    // across the wrap is no larger than the ordinary steps inside the loop.
    setParam ("echoMix", 0.6f);
    setParam ("revMix", 0.5f);
    setParam ("leadMode", 1.0f);
    block();
    Pattern& p = engine().pattern;
    p = Pattern {};
    p.tempo = 123.0f;
    auto& lead = p.tracks[LeadTrack];
    lead.length = 32;
    // Every step is tied first, so each of the two chords set below is held for 16 steps.
    for (int k = 0; k < 32; ++k)
        lead.steps[k].gate = Tie;
    for (int k : { 0, 16 })
    {
        Step& s = lead.steps[k];
        s.gate = Note;
        s.noteCount = 3;
        // k / 8 is 0 for the first chord and 2 for the second: 57, 60, 64 and then 59, 62, 66, the
        // same chord two semitones up.
        s.notes[0] = (uint8_t) (57 + k / 8);
        s.notes[1] = (uint8_t) (60 + k / 8);
        s.notes[2] = (uint8_t) (64 + k / 8);
    }
    const auto loop = processor->renderLoopBuffer();
    for (int ch = 0; ch < 2; ++ch)
    {
        const float* x = loop.getReadPointer (ch);
        const int n = loop.getNumSamples();
        std::vector<float> steps;
        for (int i = 1; i < n; ++i)
            steps.push_back (std::abs (x[i] - x[i - 1]));
        std::sort (steps.begin(), steps.end());
        ASSERT_GT (steps.back(), 0.001f);
        // The step across the wrap must not exceed the 95th percentile of the steps inside, which
        // is stricter than comparing it with the largest.
        EXPECT_LE (std::abs (x[0] - x[n - 1]), steps[(size_t) (steps.size() * 0.95)]) << "channel " << ch;
    }
}

TEST_F (WavLoop, HostTempoDecidesTheLength)
{
    engine().pattern.tempo = 128.0f;
    for (auto& t : engine().pattern.tracks)
        t.length = 16;
    // 16 steps are 4 beats: 1.875 s at 128 BPM, or 90000 frames.
    EXPECT_EQ (std::llround (48000.0 * 60.0 / 128.0 * 4.0), (long long) processor->renderLoopBuffer().getNumSamples());
    setHostTempo (100.0);
    EXPECT_EQ (100.0, processor->getHostTempo());
    EXPECT_EQ (115200, processor->renderLoopBuffer().getNumSamples()) << "16 steps at the host's 100 BPM";
}

TEST_F (WavLoop, LiveEngineUntouched)
{
    // Twenty blocks of playing put the engine in mid-performance, so that a render working on it
    // directly would leave a trace.
    engine().postCommand (CommandKind::PlayStop);
    for (int i = 0; i < 20; ++i)
        block();
    // Copies the object's own memory, padding included; data it might only point to is not
    // covered.
    const auto bytes = [this] {
        std::vector<char> copy (sizeof (Engine));
        std::memcpy (copy.data(), (const void*) &engine(), sizeof (Engine));
        return copy;
    };
    const auto before = bytes();
    const auto file = processor->renderWavLoop();
    EXPECT_TRUE (before == bytes()) << "every byte of the live engine as it was";
    file.deleteFile();
}

TEST_F (WavLoop, FileIs24BitStereo48k)
{
    const auto file = processor->renderWavLoop();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFileName().endsWith (".wav"));
    juce::WavAudioFormat wav;
    // The reader takes over the stream and keeps the file open until it is reset below.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (nullptr, reader);
    EXPECT_EQ (48000.0, reader->sampleRate);
    EXPECT_EQ (2u, reader->numChannels);
    EXPECT_EQ (24u, reader->bitsPerSample);
    // A second render to compare with the file, which works because the same pattern and settings
    // give the same samples.
    const auto loop = processor->renderLoopBuffer();
    ASSERT_EQ ((juce::int64) loop.getNumSamples(), reader->lengthInSamples);

    juce::AudioBuffer<float> read (2, loop.getNumSamples());
    reader->read (&read, 0, loop.getNumSamples(), 0, true, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loop.getNumSamples(); i += 97)
            ASSERT_NEAR (loop.getSample (ch, i), read.getSample (ch, i), 1.0 / 8388608.0 * 1.01) << i;
    reader.reset();
    file.deleteFile();
}

TEST_F (WavLoop, TheSeamNeverRisesAboveTheLimitersCeiling)
{
    // Every preset at full master level: the loop's first moments, where the
    // two passes are faded together, stay under the ceiling the limiter keeps
    // everywhere else.
    float loudest = 0.0f;
    for (int preset = 0; preset < kNumFactoryPresets; ++preset)
    {
        processor->setCurrentProgram (preset);
        block();
        processor->pushEngineRequests();
        // Set after the preset has been taken over, so that full level is the last word.
        setParam ("master", 1.0f);
        block();
        const auto loop = processor->renderLoopBuffer();
        float peak = 0.0f;
        for (int ch = 0; ch < loop.getNumChannels(); ++ch)
            peak = std::max (peak, loop.getMagnitude (ch, 0, loop.getNumSamples()));
        // A tenth of a percent above the ceiling of 0.89 is allowed for rounding.
        EXPECT_LE (peak, 0.89f * 1.001f) << "preset " << preset;
        loudest = std::max (loudest, peak);
    }
    // Without this, presets too quiet to reach the ceiling would pass the check above and prove
    // nothing.
    EXPECT_GT (loudest, 0.5f) << "the presets do reach the limiter";
}
