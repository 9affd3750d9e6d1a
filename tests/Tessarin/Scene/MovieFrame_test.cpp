#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Scene/MovieFrameRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using EbrelFramework::CMovieEntity;
using EbrelFramework::SMovieKey;
using EbrelFramework::SMoviePicture;
using EbrelFramework::movieframe::Lanes;

namespace {

// The forms of the frame conversion this processor runs, from the per-pixel
// one (or the narrowest vector one) up; the widest is in use again when the
// test ends.
struct EachForm {
    explicit EachForm(bool vectorsOnly)
    {
        for (Lanes lanes : {Lanes::Scalar, Lanes::Sse2, Lanes::Avx2})
            if (lanes <= EbrelFramework::movieframe::WidestLanes() && !(vectorsOnly && lanes == Lanes::Scalar))
                forms.push_back(lanes);
    }
    ~EachForm() { EbrelFramework::movieframe::UseLanes(EbrelFramework::movieframe::WidestLanes()); }
    std::vector<Lanes> forms;
};

const char* NameOf(Lanes lanes)
{
    return lanes == Lanes::Scalar ? "per pixel" : (lanes == Lanes::Sse2 ? "SSE2" : "AVX2");
}

SMovieKey Keyed(int mode, int threshold = 50, int offset = 10, int limit = 200)
{
    SMovieKey key;
    key.alpha = true;
    key.mode = mode;
    key.threshold = threshold;
    key.offset = offset;
    key.limit = limit;
    return key;
}

// The soft-edge alpha of picture pixel (x, y) of a pw x ph picture, worked
// out for that pixel alone: the reference the frame conversion must match.
int ReferenceSoftEdgeAlpha(int x, int y, int pw, int ph, const SMovieKey& key, int alpha)
{
    const int sx = key.softX, sy = key.softY;
    const bool left = sx > 0 && x < sx, right = sx > 0 && !left && x > pw - sx;
    const bool top = sy > 0 && y < sy, bottom = sy > 0 && !top && y > ph - sy;
    const long long fx = left ? x : pw - x, fy = top ? y : ph - y;
    if ((left || right) && (top || bottom))
        return int(fx * fy * 255 / (static_cast<long long>(sx) * sy));
    if (left || right)
        alpha = int(fx * 255 / sx);
    else if (top || bottom)
        alpha = int(fy * 255 / sy);
    return alpha > 240 ? 255 : alpha;
}

}  // namespace

// Words are Y' << 16 | Cb << 8 | Cr; the comment gives the converted (R, G, B).
TEST(MovieFrame, ConvertsVideoRangeYCbCrAndKeysTheDominantChannel)
{
    struct Case {
        const char* what;
        uint32_t word;
        SMovieKey key;
        uint32_t texel;
    };
    const Case cases[] = {
        {"black", 0x108080, SMovieKey(), 0xFF000000},
        {"white", 0xEB8080, SMovieKey(), 0xFFFFFFFF},
        {"unkeyed green stays", 0x7C5245, SMovieKey(), 0xFF1FC021},
        // (31, 192, 33): d = 160, A = 255 - 170, G takes B.
        {"green d 160", 0x7C5245, Keyed(1), 0x551F2121},
        // (31, 65, 0): d = 50 keeps the alpha; G still takes B.
        {"green d 50", 0x251084, Keyed(1), 0xFF1F0000},
        // (33, 67, 0): d = 51, A = 255 - 61.
        {"green d 51", 0x271084, Keyed(1), 0xC2210000},
        // (31, 31, 0): G does not exceed R.
        {"green equal to red", 0x121092, Keyed(1), 0xFF1F1F00},
        // (0, 201, 0): beyond the limit, transparent.
        {"green d 201", 0x491010, Keyed(1), 0x00000000},
        // (0, 200, 0) with offset 100: the sum saturates at 255.
        {"saturated", 0x481010, Keyed(1, 50, 100, 250), 0x00000000},
        // (131, 0, 22): red keyed, R takes B.
        {"red", 0x108BD2, Keyed(0), 0x7D160016},
        // (22, 0, 131): blue keyed, B takes R.
        {"blue", 0x10C18E, Keyed(2), 0x7D160016},
        // The same blue pixel with green keyed is left alone.
        {"blue under the green key", 0x10C18E, Keyed(1), 0xFF160083},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.texel, CMovieEntity::ConvertPixel(c.word, c.key));
    }
}

