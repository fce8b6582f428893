#pragma once

#include "processor/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace korvelle
{

// Keeps every host parameter a number: a value that is no number (from a
// host's automation or anywhere else) is put back to the parameter's last
// good value at once, and the host is told. Safe on any thread.
class FiniteParameters : private juce::AudioProcessorParameter::Listener
{
public:
    explicit FiniteParameters (juce::AudioProcessor& processor);
    ~FiniteParameters() override;

private:
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    std::array<std::atomic<float>, kNumParams> good {};
};

} // namespace korvelle
