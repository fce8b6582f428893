#include "OutputFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace korvelle
{

namespace
{
    // Far more than any folder holds of one name; a bound so that a folder
    // that refuses every name cannot keep the loop going.
    constexpr int kMostTries = 100000;

    // Creates the file only if nothing (not even a dangling link) has that
    // name. -1 with errno set when it could not.
    int createExclusive (const juce::File& file)
    {
        return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }

    // A fresh hidden name beside the file, created exclusively.
    int createTemporary (const juce::File& beside, juce::File& temporary)
    {
        static std::atomic<int> counter { 0 };
        for (int tries = 0; tries < kMostTries; ++tries)
        {
            temporary = beside.getSiblingFile ("." + beside.getFileName() + "." + juce::String ((int) ::getpid()) + "-"
                                               + juce::String (++counter) + ".part");
            const int fd = createExclusive (temporary);
            if (fd >= 0)
                return fd;
            if (errno != EEXIST)
                break;
        }
        temporary = juce::File(); // none of ours to remove later
        return -1;
    }

    bool writeAll (int fd, const juce::MemoryBlock& bytes)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        size_t left = bytes.getSize();
        while (left > 0)
        {
            const auto n = ::write (fd, data, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            data += n;
            left -= (size_t) n;
        }
        return true;
    }

    bool closeAfterWriting (int fd, bool writtenSoFar)
    {
        const bool closed = ::close (fd) == 0;
        return writtenSoFar && closed;
    }

    bool moveInto (const juce::File& from, const juce::File& to)
    {
        return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    }

    void remove (juce::File& file)
    {
        if (file != juce::File())
            ::unlink (file.getFullPathName().toRawUTF8());
        file = juce::File();
    }

    // A test can stop the run at a known point: with
    // KORVELLE_RENDER_TEST_STOP=<claim>,<signal> the signal is sent to the
    // process when that claim's files are complete under their temporary
    // names, and the writer then waits for the stop to take over.
    bool testStopsAt (int claim)
    {
        const char* text = std::getenv ("KORVELLE_RENDER_TEST_STOP");
        if (text == nullptr)
            return false;
        const juce::StringArray parts = juce::StringArray::fromTokens (text, ",", "");
        if (parts.size() != 2 || parts[0].getIntValue() != claim)
            return false;
        ::kill (::getpid(), parts[1].getIntValue());
        return true;
    }
}

void OutputFiles::waitWhileStopping (std::unique_lock<std::mutex>& held)
{
    // A stopping run ends while these wait; they must neither write nor list.
    stopped.wait (held, [this] { return ! stopping; });
}

int OutputFiles::claim (const juce::String& wanted)
{
    std::unique_lock<std::mutex> held (lock);
    waitWhileStopping (held);
    auto name = wanted;
    for (int n = 2; n < kMostTries; name = wanted + "-" + juce::String (n++))
    {
        if (handedOut.count (name) != 0)
            continue;
        Claim claim;
        claim.wav = folder.getChildFile (name + ".wav");
        claim.midi = folder.getChildFile (name + ".mid");
        if (! overwrite)
        {
            const int wav = createExclusive (claim.wav);
            if (wav < 0)
            {
                if (errno == EEXIST)
                    continue;
                return -1;
            }
            ::close (wav);
            const int midi = createExclusive (claim.midi);
            if (midi < 0)
            {
                const int why = errno;
                claim.wav.deleteFile();
                if (why == EEXIST)
                    continue;
                return -1;
            }
            ::close (midi);
            claim.exclusive = true;
        }
        handedOut.insert (name);
        claims.push_back (claim);
        return (int) claims.size() - 1;
    }
    return -1;
}

juce::File OutputFiles::wavFile (int n)
{
    const std::lock_guard<std::mutex> held (lock);
    return claims[(size_t) n].wav;
}

juce::File OutputFiles::midiFile (int n)
{
    const std::lock_guard<std::mutex> held (lock);
    return claims[(size_t) n].midi;
}

void OutputFiles::giveUp (Claim& claim)
{
    remove (claim.temporaryWav);
    remove (claim.temporaryMidi);
    if (claim.exclusive && ! claim.arrived)
    {
        claim.wav.deleteFile();
        claim.midi.deleteFile();
        claim.exclusive = false;
    }
}

bool OutputFiles::write (int n, const juce::MemoryBlock& wav, const juce::MemoryBlock& midi)
{
    int wavFd = -1, midiFd = -1;
    {
        std::unique_lock<std::mutex> held (lock);
        waitWhileStopping (held);
        auto& claim = claims[(size_t) n];
        wavFd = createTemporary (claim.wav, claim.temporaryWav);
        midiFd = createTemporary (claim.midi, claim.temporaryMidi);
    }
    // The long part runs unlocked. A stop meanwhile removes the temporary
    // names; what is still written then goes to files no longer in the folder.
    bool written = wavFd >= 0 && midiFd >= 0;
    if (wavFd >= 0)
        written = closeAfterWriting (wavFd, written && writeAll (wavFd, wav));
    if (midiFd >= 0)
        written = closeAfterWriting (midiFd, written && writeAll (midiFd, midi));

    if (testStopsAt (n))
    {
        std::unique_lock<std::mutex> held (lock);
        stopped.wait (held, [this] { return stopping; });
    }

    std::unique_lock<std::mutex> held (lock);
    waitWhileStopping (held);
    auto& claim = claims[(size_t) n];
    // The .wav arrives first: a .mid in place always has its loop beside it.
    written = written && moveInto (claim.temporaryWav, claim.wav);
    claim.temporaryWav = juce::File();
    written = written && moveInto (claim.temporaryMidi, claim.midi);
    claim.temporaryMidi = juce::File();
    claim.arrived = written;
    if (! written)
        giveUp (claim);
    return written;
}

void OutputFiles::abandon (int n)
{
    std::unique_lock<std::mutex> held (lock);
    waitWhileStopping (held);
    giveUp (claims[(size_t) n]);
}

juce::StringArray OutputFiles::arrivedPaths() const
{
    juce::StringArray paths;
    for (const auto& claim : claims)
        if (claim.arrived)
            paths.addArray ({ claim.wav.getFullPathName(), claim.midi.getFullPathName() });
    return paths;
}

juce::StringArray OutputFiles::arrived()
{
    std::unique_lock<std::mutex> held (lock);
    waitWhileStopping (held);
    return arrivedPaths();
}

juce::StringArray OutputFiles::stop()
{
    std::unique_lock<std::mutex> held (lock);
    waitWhileStopping (held); // one stop at a time
    stopping = true;
    stopped.notify_all();
    for (auto& claim : claims)
        giveUp (claim);
    return arrivedPaths();
}

} // namespace korvelle
