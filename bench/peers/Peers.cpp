/*
 * Loads the peer plug-ins and puts them into rigs, either one alone or a whole chain of
 * instruments and effects. A plug-in that does not load is reported and left out, and the rig is
 * built from the rest.
 */
#include "Peers.h"

#include <iostream>

namespace korvelle::peers
{

std::unique_ptr<Plugin> PeerLoader::load (const std::string& uri)
{
    // A URI that failed once is not tried again, so its message appears once however many rigs ask
    // for it.
    if (failed.count (uri) != 0)
        return nullptr;
    std::string why;
    auto plugin = Plugin::load (host, uri, why);
    if (plugin == nullptr)
    {
        failed.insert (uri);
        std::cerr << "skipped " << uri << ": " << why << '\n';
    }
    return plugin;
}

Rig PeerLoader::single (const std::string& uri, const std::string& name)
{
    auto plugin = load (uri);
    Rig rig (host, name);
    if (plugin != nullptr)
        rig.addInstrument (std::move (plugin));
    return rig;
}

Rig PeerLoader::chain (const std::string& leadUri)
{
    Rig rig (host, "peer chain");
    // The parts' channels of the instrument's MIDI output; the drums stay on
    // the General MIDI drum channel, every other part moves to channel 1.
    if (auto drums = load (peer::kAvlDrums))
        rig.addInstrument (std::move (drums), 10);
    auto acid = load (peer::kSo404);
    if (acid == nullptr)
        acid = load (peer::kNekobi);
    if (acid != nullptr)
        rig.addInstrument (std::move (acid), 2, 1);
    if (auto bass = load (peer::kJx10))
        rig.addInstrument (std::move (bass), 3, 1);
    if (auto lead = load (leadUri))
        rig.addInstrument (std::move (lead), 4, 1);
    // Effects have nothing to work on without an instrument. Leaving early also lets the caller
    // see the failure through empty().
    if (rig.empty())
        return rig;
    for (const char* uri : { peer::kDelay, peer::kAmbience, peer::kOverdrive, peer::kLimiter })
        if (auto fx = load (uri))
            rig.addEffect (std::move (fx));
    return rig;
}

} // namespace korvelle::peers
