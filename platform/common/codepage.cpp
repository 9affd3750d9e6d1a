/*
 * Converts text between Windows-1252 bytes and UTF-8. Bytes 0x00 to 0x7F and 0xA0 to 0xFF equal
 * their own code points, and bytes 0x80 to 0x9F are looked up in the table. Every code point
 * produced fits in three UTF-8 bytes.
 */
#include "codepage.h"

namespace platform {

namespace {
// Unicode code points of the bytes 0x80 to 0x9F; 0 where the code page has none.
const uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Only forms of up to three bytes are written, enough for every value under 0x10000: 0x20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
}  // namespace

int CodePointToCp1252(uint32_t cp) {
    // Code points 0x80 to 0x9F have no byte here; only the table's characters map into that range.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i) {
        // Zero entries are skipped, so the unused slots never match anything.
        if (kHighControls[i] != 0 && kHighControls[i] == cp) return 0x80 + i;
    }
    return -1;
}

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c >= 0x80 && c < 0xA0) {
            // Bytes the code page leaves undefined pass as the C1 control of that value.
            AppendUtf8(out, kHighControls[c - 0x80] ? kHighControls[c - 0x80] : c);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string Utf8ToCp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const unsigned char c = text[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            // A stray continuation byte, or a lead byte of 0xF8 or more, turns into one '?' and
            // moves on by one byte.
            out += '?';
            ++i;
            continue;
        }
        bool ok = i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char cc = text[i + k];
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // On a cut-off or broken sequence only the lead byte is dropped as '?'. Any continuation
        // bytes that follow then each become '?' too, so C3 at the very end gives one '?'.
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        // C3 A9 decodes to 0xE9 and gives byte 0xE9, while E2 82 AC decodes to 0x20AC and gives
        // byte 0x80.
        const int b = CodePointToCp1252(cp);
        out += b < 0 ? '?' : char(b);
        i += len;
    }
    return out;
}

}  // namespace platform
