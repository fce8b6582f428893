#pragma once

#include <cstddef>

namespace korvelle
{

// A saved state's XML is about 55 KB and two elements deep. Anything heavier
// than this is not one of ours, and a host gives it to us on the message
// thread, where parsing it would hang the host's window.
constexpr std::size_t kMaxStateXmlBytes = 4u << 20;
// The framework's XML parser recurses once per level of nesting, so a block
// of deeply nested elements overflows the stack before any check of ours
// could run on the parsed element.
constexpr int kMaxStateXmlDepth = 8;

// True when a block handed to setStateInformation is in the framework's
// XML-in-binary form and its XML is plain enough for the framework's parser:
// a header, then elements with quoted attributes and text, no deeper than
// kMaxStateXmlDepth and no larger than kMaxStateXmlBytes. Comments, document
// types, CDATA sections, a raw '<' inside a value and unknown entities are
// refused: a saved state never holds them, and they are where the parser
// could be led into reading the text differently from this check.
// Reads only the bytes given; allocates nothing.
bool isPlainStateBlock (const void* data, std::size_t size) noexcept;

} // namespace korvelle
