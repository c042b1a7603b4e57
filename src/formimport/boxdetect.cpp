#include "boxdetect.h"

#include "formimport/boxmarks.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace blw {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Smallest box, in mm: a comb box of 3.5 mm pitch, a check box of 3 mm.
constexpr double kMinBoxWidthMM = 2.5;
constexpr double kMinBoxHeightMM = 3.0;
// The resolution boxes are found at, at least: about 150 dpi.
constexpr double kFindDotsPerMM = 150 / 25.4;

// The picture as 8-bit grey, made smaller by a whole factor (each pixel
// the mean of factor × factor pictures' pixels). Shares its pixels with
// the picture where it can: only as long as the picture lives.
cv::Mat Grey(const QImage& picture, int factor)
{
    cv::Mat grey;
    if (picture.format() == QImage::Format_Grayscale8) {
        grey = cv::Mat(picture.height(), picture.width(), CV_8UC1, const_cast<uchar*>(picture.constBits()),
                       size_t(picture.bytesPerLine()));
    } else if (picture.format() == QImage::Format_RGB32) {
        // Blue, green, red and an unused byte in memory.
        const cv::Mat bgra(picture.height(), picture.width(), CV_8UC4, const_cast<uchar*>(picture.constBits()),
                           size_t(picture.bytesPerLine()));
        cv::cvtColor(bgra, grey, cv::COLOR_BGRA2GRAY);
    } else {
        const QImage converted = picture.convertToFormat(QImage::Format_Grayscale8);
        grey = cv::Mat(converted.height(), converted.width(), CV_8UC1, const_cast<uchar*>(converted.constBits()),
                       size_t(converted.bytesPerLine()))
                   .clone();
    }
    factor = std::min({factor, grey.cols, grey.rows});
    if (factor <= 1)
        return grey;
    cv::Mat smaller;
    cv::resize(grey, smaller, cv::Size(grey.cols / factor, grey.rows / factor), 0, 0, cv::INTER_AREA);
    return smaller;
}

// Ink white on black: Otsu's threshold after a slight blur against noise
// and JPEG artefacts. The threshold's grey level goes to level.
cv::Mat Ink(const cv::Mat& grey, double* level = nullptr)
{
    cv::Mat blurred, ink;
    cv::GaussianBlur(grey, blurred, cv::Size(3, 3), 0);
    const double threshold = cv::threshold(blurred, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    if (level)
        *level = threshold;
    return ink;
}

// A picture of less than the finding's resolution (a PDF page shown at
// 96 dpi) enlarged to it, at most twice and to no more pixels than an A0
// page has there: a line of one pixel becomes two, and the sizes of the
// finding keep their meaning in pixels.
cv::Mat AtFindingResolution(const cv::Mat& grey, double dotsPerMM)
{
    constexpr double kMaxPixels = 36e6;
    const double scale = std::min({2.0, kFindDotsPerMM / dotsPerMM, std::sqrt(kMaxPixels / double(grey.total()))});
    if (!(scale > 1.15))
        return grey;
    cv::Mat larger;
    cv::resize(grey, larger, cv::Size(int(grey.cols * scale), int(grey.rows * scale)), 0, 0, cv::INTER_LINEAR);
    return larger;
}

// The lines of one direction: the darkness that stays under a long thin
// kernel (a grey opening), where it reaches level. Taken from the grey
// picture, not from the ink, so that hairlines stay, which the reduction to
// the finding's resolution and the blur make too light for the ink's
// threshold: the lines between comb boxes are often such.
cv::Mat Lines(const cv::Mat& darkness, const cv::Size& kernel, double level)
{
    cv::Mat opened, lines;
    cv::morphologyEx(darkness, opened, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, kernel));
    cv::threshold(opened, lines, level, 255, cv::THRESH_BINARY);
    return lines;
}

// The points of ink, in pixels.
struct TInkPoints {
    std::vector<float> X, Y;
};

