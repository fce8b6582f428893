// The pattern leaving as a MIDI file or a seamless WAV loop, and a MIDI file
// coming back into one track.
#include "engine/LoopRender.h"
#include "generate/StyleDef.h"
#include "processor/KorvelleProcessor.h"
#include "processor/MidiExport.h"
#include "processor/MidiImport.h"
#include "processor/PatternFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace korvelle
{

namespace
{
    // Opens a fresh file for writing, replacing any old one of that name.
    std::unique_ptr<juce::FileOutputStream> replaceFile (const juce::File& file, size_t bufferSize)
    {
        // The result is not checked here: if the folder cannot be made, opening the stream below
        // fails and reports it.
        file.getParentDirectory().createDirectory();
        // JUCE opens an existing file with the write position at its end, so without this delete
        // the new data would follow the old.
        if (file.exists() && ! file.deleteFile())
            return nullptr;
        auto stream = std::make_unique<juce::FileOutputStream> (file, bufferSize);
        if (! stream->openedOk())
            return nullptr;
        return stream;
    }

    // Adds the local time as HHMMSS, giving names that end like "_120bpm_142305". Two exports of
    // the same style and tempo within one second share a name, and replaceFile then lets the later
    // one win.
    juce::String fileBaseFor (const Pattern& pattern, const EngineSettings& settings)
    {
        return patternFileStem (pattern, settings) + "_" + juce::Time::getCurrentTime().formatted ("%H%M%S");
    }
}

juce::String patternFileStem (const Pattern& pattern, const EngineSettings& settings)
{
    // Converting NaN or infinity to an integer is undefined, so such a tempo is named as 0. The
    // fraction is cut, not rounded: 127.9 gives "127bpm".
    const float tempo = std::isfinite (pattern.tempo) ? pattern.tempo : 0.0f;
    return "KORVELLE_" + juce::String (styleAt (settings.styleA).shortName) + "_" + juce::String ((juce::int64) tempo) + "bpm";
}

bool writePatternMidi (const Pattern& pattern, const juce::File& file)
{
    const auto midi = patternToMidiFile (pattern);
    auto stream = replaceFile (file, 16 * 1024);
    if (stream == nullptr)
        return false;
    bool written = midi.writeTo (*stream, 1);
    stream->flush();
    // The stream buffers its writes, so a full disk may show only at the flush; the status is
    // therefore read after it.
    written = written && stream->getStatus().wasOk();
    // Closes the file before the possible delete, because Windows refuses to delete a file that is
    // still open.
    stream.reset();
    if (! written)
        file.deleteFile(); // no half file left to be taken for a result
    return written;
}

bool patternMidiBytes (const Pattern& pattern, juce::MemoryBlock& bytes)
{
    bytes.reset();
    juce::MemoryOutputStream stream (bytes, false);
    const bool written = patternToMidiFile (pattern).writeTo (stream, 1);
    // Flushing trims the block to the bytes written; before that it can be larger than the MIDI
    // data.
    stream.flush();
    return written;
}

namespace
{
    // Renders into two separate vectors and copies them into one stereo buffer. The buffer takes
    // its length from the left side, so both sides must be equally long. An empty result gives a
    // buffer of zero samples, which writePatternWavLoop treats as failure.
    juce::AudioBuffer<float> loopBufferFor (const Pattern& pattern, const EngineSettings& settings, double hostTempo,
                                            const std::atomic<bool>* abandon = nullptr)
    {
        std::vector<float> left, right;
        renderSeamlessLoop (pattern, settings, hostTempo, left, right, abandon);
        juce::AudioBuffer<float> buffer (2, (int) left.size());
        buffer.copyFrom (0, 0, left.data(), (int) left.size());
        buffer.copyFrom (1, 0, right.data(), (int) right.size());
        return buffer;
    }

    // The 48 kHz, 24-bit stereo WAV into a stream the writer takes over;
    // when this returns the header is finished and the stream closed.
    bool writeWavTo (const juce::AudioBuffer<float>& buffer, std::unique_ptr<juce::OutputStream> stream)
    {
        juce::WavAudioFormat wav;
        // The writer receives a bare pointer while the unique_ptr still owns the stream, so if no
        // writer can be made the stream is freed here.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), kLoopSampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    bool writeWav (const juce::AudioBuffer<float>& buffer, const juce::File& file)
    {
        auto stream = replaceFile (file, 32 * 1024);
        if (stream == nullptr)
            return false;
        // The size is read only after writeWavTo has returned and so closed the file. A minimal
        // PCM WAV header takes 44 bytes, so a file no larger than that counts as failed.
        const bool written = writeWavTo (buffer, std::move (stream)) && file.getSize() > 44;
        if (! written)
            file.deleteFile(); // no half file left to be taken for a result
        return written;
    }
}

bool writePatternWavLoop (const Pattern& pattern, const EngineSettings& settings, double hostTempo, const juce::File& file,
                          const std::atomic<bool>* abandon)
{
    const auto buffer = loopBufferFor (pattern, settings, hostTempo, abandon);
    // The sample count is tested first, so an abandoned render never reaches replaceFile and an
    // older file of that name survives.
    return buffer.getNumSamples() > 0 && writeWav (buffer, file);
}

// Works from the frame count without rendering: 96000 frames at 48 kHz last 2.0 seconds.
double patternWavLoopSeconds (const Pattern& pattern, double hostTempo) noexcept
{
    return (double) loopFrames (pattern, loopTempo (pattern, hostTempo)) / kLoopSampleRate;
}

bool patternWavLoopBytes (const Pattern& pattern, const EngineSettings& settings, double hostTempo, juce::MemoryBlock& bytes)
{
    bytes.reset();
    // The stream is destroyed inside writeWavTo, which trims the block to its final length; only
    // then does the right side of the && read its size.
    return writeWavTo (loopBufferFor (pattern, settings, hostTempo), std::make_unique<juce::MemoryOutputStream> (bytes, false))
           && bytes.getSize() > 44;
}

// JUCE holds the callback lock while a block is processed, so pattern and settings are copied
// together, between blocks. Callers render and write from the copies after the lock is released,
// which keeps slow work from stalling the audio thread.
void KorvelleProcessor::copyLiveState (Pattern& pattern, EngineSettings& settings)
{
    const juce::ScopedLock lock (getCallbackLock());
    pattern = engine.pattern;
    settings = engine.settings;
}

juce::File KorvelleProcessor::exportFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Korvelle");
    folder.createDirectory();
    return folder;
}

juce::String KorvelleProcessor::exportFileBase()
{
    Pattern pattern;
    EngineSettings settings;
    copyLiveState (pattern, settings);
    return fileBaseFor (pattern, settings);
}

bool KorvelleProcessor::writeMidiFile (const juce::File& file)
{
    Pattern pattern;
    EngineSettings settings;
    copyLiveState (pattern, settings);
    return writePatternMidi (pattern, file);
}

juce::AudioBuffer<float> KorvelleProcessor::renderLoopBuffer()
{
    Pattern pattern;
    EngineSettings settings;
    copyLiveState (pattern, settings);
    return loopBufferFor (pattern, settings, getHostTempo());
}

bool KorvelleProcessor::writeWavLoop (const juce::File& file)
{
    return writeWav (renderLoopBuffer(), file);
}

// One copy supplies both the name and the contents, so the style and tempo in the name match what
// was exported. An empty File signals failure.
juce::File KorvelleProcessor::exportMidiFile()
{
    Pattern pattern;
    EngineSettings settings;
    copyLiveState (pattern, settings);
    const auto file = exportFolder().getChildFile (fileBaseFor (pattern, settings) + ".mid");
    return writePatternMidi (pattern, file) ? file : juce::File();
}

juce::File KorvelleProcessor::renderWavLoop()
{
    Pattern pattern;
    EngineSettings settings;
    copyLiveState (pattern, settings);
    const auto file = exportFolder().getChildFile (fileBaseFor (pattern, settings) + ".wav");
    return writeWav (loopBufferFor (pattern, settings, getHostTempo()), file) ? file : juce::File();
}

// Reading and planning finish before the engine is touched, so a file that is unreadable or yields
// no valid plan leaves the pattern as it was and the audio running.
bool KorvelleProcessor::importMidiFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return false;
    juce::MidiFile midi;
    if (! midi.readFrom (stream))
        return false;
    const auto plan = planMidiImport (midi);
    if (! plan.valid)
        return false;

    // suspendProcessing takes the callback lock, so a block in progress has ended when it returns,
    // and later blocks are skipped until processing resumes. A return added between the two calls
    // would leave the plugin suspended.
    suspendProcessing (true);
    // An import replaces a whole track: like any generation it can be undone.
    engine.pushHistory();
    // Must come after pushHistory, or the undo step would hold the imported track. The plan.valid
    // check above guards the use of plan.track as an index.
    applyMidiImport (plan, engine.pattern.tracks[plan.track]);
    engine.markViewChanged();
    suspendProcessing (false);
    return true;
}

} // namespace korvelle
