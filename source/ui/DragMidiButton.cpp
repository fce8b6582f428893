/*
 * Turns a mouse drag on the button into a file drag handed to the system. mouseDrag asks the
 * writer for a file, remembers it as offered and passes it to startDrag. dragStarted blocks
 * further attempts until the button's release or the drag's end callback clears it.
 */
#include "ui/DragMidiButton.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <algorithm>

namespace korvelleui
{

DragMidiButton::DragMidiButton (bool isWav, FileWriter write)
    : startDrag ([] (const juce::File& file, std::function<void()> whenDone) {
          // The false lets the target copy the file but not move it away.
          juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, nullptr, std::move (whenDone));
      }),
      wav (isWav),
      writer (std::move (write))
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void DragMidiButton::paint (juce::Graphics& g)
{
    const auto area = juce::Rectangle<int> (1, 1, std::max (0, getWidth() - 2), std::max (0, getHeight() - 2)).toFloat();
    g.setColour (Palette::body);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (Palette::hot);
    g.drawRoundedRectangle (area, 4.0f, 1.2f);
    drawWithSymbols (g, juce::String::fromUTF8 (wav ? "⇢ WAV" : "⇢ MIDI"), bodyFont (14.0f, true), Palette::text,
                     getLocalBounds().toFloat(), juce::Justification::centred);
}

void DragMidiButton::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || juce::roundToInt (e.getDistanceFromDragStart()) <= 5)
        return;
    // Set before the writer runs, so a failed write is not tried again on each further move of the
    // same gesture.
    dragStarted = true;
    const juce::File file = writer ? writer() : juce::File();
    // Only a file that exists is offered: a host must never be handed a
    // name with nothing behind it.
    if (file == juce::File() || ! file.existsAsFile())
        return;
    offered = file;
    // The end callback can outlive the button, so it checks a SafePointer instead of capturing
    // this.
    juce::Component::SafePointer<DragMidiButton> self (this);
    startDrag (file, [self] {
        if (self != nullptr)
            self->dragStarted = false;
    });
}

void DragMidiButton::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
}

} // namespace korvelleui
