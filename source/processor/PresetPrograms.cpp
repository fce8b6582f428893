// The host's programs: the factory presets, applied as recipes.
#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"

namespace korvelle
{

namespace
{
    constexpr int kOverrideDelayMs = 120;
}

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
    currentProgram = index;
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

    // The next block copies these parameters before it runs the Summon.
    engine.postCommand (static_cast<int32_t> (CommandKind::Summon), preset.seed);

    if (preset.overrideCount <= 0)
        return;
    std::weak_ptr<bool> alive = lifetime;
    juce::Timer::callAfterDelay (kOverrideDelayMs, [this, alive, preset] {
        if (alive.expired())
            return;
        for (int i = 0; i < preset.overrideCount && i < kMaxPresetOverrides; ++i)
            setParameterById (preset.overrides[i].id, preset.overrides[i].value);
    });
}

} // namespace korvelle
