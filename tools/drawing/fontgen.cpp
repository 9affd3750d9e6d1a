// Renders a bitmap font from a TrueType font with FreeType: a glyph atlas (PNG,
// white glyphs in the alpha channel) and its "[TARNFONT]" description, for the
// byte codes of Windows-1252 text.
//
//   fontgen atlas <font.ttf> <pixel size> <atlas width> <out.png> <out.fnt> [<outline> [<extra advance>]]
//       A packed atlas of the codes 0x20 to 0x7E and the defined codes 0x80 to
//       0xFF; the description names the atlas by its bare file name. With an
//       outline of n pixels every glyph gets a black rim n pixels wide around
//       its white ink (a tint colours the ink and leaves the rim dark); the
//       cells grow by n on every side and the spacing gives the width back,
//       so the pen advances as without the rim. An extra advance of m pixels
//       widens every glyph's advance by m (a font drawn with a tracking of -m
//       then sets as without it).
//   fontgen system <font.ttf> <pixel size> <out.cpp>
//       The built-in "SystemFont": codes 0x20 to 0xFF, every glyph 32 pixels
//       high with 1 pixel of spacing taken back on either side, in rows 33
//       pixels apart on a 512 x 512 image; written as a C++ source holding the
//       description and the PNG file image.
//
// The output depends only on the font file, the arguments and FreeType's
// rasterizer, so running it again reproduces the committed files.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Unicode code points of the Windows-1252 codes 0x80 to 0x9F; 0 where the
// code page defines no character.
const uint32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t Unicode(int code)
{
    if (code >= 0x80 && code < 0xA0) return kCp1252High[code - 0x80];
    return static_cast<uint32_t>(code);
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> alpha;  // one coverage byte per pixel
    std::vector<uint8_t> rim;    // coverage of the outline, when there is one

    Image(int w, int h) : width(w), height(h), alpha(static_cast<size_t>(w) * h, 0) {}
    void Put(int x, int y, uint8_t a)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t& p = alpha[static_cast<size_t>(y) * width + x];
        p = std::max(p, a);
    }
};

struct Glyph {
    int code;
    int left, right;  // cell edges relative to the pen position
    int advance;
    int bitmapLeft, bitmapTop, bitmapWidth, bitmapRows;
    std::vector<uint8_t> bitmap;
    int x = 0, y = 0;  // cell position on the atlas
};

void Fail(const char* what)
{
    std::fprintf(stderr, "fontgen: %s\n", what);
    std::exit(1);
}

FT_Face OpenFace(FT_Library lib, const char* path, int pixels)
{
    FT_Face face;
    if (FT_New_Face(lib, path, 0, &face)) Fail("cannot open the font file");
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels))) Fail("cannot set the size");
    return face;
}

// Renders one code; false when the font has nothing for it.
bool RenderGlyph(FT_Face face, int code, Glyph* g)
{
    uint32_t cp = Unicode(code);
    g->code = code;
    if (!cp) return false;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (!index) return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL)) return false;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g->bitmapLeft = slot->bitmap_left;
    g->bitmapTop = slot->bitmap_top;
    g->bitmapWidth = static_cast<int>(bm.width);
    g->bitmapRows = static_cast<int>(bm.rows);
    g->bitmap.assign(static_cast<size_t>(bm.width) * bm.rows, 0);
    for (unsigned r = 0; r < bm.rows; ++r)
        std::memcpy(&g->bitmap[static_cast<size_t>(r) * bm.width], bm.buffer + r * bm.pitch, bm.width);
    int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g->advance = advance;
    g->left = 0;
    g->right = advance;
    return true;
}

void Blit(Image* img, const Glyph& g, int baseline, int clipLeft, int clipRight)
{
    for (int r = 0; r < g.bitmapRows; ++r) {
        for (int c = 0; c < g.bitmapWidth; ++c) {
            int px = g.bitmapLeft + c;  // relative to the pen
            if (px < clipLeft || px >= clipRight) continue;
            int x = g.x + (px - g.left);
            int y = g.y + baseline - g.bitmapTop + r;
            img->Put(x, y, g.bitmap[static_cast<size_t>(r) * g.bitmapWidth + c]);
        }
    }
}

