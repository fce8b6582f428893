#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvelleui
{

// Starts an operating-system drag of a freshly written file of the pattern:
// a MIDI file, or the rendered WAV loop. A drag begins only when the file was
// really written; a move of five pixels or less writes nothing.
class DragMidiButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    // Writes the file and returns it; an empty File when it could not be written.
    using FileWriter = std::function<juce::File()>;
    // Starts the system drag of one file; the default is the framework's.
    using DragStarter = std::function<void (const juce::File&, std::function<void()> whenDone)>;

    DragMidiButton (bool isWav, FileWriter writer);

    void paint (juce::Graphics&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isWav() const noexcept { return wav; }
    bool isDragging() const noexcept { return dragStarted; }

    // The file this button's latest drag offered. The drag may come back
    // onto this very window, and the system reports that drop after the
    // button's release and in no fixed order with the drag's end, so the
    // file is remembered until the editor sees the next gesture begin.
    bool isOffering (const juce::File& file) const noexcept { return offered != juce::File() && file == offered; }
    void forgetOffered() noexcept { offered = juce::File(); }

    DragStarter startDrag;

private:
    bool wav;
    FileWriter writer;
    bool dragStarted = false;
    juce::File offered;
};

} // namespace korvelleui
