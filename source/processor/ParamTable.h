#pragma once

#include "model/EngineSettings.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace korvelle
{

enum class ParamKind : int32_t
{
    Float = 0,
    Choice = 1,
    Toggle = 2,
};

using StoreParam = void (*) (EngineSettings& settings, float raw) noexcept;

// One host parameter. The table below is the single source of the host's
// parameter order, the layout, the value texts and the per-block store.
struct ParamDef
{
    const char* id;
    const char* name;
    ParamKind kind;
    float min;
    float max;
    float defaultValue;
    const char* const* choices;
    int choiceCount;
    StoreParam store;
};

constexpr int kNumParams = 64;
extern const ParamDef kParamDefs[kNumParams];

// Index of a parameter id in kParamDefs, or -1.
int paramIndex (const char* id) noexcept;

// Copies every raw parameter value into the settings, in table order.
// rawValues holds kNumParams pointers to the current raw values. A value that
// is no number never reaches the engine: the setting keeps its last value.
template <typename RawValue>
void storeAllParams (EngineSettings& settings, const RawValue* const* rawValues) noexcept
{
    for (int i = 0; i < kNumParams; ++i)
    {
        const auto value = static_cast<float> (*rawValues[i]);
        if (std::isfinite (value))
            kParamDefs[i].store (settings, value);
    }
}

// The text a host shows for a Float parameter's value.
std::string paramValueToText (const char* id, float min, float max, float value);

// The value for a text a user types: what paramValueToText shows ("35%",
// "+3.0 st", "1.5/16", "LOW-PASS 40%", "OPEN"), a choice's name or index,
// "on"/"off" for a toggle, or a plain number in the parameter's own range.
// False when the text is none of these; the value is not checked against
// the range.
bool paramValueFromText (const ParamDef& def, const std::string& text, float& value);

} // namespace korvelle
