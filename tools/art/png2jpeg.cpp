// Turns the drawn backgrounds into the JPEG files the game loads:
//   png2jpeg <quality> <in.png> <out.jpg> [<in.png> <out.jpg> ...]
// Baseline JPEG, 4:2:0, optimised Huffman tables, no metadata: the output
// depends only on the pixels and libjpeg's encoder, so a run again gives the
// same bytes. Alpha is dropped (the backgrounds are opaque).
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

bool ReadPng(const char* path, std::vector<unsigned char>& rgb, unsigned& width, unsigned& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        std::fprintf(stderr, "png2jpeg: cannot read %s: %s\n", path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "png2jpeg: cannot decode %s: %s\n", path, image.message);
        png_image_free(&image);
        return false;
    }
    width = image.width;
    height = image.height;
    return true;
}

bool WriteJpeg(const char* path, int quality, const std::vector<unsigned char>& rgb, unsigned width,
               unsigned height)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "png2jpeg: cannot write %s\n", path);
        return false;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.write_JFIF_header = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&rgb[size_t(cinfo.next_scanline) * width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr, "usage: png2jpeg <quality> <in.png> <out.jpg> [...]\n");
        return 2;
    }
    const int quality = std::atoi(argv[1]);
    for (int i = 2; i + 1 < argc; i += 2) {
        std::vector<unsigned char> rgb;
        unsigned w = 0, h = 0;
        if (!ReadPng(argv[i], rgb, w, h) || !WriteJpeg(argv[i + 1], quality, rgb, w, h))
            return 1;
    }
    return 0;
}
