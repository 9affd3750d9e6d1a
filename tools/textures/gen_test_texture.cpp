// Draws the engine's demo texture: a 256 x 256 RGBA picture with a colour
// wheel disc, a soft transparent rim and a checker band, so the blend modes
// look visibly different. Usage: gen_test_texture out.png
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <png.h>

// Maps hue h, taken modulo 1 and scaled to six sectors, to a fully saturated colour; x ramps up or
// down within each sector, so h = 0.25 gives 1.5, x = 0.5 and (0.5, 1, 0).
static void Hue(float h, float* r, float* g, float* b) {
    h = std::fmod(h, 1.0f) * 6.0f;
    float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float rr = 0, gg = 0, bb = 0;
    if (h < 1) { rr = 1; gg = x; }
    else if (h < 2) { rr = x; gg = 1; }
    else if (h < 3) { gg = 1; bb = x; }
    else if (h < 4) { gg = x; bb = 1; }
    else if (h < 5) { rr = x; bb = 1; }
    else { rr = 1; bb = x; }
    *r = rr; *g = gg; *b = bb;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_test_texture out.png\n");
        return 2;
    }
    const int size = 256;
    std::vector<uint8_t> pixels(size * size * 4);
    // The centre is 127.5, halfway between the two middle pixels, so the picture is symmetric.
    const float c = (size - 1) / 2.0f;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            float dx = x - c, dy = y - c;
            // At the corners d is about 1.414, since the corner lies √2 · c from the centre.
            float d = std::sqrt(dx * dx + dy * dy) / c;  // 0 centre, 1 edge
            float r, g, b, a;
            if (d < 0.72f) {
                // Colour wheel, whitening towards the centre.
                Hue(std::atan2(dy, dx) / 6.2831853f + 0.5f, &r, &g, &b);
                // w is 1 at the centre and 0 at the disc's edge; squaring it keeps the whitening
                // close to the centre.
                float w = 1.0f - d / 0.72f;
                r = r + (1 - r) * w * w;
                g = g + (1 - g) * w * w;
                b = b + (1 - b) * w * w;
                a = 1.0f;
            } else if (d < 0.86f) {
                // Checker band.
                bool on = (((x / 16) + (y / 16)) & 1) != 0;
                r = g = b = on ? 0.95f : 0.15f;
                a = 1.0f;
            } else {
                // Soft rim fading out to the corners.
                r = 0.2f; g = 0.6f; b = 1.0f;
                // Alpha falls from 1 at d = 0.86 to 0 at d = 1.41; fmax clamps the last corner
                // pixels, which lie slightly beyond that.
                a = std::fmax(0.0f, 1.0f - (d - 0.86f) / 0.55f);
            }
            uint8_t* p = &pixels[(y * size + x) * 4];
            // All channels lie in [0, 1], so adding 0.5 rounds to 0..255 without overflow.
            p[0] = uint8_t(r * 255.0f + 0.5f);
            p[1] = uint8_t(g * 255.0f + 0.5f);
            p[2] = uint8_t(b * 255.0f + 0.5f);
            p[3] = uint8_t(a * 255.0f + 0.5f);
        }
    }

    FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any later write error.
    if (setjmp(png_jmpbuf(png))) {
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is 256 RGBA pixels of 4 bytes, matching the header.
    for (int y = 0; y < size; y++) png_write_row(png, &pixels[y * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return 0;
}
