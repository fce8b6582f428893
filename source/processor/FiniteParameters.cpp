/*
 * Listens to the processor's first kNumParams parameters and remembers each one's last finite
 * normalised value. The change callback restores that value over a NaN or infinity and raises a
 * flag, which announceCorrections clears as it sends the value again.
 */
#include "processor/FiniteParameters.h"

#include <cmath>

namespace korvelle
{

FiniteParameters::FiniteParameters (juce::AudioProcessor& p) : processor (p)
{
    const auto& params = processor.getParameters();
    for (int i = 0; i < kNumParams && i < params.size(); ++i)
    {
        good[(size_t) i].store (params[i]->getValue());
        params[i]->addListener (this);
    }
}

FiniteParameters::~FiniteParameters()
{
    const auto& params = processor.getParameters();
    for (int i = 0; i < kNumParams && i < params.size(); ++i)
        params[i]->removeListener (this);
}

void FiniteParameters::parameterValueChanged (int index, float newValue)
{
    if (index < 0 || index >= kNumParams)
        return;
    auto* param = processor.getParameters()[index];
    // The value the parameter holds, which may differ from the one announced.
    const float held = param->getValue();
    if (std::isfinite (held) && std::isfinite (newValue))
    {
        good[(size_t) index].store (held, std::memory_order_relaxed);
        return;
    }
    // This calls parameterValueChanged again, now with a finite value, so the nested call stores
    // it and returns.
    param->setValueNotifyingHost (good[(size_t) index].load (std::memory_order_relaxed));
    corrected[(size_t) index].store (true);
}

void FiniteParameters::announceCorrections()
{
    const auto& params = processor.getParameters();
    // The flag is cleared before the send, so a correction made meanwhile waits for the next call.
    for (int i = 0; i < kNumParams && i < params.size(); ++i)
        if (corrected[(size_t) i].exchange (false))
            params[i]->setValueNotifyingHost (params[i]->getValue());
}

} // namespace korvelle
