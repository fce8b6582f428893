// Loads the built VST3 bundle through the framework's own plug-in hosting, the
// way a DAW does, and checks what a host sees.
#include "host/HostTesting.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

using namespace korvelle::testing;

namespace
{
    // Names from the VST3 interfaces arrive in a fixed array of 128 UTF-16 units; reading ends at
    // the terminator or at the array's end.
    juce::String fromString128 (const Steinberg::Vst::String128 text)
    {
        juce::String out;
        for (int i = 0; i < 128 && text[i] != 0; ++i)
            out += (juce::juce_wchar) text[i];
        return out;
    }

    using Vst3Host = Vst3Fixture;
}

TEST_F (Vst3Host, IdentityAsListed)
{
    const auto& d = *found[0];
    EXPECT_EQ (juce::String ("Korvelle"), d.name);
    EXPECT_EQ (juce::String ("Tessmoor"), d.manufacturerName);
    EXPECT_EQ (juce::String (KORVELLE_VERSION), d.version);
    EXPECT_TRUE (d.isInstrument);
    // The words are looked for one by one, so their order and separators in the category text do
    // not matter.
    EXPECT_TRUE (d.category.contains ("Instrument"));
    EXPECT_TRUE (d.category.contains ("Synth"));
    EXPECT_TRUE (d.category.contains ("Drum"));
    EXPECT_EQ (0, d.numInputChannels);
    EXPECT_EQ (2, d.numOutputChannels);
}

TEST_F (Vst3Host, ParametersInOrderThenTheWrappersOwn)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    EXPECT_EQ (juce::String ("Korvelle"), plugin->getName());
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());

    const auto& params = plugin->getParameters();
    // 64 parameters of the instrument and the bypass at index 64 make 65; this fatal check
    // protects the indexing below.
    ASSERT_GE (params.size(), 65);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (juce::String (kParamNames[i]), params[i]->getName (100)) << i;
    EXPECT_EQ (juce::String ("Bypass"), params[64]->getName (100));

    int midiControllerParams = 0;
    // VST3 gives a plug-in its MIDI controllers as parameter changes, so the wrapper adds
    // parameters for them, recognised here by the start of their names.
    for (auto* p : params)
        midiControllerParams += p->getName (100).startsWith ("MIDI CC") ? 1 : 0;
    EXPECT_GT (midiControllerParams, 0) << "controllers must reach the instrument in VST3 hosts";

    // A choice reaches the host as its steps and their texts.
    auto& leadSound = parameterById (*plugin, "leadMode");
    // getNumSteps() counts the values themselves, 7, while the VST3 stepCount for the same choice
    // is 6; the text of index 2 is therefore asked for at 2 / 6.
    EXPECT_EQ (7, leadSound.getNumSteps());
    EXPECT_EQ (juce::String ("VOX FORMANT"), leadSound.getText (2.0f / 6.0f, 100));

    // Nothing has been set on this instance, so these are the texts of its starting values.
    EXPECT_EQ (juce::String ("OPEN"), parameterById (*plugin, "filter").getCurrentValueAsText());
    EXPECT_EQ (juce::String ("1.5/16"), parameterById (*plugin, "echoTime").getCurrentValueAsText());
}

TEST_F (Vst3Host, ProcessesBlocksWithMidi)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < 100; ++b)
    {
        juce::MidiBuffer midi;
        // Notes climb from 48 to 71 and start over. The note-off below ends the one begun 12
        // blocks earlier: block 20 starts 68 and ends 48 + 32 % 24 = 56, which block 8 started. In
        // the first 12 blocks it names notes not yet played, so unmatched note-offs are covered
        // too.
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 24, (juce::uint8) 100), b % 512);
        midi.addEvent (juce::MidiMessage::noteOn (10, 36 + b % 8, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b + 12) % 24), 100);
        // The buffer is reused, so without this the previous block's output would be passed in
        // again.
        buffer.clear();
        plugin->processBlock (buffer, midi);
        // Both channels are searched, and the first NaN or infinity ends the test.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
    }
    plugin->releaseResources();
}

