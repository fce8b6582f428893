#pragma once

#include "processor/KorvelleProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korvelle::testing
{

// The state block the processor gives a host to keep.
inline juce::MemoryBlock savedState (KorvelleProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A prepared processor and helpers to drive its audio callback as a host does.
struct ProcessorFixture
{
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;

    std::unique_ptr<KorvelleProcessor> processor = std::make_unique<KorvelleProcessor>();
    juce::AudioBuffer<float> buffer { 2, kBlock };
    juce::MidiBuffer midi;

    ProcessorFixture() { processor->prepareToPlay (kRate, kBlock); }

    Engine& engine() { return processor->getEngine(); }

    void setParam (const char* id, float value)
    {
        auto* p = processor->getParameterTree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // What the last block sent. A host takes it and hands the next block a
    // buffer holding that block's input only.
    juce::MidiBuffer sent;

    void block()
    {
        processor->processBlock (buffer, midi);
        sent.swapWith (midi);
        midi.clear();
    }

    void noteOn (int channel, int note, int velocity) { midi.addEvent (juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), 0); }
    void noteOff (int channel, int note) { midi.addEvent (juce::MidiMessage::noteOff (channel, note), 0); }
    void controller (int number, int value) { midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), 0); }
};

} // namespace korvelle::testing