// The vector forms of the frame conversion work in saturating 16-bit and
// byte arithmetic; every Y'CbCr triple, with every key channel and key
// settings at the ends of their range, must give the per-pixel texel.
TEST(MovieFrame, FrameConversionMatchesThePerPixelOneForEveryTriple)
{
    EachForm each(true);
    ASSERT_FALSE(each.forms.empty()) << "no vector form on this processor";
    const SMovieKey keys[] = {SMovieKey(), Keyed(0), Keyed(1), Keyed(2), Keyed(1, 0, 255, 255), Keyed(0, 255, 0, 0),
                              Keyed(2, 120, 3, 121)};
    // One 4:4:4 frame per Y': Cb across, Cr down.
    std::vector<unsigned char> y(256 * 256), cb(256 * 256), cr(256 * 256);
    for (int i = 0; i < 256 * 256; ++i) {
        cb[size_t(i)] = (unsigned char)(i & 255);
        cr[size_t(i)] = (unsigned char)(i >> 8);
    }
    th_ycbcr_buffer frame;
    frame[0] = {256, 256, 256, y.data()};
    frame[1] = {256, 256, 256, cb.data()};
    frame[2] = {256, 256, 256, cr.data()};
    SMoviePicture picture;
    picture.width = picture.height = 256;
    picture.chromaShiftX = picture.chromaShiftY = 0;
    std::vector<uint32_t> expected(256 * 256), texels(256 * 256);
    for (size_t k = 0; k < sizeof(keys) / sizeof(keys[0]); ++k) {
        std::vector<int> wrong(each.forms.size());
        for (int luma = 0; luma < 256; ++luma) {
            std::fill(y.begin(), y.end(), (unsigned char)luma);
            for (int i = 0; i < 256 * 256; ++i) {
                const uint32_t word = uint32_t(luma) << 16 | uint32_t(i & 255) << 8 | uint32_t(i >> 8);
                expected[size_t(i)] = CMovieEntity::ConvertPixel(word, keys[k]);
            }
            for (size_t form = 0; form < each.forms.size(); ++form) {
                EbrelFramework::movieframe::UseLanes(each.forms[form]);
                CMovieEntity::WriteFrame(frame, picture, keys[k], texels.data(), 256);
                for (int i = 0; i < 256 * 256; ++i)
                    if (texels[size_t(i)] != expected[size_t(i)] && ++wrong[form] <= 3)
                        ADD_FAILURE() << NameOf(each.forms[form]) << " key " << k << " Y' " << luma << " Cb "
                                      << (i & 255) << " Cr " << (i >> 8) << ": " << std::hex << texels[size_t(i)]
                                      << " instead of " << expected[size_t(i)];
            }
        }
        for (size_t form = 0; form < each.forms.size(); ++form)
            EXPECT_EQ(0, wrong[form]) << NameOf(each.forms[form]) << " key " << k;
    }
}

namespace {

// A 640 x 480 picture of one colour through the frame conversion the player
// uses, soft edges on: the alpha of one texel.
int SoftAlphaOfFrame(uint32_t word, SMovieKey key, int sx, int sy, int x, int y)
{
    const int w = 640, h = 480;
    std::vector<unsigned char> luma(size_t(w * h), (unsigned char)(word >> 16));
    std::vector<unsigned char> cb(size_t(w * h), (unsigned char)(word >> 8)), cr(size_t(w * h), (unsigned char)word);
    th_ycbcr_buffer frame;
    frame[0] = {w, h, w, luma.data()};
    frame[1] = {w, h, w, cb.data()};
    frame[2] = {w, h, w, cr.data()};
    SMoviePicture picture;
    picture.width = w;
    picture.height = h;
    picture.chromaShiftX = picture.chromaShiftY = 0;
    key.softEdges = true;
    key.softX = sx;
    key.softY = sy;
    std::vector<uint32_t> texels(size_t(w * h));
    CMovieEntity::WriteFrame(frame, picture, key, texels.data(), w);
    return int(texels[size_t(y * w + x)] >> 24);
}

}  // namespace

