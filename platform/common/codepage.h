// Conversions between Windows-1252 (the program's text bytes) and UTF-8 (what
// SDL and the desktop speak).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

std::string Cp1252ToUtf8(const std::string& text);
// Characters without a Windows-1252 byte become '?'; malformed UTF-8 bytes too.
std::string Utf8ToCp1252(const std::string& text);
// The Windows-1252 byte of one Unicode code point, or -1 when there is none.
int CodePointToCp1252(uint32_t codePoint);

}  // namespace platform
