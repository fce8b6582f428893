#include "processor/KorvelleProcessor.h"

#include "engine/NewSoundRequest.h"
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
    // Room for every note a busy block sends (a few bytes each) without growing.
    constexpr int kMidiOutBytes = 64 * 1024;
}

juce::AudioProcessor::BusesProperties KorvelleProcessor::mainAndPartOutputs()
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    for (const char* part : kPartOutputNames)
        buses = buses.withOutput (part, juce::AudioChannelSet::stereo(), false);
    return buses;
}

KorvelleProcessor::KorvelleProcessor()
    : juce::AudioProcessor (mainAndPartOutputs()),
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
    midiToHost.ensureSize (kMidiOutBytes);
    engine.midiOut.enabled = true;

    // The first pattern is written now, and its styles' sounds are the
    // parameters' values before any host can read them: nothing is left to
    // announce later, where a host would record it as an edit and could send
    // it again over a project it restores.
    storeParameters();
    engine.generateFirst();
    applyStyleSounds (unpackStyleSounds (engine.requests.styleSoundPending.exchange (0)));
    startTimer (33);
}

KorvelleProcessor::~KorvelleProcessor()
{
    stopTimer();
}

bool KorvelleProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() || layouts.outputBuses.size() != 1 + kNumTracks)
        return false;
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::stereo() && out != juce::AudioChannelSet::mono())
        return false;
    for (int part = 1; part <= kNumTracks; ++part)
    {
        const auto set = layouts.getChannelSet (false, part);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }
    return true;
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
    midiToHost.ensureSize (kMidiOutBytes);
    audioOpen.store (true);
}

void KorvelleProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    storeParameters();
    auto& settings = engine.settings;
    const float acidCut = settings.acid.acidCut;
    const auto applyWheel = [&] { settings.acid.acidCut = std::min (acidCut + 0.6f * modWheel, 1.0f); };
    applyWheel();
    settings.lead.pitchBend = engine.lastPitchBend;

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

    // The block is rendered up to each MIDI event's own sample and the event
    // applied there, so a key, a pad, the bend or the wheel acts on its
    // sample whatever the block size.
    // A mono output takes the average of both sides, rendered through a
    // scratch buffer in pieces no longer than it (never allocating here).
    const int numSamples = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), std::max (getMainBusNumOutputChannels(), 1));
    float* const left = channels > 0 ? buffer.getWritePointer (0) : nullptr;
    float* const right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    // Each part whose output the host enabled gets its pair in the block's
    // buffer. An LV2 host has every port described and cannot enable one:
    // hosts connect them all (Ardour does), taking only the main pair
    // unless the user routes more. There the main output keeps the whole
    // mix and each part's pair carries a copy of it.
    PartOutputs parts;
    parts.keepInMix = wrapperType == wrapperType_LV2;
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto* bus = getBus (false, 1 + t);
        if (bus == nullptr || bus->getNumberOfChannels() != 2)
            continue;
        const int first = bus->getChannelIndexInProcessBlockBuffer (0);
        if (first < 0 || first + 1 >= buffer.getNumChannels())
            continue;
        parts.left[t] = buffer.getWritePointer (first);
        parts.right[t] = buffer.getWritePointer (first + 1);
    }
    const double beatsPerSample = playingTempo (tempo, engine.pattern.tempo) / 60.0 / engine.sampleRate;
    int done = 0;
    const auto renderTo = [&] (int end) {
        do
        {
            const int n = right != nullptr ? end - done : std::min (end - done, (int) monoScratch.size());
            float* const r = right != nullptr ? right + done : monoScratch.data();
            engine.render (left + done, r, n, playing, position + done * beatsPerSample, tempo, parts.from (done));
            // The engine counts from the start of each piece; the host from its block's.
            for (const auto& event : engine.midiOut)
                midiToHost.addEvent (event.bytes, 3, done + event.sample);
            if (right == nullptr)
                for (int i = 0; i < n; ++i)
                    left[done + i] = (left[done + i] + r[i]) * 0.5f;
            done += n;
        } while (done < end);
    };
    // Keys played on the computer keyboard sound from the block's first
    // sample. Keys pass on to the MIDI output as they came.
    midiToHost.clear();
    EditorNotes::Note played;
    while (editorNotes.pop (played))
    {
        applyMidiEvent (engine, played.bytes, 3, modWheel);
        if (isPlayedKey (played.bytes, 3))
            midiToHost.addEvent (played.bytes, 3, 0);
    }
    applyWheel();
    for (const auto event : midi)
    {
        const int at = std::clamp (event.samplePosition, done, numSamples);
        if (left != nullptr && at > done)
            renderTo (at);
        applyMidiEvent (engine, event.data, event.numBytes, modWheel);
        applyWheel();
        if (isPlayedKey (event.data, event.numBytes))
            midiToHost.addEvent (event.data, event.numBytes, at);
    }
    if (left != nullptr && (done < numSamples || numSamples == 0))
        renderTo (numSamples);
    midi.clear();
    midi.addEvents (midiToHost, 0, -1, 0);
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
    finiteParameters.announceCorrections();
    const juce::ScopedLock order (soundOrder);
    const int32_t request = engine.requests.styleSoundPending.exchange (0);
    const int32_t code = engine.requests.soundRequest.exchange (0);
    if (afterRequestsTaken)
        afterRequestsTaken();

    if (summonTicketOf (request) == presetTicket)
        applyStyleSounds (unpackStyleSounds (request));
    if (code != 0)
        applyNewSound (code);
}

void KorvelleProcessor::applyStyleSounds (StyleSoundPair styles)
{
    const StyleDef* a = styles.first;
    const StyleDef* b = styles.second;
    if (a == nullptr || b == nullptr)
        return;
    static const char* const kAcidIds[5] = { "acidCut", "acidRes", "acidEnv", "acidDec", "acidDrive" };
    for (int i = 0; i < 5; ++i)
        setParameterById (kAcidIds[i], a->acidSound[i]);
    setParameterById ("kit", (float) a->kitIndex);
    setParameterById ("bassMode", (float) a->bassModeIndex);
    setParameterById ("mood", (float) a->moodIndex);
    setParameterById ("leadMode", (float) b->leadModeIndex);
    setParameterById ("swing", a->swingAmount);
}

void KorvelleProcessor::applyNewSound (int32_t code)
{
    const NewSound sound = decodeNewSound (code);
    if (sound.kind == NewSoundKind::Kit)
        setParameterById ("kit", (float) sound.choice);
    else if (sound.kind == NewSoundKind::BassMode)
        setParameterById ("bassMode", (float) sound.choice);
    else if (sound.kind == NewSoundKind::LeadMode)
        setParameterById ("leadMode", (float) sound.choice);
    else if (sound.kind == NewSoundKind::AcidSound)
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
