// Fuzzes finding boxes on a page picture. The input is a small header
// (the picture's format, width and height in pixels, the paper's width and
// height in tenths of a millimetre, whether to straighten first) and the
// picture's pixel bytes, repeated to fill it. Besides crashes and sanitizer
// reports it checks:
// - the skew found lies within the range searched, and straightening keeps
//   the picture's size;
// - every box found has at least one cell, a size above nothing and lies
//   on the paper; boxes come in reading order;
// - the box at a box's middle is found again, and a mark placed in any box
//   is a valid mark.
#include "formimport/boxdetect.h"
#include "model/formular.h"
#include <QImage>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace blw;

namespace {

[[noreturn]] void fail(const char* what, const QImage& picture, const QSizeF& paper)
{
    std::fprintf(stderr, "%s: %dx%d pixels (format %d) on %.1f x %.1f mm\n", what, picture.width(), picture.height(),
                 int(picture.format()), paper.width(), paper.height());
    std::abort();
}

int word(const uint8_t* p)
{
    return p[0] | (p[1] << 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 10;
    if (size < kHeader)
        return 0;
    static const QImage::Format formats[] = {QImage::Format_Grayscale8, QImage::Format_RGB32,    QImage::Format_Mono,
                                             QImage::Format_ARGB32,     QImage::Format_Indexed8, QImage::Format_RGB888};
    const QImage::Format format = formats[data[0] % std::size(formats)];
    // Up to 1024 pixels a side keeps a run short; the sizes that matter are
    // the small and odd ones.
    const int width = word(data + 1) % 1024 + 1, height = word(data + 3) % 1024 + 1;
    const QSizeF paper(word(data + 5) / 10.0, word(data + 7) / 10.0);
    const bool straighten = data[9] & 1;
    QImage picture(width, height, format);
    if (picture.isNull())
        return 0;
    if (format == QImage::Format_Indexed8) {
        QList<QRgb> greys;
        for (int i = 0; i < 256; ++i)
            greys << qRgb(i, i, i);
        picture.setColorTable(greys);
    } else if (format == QImage::Format_Mono) {
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    }
    const uint8_t* pixels = data + kHeader;
    const size_t count = size - kHeader;
    for (int y = 0; y < height; ++y) {
        uchar* line = picture.scanLine(y);
        const size_t bytes = size_t(picture.bytesPerLine());
        if (count == 0)
            std::memset(line, 0xff, bytes);
        else
            for (size_t x = 0; x < bytes; ++x)
                line[x] = pixels[(size_t(y) * bytes + x) % count];
    }

    QImage page = picture;
    if (straighten) {
        const double skew = EstimateSkew(picture);
        if (!std::isfinite(skew) || std::abs(skew) > 3.2)
            fail("a skew outside the range searched", picture, paper);
        page = Straighten(picture, skew);
        if (page.size() != picture.size())
            fail("straightening changed the size", picture, paper);
    }
    const std::vector<TFoundBox> boxes = FindBoxes(page, paper);
    TFormular form;
    TFormularPage& marks = *form.Pages(form.AddPage());
    const QRectF onPaper = QRectF(QPointF(0, 0), paper).adjusted(-1, -1, 1, 1);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TFoundBox& b = boxes[i];
        if (b.Cells < 1 || !(b.Rect.width() > 0) || !(b.Rect.height() > 0) || !onPaper.contains(b.Rect))
            fail("a box that cannot be", picture, paper);
        if (i > 0 && b.Rect.top() < boxes[i - 1].Rect.top() - 1.0)
            fail("boxes out of reading order", picture, paper);
        if (!BoxAt(boxes, b.Rect.center()))
            fail("a box not found at its middle", picture, paper);
        TTextmark& mark = *marks.Textmarks(marks.AddTextmark());
        PlaceInFoundBox(mark, b);
        if (mark.CharCount < TTextmark::kMinCharCount || mark.CharCount > TTextmark::kMaxCharCount
            || mark.CharSpacing < 0 || mark.CharSpacing > TTextmark::kMaxCharSpacing || mark.Font.Size() < 1)
            fail("a mark that cannot be", picture, paper);
    }
    return 0;
}
