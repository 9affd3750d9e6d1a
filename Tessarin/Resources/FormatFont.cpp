#include "Tessarin/Resources/FormatFont.h"

#include <cmath>
#include <cstdint>

namespace {

const uint32_t kCodeColors[9] = {
    0,  // ^0: the font's own colour, handled apart
    0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0x00FFFF, 0xFF00FF, 0xFFFFFF, 0x000000,
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int DigitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    return v < base ? v : -1;
}

// Reads one number as the scanf conversions %d (base 10) and %x (base 16)
// do: white space skipped, an optional sign, for base 16 an optional "0x",
// then the digits. Digit runs of any length are read; the value is clamped
// to the conversion's range (int for %d, unsigned int for %x) instead of
// overflowing, and a negative %x value wraps as the conversion's does.
bool ReadNumber(const char*& p, int base, uint32_t* value)
{
    const char* q = p;
    while (IsSpace(*q))
        ++q;
    bool negative = false;
    if (*q == '+' || *q == '-') {
        negative = *q == '-';
        ++q;
    }
    if (base == 16 && q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && DigitValue(q[2], 16) >= 0)
        q += 2;
    if (DigitValue(*q, base) < 0)
        return false;
    const uint64_t limit = base == 10 ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    uint64_t magnitude = 0;
    for (int d; (d = DigitValue(*q, base)) >= 0; ++q) {
        magnitude = magnitude * base + d;
        if (magnitude > limit)
            magnitude = limit;
    }
    uint32_t v = static_cast<uint32_t>(magnitude);
    *value = negative ? 0u - v : v;
    p = q;
    return true;
}

// Converts the three numbers of "[color:RGB:%d, %d, %d]" (or %x) at p;
// on success p is left after the third number.
bool ReadComponents(const char*& p, int base, uint32_t rgb[3])
{
    static const char kPrefix[] = "[color:RGB:";
    const char* q = p;
    for (const char* f = kPrefix; *f; ++f, ++q)
        if (*q != *f)
            return false;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*q != ',')
                return false;
            ++q;
        }
        if (!ReadNumber(q, base, &rgb[i]))
            return false;
    }
    p = q;
    return true;
}

// What a tag at text[0] (a caret) does, given the current colour and the
// font's own: length is the number of bytes the tag takes (0 when the caret
// is an ordinary character); sets is false for a dropped caret.
struct Tag {
    size_t length;
    bool sets;
    uint32_t color;
};

Tag ReadTag(const char* text, uint32_t current, uint32_t fontColor)
{
    const char next = text[1];
    if (next >= '0' && next <= '8') {
        const int code = next - '0';
        return {2, true, code == 0 ? fontColor : (current & 0xFF000000u) | kCodeColors[code]};
    }
    if (next != '[')
        return {1, false, current};

    uint32_t rgb[3];
    const char* end = text + 1;
    if (!ReadComponents(end, 10, rgb)) {
        end = text + 1;
        if (!ReadComponents(end, 16, rgb))
            return {0, false, current};
    }
    // The tag closes at the first ']' after it; one that never closes is
    // ordinary text.
    while (*end && *end != ']')
        ++end;
    if (!*end)
        return {0, false, current};
    const uint32_t color = (current & 0xFF000000u) + rgb[0] * 65536u + rgb[1] * 256u + rgb[2];
    return {size_t(end - text) + 1, true, color};
}

// The text with its tags removed; with lineOnly, only up to its first line
// feed that is not inside a tag.
std::string Strip(const char* text, bool lineOnly)
{
    std::string plain;
    if (!text)
        return plain;
    for (const char* p = text; *p && !(lineOnly && *p == '\n');) {
        if (*p == '^') {
            const Tag tag = ReadTag(p, 0, 0);
            if (tag.length) {
                p += tag.length;
                continue;
            }
        }
        plain += *p++;
    }
    return plain;
}

}  // namespace

CFormat_tarnFont::CFormat_tarnFont(const char* filename) : tarnFont(filename, false) {}

std::string CFormat_tarnFont::StripTags(const char* string)
{
    return Strip(string, false);
}

float CFormat_tarnFont::GetStringWidth(const char* string, bool bMultiline)
{
    if (!string)
        return 0.0f;
    return CalcStringWidth(StripTags(string).c_str(), bMultiline);
}

void CFormat_tarnFont::Render(float x, float y, int align, const char* string)
{
    if (!string)
        return;
    align &= TARNTEXT_HORZMASK;

    // A line's start: its visible width, up to the first line feed that is
    // not inside a tag, decides where it begins.
    auto lineStart = [&](const char* s) {
        float fx = x;
        if (align == TARNTEXT_RIGHT || align == TARNTEXT_CENTER) {
            const float w = CalcStringWidth(Strip(s, true).c_str(), false);
            fx -= align == TARNTEXT_RIGHT ? w : std::trunc(w * 0.5f);
        }
        return fx;
    };

    uint32_t color = dwCol;
    float fx = lineStart(string);
    for (const char* p = string; *p;) {
        if (*p == '^') {
            const Tag tag = ReadTag(p, color, dwCol);
            if (tag.length) {
                if (tag.sets)
                    color = tag.color;
                p += tag.length;
                continue;
            }
        }
        if (*p == '\n') {
            y += std::trunc(fHeight * fScale * fSpacing);  // as the plain font: defined for any value
            fx = lineStart(++p);
            continue;
        }
        unsigned char code;
        tarnSprite* glyph = GlyphFor(static_cast<unsigned char>(*p++), &code);
        if (!glyph)
            continue;
        const float s = fScale, prop = fProportion;
        fx += pre[code] * s * prop;
        glyph->SetColor(color);
        glyph->RenderEx(fx, y, fRot, s * prop, s);
        fx += (glyph->GetWidth() + post[code] + fTracking) * s * prop;
    }
}
