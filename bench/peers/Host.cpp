/*
 * Sets up one lilv world, one URID table and one set of LV2 options, and lends them to the
 * plug-ins. The constructor fixes the environment first, then loads the bundles, then fills the
 * options and features. Those structures hold addresses of members of the same object, so the host
 * must stay in place and outlive the plug-ins that were given them.
 */
#include "Host.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/parameters/parameters.h>
#include <lv2/worker/worker.h>

#include <cstdlib>
#include <cstring>

namespace korvelle::peers
{

Host::Host (double sampleRate, int maxBlock, const std::string& instrumentBundle)
    : rate (sampleRate),
      blockLength (maxBlock),
      maxBlockValue (maxBlock),
      nominalBlockValue (maxBlock),
      sequenceSizeValue (static_cast<int32_t> (kAtomCapacity)),
      rateValue (static_cast<float> (sampleRate))
{
    // The peers from the system's folders only, the instrument from the bundle
    // named: a copy installed for the user would otherwise answer to the same URI.
    if (std::getenv ("LV2_PATH") == nullptr)
        setenv ("LV2_PATH", "/usr/lib/lv2:/usr/local/lib/lv2", 0);
    // Plug-ins built on Qt (synthv1) start an application object even without
    // their interface; with no display Qt would end the whole process.
    if (std::getenv ("DISPLAY") == nullptr)
        setenv ("QT_QPA_PLATFORM", "offscreen", 0);
    // lilv reads LV2_PATH while it loads, so the variable must be set before this point.
    lilvWorld = lilv_world_new();
    lilv_world_load_all (lilvWorld);
    std::string uri = "file://" + instrumentBundle;
    if (uri.back() != '/')
        uri += '/';
    LilvNode* bundle = lilv_new_uri (lilvWorld, uri.c_str());
    lilv_world_load_bundle (lilvWorld, bundle);
    lilv_node_free (bundle);

    auto& m = uridMap;
    const LV2_URID intType = m.map (LV2_ATOM__Int);
    // The entries point at the value members, not at copies. The zero entry at the end is what
    // tells a plug-in where the list stops.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, m.map (LV2_PARAMETERS__sampleRate), sizeof (float), m.map (LV2_ATOM__Float), &rateValue },
        { LV2_OPTIONS_INSTANCE, 0, m.map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockValue },
        { LV2_OPTIONS_INSTANCE, 0, m.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockValue },
        { LV2_OPTIONS_INSTANCE, 0, m.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &nominalBlockValue },
        { LV2_OPTIONS_INSTANCE, 0, m.map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSizeValue },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    mapFeature = { LV2_URID__map, m.mapData() };
    unmapFeature = { LV2_URID__unmap, m.unmapData() };
    // Takes the vector's address, so the options must be filled before this and never resized
    // later.
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
}

Host::~Host()
{
    lilv_world_free (lilvWorld);
}

const LilvPlugin* Host::find (const std::string& uri, std::string& why) const
{
    LilvNode* node = lilv_new_uri (lilvWorld, uri.c_str());
    // The plug-in found belongs to the world and must not be freed. The node serves only for the
    // lookup.
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (lilvWorld), node);
    lilv_node_free (node);
    if (plugin == nullptr)
        why = "no plug-in of that URI was found";
    return plugin;
}

void Host::addSharedFeatures (std::vector<const LV2_Feature*>& into) const
{
    // Adds pointers to members and no closing null, so the null that LV2 expects must go in after
    // the last feature.
    into.push_back (&mapFeature);
    into.push_back (&unmapFeature);
    into.push_back (&optionsFeature);
    into.push_back (&boundedFeature);
}

bool Host::supports (const char* featureUri)
{
    // Longer than the list in addSharedFeatures(): the worker's schedule feature belongs to an
    // instance. The match is exact, which is why two spellings of one name stand here.
    for (const char* given : { LV2_URID__map, LV2_URID__unmap, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength,
                               LV2_WORKER__schedule, LV2_CORE__isLive, LV2_CORE_PREFIX "hardRTCapable",
                               LV2_CORE_PREFIX "hardRtCapable" })
        if (std::strcmp (featureUri, given) == 0)
            return true;
    return false;
}

} // namespace korvelle::peers
