/*
 * Sets the tempo by drag or by typing, counted in whole tenths of a BPM, so 128.5 is posted as
 * 1285. mouseDown() records the starting tempo and mouseDrag() works each value out from it; a
 * double click opens a field that finishTyping() reads and then removes. Both ways clamp to the
 * same range and post SetTempo, and the snapshot is only read. The last argument posted is 1 for a
 * typed tempo or a drag's first command, and 0 for the rest of that drag.
 */
#include "ui/TempoReadout.h"

#include "engine/Tempo.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace korvelleui
{

namespace
{
    constexpr int kLowest = (int) (korvelle::kMinTempo * 10.0), kHighest = (int) (korvelle::kMaxTempo * 10.0);

    int tenthsOf (float tempo)
    {
        return std::isfinite (tempo) ? juce::jlimit (kLowest, kHighest, juce::roundToInt (tempo * 10.0f)) : kLowest;
    }
}

TempoReadout::TempoReadout (korvelle::EditorPort& p, const korvelle::EditorSnapshot& s) : port (p), snapshot (s)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

TempoReadout::~TempoReadout() = default;

juce::String TempoReadout::textFor (float tempo)
{
    if (! std::isfinite (tempo))
        return "0 BPM";
    // Truncated, as a whole tempo always was; a tenth only when there is one.
    const float clamped = std::clamp (tempo, -99999.0f, 99999.0f);
    // The clamp keeps this product within int. 128.57 becomes 1285 and reads 128.5 BPM; 120.04
    // becomes 1200 and reads 120 BPM.
    const int tenths = (int) std::trunc (clamped * 10.0f);
    if (tenths % 10 == 0)
        return juce::String (tenths / 10) + " BPM";
    return juce::String ((double) tenths / 10.0, 1) + " BPM";
}

int TempoReadout::typedTenths (const juce::String& typed)
{
    const auto text = typed.trim().replaceCharacter (',', '.');
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
        return -1;
    const double bpm = text.getDoubleValue();
    // Numbers out of range are clamped, not refused, which leaves -1 for text that is no tempo.
    // 128,46 gives 1285.
    return juce::jlimit (kLowest, kHighest, (int) std::lround (bpm * 10.0));
}

void TempoReadout::paint (juce::Graphics&)
{
    // The status line draws the tempo beneath; the readout only takes the hand.
}

void TempoReadout::mouseDown (const juce::MouseEvent&)
{
    dragStartTenths = tenthsOf (snapshot.tempo);
    lastPosted = -1;
    dragBegun = false;
}

void TempoReadout::mouseDrag (const juce::MouseEvent& e)
{
    // Up is faster; a whole BPM per step, or a tenth with Shift held.
    const int steps = juce::roundToInt ((float) -e.getDistanceFromDragStartY() / kPixelsPerStep);
    const bool fine = e.mods.isShiftDown();
    // From 1285, six pixels up are three steps: 1315, cut to 1310 below, or 1288 with Shift.
    int tenths = dragStartTenths + steps * (fine ? 1 : 10);
    if (! fine)
        tenths = tenths / 10 * 10; // a drag of whole BPMs lands on whole BPMs
    tenths = juce::jlimit (kLowest, kHighest, tenths);
    // Repeats are dropped, and so is the starting tempo until something has been posted; after
    // that, dragging back to the start must be sent.
    if (tenths == lastPosted || (! dragBegun && tenths == dragStartTenths))
        return;
    // The state advances only when the post succeeds, so after a failure the next mouse move tries
    // again, still as the drag's first command.
    if (port.post (korvelle::CommandKind::SetTempo, tenths, 0, dragBegun ? 0 : 1))
    {
        dragBegun = true;
        lastPosted = tenths;
    }
}

void TempoReadout::mouseDoubleClick (const juce::MouseEvent&)
{
    if (typing != nullptr)
        return;
    typing = std::make_unique<juce::TextEditor>();
    typing->setComponentID ("tempoTyping");
    typing->setInputRestrictions (6, "0123456789.,");
    typing->setJustification (juce::Justification::centredRight);
    typing->setFont (bodyFont (16.0f, true));
    typing->setColour (juce::TextEditor::textColourId, Palette::hot);
    typing->setColour (juce::TextEditor::backgroundColourId, Palette::panel);
    typing->setColour (juce::TextEditor::outlineColourId, Palette::outline);
    typing->setColour (juce::TextEditor::focusedOutlineColourId, Palette::hot);
    typing->setText (juce::String (tenthsOf (snapshot.tempo) / 10.0, tenthsOf (snapshot.tempo) % 10 == 0 ? 0 : 1), false);
    typing->onReturnKey = [this] { finishTyping (true); };
    typing->onEscapeKey = [this] { finishTyping (false); };
    typing->onFocusLost = [this] { finishTyping (true); };
    addAndMakeVisible (*typing);
    typing->setBounds (getLocalBounds());
    typing->selectAll();
    typing->grabKeyboardFocus();
}

void TempoReadout::finishTyping (bool keep)
{
    if (typing == nullptr)
        return;
    // Cleared first, because disabling or removing the field can take its focus, and the handler
    // would then keep a text that Escape had just discarded.
    typing->onFocusLost = nullptr;
    const int tenths = keep ? typedTenths (typing->getText()) : -1;
    if (tenths >= 0)
        port.post (korvelle::CommandKind::SetTempo, tenths, 0, 1);
    // Gone once this event is over.
    juce::Component::SafePointer<TempoReadout> self (this);
    // This runs inside the field's own callback, so deleting the field here would destroy it while
    // it is still in use.
    juce::MessageManager::callAsync ([self] {
        if (self == nullptr)
            return;
        self->typing.reset();
        if (self->onTypingDone)
            self->onTypingDone();
    });
    typing->setEnabled (false);
}

} // namespace korvelleui
