#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korvelle
{

// What a state block may hold besides the parameters: the attributes the
// processor adds to the root element, in the order they are written.
inline constexpr const char* kStateAttributes[] = { "pattern", "scenes", "scenesUsed", "preset", "version", "presetApplied" };

// The parameters as a saved state lists them: a root element of the tree's
// type holding one "PARAM" element per parameter, in the host's order, with
// only its "id" and its current value, a number in the parameter's range.
// Whatever a loaded block brought along is not written back.
std::unique_ptr<juce::XmlElement> normalisedParameterXml (juce::AudioProcessorValueTreeState& parameters);

// Reduces a loaded root element to what a state holds: the root attributes
// above, and one "PARAM" element per known parameter (the last one that
// names it, as the tree would take it) with only its "id" and "value".
// Unknown attributes and children go, so none of them reaches the tree.
void dropForeignStateEntries (juce::XmlElement& loaded);

} // namespace korvelle