TEST_F (Vst3Host, SameSamplesAtEveryBlockSize)
{
    // VOX FORMANT with vibrato: a held note, a short one whose voice falls
    // idle while the first sounds, and a later note that takes that voice
    // again, each key on its own sample. The host's block size must not show.
    struct Key
    {
        int sample, note;
        bool on;
    };
    // Most positions fall inside a block, at offsets that depend on its size: sample 6003 is
    // offset 371 in a block of 512, 115 in one of 128 and 51 in one of 64. The list is in time
    // order.
    const Key keys[] = { { 1000, 60, true }, { 6003, 67, true }, { 9001, 67, false },
                         { 100007, 64, true }, { 130000, 64, false }, { 140000, 60, false } };
    constexpr int total = 160000;
    const auto render = [&] (int block) {
        auto plugin = load (48000.0, block);
        std::vector<float> out;
        // A lambda that returns a value cannot use ASSERT macros; the empty result fails the size
        // check at the caller instead.
        if (plugin == nullptr)
            return out;
        // A new instance holds its first pattern's sounds from the start:
        // nothing arrives later that could land in the middle of a render.
        plugin->prepareToPlay (48000.0, block);
        // Set before the first block, so that each render starts from the same sound whatever its
        // block size.
        parameterById (*plugin, "leadMode").setValueNotifyingHost (2.0f / 6.0f); // VOX FORMANT
        parameterById (*plugin, "leadVib").setValueNotifyingHost (0.4f);
        juce::AudioBuffer<float> buffer (2, block);
        for (int start = 0; start < total; start += block)
        {
            juce::MidiBuffer midi;
            // The half-open range puts each key in exactly one block, and its position is then
            // counted from that block's start.
            for (const auto& k : keys)
                if (k.sample >= start && k.sample < start + block)
                    midi.addEvent (k.on ? juce::MidiMessage::noteOn (1, k.note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, k.note),
                                   k.sample - start);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            // The left channel alone is kept for the comparison.
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }
        plugin->releaseResources();
        // 160000 is not a multiple of 512: 313 blocks give 160256 samples, and the surplus is cut
        // so that all renders have equal length.
        out.resize (total);
        return out;
    };
    const auto reference = render (512);
    ASSERT_EQ ((size_t) total, reference.size());
    // Without this, two silent renders would count as equal.
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f) << "the notes sound";
    for (const int block : { 128, 64 })
    {
        const auto x = render (block);
        ASSERT_EQ (reference.size(), x.size());
        size_t first = 0;
        // The comparison is exact, without a tolerance. It stops at the first differing sample, so
        // reaching the full size means that all samples match, and otherwise the message can name
        // the place.
        while (first < x.size() && x[first] == reference[first])
            ++first;
        EXPECT_EQ (reference.size(), first) << "blocks of " << block << " differ from sample " << first;
    }
}

TEST_F (Vst3Host, FactoryPresetsAreThePrograms)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    // 43 programs make 42 the last valid index, which is read below.
    ASSERT_EQ (43, plugin->getNumPrograms());
    EXPECT_EQ (juce::String ("ACID / Ladder Squelch 303"), plugin->getProgramName (0));
    EXPECT_EQ (juce::String ("WARPED FUNK / Rubber Lips Funk"), plugin->getProgramName (6));
    EXPECT_EQ (juce::String ("JUNGLE / DNB / Dark Amen Rollers"), plugin->getProgramName (27));
    EXPECT_EQ (juce::String ("FUNK / Spectral Step"), plugin->getProgramName (42));

    bool programParameter = false;
    for (auto* p : plugin->getParameters())
        programParameter = programParameter || p->getName (100) == "Program";
    EXPECT_TRUE (programParameter) << "hosts switch presets through the wrapper's program parameter";

    // Fetches the raw VST3 component from behind the framework's instance. getExtensions calls
    // back before it returns; for another format the pointer would stay null and the assertion
    // below would stop the test.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    plugin->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (nullptr, component);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // queryInterface adds a reference, which units->release() returns at the end. The component
    // pointer is borrowed from the instance and is not released.
    ASSERT_EQ (Steinberg::kResultOk, component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units));
    ASSERT_GE (units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list {};
    ASSERT_EQ (Steinberg::kResultOk, units->getProgramListInfo (0, list));
    EXPECT_EQ (43, list.programCount);
    EXPECT_EQ (juce::String ("Factory Presets"), fromString128 (list.name));
    units->release();
}

namespace
{
    // The playing pattern, as the instrument's own state block (inside the
    // host's wrapping of the component state) carries it.
    juce::String patternOf (juce::AudioPluginInstance& plugin)
    {
        // An unreadable state yields an empty string, so the prefix check in the test below fails
        // instead of a null pointer being used.
        const auto own = ownStateOf (plugin);
        return own != nullptr ? own->getStringAttribute ("pattern") : juce::String();
    }

}

