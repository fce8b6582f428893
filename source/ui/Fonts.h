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

// The text in the given font, with the geometric shapes the embedded faces
// lack (the triangles of a keyboard's arrow buttons) taken from the system's
// sans face, so none of them shows as an empty box.
juce::AttributedString withShapesFromSystemFont (const juce::String& text, const juce::Font& font, juce::Colour colour);

} // namespace korvelleui
