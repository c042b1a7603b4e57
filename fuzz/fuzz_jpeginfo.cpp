// Fuzzes the reading of a JPEG header for PDF files. Besides crashes and
// sanitizer reports it checks that a header that is read describes a
// picture a PDF can carry: a size of at least one pixel and 1, 3 or 4
// components, Adobe's inverted inks only with 4.
#include "report/jpeginfo.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace blw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TJpegInfo info;
    if (!ReadJpegInfo(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), info))
        return 0;
    const bool sound = info.Width > 0 && info.Height > 0
        && (info.Components == 1 || info.Components == 3 || info.Components == 4)
        && (!info.InvertedCmyk || info.Components == 4);
    if (!sound) {
        std::fprintf(stderr, "an impossible header: %dx%d, %d components\n", info.Width, info.Height, info.Components);
        std::abort();
    }
    return 0;
}
