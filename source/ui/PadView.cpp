/*
 * Shows the pads in two rows of four, lit from the engine snapshot, and posts a press and a
 * release for the pad clicked. The mouse handlers never set the lit state: a pad lights when the
 * snapshot says so and update, meant to run after each new snapshot, repaints the difference.
 * Painting, repainting and hit testing all take their geometry from padArea.
 */
#include "ui/PadView.h"

#include "ui/Fonts.h"
#include "ui/Language.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace korvelleui
{

namespace
{
    constexpr int kPads = korvelle::kNumPads;
    struct PadName
    {
        const char* english;
        const char* spanish;
    };
    // Indexed by pad number, so the order must match the engine's pads. The accented names are why
    // paint converts from UTF-8.
    constexpr PadName kPadNames[kPads] = {
        { "MUTE DRUMS", "SILENCIA BATERÍA" }, { "MUTE ACID", "SILENCIA ACID" },
        { "MUTE BASS", "SILENCIA BAJO" },     { "MUTE LEAD", "SILENCIA MELODÍA" },
        { "FILL", "FILL" },                   { "STUTTER", "STUTTER" },
        { "BUILD/DROP", "BUILD/DROP" },       { "NEXT PHRASE", "SIGUIENTE FRASE" },
    };
}

PadView::PadView (korvelle::EditorPort& p, const korvelle::EditorSnapshot& s) : port (p), snapshot (s) {}

bool PadView::isLit (const korvelle::EditorSnapshot& s, int pad) noexcept
{
    if (pad < 0 || pad >= kPads)
        return false;
    // The first pads are the track mutes, so the pad number doubles as the track index.
    if (pad < korvelle::kNumTracks)
        return s.muted[pad];
    // This pad stays lit after its release for as long as phrases are active.
    if (pad == korvelle::NextPhrasePad)
        return s.padHeld[korvelle::NextPhrasePad] || s.phrasesActive;
    return s.padHeld[pad];
}

juce::Rectangle<float> PadView::padArea (int i) const noexcept
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // In a view of 400 by 200, pad 5 falls in column 1, row 1 and gets x 103, y 103 and a size of
    // 94 by 94.
    return { (float) (i % 4) * (w / 4.0f) + 3.0f, (float) (i / 4) * (h / 2.0f) + 3.0f, w / 4.0f - 6.0f, h / 2.0f - 6.0f };
}

juce::Rectangle<int> PadView::padBounds (int i) const noexcept
{
    return padArea (i).toNearestInt();
}

int PadView::padAt (juce::Point<float> p) const noexcept
{
    // The 6 pixel gaps between pads belong to none, so a press there gives -1.
    for (int i = 0; i < kPads; ++i)
        if (padArea (i).contains (p))
            return i;
    return -1;
}

void PadView::drawName (juce::Graphics& g, const juce::String& name, juce::Rectangle<int> area)
{
    // Every name the same way in both languages: a word a line, squeezed
    // to the pad rather than wrapped, the lines centred together.
    const auto font = bodyFont (15.0f, true);
    const auto words = juce::StringArray::fromTokens (name, " ", "");
    const int lineHeight = juce::roundToInt (font.getHeight());
    // Two words at a line height of 18 around a centre of 50 start at 50 - 18 = 32, and the second
    // line at 50.
    int top = area.getCentreY() - words.size() * lineHeight / 2;
    g.setFont (font);
    for (const auto& word : words)
    {
        g.drawFittedText (word, area.getX(), top, area.getWidth(), lineHeight, juce::Justification::centred, 1, 0.6f);
        top += lineHeight;
    }
}

void PadView::paint (juce::Graphics& g)
{
    const bool es = isSpanish();
    for (int i = 0; i < kPads; ++i)
    {
        const bool lit = isLit (snapshot, i);
        const auto r = padBounds (i);
        g.setColour (lit ? Palette::terracotta : Palette::body);
        g.fillRoundedRectangle (r.toFloat(), 6.0f);
        g.setColour (lit ? Palette::hot : Palette::outline);
        g.drawRoundedRectangle (r.toFloat(), 6.0f, 1.5f);

        g.setColour (lit ? Palette::brightText : Palette::text);
        drawName (g, juce::String::fromUTF8 (es ? kPadNames[i].spanish : kPadNames[i].english),
                  { r.getX() + 4, r.getY() + 4, std::max (0, r.getWidth() - 8), std::max (0, r.getHeight() - 8) });

        g.setColour (Palette::dimText);
        g.setFont (bodyFont (11.0f, false));
        g.drawText ("PAD " + juce::String (i + 1), r.getX() + 5, r.getY() + 3, std::max (0, r.getWidth() - 10),
                    std::max (0, r.getHeight() - 6), juce::Justification::topLeft, true);
    }
}

void PadView::update()
{
    for (int i = 0; i < kPads; ++i)
    {
        const bool lit = isLit (snapshot, i);
        // The first call repaints every pad, as nothing valid has been recorded yet. The extra
        // pixel covers the outline, which reaches 0.75 beyond the bounds. A language change alone
        // is not noticed here and needs its own repaint.
        if (! shownValid || lit != shownLit[i])
            repaint (padBounds (i).expanded (1));
        shownLit[i] = lit;
    }
    shownValid = true;
}

void PadView::mouseDown (const juce::MouseEvent& e)
{
    // Remembered so that the release goes to the pad pressed, even if the pointer has since moved
    // off it.
    pressedPad = padAt (e.position);
    if (pressedPad >= 0)
        port.post (korvelle::CommandKind::Pad, pressedPad, 1);
    repaint();
}

void PadView::mouseUp (const juce::MouseEvent&)
{
    // A press that hit no pad left -1 here, so its release posts nothing.
    if (pressedPad >= 0)
        port.post (korvelle::CommandKind::Pad, pressedPad, 0);
    pressedPad = -1;
    repaint();
}

} // namespace korvelleui
