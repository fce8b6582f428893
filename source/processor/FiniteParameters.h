#pragma once

#include "processor/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace korvelle
{

// Keeps every host parameter a number: a value that is no number (from a
// host's automation or anywhere else) is put back to the parameter's last
// good value at once. The host is told the corrected value afterwards, by
// announceCorrections: inside its own change a host ignores what it is told
// (the framework's wrappers drop it), and would keep showing the bad value.
class FiniteParameters : private juce::AudioProcessorParameter::Listener
{
public:
    explicit FiniteParameters (juce::AudioProcessor& processor);
    ~FiniteParameters() override;

    // Tells the host each value corrected since the last call. Message
    // thread, outside any change of the host's.
    void announceCorrections();

private:
    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    std::array<std::atomic<float>, kNumParams> good {};
    std::array<std::atomic<bool>, kNumParams> corrected {};
};

} // namespace korvelle
