#pragma once

#include "engine/EditorPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvelleui
{

// The tempo at the end of the status line. Dragged up or down, or
// double-clicked and typed into, it sets the pattern's tempo: 30 to 999 BPM,
// whole or in tenths. A drag, like a typed tempo, is one step of the
// history. The status line draws the text; this is where the hand takes it.
class TempoReadout : public juce::Component, public juce::SettableTooltipClient
{
public:
    TempoReadout (korvelle::EditorPort& port, const korvelle::EditorSnapshot& snapshot);
    ~TempoReadout() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // "128 BPM", "128.5 BPM": tenths only when there are some.
    static juce::String textFor (float tempo);
    // A typed tempo in tenths of a BPM (comma or point, within range), or -1
    // when the text is no tempo.
    static int typedTenths (const juce::String& typed);
    // The field a double-click opens, while it is open.
    juce::TextEditor* getTyping() const noexcept { return typing.get(); }
    // Called once the field has gone.
    std::function<void()> onTypingDone;

    // Pixels of drag per BPM; with Shift held, per tenth.
    static constexpr float kPixelsPerStep = 2.0f;

private:
    void finishTyping (bool keep);

    korvelle::EditorPort& port;
    const korvelle::EditorSnapshot& snapshot;
    int dragStartTenths = 0;
    int lastPosted = -1;
    bool dragBegun = false;
    std::unique_ptr<juce::TextEditor> typing;
};

} // namespace korvelleui