void WritePng(const Image& img, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!png || !info || setjmp(png_jmpbuf(png))) Fail("cannot write the PNG image");
    png_set_write_fn(
        png, out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(img.width) * 4);
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            uint8_t a = img.alpha[static_cast<size_t>(y) * img.width + x];
            // White where there is ink; fully transparent pixels are black.
            uint8_t v = a ? 255 : 0;
            if (!img.rim.empty()) {
                // Ink over its black rim: the colour is the ink's share.
                const uint8_t r = img.rim[static_cast<size_t>(y) * img.width + x];
                const int total = a + r * (255 - a) / 255;
                v = total ? static_cast<uint8_t>((a * 255 + total / 2) / total) : 0;
                a = static_cast<uint8_t>(total);
            }
            row[x * 4 + 0] = v;
            row[x * 4 + 1] = v;
            row[x * 4 + 2] = v;
            row[x * 4 + 3] = a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void WriteFile(const char* path, const void* data, size_t size)
{
    FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) Fail("cannot write an output file");
}

// The code as a description writes it: printable ASCII quoted, the rest in hex.
std::string CodeText(int code)
{
    char buf[8];
    if (code >= 0x20 && code < 0x7F)
        std::snprintf(buf, sizeof buf, "\"%c\"", code);
    else
        std::snprintf(buf, sizeof buf, "%02X", code);
    return buf;
}

int Atlas(int argc, char** argv)
{
    if (argc < 7 || argc > 9)
        Fail("usage: fontgen atlas <font.ttf> <pixel size> <atlas width> <out.png> <out.fnt> [<outline> [<extra advance>]]");
    const int pixels = std::atoi(argv[3]);
    const int atlasWidth = std::atoi(argv[4]);
    const int outline = argc >= 8 ? std::atoi(argv[7]) : 0;
    if (outline < 0 || outline > 8) Fail("the outline must be 0 to 8 pixels");
    const int extraAdvance = argc >= 9 ? std::atoi(argv[8]) : 0;
    if (extraAdvance < 0 || extraAdvance > 64) Fail("the extra advance must be 0 to 64 pixels");
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) Fail("cannot start FreeType");
    FT_Face face = OpenFace(lib, argv[2], pixels);

    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    const int lineHeight = ascender + descender + 2 * outline;

    std::vector<Glyph> glyphs;
    for (int code = 0x20; code <= 0xFF; ++code) {
        if (code == 0x7F) continue;
        Glyph g;
        if (!RenderGlyph(face, code, &g)) continue;
        // The cell holds the whole advance and any ink beyond it.
        if (g.bitmapWidth) {
            g.left = std::min(g.left, g.bitmapLeft);
            g.right = std::max(g.right, g.bitmapLeft + g.bitmapWidth);
        }
        g.left -= outline;
        g.right += outline;
        glyphs.push_back(std::move(g));
    }

    // Shelf packing in code order with one pixel between cells.
    int x = 1, y = 1;
    for (Glyph& g : glyphs) {
        int w = g.right - g.left;
        if (x + w + 1 > atlasWidth) {
            x = 1;
            y += lineHeight + 1;
        }
        g.x = x;
        g.y = y;
        x += w + 1;
    }
    int height = 1;
    while (height < y + lineHeight + 1) height *= 2;

    Image img(atlasWidth, height);
    for (const Glyph& g : glyphs) Blit(&img, g, ascender + outline, g.left, g.right);
    if (outline > 0) {
        // The rim: the ink grown by a disc of the outline's radius.
        img.rim.assign(img.alpha.size(), 0);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                uint8_t best = 0;
                for (int dy = -outline; dy <= outline; ++dy)
                    for (int dx = -outline; dx <= outline; ++dx) {
                        if (dx * dx + dy * dy > outline * outline + outline) continue;
                        const int sx = x + dx, sy = y + dy;
                        if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
                        best = std::max(best, img.alpha[static_cast<size_t>(sy) * img.width + sx]);
                    }
                img.rim[static_cast<size_t>(y) * img.width + x] = best;
            }
    }

    std::vector<uint8_t> png;
    WritePng(img, &png);
    WriteFile(argv[5], png.data(), png.size());

    std::string bitmapName = argv[5];
    size_t slash = bitmapName.find_last_of('/');
    if (slash != std::string::npos) bitmapName = bitmapName.substr(slash + 1);

    std::string fnt = "[TARNFONT]\r\nBitmap=" + bitmapName + "\r\n\r\n";
    for (const Glyph& g : glyphs) {
        // The pen moves by pre + width + post = the glyph's advance.
        char line[96];
        std::snprintf(line, sizeof line, "Char=%s,%d,%d,%d,%d,%d,%d\r\n", CodeText(g.code).c_str(), g.x, g.y,
                      g.right - g.left, lineHeight, g.left, g.advance - g.right + extraAdvance);
        fnt += line;
    }
    WriteFile(argv[6], fnt.data(), fnt.size());

    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}

