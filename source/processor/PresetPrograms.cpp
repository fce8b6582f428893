// The host's programs: the factory presets, applied as recipes.
#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"

#include "engine/SummonRehearsal.h"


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
    // Applied at once on whichever thread the host chooses from: a program
    // left for later could land after a state the host restores next.
    applyFactoryPreset (index);
}

void KorvelleProcessor::applyFactoryPreset (int index)
{
    if (index < 0 || index >= kNumFactoryPresets)
        return;
    const juce::ScopedLock order (soundOrder);
    currentProgram = index;
    presetApplied = true;
    loadedPresetFile = juce::File();
    const FactoryPreset& preset = kFactoryPresets[index];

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

    // The sounds the preset's Summon will pick, then the preset's own values
    // over them: the whole sound is set before this returns.
    EngineSettings rehearsal;
    storeAllParams (rehearsal, paramValues.data());
    applyStyleSounds (rehearseSummon (rehearsal, preset.seed));
    for (int i = 0; i < preset.overrideCount && i < kMaxPresetOverrides; ++i)
        setParameterById (preset.overrides[i].id, preset.overrides[i].value);

    // The next block copies these parameters before it plays the Summon. Its
    // ticket marks every SUMMON played before it as older than this preset.
    const int32_t ticket = presetTicket % kMaxSummonTicket + 1;
    if (engine.postCommand (CommandKind::Summon, preset.seed, 0, ticket))
        presetTicket = ticket;
}

} // namespace korvelle
