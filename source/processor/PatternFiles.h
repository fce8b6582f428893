#pragma once

#include "model/EngineSettings.h"
#include "model/Pattern.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace korvelle
{

// KORVELLE_<style A>_<tempo>bpm: how every exported file's name begins.
juce::String patternFileStem (const Pattern& pattern, const EngineSettings& settings);

// A pattern as files, from copies taken beforehand: safe on any thread, any
// number at once. True only when the file was written; a failed write leaves
// no half file behind.
bool writePatternMidi (const Pattern& pattern, const juce::File& file);
// The seamless 48 kHz, 24-bit stereo loop (hostTempo: 0 for the pattern's own).
// A render abandoned through the flag writes nothing and returns false.
bool writePatternWavLoop (const Pattern& pattern, const EngineSettings& settings, double hostTempo, const juce::File& file,
                          const std::atomic<bool>* abandon = nullptr);
// How long that loop plays, in seconds.
double patternWavLoopSeconds (const Pattern& pattern, double hostTempo) noexcept;

// The same two files' bytes, for a caller that writes them itself.
bool patternMidiBytes (const Pattern& pattern, juce::MemoryBlock& bytes);
bool patternWavLoopBytes (const Pattern& pattern, const EngineSettings& settings, double hostTempo, juce::MemoryBlock& bytes);

} // namespace korvelle
