#pragma once

#include "UridMap.h"

#include <lilv/lilv.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvelle::peers
{

// What every plug-in of this host shares: the lilv world with the system's
// bundles and the instrument's, the URID table, and the options a plug-in
// reads when it is made (sample rate, block lengths, atom buffer size).
class Host
{
public:
    Host (double sampleRate, int maxBlock, const std::string& instrumentBundle);
    ~Host();

    Host (const Host&) = delete;
    Host& operator= (const Host&) = delete;

    LilvWorld* world() const { return lilvWorld; }
    UridMap& urids() { return uridMap; }
    double sampleRate() const { return rate; }
    int maxBlock() const { return blockLength; }
    static constexpr uint32_t kAtomCapacity = 1 << 16;

    // The plug-in of this URI, or null with the reason in `why`.
    const LilvPlugin* find (const std::string& uri, std::string& why) const;

    // The features this host gives every instance, without the per-instance
    // worker; nullptr-terminated in `into`.
    void addSharedFeatures (std::vector<const LV2_Feature*>& into) const;

    // Whether this host gives the feature of that URI.
    static bool supports (const char* featureUri);

private:
    double rate;
    int blockLength;
    LilvWorld* lilvWorld = nullptr;
    UridMap uridMap;
    int32_t minBlockValue = 1, maxBlockValue, nominalBlockValue, sequenceSizeValue;
    float rateValue;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
};

} // namespace korvelle::peers
