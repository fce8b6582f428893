#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

namespace korvelle
{

// The files one run writes into one folder, from the claim of their names
// to their arrival. Any number of threads may use it at once.
//
// A name is claimed by creating its .wav and .mid exclusively (they stay
// empty until written), so a renderer running beside this one in the same
// folder takes another name rather than replacing these files. With
// `overwrite` nothing is claimed and existing files are replaced; a run still
// never hands out one name twice. Each file is written under a temporary name
// in the same folder and renamed into place once both are complete, so a
// reader never sees half a file, nor a .mid without its .wav.
class OutputFiles
{
public:
    OutputFiles (juce::File into, bool mayOverwrite) : folder (std::move (into)), overwrite (mayOverwrite) {}

    // Claims `wanted` (a name without extension) or wanted-2, wanted-3, ...
    // Returns the claim's number, or -1 when the folder takes no new file.
    int claim (const juce::String& wanted);

    juce::File wavFile (int claim);
    juce::File midiFile (int claim);

    // Writes the claim's two files. False when they could not be written:
    // the claim is then given up and nothing of it is left in the folder.
    bool write (int claim, const juce::MemoryBlock& wav, const juce::MemoryBlock& midi);

    // Gives up a claim that will not be written.
    void abandon (int claim);

    // The paths of the files in place, in claim order, .wav before .mid.
    juce::StringArray arrived();

    // For a stop: removes every temporary file and every claim not yet
    // written, and returns the paths in place. From then on every call waits
    // for the process to end, so nothing more arrives or is listed.
    juce::StringArray stop();

private:
    struct Claim
    {
        juce::File wav, midi;
        juce::File temporaryWav, temporaryMidi;
        bool exclusive = false; // the empty files are this run's claim
        bool arrived = false;
    };

    void waitWhileStopping (std::unique_lock<std::mutex>& held);
    void giveUp (Claim& claim);
    juce::StringArray arrivedPaths() const;

    const juce::File folder;
    const bool overwrite;
    std::mutex lock;
    std::condition_variable stopped;
    bool stopping = false;
    std::vector<Claim> claims;
    std::set<juce::String> handedOut;
};

} // namespace korvelle
