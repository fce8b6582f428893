// Looks at a state block's bytes before the framework's XML parser does. The
// parser recurses once per nesting level and expands document-type entities
// recursively, so a hostile block could overflow the stack of the host's
// message thread. This check walks the text once, without recursion, and
// accepts only the plain XML the framework itself writes; on every text it
// accepts, the parser reads the same elements at the same depths.
#include "processor/StateBlockGuard.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace korvelle
{

namespace
{
    constexpr uint32_t kXmlMagic = 0x21324356; // the framework's "VC2!"

    uint32_t littleEndian32 (const unsigned char* b) noexcept
    {
        return (uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24);
    }

    bool isSpace (unsigned char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // A subset of the parser's name characters, so a name read here ends
    // where the parser's does or the text is refused.
    bool isNameChar (unsigned char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == ':' || c == '.' || c == '-';
    }

    // The framework decodes the whole text as UTF-8 before parsing, and a
    // sequence cut off by the end of the text makes it read past the block.
    // Stops at a zero byte, where the framework's decoding stops too.
    bool isWholeUtf8 (const unsigned char* p, const unsigned char* end) noexcept
    {
        while (p < end && *p != 0)
        {
            const unsigned char c = *p++;
            int following = 0;
            if (c < 0x80)
                following = 0;
            else if (c >= 0xc2 && c <= 0xdf)
                following = 1;
            else if (c >= 0xe0 && c <= 0xef)
                following = 2;
            else if (c >= 0xf0 && c <= 0xf4)
                following = 3;
            else
                return false;
            for (; following > 0; --following, ++p)
                if (p >= end || (*p & 0xc0) != 0x80)
                    return false;
        }
        return true;
    }

    struct Scanner
    {
        const unsigned char* p;
        const unsigned char* end;

        bool at (const char* text) const noexcept
        {
            const auto n = std::strlen (text);
            return (size_t) (end - p) >= n && std::memcmp (p, text, n) == 0;
        }

        bool next (unsigned char c) const noexcept { return p < end && *p == c; }

        void skipSpace() noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
        }

        bool name() noexcept
        {
            const auto* start = p;
            while (p < end && isNameChar (*p))
                ++p;
            return p != start;
        }

        bool digits (bool hex, int most) noexcept
        {
            int n = 0;
            while (p < end && (std::isdigit (*p) || (hex && std::isxdigit (*p))) && n <= most)
            {
                ++p;
                ++n;
            }
            return n >= 1 && n <= most;
        }

        // An entity the framework writes: the five named ones and character
        // numbers. Anything else would send the parser to a document type.
        bool entity() noexcept
        {
            for (const char* named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            {
                if (at (named))
                {
                    p += std::strlen (named);
                    return true;
                }
            }
            if (at ("&#x"))
            {
                p += 3;
                if (! digits (true, 6))
                    return false;
            }
            else if (at ("&#"))
            {
                p += 2;
                if (! digits (false, 7))
                    return false;
            }
            else
            {
                return false;
            }
            if (! next (';'))
                return false;
            ++p;
            return true;
        }

        // Text or a quoted value, up to (not past) `stop`; false at the end
        // of the text, on a zero byte, a raw '<' or a foreign entity.
        bool charactersUpTo (unsigned char stop) noexcept
        {
            while (p < end && *p != stop)
            {
                if (*p == 0 || *p == '<')
                    return false;
                if (*p == '&')
                {
                    if (! entity())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
            return p < end;
        }

        // Processing instructions (the "<?xml ...?>" header) before the root.
        bool prolog() noexcept
        {
            for (;;)
            {
                skipSpace();
                if (! at ("<?"))
                    return true;
                p += 2;
                while (! at ("?>"))
                {
                    if (p >= end || *p == 0)
                        return false;
                    ++p;
                }
                p += 2;
            }
        }

        // From just after an element's name to just after its tag.
        // `empty` tells whether the tag closed the element itself.
        bool attributes (bool& empty) noexcept
        {
            for (;;)
            {
                skipSpace();
                if (at ("/>"))
                {
                    p += 2;
                    empty = true;
                    return true;
                }
                if (next ('>'))
                {
                    ++p;
                    empty = false;
                    return true;
                }
                if (! name())
                    return false;
                skipSpace();
                if (! next ('='))
                    return false;
                ++p;
                skipSpace();
                if (! next ('"') && ! next ('\''))
                    return false;
                const unsigned char quote = *p++;
                if (! charactersUpTo (quote))
                    return false;
                ++p;
            }
        }

        bool document() noexcept
        {
            if (! prolog())
                return false;
            int depth = 0; // elements open around the current position
            for (;;)
            {
                if (depth > 0 && ! charactersUpTo ('<'))
                    return false;
                if (! next ('<'))
                    return false;
                ++p;
                if (next ('/'))
                {
                    ++p;
                    if (depth == 0 || ! name())
                        return false;
                    skipSpace();
                    if (! next ('>'))
                        return false;
                    ++p;
                    if (--depth == 0)
                        return true; // the parser reads nothing after the root
                    continue;
                }
                // Comments, document types, CDATA and instructions inside
                // the root all fail here: none of them is a name.
                if (! name() || depth + 1 > kMaxStateXmlDepth)
                    return false;
                bool empty = false;
                if (! attributes (empty))
                    return false;
                if (empty)
                {
                    if (depth == 0)
                        return true;
                }
                else
                {
                    ++depth;
                }
            }
        }
    };
}

bool isPlainStateBlock (const void* data, std::size_t size) noexcept
{
    // The framework's form: magic, the text's length, the text. It reads the
    // stored length as a signed int and never more than the block holds.
    if (data == nullptr || size < 9)
        return false;
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (littleEndian32 (bytes) != kXmlMagic)
        return false;
    const uint32_t stored = littleEndian32 (bytes + 4);
    if (stored == 0 || stored > (uint32_t) INT_MAX)
        return false;
    const std::size_t length = stored < size - 8 ? (std::size_t) stored : size - 8;
    if (length > kMaxStateXmlBytes)
        return false;

    const auto* text = bytes + 8;
    if (! isWholeUtf8 (text, text + length))
        return false;
    Scanner scanner { text, text + length };
    return scanner.document();
}

} // namespace korvelle
