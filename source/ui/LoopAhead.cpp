/*
 * Renders the newest requested loop to a WAV file on a worker thread, and hands that file out only
 * for a matching source. Each request gets a number and the worker goes straight to the latest, so
 * requests 2 and 3 arriving during render 1 lead to 3 alone being rendered next. One lock guards
 * both sources, their numbers and the finished file.
 */
#include "ui/LoopAhead.h"

#include "processor/PatternFiles.h"

#include <cstring>

namespace korvelleui
{

bool LoopAhead::Source::sameLoop (const Source& other) const noexcept
{
    // The settings are not compared, so a change must show in the pattern, the parameters or the
    // tempo to count.
    return std::memcmp (&pattern, &other.pattern, sizeof (korvelle::Pattern)) == 0 && parameters == other.parameters
           && hostTempo == other.hostTempo;
}

LoopAhead::LoopAhead()
    : juce::Thread ("Korvelle loop ahead"),
      folder (juce::File::createTempFile ("korvelle-loops"))
{
    // The folder must exist before the worker writes into it.
    folder.createDirectory();
    startThread();
}

LoopAhead::~LoopAhead()
{
    abandon.store (true);
    // Set before the wake, so that a sleeping worker finds it and leaves its loop.
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1); // the render stops within a block once abandoned
    folder.deleteRecursively();
}

void LoopAhead::request (const Source& source)
{
    {
        const juce::ScopedLock sl (lock);
        wanted = source;
        ++wantedNumber;
        idle.reset();
        // A newer sound or pattern: what is being rendered is of no use now.
        abandon.store (true);
    }
    wake.signal();
}

juce::File LoopAhead::readyFor (const Source& source) const
{
    const juce::ScopedLock sl (lock);
    if (renderedNumber == 0 || ! rendered.sameLoop (source) || ! renderedFile.existsAsFile())
        return {};
    return renderedFile;
}

bool LoopAhead::waitUntilIdle (int timeoutMs)
{
    return idle.wait (timeoutMs);
}

void LoopAhead::run()
{
    int last = 0;
    while (! threadShouldExit())
    {
        Source source;
        int number = 0;
        {
            const juce::ScopedLock sl (lock);
            number = wantedNumber;
            if (number != last)
            {
                source = wanted;
                abandon.store (false); // set again by the next request
            }
            else
                idle.signal();
        }
        if (number == last)
        {
            // The event keeps a signal sent just before this wait, so no request is slept through.
            wake.wait (-1);
            continue;
        }
        const auto file = folder.getChildFile ("loop-" + juce::String (number) + ".wav");
        if (korvelle::writePatternWavLoop (source.pattern, source.settings, source.hostTempo, file, &abandon))
        {
            const juce::ScopedLock sl (lock);
            // The old loop stays available until the new one is complete.
            if (renderedFile != juce::File())
                renderedFile.deleteFile();
            rendered = source;
            renderedNumber = number;
            renderedFile = file;
            done.fetch_add (1);
        }
        else
            file.deleteFile();
        // A failed or abandoned number counts as handled too and is not retried.
        last = number;
    }
}

} // namespace korvelleui
