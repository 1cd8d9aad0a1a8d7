#pragma once
// Text as 16-bit units: the intro typewriter counts and types its text unit by unit.
#include <string>

namespace dr {

// Malformed UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
// A lone surrogate (half a pair typed so far) is left out until its other half arrives.
std::string Utf16ToUtf8(const std::u16string& text);
// Unicode white space: blanks, tabs, line breaks and the other separators.
bool IsWhiteSpace(char16_t unit);

} // namespace dr
