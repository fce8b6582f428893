/*
 * Plays one Summon on a throwaway engine under the given settings, then reads which pair of style
 * sounds it asked for.
 */
#include "engine/SummonRehearsal.h"

#include "engine/Engine.h"

#include <memory>

namespace korvelle
{

StyleSoundPair rehearseSummon (const EngineSettings& settings, int32_t seed)
{
    const auto stage = std::make_unique<Engine>();
    stage->settings = settings;
    stage->executeCommand ({ static_cast<int32_t> (CommandKind::Summon), seed, 0, 0 });
    return unpackStyleSounds (stage->requests.styleSoundPending.load());
}

} // namespace korvelle
