#pragma once

#include "Host.h"
#include "Plugin.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korvelle::peers
{

constexpr const char* kKorvelleUri = "urn:tessmoor:korvelle";

// The instrument's parameters and presets as its LV2 description names
// them: a parameter is set with a patch:Set message typed as its range says,
// delivered with the next run(); a factory preset is restored from its state.
class KorvelleControls
{
public:
    explicit KorvelleControls (Host& host);

    // False when the description has no such writable parameter.
    bool set (Plugin& korvelle, const char* id, double value);

    // A choice parameter's values and their labels, in value order.
    std::vector<std::pair<int, std::string>> choices (const char* id) const;

    // The factory presets, in program order.
    const std::vector<std::string>& presetNames() const { return names; }
    bool applyPreset (Plugin& korvelle, int index);

private:
    struct Parameter
    {
        std::string id;
        LV2_URID property, type;
    };

    Host& host;
    std::vector<Parameter> parameters;
    std::vector<std::string> names, presetUris;
};

} // namespace korvelle::peers
