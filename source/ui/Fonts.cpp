/*
 * Turns three font files built into the program into the title and body fonts, and sets text that
 * mixes letters with symbols such as arrows. One character test decides what counts as a symbol,
 * both for the query and for the splitting of a text. Drawing first splits the text into runs,
 * each with its own font, then lays them out together and paints them inside the given area.
 */
#include "ui/Fonts.h"

#include "KorvelleFonts.h"

namespace korvelleui
{

const std::array<juce::Typeface::Ptr, 3>& typefaces()
{
    // Created on the first call and shared by later ones. The order is fixed: titleFont takes
    // index 0, bodyFont 1 or, for bold, 2.
    static const std::array<juce::Typeface::Ptr, 3> faces {
        juce::Typeface::createSystemTypefaceFor (KorvelleFonts::Cinzel_400Regular_ttf,
                                                 (size_t) KorvelleFonts::Cinzel_400Regular_ttfSize),
        juce::Typeface::createSystemTypefaceFor (KorvelleFonts::BarlowCondensed_600SemiBold_ttf,
                                                 (size_t) KorvelleFonts::BarlowCondensed_600SemiBold_ttfSize),
        juce::Typeface::createSystemTypefaceFor (KorvelleFonts::BarlowCondensed_700Bold_ttf,
                                                 (size_t) KorvelleFonts::BarlowCondensed_700Bold_ttfSize),
    };
    return faces;
}

juce::Font bodyFont (float height, bool bold)
{
    return juce::Font (typefaces()[bold ? 2u : 1u]).withHeight (height);
}

juce::Font titleFont (float height)
{
    return juce::Font (typefaces()[0]).withHeight (height);
}

namespace
{
    // Arrows, geometric shapes and miscellaneous symbols.
    bool isSymbol (juce::juce_wchar c) noexcept
    {
        // Both ends are included: 0x25b6 is a symbol, 0x2713 is not and keeps the text's font.
        return (c >= 0x2190 && c <= 0x21ff) || (c >= 0x25a0 && c <= 0x26ff);
    }
}

bool hasSymbols (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isSymbol (*p))
            return true;
    return false;
}

void drawWithSymbols (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                      juce::Rectangle<float> area, juce::Justification justification)
{
    auto attributed = withSymbolsFromSystemFont (text, font, colour);
    attributed.setJustification (justification);
    // A text too wide for the area is not broken at its spaces; the clip below cuts it.
    attributed.setWordWrap (juce::AttributedString::none);
    juce::TextLayout layout;
    layout.createLayout (attributed, area.getWidth());
    const float height = layout.getHeight();
    auto placed = area;
    if (justification.testFlags (juce::Justification::verticallyCentred))
        placed = area.withTrimmedTop ((area.getHeight() - height) / 2.0f);
    else if (justification.testFlags (juce::Justification::bottom))
        placed = area.withTrimmedTop (area.getHeight() - height);
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    layout.draw (g, placed);
}

juce::AttributedString withSymbolsFromSystemFont (const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    // Symbols are set at four fifths of the text's height: 16 beside a font of 20.
    const juce::Font symbols (juce::Font::getDefaultSansSerifFontName(), font.getHeight() * 0.8f, juce::Font::plain);

    juce::AttributedString out;
    juce::String run;
    bool runIsSymbols = false;
    const auto flush = [&] {
        // A text that begins with a symbol flushes before anything is gathered, so an empty run is
        // skipped.
        if (run.isNotEmpty())
            out.append (run, runIsSymbols ? symbols : font, colour);
        run.clear();
    };
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isSymbol (c) != runIsSymbols)
        {
            flush();
            runIsSymbols = isSymbol (c);
        }
        run += juce::String::charToString (c);
    }
    // The loop flushes only when the kind changes, so the last run is still waiting here.
    flush();
    return out;
}

} // namespace korvelleui
