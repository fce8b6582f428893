/*
 * Reads the instrument's parameters and presets from its LV2 description once, then uses those
 * lists to steer a running instance. The constructor fills the lists; set() looks up an id and
 * queues a typed message, choices() goes back to the description for scale points, and
 * applyPreset() turns a preset's index into a state to restore. If the instrument is not found the
 * lists stay empty, so set() and applyPreset() return false and choices() returns nothing.
 */
#include "Korvelle.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstring>

namespace korvelle::peers
{

namespace
{
    constexpr const char* kRdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
    constexpr const char* kRdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";
    constexpr const char* kRdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

    // The trailing number of a preset's URI (preset1, preset2, ...): its program order.
    long trailingNumber (const std::string& uri)
    {
        // Walks back over the digits at the end: "preset12" gives 12, and a URI without such
        // digits gives 0 and sorts first.
        size_t i = uri.size();
        while (i > 0 && uri[i - 1] >= '0' && uri[i - 1] <= '9')
            --i;
        return i < uri.size() ? std::stol (uri.substr (i)) : 0;
    }
}

KorvelleControls::KorvelleControls (Host& h) : host (h)
{
    std::string why;
    const LilvPlugin* plugin = host.find (kKorvelleUri, why);
    if (plugin == nullptr)
        return;
    LilvWorld* world = host.world();
    LilvNode* writable = lilv_new_uri (world, LV2_PATCH__writable);
    LilvNode* range = lilv_new_uri (world, kRdfsRange);
    LilvNode* label = lilv_new_uri (world, kRdfsLabel);
    LilvNode* presetClass = lilv_new_uri (world, LV2_PRESETS__Preset);

    LilvNodes* props = lilv_plugin_get_value (plugin, writable);
    LILV_FOREACH (nodes, i, props)
    {
        const LilvNode* prop = lilv_nodes_get (props, i);
        const std::string uri = lilv_node_as_uri (prop);
        LilvNode* type = lilv_world_get (world, prop, range, nullptr);
        const size_t colon = uri.rfind (':');
        // A property without a range has no type to send, so it is left out. The id is what
        // follows the last colon of the URI.
        if (type != nullptr && colon != std::string::npos)
            parameters.push_back ({ uri.substr (colon + 1), host.urids().map (uri.c_str()),
                                    host.urids().map (lilv_node_as_uri (type)) });
        lilv_node_free (type);
    }
    lilv_nodes_free (props);

    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass);
    LILV_FOREACH (nodes, i, presets)
        presetUris.push_back (lilv_node_as_uri (lilv_nodes_get (presets, i)));
    lilv_nodes_free (presets);
    // Compares numbers, not text, so preset10 comes after preset9.
    std::sort (presetUris.begin(), presetUris.end(),
               [] (const std::string& a, const std::string& b) { return trailingNumber (a) < trailingNumber (b); });
    for (const auto& uri : presetUris)
    {
        LilvNode* preset = lilv_new_uri (world, uri.c_str());
        // The label may live in the preset's own file, so that file must be loaded before the
        // label is asked for. applyPreset() also relies on this load.
        lilv_world_load_resource (world, preset);
        LilvNode* name = lilv_world_get (world, preset, label, nullptr);
        // Pushed in the order of presetUris, so one index serves both lists. A preset without a
        // label shows its URI.
        names.push_back (name != nullptr ? lilv_node_as_string (name) : uri);
        lilv_node_free (name);
        lilv_node_free (preset);
    }

    lilv_node_free (presetClass);
    lilv_node_free (label);
    lilv_node_free (range);
    lilv_node_free (writable);
}

bool KorvelleControls::set (Plugin& korvelle, const char* id, double value)
{
    const auto p = std::find_if (parameters.begin(), parameters.end(), [&] (const Parameter& q) { return q.id == id; });
    if (p == parameters.end())
        return false;
    auto& urids = host.urids();
    // An atom Bool has a 32-bit integer body like an Int, so both take this path. The cast drops
    // the fraction: 2.9 is sent as 2.
    if (p->type == urids.map (LV2_ATOM__Int) || p->type == urids.map (LV2_ATOM__Bool))
    {
        const auto v = static_cast<int32_t> (value);
        korvelle.addPatchSet (0, p->property, p->type, &v, sizeof (v));
    }
    else
    {
        // Any other range is sent as a Float, whatever type the description names.
        const auto v = static_cast<float> (value);
        korvelle.addPatchSet (0, p->property, urids.map (LV2_ATOM__Float), &v, sizeof (v));
    }
    return true;
}

std::vector<std::pair<int, std::string>> KorvelleControls::choices (const char* id) const
{
    std::vector<std::pair<int, std::string>> found;
    const auto p = std::find_if (parameters.begin(), parameters.end(), [&] (const Parameter& q) { return q.id == id; });
    if (p == parameters.end())
        return found;
    LilvWorld* world = host.world();
    // The parameter list keeps only the mapped number, so the URI is fetched back from the table
    // for the query.
    LilvNode* parameter = lilv_new_uri (world, host.urids().unmap (p->property));
    LilvNode* scalePoint = lilv_new_uri (world, LV2_CORE__scalePoint);
    LilvNode* label = lilv_new_uri (world, kRdfsLabel);
    LilvNode* value = lilv_new_uri (world, kRdfValue);
    LilvNodes* points = lilv_world_find_nodes (world, parameter, scalePoint, nullptr);
    LILV_FOREACH (nodes, i, points)
    {
        const LilvNode* point = lilv_nodes_get (points, i);
        LilvNode* l = lilv_world_get (world, point, label, nullptr);
        LilvNode* v = lilv_world_get (world, point, value, nullptr);
        // A scale point counts only with both a label and a value.
        if (l != nullptr && v != nullptr)
            found.emplace_back (static_cast<int> (lilv_node_as_float (v)), lilv_node_as_string (l));
        lilv_node_free (v);
        lilv_node_free (l);
    }
    lilv_nodes_free (points);
    for (LilvNode* n : { value, label, scalePoint, parameter })
        lilv_node_free (n);
    // Pairs compare by value first, then by label.
    std::sort (found.begin(), found.end());
    return found;
}

bool KorvelleControls::applyPreset (Plugin& korvelle, int index)
{
    if (index < 0 || index >= static_cast<int> (presetUris.size()))
        return false;
    LilvNode* preset = lilv_new_uri (host.world(), presetUris[static_cast<size_t> (index)].c_str());
    // Builds the state from what the world already holds about the preset, and gives null when
    // there is none.
    LilvState* state = lilv_state_new_from_world (host.world(), host.urids().mapData(), preset);
    lilv_node_free (preset);
    if (state == nullptr)
        return false;
    // With no callback for port values, only the state properties are handed to the instance. The
    // result is not looked at: true means that a state was found.
    lilv_state_restore (state, korvelle.instance(), nullptr, nullptr, 0, korvelle.featureList());
    lilv_state_free (state);
    return true;
}

} // namespace korvelle::peers
