/*
 * Turns bytes into escaped printable text, and routes failure texts to the engine's log and to one
 * optional callback held for the whole process.
 */
#include "engine2d/tarnFailure.h"

#include <cstdio>

#include "engine2d/TARN.h"

namespace {

tarnFailureFunc s_failureFunc = nullptr;

bool Printable(unsigned char c)
{
    if (c < 0x20 || c == 0x7F) return false;
    return c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

}  // namespace

std::string tarnPrintable(const char* bytes, size_t size)
{
    std::string text;
    if (!bytes) return text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (Printable(c)) {
            text += static_cast<char>(c);
        } else {
            char code[8];
            // Byte 10 becomes the four characters \x0A; eight bytes hold that and its terminator.
            std::snprintf(code, sizeof code, "\\x%02X", c);
            text += code;
        }
    }
    return text;
}

std::string tarnPrintable(const std::string& bytes) { return tarnPrintable(bytes.data(), bytes.size()); }

void tarnSetFailureFunc(tarnFailureFunc func) { s_failureFunc = func; }

tarnFailureFunc tarnGetFailureFunc() { return s_failureFunc; }

void tarnReportFailure(TARN* tarn, const std::string& text)
{
    // Passing the text as an argument to "%s" keeps any percent signs in it from being read as
    // format directives.
    if (tarn) tarn->System_Log("%s", text.c_str());
    tarnForwardFailure(text);
}

void tarnForwardFailure(const std::string& text)
{
    if (s_failureFunc) s_failureFunc(text.c_str());
}
