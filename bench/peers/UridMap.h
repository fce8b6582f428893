#pragma once

#include <lv2/urid/urid.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace korvelle::peers
{

// The host's one table of URIDs, shared by every plug-in it loads, with the
// urid:map and urid:unmap features that hand it to them.
class UridMap
{
public:
    UridMap()
    {
        mapFeature = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
        unmapFeature = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };
    }

    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

    LV2_URID map (const char* uri)
    {
        const auto [it, added] = ids.try_emplace (uri, static_cast<LV2_URID> (uris.size() + 1));
        if (added)
            uris.push_back (it->first);
        return it->second;
    }

    const char* unmap (LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    LV2_URID_Map* mapData() { return &mapFeature; }
    LV2_URID_Unmap* unmapData() { return &unmapFeature; }

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris; // by id - 1
    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};
};

} // namespace korvelle::peers
