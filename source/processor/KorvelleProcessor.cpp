#include "processor/KorvelleProcessor.h"

#include "engine/StyleSoundRequest.h"
#include "engine/Tempo.h"
#include "processor/MidiIntake.h"
#include "processor/ParameterLayout.h"

#include <algorithm>

namespace korvelle
{

namespace
{
    // Never smaller than this, so ordinary hosts that exceed their announced
    // block size still render in one piece.
    constexpr int kMinScratchSamples = 8192;
}

KorvelleProcessor::KorvelleProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "KORVELLE", createParameterLayout())
{
    for (int i = 0; i < kNumParams; ++i)
    {
        paramValues[(size_t) i] = parameters.getRawParameterValue (kParamDefs[i].id);
        jassert (paramValues[(size_t) i] != nullptr);
    }
    // Sized again by prepareToPlay; present from the start so a host that
    // renders before preparing still never allocates on the audio thread.
    monoScratch.assign ((size_t) kMinScratchSamples, 0.0f);
    startTimer (33);
}

KorvelleProcessor::~KorvelleProcessor()
{
    stopTimer();
}

bool KorvelleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty())
        return false;
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

void KorvelleProcessor::storeParameters() noexcept
{
    storeAllParams (engine.settings, paramValues.data());
}

void KorvelleProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    storeParameters();
    engine.prepare (sampleRate);
    monoScratch.assign ((size_t) std::max (maximumBlockSize, kMinScratchSamples), 0.0f);
    audioOpen.store (true);
}

void KorvelleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    storeParameters();
    auto& settings = engine.settings;
    settings.acid.acidCut = std::min (settings.acid.acidCut + 0.6f * modWheel, 1.0f);
    settings.lead.pitchBend = engine.lastPitchBend;

    for (const auto event : midi)
        applyMidiEvent (engine, event.data, event.numBytes, modWheel);
    midi.clear();
    EditorNotes::Note played;
    while (editorNotes.pop (played))
        applyMidiEvent (engine, played.bytes, 3, modWheel);

    bool playing = false;
    double position = 0.0;
    double tempo = 0.0;
    if (auto* head = getPlayHead())
    {
        if (const auto pos = head->getPosition())
        {
            playing = pos->getIsPlaying();
            position = pos->getPpqPosition().orFallback (0.0);
            if (const auto bpm = pos->getBpm())
            {
                tempo = *bpm;
                hostTempo.store (tempo);
            }
        }
    }

    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() >= 2)
    {
        engine.render (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples, playing, position, tempo);
        return;
    }
    if (buffer.getNumChannels() == 0)
        return;

    // Mono output: the average of both sides. A host that sends a longer block
    // than it announced is rendered in pieces rather than allocating here.
    float* left = buffer.getWritePointer (0);
    const int chunk = std::max (1, (int) monoScratch.size());
    const double beatsPerSample = playingTempo (tempo, engine.pattern.tempo) / 60.0 / engine.sampleRate;
    if (numSamples == 0)
    {
        engine.render (left, monoScratch.data(), 0, playing, position, tempo);
        return;
    }
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        float* right = monoScratch.data();
        engine.render (left + start, right, n, playing, position + start * beatsPerSample, tempo);
        for (int i = 0; i < n; ++i)
            left[start + i] = (left[start + i] + right[i]) * 0.5f;
    }
}

void KorvelleProcessor::setParameterById (const char* id, float value)
{
    if (auto* p = parameters.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

void KorvelleProcessor::timerCallback()
{
    pushEngineRequests();
}

void KorvelleProcessor::pushEngineRequests()
{
    const juce::ScopedLock order (soundOrder);
    const int program = pendingProgram.exchange (-1);
    if (program >= 0)
        applyFactoryPreset (program);

    const int32_t request = engine.styleSoundPending.exchange (0);
    const int32_t code = engine.soundRequest.exchange (0);
    if (afterRequestsTaken)
        afterRequestsTaken();

    const auto styles = unpackStyleSounds (request);
    if (const StyleDef* a = styles.first)
    {
        const StyleDef* b = styles.second;
        static const char* const kAcidIds[5] = { "acidCut", "acidRes", "acidEnv", "acidDec", "acidDrive" };
        for (int i = 0; i < 5; ++i)
            setParameterById (kAcidIds[i], a->acidSound[i]);
        setParameterById ("kit", (float) a->kitIndex);
        setParameterById ("bassMode", (float) a->bassModeIndex);
        setParameterById ("mood", (float) a->moodIndex);
        setParameterById ("leadMode", (float) b->leadModeIndex);
        setParameterById ("swing", a->swingAmount);
    }
    applyAwaitedPresetValues (summonTicketOf (request));

    if (code != 0)
        applyNewSound (code);
}

void KorvelleProcessor::applyNewSound (int32_t code)
{
    if (code >= 1 && code <= 99)
        setParameterById ("kit", (float) (code - 1));
    else if (code >= 100 && code <= 199)
        setParameterById ("bassMode", (float) (code - 100));
    else if (code >= 200 && code <= 299)
        setParameterById ("leadMode", (float) (code - 200));
    else if (code >= 300)
    {
        juce::Random random ((juce::int64) code * 7919);
        const float cut = random.nextFloat() * 0.35f + 0.15f;
        const float res = random.nextFloat() * 0.4f + 0.55f;
        const float env = random.nextFloat() * 0.5f + 0.4f;
        const float wave = random.nextBool() ? 0.0f : 1.0f;
        setParameterById ("acidCut", cut);
        setParameterById ("acidRes", res);
        setParameterById ("acidEnv", env);
        setParameterById ("acidWave", wave);
    }
}

} // namespace korvelle

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new korvelle::KorvelleProcessor();
}
