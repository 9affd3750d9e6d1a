// Ogg Vorbis encoding shared by the fixture generators: the sound fixtures
// (tools/audio) and the sound streams of the movies (tools/movies).
#pragma once

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace vorbisencoder {

// Called with each finished page and the time in seconds its data starts at:
// -1 for the header pages, else the position of the samples being encoded
// (the whole length for the pages flushed at the end).
typedef std::function<void(const ogg_page& page, double time)> PageSink;

// Encodes interleaved samples (-1..1) of `channels` channels at `rate` Hz,
// quality 0.3, as one Ogg stream with the serial number: the identification
// header alone on the first page, the comment and codebook headers on the
// second, then the audio in blocks of 1024 frames. False, with a message and
// no pages, when the encoder refuses the format.
inline bool EncodeVorbis(int channels, int rate, const std::vector<float>& samples, int serial,
                         const PageSink& sink)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0) {
        std::fprintf(stderr, "vorbis encoder refused %d channels at %d Hz\n", channels, rate);
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_page page;
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    while (ogg_stream_flush(&os, &page))
        sink(page, -1);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    while (ogg_stream_flush(&os, &page))
        sink(page, -1);

    const long frames = long(samples.size()) / channels;
    const long kBlock = 1024;
    for (long at = 0;; at += kBlock) {
        const long n = std::max(0L, std::min(kBlock, frames - at));
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[size_t((at + i) * channels + c)];
        }
        vorbis_analysis_wrote(&vd, int(n));  // 0 marks the end
        ogg_packet packet;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page))
                    sink(page, double(at) / rate);
            }
        }
        if (n <= 0)
            break;
    }
    while (ogg_stream_flush(&os, &page))
        sink(page, double(frames) / rate);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

}  // namespace vorbisencoder