TEST(MovieFrame, SoftEdgesRampTheAlphaTowardsTheBorders)
{
    // Pictures converted to alpha 255 (alpha off), 85, 245 and 241 (green
    // keyed; the last at the least threshold and offset that give it).
    const struct {
        uint32_t word;
        SMovieKey key;
    } colours[] = {{0xEB8080, SMovieKey()},
                   {0x7C5245, Keyed(1)},
                   {0x787980, Keyed(1, 0, 0, 200)},
                   {0x787581, Keyed(1, 13, 0, 200)}};
    const uint32_t converted[] = {255, 85, 245, 241};
    for (size_t i = 0; i < 4; ++i)
        ASSERT_EQ(converted[i], CMovieEntity::ConvertPixel(colours[i].word, colours[i].key) >> 24);
    struct Case {
        int x, y, sx, sy, colour, expected;
    };
    const Case cases[] = {
        {10, 240, 20, 20, 0, 127},   // left strip
        {19, 240, 20, 20, 0, 255},   // 242, raised to 255
        {0, 240, 20, 20, 0, 0},      // left column
        {639, 240, 20, 20, 0, 12},   // right column: 255 / sx
        {621, 240, 20, 20, 0, 255},  // right strip: 242, raised to 255
        {320, 0, 20, 20, 0, 0},      // top row
        {320, 479, 20, 20, 0, 12},   // bottom row: 255 / sy
        {320, 19, 20, 20, 0, 255},   // top strip: 242, raised to 255
        {10, 10, 20, 20, 0, 63},     // top-left corner: 10 * 10 * 255 / 400
        {19, 19, 20, 20, 0, 230},    // a corner value is final, never raised
        {635, 475, 20, 20, 0, 15},   // bottom-right corner
        {10, 470, 20, 20, 0, 63},    // bottom-left corner
        {320, 240, 20, 20, 0, 255},  // inside: the converted alpha stays
        {320, 240, 20, 20, 1, 85},   // a keyed inner pixel keeps its own alpha
        {320, 240, 20, 20, 2, 255},  // ... raised when above 240
        {320, 240, 20, 20, 3, 255},  // 241 raised too
        {10, 240, 20, 20, 1, 127},   // the ramp replaces the keyed alpha
        // Sizes of 0 or less: no strip in that direction and no corners.
        {0, 240, 0, 20, 0, 255},
        {10, 10, 0, 20, 0, 127},
        {10, 10, -5, -5, 1, 85},
        {10, 10, -5, -5, 2, 255},
        {0, 0, 0, 0, 0, 255},
        // Sizes beyond the picture ramp over all of it.
        {10, 240, 1000, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " soft " + std::to_string(c.sx) + "," +
                     std::to_string(c.sy) + " colour " + std::to_string(c.colour));
        EXPECT_EQ(c.expected,
                  SoftAlphaOfFrame(colours[c.colour].word, colours[c.colour].key, c.sx, c.sy, c.x, c.y));
    }
}

