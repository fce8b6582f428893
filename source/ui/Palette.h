/*
 * Holds the colours shared by the views, each written as alpha, red, green, blue with full alpha,
 * so a view that wants a translucent shade derives it with withAlpha, as the preset dialog does
 * for its text selection.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvelleui
{

// The instrument's colours; every view paints with these names only.
struct Palette
{
    static inline const juce::Colour background { 0xff0e0c0bu };
    static inline const juce::Colour text { 0xffebe2cdu };
    static inline const juce::Colour dimText { 0xff9c917cu };
    static inline const juce::Colour terracotta { 0xffc2412fu };
    static inline const juce::Colour hot { 0xffe8613fu };
    static inline const juce::Colour outline { 0xff3a332cu };
    static inline const juce::Colour panel { 0xff171412u };
    static inline const juce::Colour popup { 0xff15110fu };
    static inline const juce::Colour body { 0xff1d1916u };
    static inline const juce::Colour brightText { 0xfff3ebd8u };
    static inline const juce::Colour glow { 0xff2a1d17u };
};

} // namespace korvelleui
