// The saved state: the parameter tree as XML in the framework's binary
// wrapper, with the playing pattern, the scenes and the preset number added
// as attributes of the root element. Hosts keep this block inside projects,
// so its layout never changes.
#include "processor/KorvelleProcessor.h"

#include <algorithm>
#include <cstring>

namespace korvelle
{

namespace
{
    constexpr size_t kPatternBytes = sizeof (Pattern);
    constexpr size_t kScenesBytes = sizeof (Pattern) * kNumScenes;
    constexpr int kLastPreset = 42;

    // Decodes the framework's "count.base64" text only when it declares
    // exactly the expected byte count; a foreign count could otherwise make
    // the decoder reserve any amount of memory.
    bool decodeExact (const juce::String& text, size_t expected, juce::MemoryBlock& out)
    {
        const int dot = text.indexOfChar ('.');
        if (dot <= 0 || text.substring (0, dot) != juce::String ((juce::int64) expected))
            return false;
        return out.fromBase64Encoding (text) && out.getSize() == expected;
    }
}

void KorvelleProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    std::unique_ptr<juce::XmlElement> xml (parameters.copyState().createXml());
    if (xml == nullptr)
        return;

    juce::MemoryBlock pattern (kPatternBytes), scenes (kScenesBytes);
    juce::String used;
    {
        const juce::ScopedLock lock (getCallbackLock());
        pattern.copyFrom (&engine.pattern, 0, kPatternBytes);
        scenes.copyFrom (engine.scenes, 0, kScenesBytes);
        for (bool u : engine.sceneUsed)
            used << (u ? "1" : "0");
    }

    xml->setAttribute ("pattern", pattern.toBase64Encoding());
    xml->setAttribute ("scenes", scenes.toBase64Encoding());
    xml->setAttribute ("scenesUsed", used);
    xml->setAttribute ("preset", currentProgram);
    xml->setAttribute ("version", "2");
    copyXmlToBinary (*xml, destination);
}

void KorvelleProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return;
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    // A sound request still waiting for the timer (the first generation's
    // style sounds when a host restores right after preparing, or a NEW SOUND)
    // would overwrite the restored parameters: the saved project wins.
    engine.styleSoundPending.store (0);
    engine.soundRequest.store (0);

    juce::MemoryBlock pattern, scenes;
    const bool hasPattern = decodeExact (xml->getStringAttribute ("pattern"), kPatternBytes, pattern);
    const bool hasScenes = decodeExact (xml->getStringAttribute ("scenes"), kScenesBytes, scenes);
    const bool hasUsed = xml->hasAttribute ("scenesUsed");
    const juce::String used = xml->getStringAttribute ("scenesUsed");

    {
        const juce::ScopedLock lock (getCallbackLock());
        if (hasPattern)
        {
            std::memcpy (&engine.pattern, pattern.getData(), kPatternBytes);
            engine.commandCounter += 7;
            // The user's pattern must survive the first preparation.
            engine.generated = true;
        }
        if (hasScenes)
            std::memcpy (engine.scenes, scenes.getData(), kScenesBytes);
        if (hasUsed)
            for (int i = 0; i < kNumScenes && i < used.length(); ++i)
                engine.sceneUsed[i] = used[i] == '1';
        engine.markViewChanged();
    }

    currentProgram = xml->hasAttribute ("preset")
                         ? std::clamp (xml->getStringAttribute ("preset").getIntValue(), 0, kLastPreset)
                         : 0;
}

} // namespace korvelle