// Decoded frames built by hand: every sample random over the whole byte
// range, so reading the wrong sample, ignoring the picture offset or a
// conversion that strays from the per-pixel one (in each form: sixteen or
// thirty-two pixels at a time, two rows at once where they share chroma, the
// pixels before and after one by one), or soft edges that stray from the
// per-pixel ramps, show in the texels.
TEST(MovieFrame, ReadsThePictureRegionInEveryChromaFormat)
{
    const int fw = 64, fh = 16;
    struct Format {
        const char* name;
        int shiftX, shiftY;
    };
    const Format formats[] = {{"4:2:0", 1, 1}, {"4:2:2", 1, 0}, {"4:4:4", 0, 0}};
    struct Region {
        int x, y, width, height;
    };
    const Region regions[] = {{3, 2, 7, 5}, {2, 1, 37, 6}, {5, 3, 40, 6}, {0, 0, 64, 16}};
    auto soft = [](SMovieKey key, int sx, int sy) {
        key.softEdges = true;
        key.softX = sx;
        key.softY = sy;
        return key;
    };
    const SMovieKey keys[] = {SMovieKey(),          Keyed(0),         Keyed(1),
                              Keyed(2, 20, 40, 90), soft(Keyed(1), 5, 3), soft(SMovieKey(), 0, 4),
                              soft(SMovieKey(), 50, 50), soft(Keyed(1, 0, 0, 200), 20, 2),
                              soft(Keyed(1, 0, 0, 200), 0, 0)};
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (unsigned char)(seed >> 16);
    };
    EachForm each(false);
    for (const Format& f : formats) {
        const int cw = fw >> f.shiftX, ch = fh >> f.shiftY;
        std::vector<unsigned char> y(size_t(fw * fh)), cb(size_t(cw * ch)), cr(size_t(cw * ch));
        for (auto& v : y)
            v = next();
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = next();
            cr[i] = next();
        }
        th_ycbcr_buffer frame;
        frame[0] = {fw, fh, fw, y.data()};
        frame[1] = {cw, ch, cw, cb.data()};
        frame[2] = {cw, ch, cw, cr.data()};
        for (const Region& r : regions)
            for (size_t k = 0; k < sizeof(keys) / sizeof(keys[0]); ++k) {
                SCOPED_TRACE(std::string(f.name) + " picture at " + std::to_string(r.x) + "," + std::to_string(r.y) +
                             " key " + std::to_string(k));
                SMoviePicture picture;
                picture.x = r.x;
                picture.y = r.y;
                picture.width = r.width;
                picture.height = r.height;
                picture.chromaShiftX = f.shiftX;
                picture.chromaShiftY = f.shiftY;
                const int pitch = 66, rows = 17;
                std::vector<uint32_t> expected(size_t(pitch * rows), 0x12345678u);  // beyond the picture: untouched
                for (int py = 0; py < r.height; ++py)
                    for (int px = 0; px < r.width; ++px) {
                        const int fx = r.x + px, fy = r.y + py;
                        const int c = (fy >> f.shiftY) * cw + (fx >> f.shiftX);
                        const uint32_t word =
                            uint32_t(y[size_t(fy * fw + fx)]) << 16 | uint32_t(cb[size_t(c)]) << 8 | cr[size_t(c)];
                        uint32_t& texel = expected[size_t(py * pitch + px)];
                        texel = CMovieEntity::ConvertPixel(word, keys[k]);
                        if (keys[k].softEdges)
                            texel = (texel & 0xFFFFFFu) | uint32_t(ReferenceSoftEdgeAlpha(
                                                              px, py, r.width, r.height, keys[k], int(texel >> 24)))
                                                              << 24;
                    }
                for (Lanes lanes : each.forms) {
                    SCOPED_TRACE(NameOf(lanes));
                    EbrelFramework::movieframe::UseLanes(lanes);
                    std::vector<uint32_t> texels(size_t(pitch * rows), 0x12345678u);
                    CMovieEntity::WriteFrame(frame, picture, keys[k], texels.data(), pitch);
                    int wrong = 0;
                    for (size_t i = 0; i < texels.size(); ++i)
                        if (texels[i] != expected[i] && ++wrong <= 3)
                            ADD_FAILURE() << "texel " << i % pitch << "," << i / pitch << ": " << std::hex
                                          << texels[i] << " instead of " << expected[i];
                    EXPECT_EQ(0, wrong);
                }
            }
    }
}

