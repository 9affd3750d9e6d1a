#include "Tessarin/Core/Conversions.h"

#include <windows.h>

#include <boost/numeric/conversion/converter_policies.hpp>

#include <cstdio>
#include <locale>
#include <sstream>
#include <vector>

namespace {

// pi / 180 as the single-precision value it was computed in, widened.
const double kDegreesToRadians = 0.01745329238474369;

// What the stream extraction leaves: 0 when no number starts the text, the
// largest float (signed) when the number is beyond the float range.
float ReadFloat(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = 0.0f;
    in >> value;
    return value;
}

}  // namespace

std::string FloatToString(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << static_cast<double>(value);
    return out.str();
}

float StringToFloat(const std::string& text)
{
    std::string::size_type d = text.find('d');
    if (d != std::string::npos && d + 1 == text.size()) {
        float degrees = ReadFloat(text.substr(0, d));
        return static_cast<float>(static_cast<double>(degrees) * kDegreesToRadians);
    }
    return ReadFloat(text);
}

bool ParseBool(const std::string& text)
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // No number leaves 0; a number beyond the range leaves the largest
    // value of its sign, which is not 0 either.
    long long value = 0;
    in >> value;
    return value != 0;
}

uint32_t HexToUInt(const char* text)
{
    uint32_t result = 0;
    if (!text)
        return result;
    for (const char* p = text; *p; ++p) {
        // The digit arithmetic is done on a signed byte with wrap-around;
        // bytes above 0x7F are negative whatever the platform's char is.
        int8_t c = static_cast<int8_t>(static_cast<uint8_t>(*p));
        if (c >= 'a')
            c = static_cast<int8_t>(c - 39);
        if (c >= 'A')
            c = static_cast<int8_t>(c - 7);
        c = static_cast<int8_t>(c - '0');
        if (c > 15)
            c = 15;
        result = (result << 4) | static_cast<uint32_t>(static_cast<int32_t>(c));
    }
    return result;
}

std::string UIntToHex8(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string ProgramFileName()
{
    // A name that fills the buffer may have been cut: it is read again into
    // a larger one.
    std::vector<char> module(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, module.data(), DWORD(module.size()));
        if (length == 0)
            return std::string();
        if (length < module.size())
            return std::string(module.data(), length);
        module.resize(module.size() * 2);
    }
}

void MakeAbsolutePath(std::string& path)
{
    if (path.empty())
        return;
    bool drive = path.size() > 1 && path[1] == ':';
    bool rooted = path[0] == '/' || path[0] == '\\';
    if (!drive && !rooted) {
        std::string folder = ProgramFileName();
        std::string::size_type cut = folder.find_last_of("\\/");
        folder = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
        path.insert(0, folder);
    }
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
}

std::string ToString(int value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

std::string ToString(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::string ToString(const std::string& text)
{
    return text;
}

int ToInt(float value)
{
    // 2^31 is exactly representable; every float below it and at or above
    // -2^31 truncates into range. NaN fails both comparisons.
    if (!(value < 2147483648.0f))
        throw boost::numeric::positive_overflow();
    if (value < -2147483648.0f)
        throw boost::numeric::negative_overflow();
    return static_cast<int>(value);
}

int TruncateToInt(float value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0f)
        return 2147483647;
    if (value < -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}