TEST_F (Vst3Host, ProgramChangeWritesThePresetsPattern)
{
    // Two fresh instances switched to the same program play the same pattern,
    // and not the one they started with.
    juce::String patterns[2];
    // Each round uses its own instance and writes through the reference into the array, so the
    // final comparison is between two independent runs.
    for (auto& pattern : patterns)
    {
        auto plugin = load();
        ASSERT_NE (nullptr, plugin);
        plugin->prepareToPlay (48000.0, 512);
        // Blocks run first, so that the starting pattern is read from an instance that is already
        // playing.
        runBlocks (*plugin, 2);
        const auto before = patternOf (*plugin);
        ASSERT_TRUE (before.startsWith ("4128.")) << "the instrument's own state is readable through the host's";
        plugin->setCurrentProgram (24); // "Machine Gun Snares": styles 1 and 4, kit 3
        // As a host does: blocks keep coming while the message loop runs,
        // until the program's pattern plays and its values reached the host.
        auto& kit = parameterById (*plugin, "kit");
        auto& styleA = parameterById (*plugin, "styleA");
        // Each attempt runs a block itself, so the plug-in keeps getting audio while the wait goes
        // on. The targets are index over last index: kit 3 of 0 to 4 is 0.75, style 1 of 0 to 14
        // is 1 / 14. All three changes must be seen in the same attempt.
        auto arrived = [&] {
            runBlocks (*plugin, 1);
            return std::abs (kit.getValue() - 0.75f) < 1e-4f && std::abs (styleA.getValue() - 1.0f / 14.0f) < 1e-4f
                   && patternOf (*plugin) != before;
        };
        EXPECT_TRUE (waitFor (arrived, 10000));
        EXPECT_EQ (24, plugin->getCurrentProgram());
        // The values are checked again after the wait, so a timeout also reports which one did not
        // arrive.
        EXPECT_NEAR (0.75f, kit.getValue(), 1e-4f) << "its kit reached the host's parameter";
        EXPECT_NEAR (1.0f / 14.0f, styleA.getValue(), 1e-4f) << "style A";
        pattern = patternOf (*plugin);
        EXPECT_NE (before, pattern);
        plugin->releaseResources();
    }
    EXPECT_EQ (patterns[0], patterns[1]) << "a preset is a recipe: the same pattern every time";
}

TEST_F (Vst3Host, RestoredInstanceSavesTheSameState)
{
    auto first = load();
    ASSERT_NE (nullptr, first);
    playOnProgram (*first, 9);
    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = load();
    ASSERT_NE (nullptr, second);
    // A different rate and block size from the other tests here, which the saved state must not
    // reflect.
    second->prepareToPlay (44100.0, 256);
    second->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    // The block lives outside the lambda, so the comparison below looks at the last state read,
    // even after a timeout.
    EXPECT_TRUE (waitFor ([&] { second->getStateInformation (again); return again == state; }, 10000));
    EXPECT_EQ (state, again);
    EXPECT_EQ (9, second->getCurrentProgram());
}

TEST_F (Vst3Host, OpensTheInstrumentsOwnEditor)
{
    auto instance = load();
    ASSERT_NE (nullptr, instance);
    ASSERT_TRUE (instance->hasEditor());
    for (int i = 0; i < 3; ++i)
    {
        // The unique_ptr destroys the editor at the end of each pass. This matters because
        // createEditorIfNeeded returns an existing editor when there is one; here each pass has to
        // build a new one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (nullptr, editor);
        EXPECT_EQ (1200, editor->getWidth());
        EXPECT_EQ (760, editor->getHeight());
    }
}

TEST_F (Vst3Host, EveryParameterReadsBackWhatARestoredStateHolds)
{
    // What a strict validator does: every parameter moved to a random value,
    // the state restored, every value read back.
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    plugin->prepareToPlay (48000.0, 512);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto& params = plugin->getParameters();
    // Taken along with the state and before anything moves, these are the values that the restore
    // has to bring back. Just the first 64 parameters are followed, not the wrapper's own after
    // them.
    std::vector<float> saved;
    for (int i = 0; i < 64; ++i)
        saved.push_back (params[i]->getValue());

    // The fixed seed gives the same values in each run, so a failure can be repeated.
    juce::Random random (20261214);
    for (int i = 0; i < 64; ++i)
        params[i]->setValueNotifyingHost (random.nextFloat());
    // Replaces the random value for this parameter, so the in-between case is met in each run and
    // not by chance.
    parameterById (*plugin, "scaleLock").setValueNotifyingHost (0.59f); // a toggle, left between its two values
    // One block passes the moved values on to the processor, so the restore has to replace them
    // there and not merely in the host's view.
    runBlocks (*plugin, 1);
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    // Read straight after the restore, with no block and no wait between, so the host's view must
    // be right as soon as setStateInformation returns.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR (saved[(size_t) i], params[i]->getValue(), 1e-6f) << params[i]->getName (64);
}