namespace {

// Calls `frame` with every decoded frame of a one-stream Ogg Theora file and
// the stream's info; false when the file cannot be read as one.
bool DecodeEachFrame(const std::string& path, const std::function<void(const th_ycbcr_buffer, const th_info&)>& frame)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streamOpen = false;
    th_info info;
    th_info_init(&info);
    th_comment comment;
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    bool ok = true, done = false;
    ogg_page page;
    ogg_packet packet;
    while (ok && !done) {
        while (ogg_sync_pageout(&sync, &page) != 1 && !done) {
            char* buffer = ogg_sync_buffer(&sync, 4096);
            const size_t n = std::fread(buffer, 1, 4096, file);
            ogg_sync_wrote(&sync, long(n));
            done = n == 0;
        }
        if (done)
            break;
        if (!streamOpen) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamOpen = true;
        }
        ogg_stream_pagein(&stream, &page);
        while (ok && ogg_stream_packetout(&stream, &packet) == 1) {
            if (!decoder) {
                const int header = th_decode_headerin(&info, &comment, &setup, &packet);
                ok = header >= 0;
                if (header == 0)
                    decoder = th_decode_alloc(&info, setup);
                if (header != 0 || !decoder)
                    continue;
            }
            ok = th_decode_packetin(decoder, &packet, nullptr) >= 0;
            th_ycbcr_buffer ycbcr;
            if (ok && th_decode_ycbcr_out(decoder, ycbcr) == 0)
                frame(ycbcr, info);
        }
    }
    if (decoder)
        th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (streamOpen)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    std::fclose(file);
    return ok && decoder;
}

// Video-range BT.601 in floating point, rounded and clamped.
uint32_t ReferenceRgb(int y, int cb, int cr)
{
    const double l = 1.164383 * (y - 16);
    auto channel = [](double v) { return uint32_t(std::min(255.0, std::max(0.0, std::round(v)))); };
    return channel(l + 1.596027 * (cr - 128)) << 16 | channel(l - 0.391762 * (cb - 128) - 0.812968 * (cr - 128)) << 8 |
           channel(l + 2.017232 * (cb - 128));
}

int ChannelDistance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return most;
}

}  // namespace

// The sample game's intro as the game plays it. Each decoded frame converts
// as a plain floating-point conversion of the same picture does, within two
// levels. And the game's green key leaves the picture inside its rounded
// frame alone: the movie is drawn and encoded so that no colour of the
// picture is tipped into green dominance by the encoder, where the key
// would turn it pink. A few specks at sharp edges are the encoder's; a block
// of the coder's 8 x 8 mostly changed is a fault of the movie.
TEST(MovieFrame, TheIntroConvertsPlainlyAndItsPictureIsUntouchedByTheKey)
{
    SMovieKey game;  // the intro's settings: green keyed, soft edges aside
    game.alpha = true;
    game.mode = 1;
    const int inset = 48;  // clear of the rounded corners and the soft edges
    int frames = 0, worstPlain = 0, worstBlock = 0, worstFrame = -1;
    const bool read = DecodeEachFrame(
        std::string(VEILMARK_SOURCE_DIR) + "/data/Movies/Intro.ogv", [&](const th_ycbcr_buffer frame, const th_info& info) {
            const SMoviePicture picture = CMovieEntity::PictureOf(info);
            const int w = picture.width, h = picture.height;
            std::vector<uint32_t> plain(size_t(w * h)), keyed(size_t(w * h));
            CMovieEntity::WriteFrame(frame, picture, SMovieKey(), plain.data(), w);
            CMovieEntity::WriteFrame(frame, picture, game, keyed.data(), w);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int fx = picture.x + x, fy = picture.y + y;
                    const uint32_t reference = ReferenceRgb(
                        frame[0].data[fy * frame[0].stride + fx],
                        frame[1].data[(fy >> picture.chromaShiftY) * frame[1].stride + (fx >> picture.chromaShiftX)],
                        frame[2].data[(fy >> picture.chromaShiftY) * frame[2].stride + (fx >> picture.chromaShiftX)]);
                    worstPlain = std::max(worstPlain, ChannelDistance(0xFF000000u | reference, plain[size_t(y * w + x)]));
                }
            for (int by = inset; by + 8 <= h - inset; by += 8)
                for (int bx = inset; bx + 8 <= w - inset; bx += 8) {
                    int changed = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x)
                            changed += ChannelDistance(plain[size_t(y * w + x)], keyed[size_t(y * w + x)]) > 8;
                    if (changed > worstBlock) {
                        worstBlock = changed;
                        worstFrame = frames;
                    }
                }
            ++frames;
        });
    ASSERT_TRUE(read) << "data/Movies/Intro.ogv cannot be decoded";
    EXPECT_EQ(120, frames);
    EXPECT_LE(worstPlain, 2);
    EXPECT_LE(worstBlock, 32) << "a block of the picture mostly changed by the key, in frame " << worstFrame;
}
