#include "engine2d/tarnFont.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine2d/tarnFailure.h"

TARN* tarnFont::tarn = nullptr;
char tarnFont::buffer[tarnFont::FormatBufferSize];

namespace {

const char kHeader[] = "[TARNFONT]";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsWith(const std::string& line, const char* prefix)
{
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads what the pattern " , %d" reads at p: blanks, a comma, then a decimal
// integer (blanks, optional sign, digits). Advances p past it; false when the
// text does not fit. Values beyond the int range are clamped.
bool ReadCommaInt(const char*& p, int* value)
{
    while (IsBlank(*p)) ++p;
    if (*p != ',') return false;
    ++p;
    while (IsBlank(*p)) ++p;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *value = static_cast<int>(v);
    p = end;
    return true;
}

// The bound of every glyph number a description gives (rectangle, pre and
// post): far beyond any font image, and small enough that the widths of a
// whole formatting buffer of glyphs stay well inside the int range when
// alignment and box layout truncate them.
const int kMaxGlyphMetric = 16384;

int ClampMetric(int v)
{
    return v < -kMaxGlyphMetric ? -kMaxGlyphMetric : v > kMaxGlyphMetric ? kMaxGlyphMetric : v;
}

// The folder part of a description's name: up to and including its last
// backslash or slash, whichever comes later; empty when it has neither.
std::string FolderOf(const char* name)
{
    std::string s(name ? name : "");
    size_t cut = s.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

}  // namespace

tarnFont::tarnFont(const char* filename, bool bMipmap)
{
    Construct(filename, nullptr, 0, bMipmap);
}

tarnFont::tarnFont(const char* name, const char* description, HTEXTURE tex, bool bMipmap)
{
    Construct(name, description ? description : "", tex, bMipmap);
}

tarnFont::tarnFont(HTEXTURE tex)
{
    Construct("SystemFont", tarnSystemFontDescription, tex, false);
}

void tarnFont::Construct(const char* filename, const char* description, HTEXTURE tex,
                         bool bMipmap)
{
    tarn = tarnCreate(TARN_VERSION);

    hTexture = tex;
    for (int i = 0; i < 256; ++i) {
        letters[i] = nullptr;
        pre[i] = 0.0f;
        post[i] = 0.0f;
    }
    fHeight = 0.0f;
    fScale = 1.0f;
    fProportion = 1.0f;
    fRot = 0.0f;
    fTracking = 0.0f;
    fSpacing = 1.0f;
    dwCol = 0xFFFFFFFF;
    fZ = 0.5f;
    nBlend = TARN_BLEND_DEFAULT;

    if (description) {
        ParseDescription(filename, description, bMipmap);
        return;
    }
    if (!filename) return;
    uint32_t size = 0;
    void* data = tarn->Resource_Load(filename, &size);
    if (!data) return;
    // A copy with a terminating zero byte: the file need not end with one.
    std::string text(static_cast<const char*>(data), size);
    tarn->Resource_Free(data);
    const std::string problems = ParseDescription(filename, text.c_str(), bMipmap, text.c_str() + text.size());
    if (!problems.empty()) tarnReportFailure(tarn, "Font " + tarnPrintable(filename) + " is damaged." + problems);
}

std::string tarnFont::ParseDescription(const char* filename, const char* text, bool bMipmap, const char* fileEnd)
{
    const char* name = filename ? filename : "";
    const char* p = text;
    bool first = true;
    // Lines that define nothing although they should, and the first of them.
    int lineNumber = 1;
    int unread = 0;
    int firstUnread = 0;
    auto cannotRead = [&]() {
        if (!unread++) firstUnread = lineNumber;
    };
    auto problems = [&](const std::string& picture) {
        std::string found = picture;
        if (unread == 1) found += " Line " + std::to_string(firstUnread) + " cannot be read.";
        if (unread > 1)
            found += " " + std::to_string(unread) + " lines cannot be read (the first is line " +
                     std::to_string(firstUnread) + ").";
        if (picture.empty() && !hTexture) found += " It names no picture.";
        bool any = false;
        for (tarnSprite* glyph : letters) any = any || glyph;
        if (!any) found += " It defines no characters.";
        return found;
    };

    for (;;) {
        // Lines are separated by any run of carriage returns and line feeds.
        while (*p == '\r' || *p == '\n') {
            if (*p == '\n') ++lineNumber;
            ++p;
        }
        const char* end = p;
        while (*end && *end != '\r' && *end != '\n') ++end;
        std::string line(p, end);
        p = end;

        if (first) {
            first = false;
            if (line != kHeader) {
                tarnReportFailure(tarn, "Font " + tarnPrintable(name) + " has incorrect format.");
                return std::string();
            }
            continue;
        }
        if (line.empty()) {
            // The end of the text, or a zero byte inside the file.
            if (fileEnd && p < fileEnd)
                return problems(" It holds a zero byte in line " + std::to_string(lineNumber) +
                                "; what follows is not read.");
            break;
        }

        if (StartsWith(line, "Bitmap")) {
            if (hTexture) continue;
            const char* q = line.c_str() + 6;
            while (IsBlank(*q)) ++q;
            if (*q != '=') {
                cannotRead();
                continue;
            }
            ++q;
            while (IsBlank(*q)) ++q;
            const char* nameEnd = q;
            while (*nameEnd && !IsBlank(*nameEnd)) ++nameEnd;
            if (nameEnd == q) {
                cannotRead();
                continue;
            }
            std::string path = FolderOf(name) + std::string(q, nameEnd);
            hTexture = tarn->Texture_Load(path.c_str(), 0, bMipmap);
            // The loader has logged why the picture failed; the font says
            // what that means for it.
            if (!hTexture)
                return problems(" Its picture " + tarnPrintable(path) + " cannot be loaded; reading stopped at line " +
                                std::to_string(lineNumber) + ".");
            continue;
        }

        if (StartsWith(line, "Char")) {
            size_t eq = line.find('=');
            if (eq == std::string::npos) {
                cannotRead();
                continue;
            }
            const char* q = line.c_str() + eq + 1;
            while (*q == ' ') ++q;

            int code = 0;
            if (*q == '"') {
                // A quoted byte; the closing quote is taken as read, but nothing
                // beyond the end of the line is skipped.
                if (!q[1]) {
                    cannotRead();
                    continue;
                }
                code = static_cast<unsigned char>(q[1]);
                q += q[2] ? 3 : 2;
            } else {
                // Hexadecimal digits, as many as follow; leading zeros are fine,
                // a value above 0xFF rejects the line (and never wraps around).
                int digits = 0;
                bool tooLarge = false;
                for (int d; (d = HexValue(*q)) >= 0; ++q, ++digits) {
                    if (!tooLarge) code = code * 16 + d;
                    if (code > 0xFF) tooLarge = true;
                }
                if (!digits || tooLarge) {
                    cannotRead();
                    continue;
                }
            }

            // Lines whose six numbers are incomplete are rejected.
            int v[6];
            bool complete = true;
            for (int i = 0; i < 6 && complete; ++i) complete = ReadCommaInt(q, &v[i]);
            if (!complete) {
                cannotRead();
                continue;
            }
            for (int& n : v) n = ClampMetric(n);

            delete letters[code];
            letters[code] = new tarnSprite(hTexture, static_cast<float>(v[0]),
                                           static_cast<float>(v[1]), static_cast<float>(v[2]),
                                           static_cast<float>(v[3]));
            pre[code] = static_cast<float>(v[4]);
            post[code] = static_cast<float>(v[5]);
            if (v[3] > fHeight) fHeight = static_cast<float>(v[3]);
            continue;
        }
        // A line that fits no rule.
        cannotRead();
    }
    return problems(std::string());
}

tarnFont::~tarnFont()
{
    for (tarnSprite*& glyph : letters) {
        delete glyph;
        glyph = nullptr;
    }
    if (hTexture) tarn->Texture_Free(hTexture);
    tarn->Release();
}

tarnSprite* tarnFont::GlyphFor(unsigned char chr, unsigned char* used) const
{
    if (letters[chr]) {
        *used = chr;
        return letters[chr];
    }
    *used = '?';
    return letters[static_cast<unsigned char>('?')];
}

float tarnFont::CalcStringWidth(const char* string, bool bMultiline)
{
    float widest = 0.0f;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(string);

    while (*p) {
        float lineWidth = 0.0f;
        for (; *p && *p != '\n'; ++p) {
            unsigned char code;
            tarnSprite* glyph = GlyphFor(*p, &code);
            if (glyph) lineWidth += pre[code] + glyph->GetWidth() + post[code] + fTracking;
        }
        if (!bMultiline) return lineWidth * fScale * fProportion;
        if (lineWidth > widest) widest = lineWidth;
        while (*p == '\n' || *p == '\r') ++p;
    }
    return widest * fScale * fProportion;
}

float tarnFont::GetStringWidth(const char* string, bool bMultiline)
{
    return CalcStringWidth(string, bMultiline);
}

// Pen positions are truncated toward zero (std::trunc, the same as a cast to
// int for every value an int holds): a scale, tracking or spacing a script
// made huge, infinite or not a number gives positions far off screen (or
// none drawn), never an undefined conversion.
void tarnFont::Render(float x, float y, int align, const char* string)
{
    align &= TARNTEXT_HORZMASK;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(string);

    auto lineStart = [&](const unsigned char* s) {
        float fx = x;
        if (align == TARNTEXT_RIGHT)
            fx -= CalcStringWidth(reinterpret_cast<const char*>(s), false);
        else if (align == TARNTEXT_CENTER)
            fx -= std::trunc(CalcStringWidth(reinterpret_cast<const char*>(s), false) / 2.0f);
        return fx;
    };

    float fx = lineStart(p);
    for (; *p; ++p) {
        if (*p == '\n') {
            y += std::trunc(fHeight * fScale * fSpacing);
            fx = lineStart(p + 1);
            continue;
        }
        unsigned char code;
        tarnSprite* glyph = GlyphFor(*p, &code);
        if (!glyph) continue;
        fx += pre[code] * fScale * fProportion;
        glyph->RenderEx(fx, y, fRot, fScale * fProportion, fScale);
        fx += (glyph->GetWidth() + post[code] + fTracking) * fScale * fProportion;
    }
}

void tarnFont::printf(float x, float y, int align, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = 0;
    Render(x, y, align, buffer);
}

void tarnFont::printfb(float x, float y, float w, float h, int align, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    buffer[sizeof buffer - 1] = 0;

    // Word wrap in place: a blank before a word that would cross the box's
    // right edge becomes a line feed. A word wider than the box on a line of its
    // own stays there, and the character after it becomes the line feed.
    int lines = 0;
    char* lineStart = buffer;
    char* word = buffer;
    for (;;) {
        char* wordEnd = word;
        while (*wordEnd && *wordEnd != ' ' && *wordEnd != '\n') ++wordEnd;

        char saved = *wordEnd;
        *wordEnd = 0;
        float width = GetStringWidth(lineStart, true);
        *wordEnd = saved;

        if (width > w) {
            if (word == lineStart) {
                // The line feed written here is counted once, below, like any other.
                if (*wordEnd) *wordEnd = '\n';
            } else {
                word[-1] = '\n';
                lineStart = word;
                ++lines;
            }
        }

        if (*wordEnd == '\n') {
            ++lines;
            lineStart = word = wordEnd + 1;
        } else if (!*wordEnd) {
            break;
        } else {
            word = wordEnd + 1;
        }
    }
    ++lines;

    float blockHeight = fSpacing * fHeight * fScale * lines;

    switch (align & TARNTEXT_HORZMASK) {
    case TARNTEXT_RIGHT: x += w; break;
    case TARNTEXT_CENTER: x += std::trunc(w / 2.0f); break;
    default: break;
    }
    switch (align & TARNTEXT_VERTMASK) {
    case TARNTEXT_BOTTOM: y += h - blockHeight; break;
    case TARNTEXT_MIDDLE: y += std::trunc((h - blockHeight) / 2.0f); break;
    default: break;
    }

    Render(x, y, align, buffer);
}

void tarnFont::SetColor(uint32_t col)
{
    dwCol = col;
    for (tarnSprite* glyph : letters)
        if (glyph) glyph->SetColor(col);
}

void tarnFont::SetZ(float z)
{
    fZ = z;
    for (tarnSprite* glyph : letters)
        if (glyph) glyph->SetZ(z);
}

void tarnFont::SetBlendMode(int blend)
{
    nBlend = blend;
    for (tarnSprite* glyph : letters)
        if (glyph) glyph->SetBlendMode(blend);
}
