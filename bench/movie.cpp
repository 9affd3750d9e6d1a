// Movie frame conversion benchmark: an 800 x 600 Theora movie (encoded here,
// with moving gradients and fine texture so that decoding does real work) is
// decoded from memory with libtheora, and each decoded picture is converted
// to ARGB texels the way the movie entity writes its frame texture.
//
// Printed per frame: decode-only time, decode-plus-convert time, and their
// ratio, plain and with the chroma key and soft edges on. The conversion
// should add no more than a quarter to the decoding (ratio at most 1.25).
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "MovieWriter.h"
#include "Tessarin/Scene/MovieEntity.h"
#include "Tessarin/Scene/MovieFrameRows.h"

namespace {

using EbrelFramework::CMovieEntity;
using EbrelFramework::SMovieKey;

const int kWidth = 800, kHeight = 600, kFrames = 48;

double Seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

moviewriter::Bytes MakeMovie()
{
    moviewriter::MovieSettings settings;
    settings.pictureWidth = kWidth;
    settings.pictureHeight = kHeight;
    settings.fps = 24;
    settings.frames = kFrames;
    settings.quality = 48;
    settings.paint = [](int f, int x, int y) {
        // A drifting key-green backdrop with grain, and a moving warm disc.
        unsigned h = unsigned(x * 73856093) ^ unsigned(y * 19349663) ^ unsigned(f * 83492791);
        const int grain = int((h >> 13) & 15) - 8;
        const double cx = 400 + 250 * std::sin(f * 0.13), cy = 300 + 150 * std::cos(f * 0.11);
        const double r = std::hypot(x - cx, y - cy);
        if (r < 120) {
            const int shade = int(120 - r);
            return moviewriter::Rgb{std::min(255, 120 + shade + grain), std::min(255, 60 + shade / 2 + grain),
                                    std::max(0, 40 + grain)};
        }
        const int wave = int(30 * std::sin((x + f * 6) * 0.02) + 20 * std::cos((y - f * 4) * 0.03));
        return moviewriter::Rgb{std::max(0, 40 + grain), std::min(255, std::max(0, 180 + wave + grain)),
                                std::max(0, 40 + grain)};
    };
    return moviewriter::Multiplex({moviewriter::TheoraPages(settings)});
}

struct Decoder {
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* ctx = nullptr;
    std::vector<ogg_packet> packets;  // the picture packets, pointing into `data`
    std::vector<std::vector<unsigned char>> data;
};

bool Open(const moviewriter::Bytes& file, Decoder& d)
{
    th_info_init(&d.info);
    th_comment_init(&d.comment);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(file.size()));
    std::memcpy(buffer, file.data(), file.size());
    ogg_sync_wrote(&sync, long(file.size()));
    ogg_stream_state stream;
    bool started = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (!started) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            started = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            if (!d.ctx && th_decode_headerin(&d.info, &d.comment, &d.setup, &packet) > 0)
                continue;
            if (!d.ctx)
                d.ctx = th_decode_alloc(&d.info, d.setup);
            d.data.emplace_back(packet.packet, packet.packet + packet.bytes);
            d.packets.push_back(packet);
        }
    }
    for (size_t i = 0; i < d.packets.size(); ++i)
        d.packets[i].packet = d.data[i].data();
    if (started)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    if (!d.ctx)
        return false;
    int level = 0;
    th_decode_ctl(d.ctx, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
    return true;
}

// Decodes every picture `rounds` times; converts each one when a key is
// given. Seconds per frame.
double Run(Decoder& d, int rounds, const SMovieKey* key, std::vector<uint32_t>& texels)
{
    const EbrelFramework::SMoviePicture picture = CMovieEntity::PictureOf(d.info);
    const double start = Seconds();
    int frames = 0;
    for (int round = 0; round < rounds; ++round) {
        ogg_int64_t granule = 0;
        th_decode_ctl(d.ctx, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
        for (ogg_packet packet : d.packets) {
            if (th_decode_packetin(d.ctx, &packet, &granule) != 0)
                continue;
            th_ycbcr_buffer frame;
            th_decode_ycbcr_out(d.ctx, frame);
            if (key)
                CMovieEntity::WriteFrame(frame, picture, *key, texels.data(), 1024);
            ++frames;
        }
    }
    return (Seconds() - start) / std::max(frames, 1);
}

}  // namespace

int main()
{
    std::printf("encoding an %d x %d movie of %d frames...\n", kWidth, kHeight, kFrames);
    const moviewriter::Bytes file = MakeMovie();
    Decoder d;
    if (!Open(file, d)) {
        std::fprintf(stderr, "the movie does not decode\n");
        return 1;
    }
    std::printf("%zu bytes, %zu picture packets\n", file.size(), d.packets.size());
    using EbrelFramework::movieframe::Lanes;
    const Lanes lanes = EbrelFramework::movieframe::WidestLanes();
    std::printf("converting in %s\n",
                lanes == Lanes::Avx2 ? "AVX2 lanes" : (lanes == Lanes::Sse2 ? "SSE2 lanes" : "single pixels"));
    std::vector<uint32_t> texels(size_t(1024) * 1024);

    SMovieKey plain;
    SMovieKey keyed;
    keyed.alpha = true;
    keyed.softEdges = true;
    const int rounds = 6;
    Run(d, 1, &keyed, texels);  // warm up
    // Interleaved, best of three, so that a busy machine disturbs both alike.
    double decode = 1e9, withPlain = 1e9, withKeyed = 1e9;
    for (int i = 0; i < 3; ++i) {
        decode = std::min(decode, Run(d, rounds, nullptr, texels));
        withPlain = std::min(withPlain, Run(d, rounds, &plain, texels));
        withKeyed = std::min(withKeyed, Run(d, rounds, &keyed, texels));
    }
    std::printf("decode only:                         %7.3f ms per frame\n", decode * 1e3);
    std::printf("decode + convert:                    %7.3f ms per frame  ratio %.3f\n", withPlain * 1e3,
                withPlain / decode);
    std::printf("decode + convert, key and soft edges: %6.3f ms per frame  ratio %.3f\n", withKeyed * 1e3,
                withKeyed / decode);
    std::printf("target: ratio at most 1.25 in both -> %s\n",
                withPlain / decode <= 1.25 && withKeyed / decode <= 1.25 ? "met" : "NOT met");
    th_decode_free(d.ctx);
    th_setup_free(d.setup);
    th_comment_clear(&d.comment);
    th_info_clear(&d.info);
    return 0;
}
