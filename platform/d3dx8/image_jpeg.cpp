// JPEG through libjpeg-turbo, read from memory. Errors longjmp back to the
// function that set the jump point, which holds no objects with destructors;
// a file that ends before its image does is an error too.
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

#include "image_decode.h"

namespace platform {
namespace d3dx8 {

namespace {

// jpeg_error_mgr has to stay the first member, because libjpeg keeps a pointer to it and the
// callbacks cast that pointer back to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool truncated;
};

// Replaces libjpeg's default of ending the process; control jumps back to whichever of ReadHeader,
// Start or ReadRows last called setjmp.
void OnErrorExit(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
    // Level -1 is a warning, and libjpeg treats data that ends early as only a warning, so it is
    // noted here and checked after the last row.
    if (level == -1 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

// Keeps libjpeg from printing any messages.
void OnOutput(j_common_ptr) {}

bool ReadHeader(jpeg_decompress_struct* cinfo, ErrorManager* err) {
    // Each step sets its own jump point, so a longjmp lands in the step that was running and makes
    // it return false.
    if (setjmp(err->jump)) return false;
    return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

bool Start(jpeg_decompress_struct* cinfo, ErrorManager* err) {
    if (setjmp(err->jump)) return false;
    // BGRA bytes read as one little-endian word give ARGB, the layout DecodedImage uses.
    cinfo->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    // Requiring four components and unscaled output ensures the rows fit the buffer of width x
    // height words.
    return cinfo->output_components == 4 && cinfo->output_width == cinfo->image_width &&
           cinfo->output_height == cinfo->image_height;
}

bool ReadRows(jpeg_decompress_struct* cinfo, ErrorManager* err, uint32_t* pixels) {
    if (setjmp(err->jump)) return false;
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(pixels + size_t(cinfo->output_scanline) * cinfo->output_width);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
    }
    jpeg_finish_decompress(cinfo);
    return !err->truncated;
}

HRESULT Run(const uint8_t* data, size_t size, ImageDescription* desc, DecodedImage* image) {
    if (size < 3 || data[0] != 0xff || data[1] != 0xd8 || data[2] != 0xff)
        return D3DXERR_INVALIDDATA;
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnErrorExit;
    err.mgr.emit_message = OnMessage;
    err.mgr.output_message = OnOutput;
    err.truncated = false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    HRESULT hr = D3DXERR_INVALIDDATA;
    // A null image means describe only: the header is read and no pixels are decoded.
    const bool decode = image != nullptr;
    if (ReadHeader(&cinfo, &err) && cinfo.image_width > 0 && cinfo.image_height > 0) {
        desc->width = int(cinfo.image_width);
        desc->height = int(cinfo.image_height);
        desc->mipLevels = 1;
        desc->format = D3DFMT_X8R8G8B8;
        desc->fileFormat = D3DXIFF_JPG;
        desc->hasAlpha = false;
        hr = D3D_OK;
        if (decode) {
            hr = D3DXERR_INVALIDDATA;
            if (cinfo.image_width <= JDIMENSION(kMaxDecodeSize) &&
                cinfo.image_height <= JDIMENSION(kMaxDecodeSize) && Start(&cinfo, &err)) {
                image->argb.assign(size_t(cinfo.output_width) * cinfo.output_height, 0);
                if (ReadRows(&cinfo, &err, image->argb.data()))
                    hr = D3D_OK;
                else
                    image->argb.clear();
            }
        }
    }
    // This runs on every path after jpeg_create_decompress, including after a longjmp.
    jpeg_destroy_decompress(&cinfo);
    return hr;
}

}  // namespace

HRESULT DescribeJpeg(const uint8_t* data, size_t size, ImageDescription* out) {
    return Run(data, size, out, nullptr);
}

HRESULT DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out) {
    return Run(data, size, &out->description, out);
}

}  // namespace d3dx8
}  // namespace platform
