#pragma once
// What a PDF needs to know of a JPEG file to carry it as it is: read from
// its header by libjpeg, without decoding the picture.
#include <QByteArrayView>

namespace blw {

struct TJpegInfo {
    int Width = 0;
    int Height = 0;
    // 1 (grey), 3 (colour) or 4 (CMYK).
    int Components = 0;
    // An Adobe CMYK JPEG stores its inks inverted.
    bool InvertedCmyk = false;
};

// The header of a JPEG file that a PDF reader shows as it is: baseline or
// progressive, 8 bits, Huffman coded, 1, 3 or 4 components. False for
// anything else (arithmetic coding, 12 bits, a broken header), which must
// be decoded and written in another way.
bool ReadJpegInfo(QByteArrayView file, TJpegInfo& info);

} // namespace blw