// How sharply the rows of ink points stand out when the picture is turned
// back by the angle: the sum of the squares of the row counts, of every
// step-th point.
double ProfileScore(const TInkPoints& points, size_t step, double degrees, int height, std::vector<int>& rows)
{
    const double a = degrees * kPi / 180.0;
    const float s = float(std::sin(a)), c = float(std::cos(a));
    // Turned by 3 degrees at most, no point moves by half the height: the
    // rows above and below keep every one, and no row number is negative.
    const float margin = float(height / 2) + 0.5f;
    rows.assign(size_t(2 * height), 0);
    const size_t n = points.X.size();
    const float* xs = points.X.data();
    const float* ys = points.Y.data();
    for (size_t i = 0; i < n; i += step) {
        const int y = int(ys[i] * c - xs[i] * s + margin);
        if (y >= 0 && y < int(rows.size()))
            ++rows[size_t(y)];
    }
    double score = 0;
    for (int count : rows)
        score += double(count) * count;
    return score;
}

// Rows from the top, each from the left: a row holds the boxes whose tops
// lie within 1 mm below its first box's top. (Tops compared within a
// tolerance are no strict order, which std::sort must have.)
void SortInReadingOrder(std::vector<TFoundBox>& boxes)
{
    auto byTop = [](const TFoundBox& a, const TFoundBox& b) { return a.Rect.top() < b.Rect.top(); };
    auto byLeft = [](const TFoundBox& a, const TFoundBox& b) { return a.Rect.left() < b.Rect.left(); };
    std::sort(boxes.begin(), boxes.end(), byTop);
    for (auto row = boxes.begin(); row != boxes.end();) {
        const double below = row->Rect.top() + 1.0;
        const auto end = std::find_if(row, boxes.end(), [&](const TFoundBox& b) { return b.Rect.top() > below; });
        std::sort(row, end, byLeft);
        row = end;
    }
}

} // namespace

double EstimateSkew(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    // About 150 dpi for an A4 page is plenty: 0.05 degrees move a point
    // one pixel over 1150 pixels.
    const cv::Mat ink = Ink(Grey(picture, (picture.width() + 1299) / 1300));
    std::vector<cv::Point> found;
    cv::findNonZero(ink, found);
    if (found.size() < 100)
        return 0;
    // Every other point of a dense page is enough.
    const size_t keep = std::max<size_t>(1, found.size() / 200000);
    TInkPoints points;
    points.X.reserve(found.size() / keep + 1);
    points.Y.reserve(found.size() / keep + 1);
    for (size_t i = 0; i < found.size(); i += keep) {
        points.X.push_back(float(found[i].x));
        points.Y.push_back(float(found[i].y));
    }
    std::vector<int> rows;
    auto best = [&](double from, double to, double step, size_t every) {
        double bestAngle = 0, bestScore = -1;
        for (double a = from; a <= to + 1e-9; a += step) {
            const double score = ProfileScore(points, every, a, ink.rows, rows);
            if (score > bestScore) {
                bestScore = score;
                bestAngle = a;
            }
        }
        return bestAngle;
    };
    // The coarse search on every fourth point: the rows of a page's lines
    // stand out as clearly.
    const double coarse = best(-3.0, 3.0, 0.1, 4);
    const double fine = best(coarse - 0.1, coarse + 0.1, 0.01, 1);
    return std::abs(fine) < 0.005 ? 0.0 : fine;
}

QImage Straighten(const QImage& picture, double degrees)
{
    if (picture.isNull() || degrees == 0)
        return picture;
    // A grey picture (a grey JPEG file, as scanners write forms) stays
    // grey: a quarter of the bytes to turn.
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    const QImage from = grey ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const cv::Mat source(from.height(), from.width(), grey ? CV_8UC1 : CV_8UC4, const_cast<uchar*>(from.constBits()),
                         size_t(from.bytesPerLine()));
    // OpenCV turns counter-clockwise for a positive angle: back by degrees.
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(from.width() / 2.0f, from.height() / 2.0f), degrees, 1.0);
    QImage result(from.size(), grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    cv::Mat target(result.height(), result.width(), source.type(), result.bits(), size_t(result.bytesPerLine()));
    cv::warpAffine(source, target, turn, target.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255, 255, 255, 255));
    result.setDotsPerMeterX(picture.dotsPerMeterX());
    result.setDotsPerMeterY(picture.dotsPerMeterY());
    return result;
}