int System(int argc, char** argv)
{
    if (argc != 5) Fail("usage: fontgen system <font.ttf> <pixel size> <out.cpp>");
    const int pixels = std::atoi(argv[3]);
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) Fail("cannot start FreeType");
    FT_Face face = OpenFace(lib, argv[2], pixels);

    const int cellHeight = 32, rowPitch = 33, size = 512;
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    const int baseline = ascender + (cellHeight - ascender - descender) / 2;

    std::vector<Glyph> glyphs;
    for (int code = 0x20; code <= 0xFF; ++code) {
        Glyph g;
        if (!RenderGlyph(face, code, &g)) {
            // No character here: an empty cell half an em wide.
            g = Glyph();
            g.code = code;
            g.advance = pixels / 2;
            g.left = 0;
            g.right = g.advance;
            g.bitmapWidth = g.bitmapRows = 0;
        }
        // One pixel either side, given back by the spacing of -1 before and after.
        g.left -= 1;
        g.right += 1;
        glyphs.push_back(std::move(g));
    }

    int x = 1, y = 1;
    for (Glyph& g : glyphs) {
        int w = g.right - g.left;
        if (x + w + 1 > size) {
            x = 1;
            y += rowPitch;
        }
        g.x = x;
        g.y = y;
        x += w + 1;
    }
    if (y + cellHeight > size) Fail("the glyphs do not fit the image");

    Image img(size, size);
    for (const Glyph& g : glyphs) Blit(&img, g, baseline, g.left, g.right);
    std::vector<uint8_t> png;
    WritePng(img, &png);

    std::string out =
        "// Generated by tools/fontgen from DejaVu Sans (see tools/drawing/gen-data); do not edit.\n"
        "// The built-in font \"SystemFont\": its description and the PNG file image of\n"
        "// its glyphs.\n\n"
        "#include \"engine2d/tarnFont.h\"\n\n"
        "const char tarnSystemFontDescription[] =\n"
        "    \"[TARNFONT]\\n\"\n";
    for (const Glyph& g : glyphs) {
        std::string code = CodeText(g.code);
        std::string escaped;
        for (char c : code) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        char line[128];
        std::snprintf(line, sizeof line, "    \"Char=%s,%d,%d,%d,%d,-1,-1\\n\"\n", escaped.c_str(), g.x, g.y,
                      g.right - g.left, cellHeight);
        out += line;
    }
    out += "    ;\n\nconst unsigned char tarnSystemFontImage[] = {\n";
    for (size_t i = 0; i < png.size(); ++i) {
        char b[16];
        std::snprintf(b, sizeof b, "%s0x%02X,", i % 16 == 0 ? "    " : " ", png[i]);
        out += b;
        if (i % 16 == 15 || i + 1 == png.size()) out += "\n";
    }
    out += "};\n\nconst unsigned int tarnSystemFontImageSize = sizeof tarnSystemFontImage;\n";
    WriteFile(argv[4], out.data(), out.size());

    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "atlas") == 0) return Atlas(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "system") == 0) return System(argc, argv);
    Fail("usage: fontgen atlas|system ...");
    return 1;
}
