#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace korvelleui
{

// The three embedded faces (Cinzel, Barlow Condensed SemiBold and Bold),
// made once per process on first use and shared by every editor.
const std::array<juce::Typeface::Ptr, 3>& typefaces();

// The condensed face for every control; height in pixels.
juce::Font bodyFont (float height, bool bold);
// The serif display face for titles; height in pixels.
juce::Font titleFont (float height);

// The embedded faces have no arrows, geometric shapes or symbols (⇢ ◀ ▶ ♥):
// such characters are taken from the system's sans face, so none of them
// shows as an empty box.
bool hasSymbols (const juce::String& text);
juce::AttributedString withSymbolsFromSystemFont (const juce::String& text, const juce::Font& font, juce::Colour colour);
// One line of such text in the area, placed by the justification.
void drawWithSymbols (juce::Graphics&, const juce::String& text, const juce::Font& font, juce::Colour colour,
                      juce::Rectangle<float> area, juce::Justification justification);

} // namespace korvelleui
