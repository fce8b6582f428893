#pragma once

#include "engine/EditorPort.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvelleui
{

// The eight performance pads on screen: a press sends pad-down, the release
// sends pad-up wherever the mouse goes up; each pad is lit from the engine's
// state in the editor's snapshot, so a controller's pads light here too.
class PadView : public juce::Component
{
public:
    PadView (korvelle::EditorPort& port, const korvelle::EditorSnapshot& snapshot);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Once per refresh tick: repaints the pads whose light changed.
    void update();

    static bool isLit (const korvelle::EditorSnapshot&, int pad) noexcept;
    // The pad at this point, or -1 in the gaps and outside.
    int padAt (juce::Point<float> position) const noexcept;
    juce::Rectangle<int> padBounds (int pad) const noexcept;

private:
    juce::Rectangle<float> padArea (int pad) const noexcept;
    static void drawName (juce::Graphics&, const juce::String& name, juce::Rectangle<int> area);

    korvelle::EditorPort& port;
    const korvelle::EditorSnapshot& snapshot;
    int pressedPad = -1;
    bool shownValid = false;
    bool shownLit[8] {};
};

} // namespace korvelleui
