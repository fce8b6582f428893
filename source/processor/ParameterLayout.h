#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korvelle
{

// The host's parameters, built row by row from kParamDefs.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace korvelle
