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

// The picture as 8-bit grey, sharing nothing with it.
cv::Mat Grey(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat view(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                 size_t(grey.bytesPerLine()));
    return view.clone();
}

// Ink white on black: Otsu's threshold after a slight blur against noise
// and JPEG artefacts.
cv::Mat Ink(const cv::Mat& grey)
{
    cv::Mat blurred, ink;
    cv::GaussianBlur(grey, blurred, cv::Size(3, 3), 0);
    cv::threshold(blurred, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    return ink;
}

// How sharply the rows of ink points stand out when the picture is turned
// back by the angle: the sum of the squares of the row counts.
double ProfileScore(const std::vector<cv::Point>& points, double degrees, int height, std::vector<int>& rows)
{
    const double a = degrees * kPi / 180.0;
    const double s = std::sin(a), c = std::cos(a);
    const int margin = height / 2;
    rows.assign(size_t(height + 2 * margin), 0);
    for (const cv::Point& p : points) {
        const int y = int(std::lround(p.y * c - p.x * s)) + margin;
        if (y >= 0 && y < int(rows.size()))
            ++rows[size_t(y)];
    }
    double score = 0;
    for (int n : rows)
        score += double(n) * n;
    return score;
}

} // namespace

double EstimateSkew(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    // About 150 dpi for an A4 page is plenty: 0.05 degrees move a point
    // one pixel over 1150 pixels.
    QImage work = picture;
    while (work.width() > 1300)
        work = work.scaledToWidth(work.width() / 2, Qt::SmoothTransformation);
    const cv::Mat ink = Ink(Grey(work));
    std::vector<cv::Point> points;
    cv::findNonZero(ink, points);
    if (points.size() < 100)
        return 0;
    // Every other point of a dense page is enough.
    if (points.size() > 400000) {
        std::vector<cv::Point> fewer;
        const size_t step = points.size() / 200000;
        for (size_t i = 0; i < points.size(); i += step)
            fewer.push_back(points[i]);
        points.swap(fewer);
    }
    std::vector<int> rows;
    auto best = [&](double from, double to, double step) {
        double bestAngle = 0, bestScore = -1;
        for (double a = from; a <= to + 1e-9; a += step) {
            const double score = ProfileScore(points, a, ink.rows, rows);
            if (score > bestScore) {
                bestScore = score;
                bestAngle = a;
            }
        }
        return bestAngle;
    };
    const double coarse = best(-3.0, 3.0, 0.1);
    const double fine = best(coarse - 0.1, coarse + 0.1, 0.01);
    return std::abs(fine) < 0.005 ? 0.0 : fine;
}

QImage Straighten(const QImage& picture, double degrees)
{
    if (picture.isNull() || degrees == 0)
        return picture;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const cv::Mat source(rgb.height(), rgb.width(), CV_8UC4, const_cast<uchar*>(rgb.constBits()),
                         size_t(rgb.bytesPerLine()));
    // OpenCV turns counter-clockwise for a positive angle: back by degrees.
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(rgb.width() / 2.0f, rgb.height() / 2.0f), degrees, 1.0);
    QImage result(rgb.size(), QImage::Format_RGB32);
    cv::Mat target(result.height(), result.width(), CV_8UC4, result.bits(), size_t(result.bytesPerLine()));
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
    const cv::Mat ink = Ink(Grey(picture));
    const double sx = ink.cols / paperMM.width(), sy = ink.rows / paperMM.height();

    // Lines: what stays of the ink under long thin kernels, a bit shorter
    // than the smallest box's sides. Letters' strokes are shorter or curved.
    cv::Mat horizontal, vertical, lines;
    const int kh = std::max(3, int(0.8 * kMinBoxWidthMM * sx));
    const int kv = std::max(3, int(0.8 * kMinBoxHeightMM * sy));
    cv::morphologyEx(ink, horizontal, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(kh, 1)));
    cv::morphologyEx(ink, vertical, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, kv)));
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
    // letter's hole are thick: ink all through a band 0.6 to 0.9 mm off the side.
    const int thickFrom = std::max(2, int(0.6 * sx)), thickTo = std::max(3, int(0.9 * sx));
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
        // letters have round ones).
        if (area < 0.85 * double(r.area()))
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
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        if (std::abs(a.Rect.top() - b.Rect.top()) > 1.0)
            return a.Rect.top() < b.Rect.top();
        return a.Rect.left() < b.Rect.left();
    });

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
    std::sort(found.begin(), found.end(), [](const TFoundBox& a, const TFoundBox& b) {
        if (std::abs(a.Rect.top() - b.Rect.top()) > 1.0)
            return a.Rect.top() < b.Rect.top();
        return a.Rect.left() < b.Rect.left();
    });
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
