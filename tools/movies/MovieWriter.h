// Writes Ogg/Theora movies (and Ogg Vorbis sounds) from pictures painted in
// code: the movie generator and the movie benchmark share it.
#pragma once

#include "../audio/VorbisEncoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace moviewriter {

typedef std::vector<unsigned char> Bytes;

struct Rgb {
    int r, g, b;
};

// Video-range BT.601 Y'CbCr of an RGB colour, the inverse of the player's
// conversion.
inline void ToYCbCr(const Rgb& c, int& y, int& cb, int& cr)
{
    const double Y = 16 + (65.738 * c.r + 129.057 * c.g + 25.064 * c.b) / 256;
    const double Cb = 128 + (-37.945 * c.r - 74.494 * c.g + 112.439 * c.b) / 256;
    const double Cr = 128 + (112.439 * c.r - 94.154 * c.g - 18.285 * c.b) / 256;
    y = std::min(235, std::max(16, int(std::lround(Y))));
    cb = std::min(240, std::max(16, int(std::lround(Cb))));
    cr = std::min(240, std::max(16, int(std::lround(Cr))));
}

struct MovieSettings {
    int pictureWidth = 16, pictureHeight = 16;
    int pictureX = 0, pictureY = 0;       // where the picture lies in the coded frame
    th_pixel_fmt format = TH_PF_420;
    int fps = 10;
    int frames = 10;
    int quality = 63;
    int serial = 2;
    // The colour of coded-frame pixel (x, y) of frame f; pixels outside the
    // picture are painted too, so a player that ignores the picture region
    // shows them.
    std::function<Rgb(int f, int x, int y)> paint;
};

struct Page {
    Bytes bytes;
    double time;    // when the page's last packet is due, for interleaving
};

inline void AppendPage(std::vector<Page>& pages, const ogg_page& p, double time)
{
    Page page;
    page.bytes.assign(p.header, p.header + p.header_len);
    page.bytes.insert(page.bytes.end(), p.body, p.body + p.body_len);
    page.time = time;
    pages.push_back(page);
}

// The movie's pages: the header pages first (time -1), then one or more data
// pages per frame.
inline std::vector<Page> TheoraPages(const MovieSettings& s)
{
    std::vector<Page> pages;
    th_info info;
    th_info_init(&info);
    info.frame_width = unsigned((s.pictureX + s.pictureWidth + 15) & ~15);
    info.frame_height = unsigned((s.pictureY + s.pictureHeight + 15) & ~15);
    info.pic_width = unsigned(s.pictureWidth);
    info.pic_height = unsigned(s.pictureHeight);
    info.pic_x = unsigned(s.pictureX);
    info.pic_y = unsigned(s.pictureY);
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = s.format;
    info.fps_numerator = unsigned(s.fps);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.quality = s.quality;
    info.target_bitrate = 0;
    th_enc_ctx* enc = th_encode_alloc(&info);
    if (!enc) {
        std::fprintf(stderr, "theora encoder refused the movie\n");
        th_info_clear(&info);
        return pages;
    }
    ogg_stream_state os;
    ogg_stream_init(&os, s.serial);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    bool first = true;
    while (th_encode_flushheader(enc, &comment, &packet) > 0) {
        ogg_stream_packetin(&os, &packet);
        if (first) {  // the first header alone on the stream's first page
            while (ogg_stream_flush(&os, &page))
                AppendPage(pages, page, -1);
            first = false;
        }
    }
    while (ogg_stream_flush(&os, &page))
        AppendPage(pages, page, -1);

    const int fw = int(info.frame_width), fh = int(info.frame_height);
    const int xs = s.format == TH_PF_444 ? 0 : 1;
    const int ys = s.format == TH_PF_420 ? 1 : 0;
    const int cw = fw >> xs, ch = fh >> ys;
    std::vector<unsigned char> Y(size_t(fw * fh)), Cb(size_t(cw * ch)), Cr(size_t(cw * ch));
    std::vector<int> sumB(size_t(cw * ch)), sumR(size_t(cw * ch));
    for (int f = 0; f < s.frames; ++f) {
        std::fill(sumB.begin(), sumB.end(), 0);
        std::fill(sumR.begin(), sumR.end(), 0);
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                int l, b, r;
                ToYCbCr(s.paint(f, x, y), l, b, r);
                Y[size_t(y * fw + x)] = (unsigned char)l;
                sumB[size_t((y >> ys) * cw + (x >> xs))] += b;
                sumR[size_t((y >> ys) * cw + (x >> xs))] += r;
            }
        const int n = (1 << xs) * (1 << ys);
        for (size_t i = 0; i < Cb.size(); ++i) {
            Cb[i] = (unsigned char)((sumB[i] + n / 2) / n);
            Cr[i] = (unsigned char)((sumR[i] + n / 2) / n);
        }
        th_ycbcr_buffer buffer;
        buffer[0] = {fw, fh, fw, Y.data()};
        buffer[1] = {cw, ch, cw, Cb.data()};
        buffer[2] = {cw, ch, cw, Cr.data()};
        th_encode_ycbcr_in(enc, buffer);
        const int last = f == s.frames - 1;
        while (th_encode_packetout(enc, last, &packet) > 0)
            ogg_stream_packetin(&os, &packet);
        // A page per frame, as a player reading ahead by pages expects.
        while (ogg_stream_flush(&os, &page))
            AppendPage(pages, page, double(f) / s.fps);
    }
    ogg_stream_clear(&os);
    th_comment_clear(&comment);
    th_encode_free(enc);
    th_info_clear(&info);
    return pages;
}

// Mono Ogg Vorbis pages of the samples (-1..1).
inline std::vector<Page> VorbisPages(int rate, const std::vector<float>& samples, int serial)
{
    std::vector<Page> pages;
    vorbisencoder::EncodeVorbis(1, rate, samples, serial,
                                [&pages](const ogg_page& page, double time) { AppendPage(pages, page, time); });
    return pages;
}

// One file of several streams: every stream's first page, then the other
// header pages, then the data pages in time order.
inline Bytes Multiplex(const std::vector<std::vector<Page>>& streams)
{
    Bytes out;
    std::vector<size_t> at(streams.size(), 0);
    for (size_t s = 0; s < streams.size(); ++s)
        if (!streams[s].empty()) {
            out.insert(out.end(), streams[s][0].bytes.begin(), streams[s][0].bytes.end());
            at[s] = 1;
        }
    for (size_t s = 0; s < streams.size(); ++s)
        for (; at[s] < streams[s].size() && streams[s][at[s]].time < 0; ++at[s])
            out.insert(out.end(), streams[s][at[s]].bytes.begin(), streams[s][at[s]].bytes.end());
    for (;;) {
        size_t best = streams.size();
        for (size_t s = 0; s < streams.size(); ++s)
            if (at[s] < streams[s].size() &&
                (best == streams.size() || streams[s][at[s]].time < streams[best][at[best]].time))
                best = s;
        if (best == streams.size())
            break;
        const Bytes& b = streams[best][at[best]++].bytes;
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

inline bool WriteFile(const std::string& path, const Bytes& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace moviewriter
