/*
 * Keeps the saved parameter state in one fixed form on the way out and on the way in. Saving
 * builds a new element from kParamDefs and the live values; loading rebuilds the given element
 * from the names the table and kStateAttributes know. Both write the entries in table order.
 */
#include "processor/NormalisedState.h"

#include "processor/ParamTable.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvelle
{

std::unique_ptr<juce::XmlElement> normalisedParameterXml (juce::AudioProcessorValueTreeState& parameters)
{
    auto xml = std::make_unique<juce::XmlElement> (parameters.state.getType());
    for (const auto& def : kParamDefs)
    {
        // The tree would write the parameter's raw value as a number in the
        // same form, so a state that came in clean goes out byte for byte.
        float value = parameters.getRawParameterValue (def.id)->load();
        // The finite test comes first because std::clamp lets a NaN through. An infinity takes the
        // default too, not the nearest limit.
        value = std::isfinite (value) ? std::clamp (value, def.min, def.max) : def.defaultValue;
        auto* child = xml->createNewChildElement ("PARAM");
        child->setAttribute ("id", def.id);
        child->setAttribute ("value", juce::var ((double) value).toString());
    }
    return xml;
}

void dropForeignStateEntries (juce::XmlElement& loaded)
{
    juce::XmlElement kept (loaded.getTagName());
    for (const char* name : kStateAttributes)
        if (loaded.hasAttribute (name))
            kept.setAttribute (name, loaded.getStringAttribute (name));

    // Filled by table index, so the order in the loaded block does not matter and a later
    // duplicate replaces an earlier one.
    std::array<const juce::XmlElement*, kNumParams> entries {};
    for (const auto* child : loaded.getChildIterator())
        if (child->hasTagName ("PARAM"))
            if (const int index = paramIndex (child->getStringAttribute ("id").toRawUTF8()); index >= 0)
                entries[(size_t) index] = child;

    for (int i = 0; i < kNumParams; ++i)
    {
        const auto* entry = entries[(size_t) i];
        if (entry == nullptr)
            continue;
        auto* child = kept.createNewChildElement ("PARAM");
        child->setAttribute ("id", kParamDefs[i].id);
        if (entry->hasAttribute ("value"))
            child->setAttribute ("value", entry->getStringAttribute ("value"));
    }
    // Replaced only now, since the entries point into the old children.
    loaded = std::move (kept);
}

} // namespace korvelle
