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

} // namespace korvelleui
