// The saved state: the parameter tree as XML in the framework's binary
// wrapper, with the playing pattern, the scenes and the preset number added
// as attributes of the root element. Hosts keep this block inside projects,
// so its layout never changes.
#include "processor/KorvelleProcessor.h"
#include "processor/NormalisedState.h"
#include "processor/StateBlockGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvelle
{

namespace
{
    constexpr size_t kPatternBytes = sizeof (Pattern);
    constexpr size_t kScenesBytes = sizeof (Pattern) * kNumScenes;
    constexpr int kLastPreset = 42;

    // The framework's memory-block text: the byte count, a dot, then exactly
    // ceil(count * 8 / 6) characters of its 64-letter alphabet.
    bool isMemoryBlockText (const juce::String& text, size_t expected)
    {
        static const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
        const int dot = text.indexOfChar ('.');
        if (dot <= 0 || text.substring (0, dot) != juce::String ((juce::int64) expected))
            return false;
        const auto data = text.substring (dot + 1);
        return (size_t) data.length() == (expected * 8 + 5) / 6 && data.containsOnly (alphabet);
    }

    // Decodes only text that declares exactly the expected byte count and is
    // well formed. The framework's decoder would otherwise reserve whatever a
    // foreign count claims, and would skip unknown characters and return a
    // zero-filled pattern in place of the user's.
    bool decodeExact (const juce::String& text, size_t expected, juce::MemoryBlock& out)
    {
        return isMemoryBlockText (text, expected) && out.fromBase64Encoding (text) && out.getSize() == expected;
    }

    // A saved value that is no number ("nan", "inf") keeps the parameter's
    // current value; everything else in the block loads as it is.
    void keepCurrentWhereNoNumber (juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* child : xml.getChildIterator())
        {
            if (! child->hasAttribute ("value"))
                continue;
            if (std::isfinite (child->getDoubleAttribute ("value")))
                continue;
            if (auto* param = parameters.getParameter (child->getStringAttribute ("id")))
                child->setAttribute ("value", (double) param->convertFrom0to1 (param->getValue()));
        }
    }

    // The tree skips a parameter whose stored value already equals the loaded
    // one, but a toggle the host left at, say, 0.59 stores 1 and still reads
    // 0.59: every parameter is made to read exactly what the block holds.
    void readBackAsLoaded (const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* child : xml.getChildIterator())
        {
            auto* param = parameters.getParameter (child->getStringAttribute ("id"));
            if (param == nullptr || ! child->hasAttribute ("value"))
                continue;
            const float loaded = param->convertTo0to1 ((float) child->getDoubleAttribute ("value"));
            if (std::isfinite (loaded) && param->getValue() != loaded)
                param->setValueNotifyingHost (loaded);
        }
    }
}

void KorvelleProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const auto xml = normalisedParameterXml (parameters);

    juce::MemoryBlock pattern (kPatternBytes), scenes (kScenesBytes);
    juce::String used;
    {
        const juce::ScopedLock lock (getCallbackLock());
        pattern.copyFrom (&engine.pattern, 0, kPatternBytes);
        scenes.copyFrom (engine.scenes.patterns, 0, kScenesBytes);
        for (bool u : engine.scenes.used)
            used << (u ? "1" : "0");
    }

    xml->setAttribute ("pattern", pattern.toBase64Encoding());
    xml->setAttribute ("scenes", scenes.toBase64Encoding());
    xml->setAttribute ("scenesUsed", used);
    xml->setAttribute ("preset", currentProgram);
    xml->setAttribute ("version", "2");
    // Added after the rest, which stay as they were: a block without it
    // never had a preset applied.
    xml->setAttribute ("presetApplied", presetApplied.load() ? 1 : 0);
    copyXmlToBinary (*xml, destination);
}

// A state block read and checked, not yet applied.
struct StateContents
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock pattern, scenes;
    bool hasPattern = false;
    bool hasScenes = false;
};

bool KorvelleProcessor::readState (const void* data, size_t size, StateContents& contents)
{
    // Checked before the framework's parser sees it: a hostile block could
    // otherwise overflow the stack or hang the message thread.
    if (data == nullptr || size < 9 || size > (size_t) std::numeric_limits<int>::max() || ! isPlainStateBlock (data, size))
        return false;
    contents.xml = getXmlFromBinary (data, (int) size);
    if (contents.xml == nullptr || ! contents.xml->hasTagName (parameters.state.getType()))
        return false;
    dropForeignStateEntries (*contents.xml);
    contents.hasPattern = decodeExact (contents.xml->getStringAttribute ("pattern"), kPatternBytes, contents.pattern);
    contents.hasScenes = decodeExact (contents.xml->getStringAttribute ("scenes"), kScenesBytes, contents.scenes);
    return true;
}

void KorvelleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    StateContents contents;
    if (sizeInBytes > 0 && readState (data, (size_t) sizeInBytes, contents))
        applyState (contents, false);
}

bool KorvelleProcessor::loadPresetState (const void* data, size_t size)
{
    // A preset file is whole or refused: a damaged one must not leave the
    // sound half replaced, nor a pattern of zeros.
    StateContents contents;
    if (! readState (data, size, contents) || ! contents.hasPattern || ! contents.hasScenes)
        return false;
    applyState (contents, true);
    return true;
}

void KorvelleProcessor::applyState (StateContents& contents, bool undoable)
{
    auto& xml = *contents.xml;
    // The loaded state wins over every sound request made before it: none
    // is applied across this load (the timer holds the same lock while it
    // applies one), and what is still waiting is dropped below.
    const juce::ScopedLock order (soundOrder);
    keepCurrentWhereNoNumber (xml, parameters);
    parameters.replaceState (juce::ValueTree::fromXml (xml));
    readBackAsLoaded (xml, parameters);
    engine.requests.styleSoundPending.store (0);
    engine.requests.soundRequest.store (0);

    const bool hasUsed = xml.hasAttribute ("scenesUsed");
    const juce::String used = xml.getStringAttribute ("scenesUsed");

    {
        const juce::ScopedLock lock (getCallbackLock());
        // Commands queued before the load (a preset's Summon, a NEW SOUND)
        // would rewrite the loaded pattern or sound. The audio thread is
        // outside its callback while this lock is held, so the queue can be
        // emptied from here.
        EngineCommand dropped;
        while (engine.commandRing.pop (dropped)) {}
        // A preset's Summon may have been among them: the requests of
        // SUMMONs to come must not wait for it.
        engine.presetTicket = presetTicket;
        if (contents.hasPattern)
        {
            // A preset the user chose replaces the pattern like any other
            // change they make: UNDO brings the one before it back.
            if (undoable)
                engine.pushHistory();
            std::memcpy (&engine.pattern, contents.pattern.getData(), kPatternBytes);
            engine.commandCounter += 7;
            // The user's pattern must survive the first preparation.
            engine.generated = true;
        }
        if (contents.hasScenes)
            std::memcpy (engine.scenes.patterns, contents.scenes.getData(), kScenesBytes);
        if (hasUsed)
            for (int i = 0; i < kNumScenes && i < used.length(); ++i)
                engine.scenes.used[i] = used[i] == '1';
        engine.markViewChanged();
    }

    currentProgram = xml.hasAttribute ("preset")
                         ? std::clamp (xml.getStringAttribute ("preset").getIntValue(), 0, kLastPreset)
                         : 0;
    presetApplied = xml.getStringAttribute ("presetApplied") == "1";
    // The caller of a preset file's load names it afterwards; any other
    // state is none of the user's files.
    loadedPresetFile = juce::File();
}

} // namespace korvelle
