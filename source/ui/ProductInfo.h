#pragma once

namespace korvelleui
{

// Web pages the editor can open. Empty until the project has pages of its
// own: a button whose address is empty is not shown.
struct ProductLinks
{
    static constexpr const char* donation = "";
    static constexpr const char* manual = "";
    static constexpr const char* sourceCode = "";
};

} // namespace korvelleui
