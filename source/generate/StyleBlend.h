#pragma once

#include "generate/RandomDraws.h"
#include "generate/StyleDef.h"

namespace korvelle
{

// Style A, style B and how far the generators move from A towards B.
struct StyleBlend
{
    const StyleDef& a;
    const StyleDef& b;
    float fusion;

    // A numeric column: A's value moved towards B's by the fusion amount.
    float blend (float StyleDef::*column) const noexcept
    {
        return blendValues (a.*column, b.*column);
    }
    float blend (int32_t StyleDef::*column) const noexcept
    {
        return blendValues (static_cast<float> (a.*column), static_cast<float> (b.*column));
    }

    // An index column cannot be blended: one draw picks B with chance fusion.
    const StyleDef& pickStyle (RandomDraws& draws) const noexcept
    {
        return fusion > draws.uniform() ? b : a;
    }

private:
    float blendValues (float x, float y) const noexcept { return x + (y - x) * fusion; }
};

} // namespace korvelle
