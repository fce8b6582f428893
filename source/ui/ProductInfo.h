#pragma once

// Who made the instrument and where its pages are: configuration, in one
// place.
namespace korvelleui
{

// The maker's line at the bottom left of the window, in each language.
struct MakerCredit
{
    static constexpr const char* english = "KORVELLE " JucePlugin_VersionString " · MADE BY TESSMOOR";
    static constexpr const char* spanish = "KORVELLE " JucePlugin_VersionString " · HECHO POR TESSMOOR";
};

// Web pages the editor can open. Empty until the project has pages of its
// own: a button whose address is empty is not shown.
struct ProductLinks
{
    static constexpr const char* donation = "";
    static constexpr const char* manual = "";
    static constexpr const char* sourceCode = "";
};

} // namespace korvelleui