std::vector<TFoundBox> FindBoxes(const QImage& picture, const QSizeF& paperMM)
{
    std::vector<TFoundBox> found;
    if (picture.isNull() || !(paperMM.width() > 0) || !(paperMM.height() > 0))
        return found;
    // Boxes are found at about 150 dpi: lines of 0.2 mm are still two
    // pixels wide there, and a quarter of the pixels of a 300-dpi scan is
    // a quarter of the work.
    const double dotsPerMM = std::min(picture.width() / paperMM.width(), picture.height() / paperMM.height());
    const cv::Mat smaller = Grey(picture, std::max(1, int(dotsPerMM / kFindDotsPerMM + 0.1)));
    const cv::Mat grey = AtFindingResolution(smaller,
                                             std::min(smaller.cols / paperMM.width(), smaller.rows / paperMM.height()));
    double threshold = 0;
    const cv::Mat ink = Ink(grey, &threshold);
    const double sx = ink.cols / paperMM.width(), sy = ink.rows / paperMM.height();

    // Lines: long thin kernels, a bit shorter than the smallest box's
    // sides. Letters' strokes are shorter or curved. A line is at least
    // 40 % as dark as the ink's threshold: a hairline of 0.1 mm at 150 dpi
    // is about a third of black.
    cv::Mat darkness, lines;
    cv::bitwise_not(grey, darkness);
    const double lineLevel = 0.4 * (255 - threshold);
    const int kh = std::max(3, int(0.8 * kMinBoxWidthMM * sx));
    const int kv = std::max(3, int(0.8 * kMinBoxHeightMM * sy));
    const cv::Mat horizontal = Lines(darkness, cv::Size(kh, 1), lineLevel);
    const cv::Mat vertical = Lines(darkness, cv::Size(1, kv), lineLevel);
    cv::bitwise_or(horizontal, vertical, lines);
    // A box's sides are lines all along: a hole closed by curves (the
    // classic false boxes "D", "0", "O" in large print) has no such side.
    const int reach = std::max(2, int(0.3 * sx));
    auto lineAlong = [&](const cv::Mat& mask, cv::Rect band, bool horizontalSide) {
        band &= cv::Rect(0, 0, mask.cols, mask.rows);
        if (band.empty())
            return false;
        cv::Mat reduced;
        cv::reduce(mask(band), reduced, horizontalSide ? 0 : 1, cv::REDUCE_MAX);
        return cv::countNonZero(reduced) >= 0.9 * double(horizontalSide ? band.width : band.height);
    };
    // Printed boxes have thin lines; the strokes of bold print around a
    // letter's hole are thick: ink all through a band 0.6 to 0.9 mm off the
    // side's ink. The hole's side lies a pixel inside the ink (the lines
    // are taken down to a lighter grey), and an enlarged picture's lines
    // are wider by a pixel of its own.
    const double enlarged = grey.cols > smaller.cols ? double(grey.cols) / smaller.cols : 0;
    const int thickFrom = std::max(2, int(0.6 * sx + 1 + enlarged));
    const int thickTo = std::max(3, int(0.9 * sx + 1 + enlarged));
    auto thick = [&](cv::Rect band, bool horizontalSide) {
        band &= cv::Rect(0, 0, ink.cols, ink.rows);
        if (band.empty())
            return false;
        cv::Mat reduced;
        cv::reduce(ink(band), reduced, horizontalSide ? 0 : 1, cv::REDUCE_MIN);
        return cv::countNonZero(reduced) >= 0.6 * double(horizontalSide ? band.width : band.height);
    };
    auto thinLines = [&](const cv::Rect& r) {
        const int inX = r.width / 20, inY = r.height / 20, depth = thickTo - thickFrom + 1;
        return !thick({r.x + inX, r.y - thickTo, r.width - 2 * inX, depth}, true)
            && !thick({r.x + inX, r.y + r.height + thickFrom, r.width - 2 * inX, depth}, true)
            && !thick({r.x - thickTo, r.y + inY, depth, r.height - 2 * inY}, false)
            && !thick({r.x + r.width + thickFrom, r.y + inY, depth, r.height - 2 * inY}, false);
    };
    auto foursided = [&](const cv::Rect& r) {
        const int inX = r.width / 20, inY = r.height / 20; // corners may be round from the dilation
        return lineAlong(horizontal, {r.x + inX, r.y - reach, r.width - 2 * inX, reach + 1}, true)
            && lineAlong(horizontal, {r.x + inX, r.y + r.height - 1, r.width - 2 * inX, reach + 1}, true)
            && lineAlong(vertical, {r.x - reach, r.y + inY, reach + 1, r.height - 2 * inY}, false)
            && lineAlong(vertical, {r.x + r.width - 1, r.y + inY, reach + 1, r.height - 2 * inY}, false);
    };
    // Closes corners and gaps that noise and JPEG left in the lines.
    cv::dilate(lines, lines, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));

    // The holes of the outlines are the boxes' insides.
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(lines, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_SIMPLE);
    struct Cell {
        QRectF Rect; // mm
        bool Holds = false; // holds another cell: a frame, not a box
    };
    std::vector<Cell> cells;
    for (size_t i = 0; i < contours.size(); ++i) {
        if (hierarchy[i][3] < 0)
            continue; // an outer outline
        const cv::Rect r = cv::boundingRect(contours[i]);
        const double area = cv::contourArea(contours[i]);
        // Square corners: the hole fills its bounding rectangle (the holes of
        // letters have round ones). The outline runs through the middles of
        // the hole's outer pixels: a square hole of w × h pixels has an area
        // of (w - 1) × (h - 1).
        if (area < 0.85 * double(r.width - 1) * double(r.height - 1))
            continue;
        // The dilation took a pixel off every side of the hole.
        const QRectF mm((r.x - 1) / sx, (r.y - 1) / sy, (r.width + 2) / sx, (r.height + 2) / sy);
        if (mm.width() < kMinBoxWidthMM || mm.height() < kMinBoxHeightMM || mm.width() > 0.9 * paperMM.width()
            || mm.height() > 0.3 * paperMM.height() || !foursided(r) || !thinLines(r))
            continue;
        cells.push_back({mm});
    }
    for (Cell& outer : cells)
        for (const Cell& inner : cells)
            if (&outer != &inner && outer.Rect.contains(inner.Rect.center())
                && outer.Rect.width() * outer.Rect.height() > inner.Rect.width() * inner.Rect.height())
                outer.Holds = true;
    std::erase_if(cells, [](const Cell& c) { return c.Holds; });
    // From the left, so that a row's next box comes after the box it continues.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.Rect.left() < b.Rect.left(); });

    // Rows of equal adjacent boxes: a shared top and bottom line, gaps of
    // one line, the same width, no box much wider than high.
    auto continues = [](const QRectF& a, const QRectF& b) {
        const double tol = 0.6;
        const double gap = b.left() - a.right();
        return std::abs(a.top() - b.top()) <= tol && std::abs(a.bottom() - b.bottom()) <= tol && gap >= -0.2
            && gap <= 1.2 && std::abs(a.width() - b.width()) <= 0.12 * std::max(a.width(), b.width()) + 0.3
            && b.width() <= 2 * b.height();
    };
    std::vector<bool> used(cells.size(), false);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (used[i])
            continue;
        used[i] = true;
        std::vector<QRectF> row{cells[i].Rect};
        if (row[0].width() <= 2 * row[0].height()) {
            for (size_t j = i + 1; j < cells.size(); ++j)
                if (!used[j] && continues(row.back(), cells[j].Rect)) {
                    row.push_back(cells[j].Rect);
                    used[j] = true;
                }
        }
        if (row.size() == 1) {
            found.push_back({row[0], 1});
            continue;
        }
        // Pitch from the boxes' middles; the row from line to line.
        const int n = int(row.size());
        const double pitch = (row.back().center().x() - row.front().center().x()) / (n - 1);
        double top = 0, bottom = 0;
        for (const QRectF& r : row) {
            top += r.top();
            bottom += r.bottom();
        }
        const double left = row.front().center().x() - pitch / 2;
        found.push_back({QRectF(left, top / n, pitch * n, (bottom - top) / n), n});
    }
    SortInReadingOrder(found);
    return found;
}

void PlaceInFoundBox(TTextmark& mark, const TFoundBox& box)
{
    if (box.Cells < 2) {
        mark.Font.SetSize(FittingFontSize(box.Rect.height()));
        PlaceInBox(mark, box.Rect);
        return;
    }
    mark.Font.SetSize(FittingFontSize(box.Rect.height(), box.Pitch()));
    PlaceInComb(mark, box.Rect, box.Cells);
}

const TFoundBox* BoxAt(const std::vector<TFoundBox>& boxes, const QPointF& mm)
{
    for (const TFoundBox& b : boxes)
        if (b.Rect.contains(mm))
            return &b;
    return nullptr;
}

} // namespace blw
