// The host's programs: the factory presets, applied as recipes.
#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"

#include "engine/StyleSoundRequest.h"

#include <algorithm>

namespace korvelle
{

int KorvelleProcessor::getNumPrograms()
{
    return kNumFactoryPresets;
}

const juce::String KorvelleProcessor::getProgramName (int index)
{
    if (index < 0 || index >= kNumFactoryPresets)
        return {};
    const auto& preset = kFactoryPresets[index];
    return juce::String (preset.category) + " / " + preset.name;
}

void KorvelleProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= kNumFactoryPresets)
        return;
    // Setting parameters and scheduling the overrides belong on the message
    // thread; a host that changes programs from elsewhere is served by the timer.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages != nullptr && ! messages->isThisTheMessageThread())
    {
        pendingProgram.store (index);
        return;
    }
    applyFactoryPreset (index);
}

void KorvelleProcessor::applyFactoryPreset (int index)
{
    if (index < 0 || index >= kNumFactoryPresets)
        return;
    const juce::ScopedLock order (soundOrder);
    currentProgram = index;
    presetApplied = true;
    const FactoryPreset preset = kFactoryPresets[index];

    for (const auto& def : kParamDefs)
    {
        const juce::String id (def.id);
        if (id != "master" && id != "key")
            setParameterById (def.id, def.defaultValue);
    }
    setParameterById ("styleA", (float) preset.styleA);
    setParameterById ("styleB", (float) preset.styleB);
    setParameterById ("fusion", preset.fusion);
    setParameterById ("chaos", preset.chaos);

    // The next block copies these parameters before it runs the Summon. The
    // Summon carries a ticket that comes back with its style-sound request,
    // and the preset's own values are applied right after those sounds.
    lastTicket = lastTicket % kMaxSummonTicket + 1;
    if (awaitedCount == kMaxAwaitedPresets)
    {
        // The oldest list is superseded by the seven chosen after it.
        std::move (awaited.begin() + 1, awaited.end(), awaited.begin());
        --awaitedCount;
    }
    awaited[(size_t) awaitedCount++] = { lastTicket, index };
    engine.postCommand (static_cast<int32_t> (CommandKind::Summon), preset.seed, 0, lastTicket);
}

void KorvelleProcessor::applyAwaitedPresetValues (int32_t ticket)
{
    if (ticket == 0)
        return;
    int through = -1;
    for (int i = 0; i < awaitedCount; ++i)
        if (awaited[(size_t) i].ticket == ticket)
            through = i;
    for (int i = 0; i <= through; ++i)
        applyPresetValues (awaited[(size_t) i].preset);
    std::move (awaited.begin() + through + 1, awaited.begin() + awaitedCount, awaited.begin());
    awaitedCount -= through + 1;
}

void KorvelleProcessor::applyPresetValues (int index)
{
    const FactoryPreset& preset = kFactoryPresets[index];
    for (int i = 0; i < preset.overrideCount && i < kMaxPresetOverrides; ++i)
        setParameterById (preset.overrides[i].id, preset.overrides[i].value);
}

} // namespace korvelle
