#pragma once

#include "Host.h"
#include "Plugin.h"
#include "Rig.h"

#include <memory>
#include <set>
#include <string>

namespace korvelle::peers
{

// Debian's plug-ins the instrument is compared with.
namespace peer
{
    constexpr const char* kSo404 = "urn:50m30n3:plugins:SO-404";
    constexpr const char* kNekobi = "http://distrho.sf.net/plugins/Nekobi";
    constexpr const char* kJx10 = "http://drobilla.net/plugins/mda/JX10";
    constexpr const char* kSynthv1 = "http://synthv1.sourceforge.net/lv2";
    constexpr const char* kAvlDrums = "http://gareus.org/oss/lv2/avldrums#BlackPearl";
    constexpr const char* kDelay = "http://drobilla.net/plugins/mda/Delay";
    constexpr const char* kAmbience = "http://drobilla.net/plugins/mda/Ambience";
    constexpr const char* kOverdrive = "http://drobilla.net/plugins/mda/Overdrive";
    constexpr const char* kLimiter = "http://drobilla.net/plugins/mda/Limiter";
} // namespace peer

// Loads plug-ins by URI; one that cannot be had is skipped, said so on
// standard error, and not tried again.
class PeerLoader
{
public:
    explicit PeerLoader (Host& h) : host (h) {}

    std::unique_ptr<Plugin> load (const std::string& uri);

    // A rig of that one plug-in taking every note, named `name`; empty when
    // the plug-in cannot be had.
    Rig single (const std::string& uri, const std::string& name);

    // What stands in for the instrument's four parts and its effects: drums
    // (channel 10), acid (2), bass (3) and lead (4) each on a peer, then
    // delay, ambience, overdrive and limiter.
    Rig chain (const std::string& leadUri);

private:
    Host& host;
    std::set<std::string> failed;
};

} // namespace korvelle::peers
