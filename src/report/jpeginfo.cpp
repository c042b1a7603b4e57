/*
 * Reads a JPEG's header from memory with libjpeg to learn whether a PDF can carry the file
 * undecoded. libjpeg's fatal errors become a longjmp back into readHeader rather than ending the
 * program, and its warnings are dropped.
 */
#include "jpeginfo.h"
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace blw {

namespace {

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void onError(j_common_ptr cinfo)
{
    // Manager is TJpegError's first member, so the err pointer that libjpeg holds is the address
    // of the whole struct, jump buffer included.
    std::longjmp(reinterpret_cast<TJpegError*>(cinfo->err)->Jump, 1);
}

void onMessage(j_common_ptr, int) { }

// Reads the header into info; false when libjpeg gives up. Kept apart from
// any object with a destructor, as longjmp skips them.
bool readHeader(jpeg_decompress_struct& cinfo, TJpegError& error, QByteArrayView file)
{
    cinfo.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = onError;
    error.Manager.emit_message = onMessage;
    // setjmp returns nonzero when onError jumps back, and the decompressor is destroyed before
    // reporting failure.
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.constData()),
                 static_cast<unsigned long>(file.size()));
    const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    if (!ok)
        jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace

bool ReadJpegInfo(QByteArrayView file, TJpegInfo& info)
{
    info = {};
    if (file.isEmpty())
        return false;
    jpeg_decompress_struct cinfo{};
    TJpegError error{};
    if (!readHeader(cinfo, error, file))
        return false;
    const int components = cinfo.num_components;
    const bool shown = cinfo.data_precision == 8 && !cinfo.arith_code && cinfo.image_width > 0 && cinfo.image_height > 0
        && (components == 1 || components == 3 || components == 4);
    if (shown) {
        info.Width = int(cinfo.image_width);
        info.Height = int(cinfo.image_height);
        info.Components = components;
        // An Adobe marker on a four-component file tells that its inks are stored inverted.
        info.InvertedCmyk = components == 4 && cinfo.saw_Adobe_marker;
    }
    jpeg_destroy_decompress(&cinfo);
    return shown;
}

} // namespace blw
