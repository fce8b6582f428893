#include "ui/Fonts.h"

#include "KorvelleFonts.h"

namespace korvelleui
{

const std::array<juce::Typeface::Ptr, 3>& typefaces()
{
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

juce::AttributedString withShapesFromSystemFont (const juce::String& text, const juce::Font& font, juce::Colour colour)
{
    const auto isShape = [] (juce::juce_wchar c) { return c >= 0x25a0 && c <= 0x25ff; };
    const juce::Font symbols (juce::Font::getDefaultSansSerifFontName(), font.getHeight() * 0.8f, juce::Font::plain);

    juce::AttributedString out;
    juce::String run;
    bool runIsShapes = false;
    const auto flush = [&] {
        if (run.isNotEmpty())
            out.append (run, runIsShapes ? symbols : font, colour);
        run.clear();
    };
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (isShape (c) != runIsShapes)
        {
            flush();
            runIsShapes = isShape (c);
        }
        run += juce::String::charToString (c);
    }
    flush();
    return out;
}

} // namespace korvelleui
