// Forms from files: finding the boxes of one A4 page scanned at 300 dpi
// (skew, straightening, boxes), in RGB and 8-bit grey, against the 300 ms a
// user may wait, taking a 10-page fillable PDF with its fields against 2 s,
// and the quality of box finding on a generated set of scans (150 to 300
// dpi, JPEG quality 70 to 90, noise, up to 1 degree of skew): boxes missed,
// false boxes and the error of the skew found, against the aims of 5 %, 5 %
// and 0.1 degree.
#include "../tests/common/boxscore.h"
#include "../tests/common/fillablepdf.h"
#include "benchqtmain.h"
#include "benchsummary.h"
#include "formimport/boxdetect.h"
#include "formimport/pdfform.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

const QImage& scan300()
{
    static const QImage image = scanpicture::Draw(scanpicture::UsualForm(7), {300, 0.6, 80, 0.02, 7});
    return image;
}

// The same page as a grey JPEG file gives it: 8-bit grey, straightened as such.
const QImage& scan300Grey()
{
    static const QImage image = scan300().convertToFormat(QImage::Format_Grayscale8);
    return image;
}

void BM_FindBoxesA4At300Dpi(benchmark::State& state, const char* key, const QImage& (*scan)())
{
    std::vector<blw::TFoundBox> boxes;
    scan(); // drawn before the clock runs
    timed(state, key, [&] {
        const double skew = blw::EstimateSkew(scan());
        boxes = blw::FindBoxes(blw::Straighten(scan(), skew), {210, 297});
    });
    state.counters["boxes"] = double(boxes.size());
}
BENCHMARK_CAPTURE(BM_FindBoxesA4At300Dpi, rgb, "find300", scan300)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_FindBoxesA4At300Dpi, grey, "find300grey", scan300Grey)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

const QString& fillable10()
{
    static QTemporaryDir dir;
    static const QString name = [] {
        fillablepdf::Writer w;
        w.Pages.resize(10);
        for (int page = 0; page < 10; ++page)
            for (int i = 0; i < 30; ++i) {
                fillablepdf::Field f;
                f.Name = QStringLiteral("(Seite%1.Feld%2)").arg(page + 1).arg(i + 1).toLatin1();
                f.Page = page;
                f.Rect = QRectF(60 + (i % 2) * 250, 780 - (i / 2) * 48, 220, 20);
                if (i % 5 == 0) {
                    f.MaxLen = 11;
                    f.Flags = 1 << 24;
                }
                w.Pages[size_t(page)].Content += fillablepdf::Box(f.Rect);
                w.Fields.push_back(f);
            }
        const QString file = dir.path() + "/zehn.pdf";
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(w.Build());
        return file;
    }();
    return name;
}

void BM_ImportTenPageFillablePdf(benchmark::State& state)
{
    int marks = 0;
    timed(state, "import10", [&] {
        blw::TFormular form;
        blw::TPdfFieldImport fields;
        blw::AddPdfForm(form, fillable10(), 80, &fields);
        marks = fields.MarkCount;
    });
    state.counters["marks"] = marks;
}
BENCHMARK(BM_ImportTenPageFillablePdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The quality on a set of generated scans, reported once.
void ReportQuality()
{
    int boxes = 0, found = 0, right = 0, pages = 0, skewRight = 0;
    std::vector<double> skewErrors;
    const int dpis[] = {150, 200, 300};
    const int qualities[] = {70, 80, 90};
    const double skews[] = {-1.0, -0.45, 0, 0.3, 0.75, 1.0};
    quint32 seed = 100;
    for (const int dpi : dpis)
        for (const int quality : qualities)
            for (const double skew : skews) {
                const scanpicture::Page page = scanpicture::UsualForm(++seed);
                const QImage picture = scanpicture::Draw(page, {dpi, skew, quality, 0.02, seed});
                const double angle = blw::EstimateSkew(picture);
                skewErrors.push_back(std::abs(angle - skew));
                skewRight += std::abs(angle - skew) < 0.1;
                const boxscore::Score s = boxscore::Compare(
                    page, blw::FindBoxes(blw::Straighten(picture, angle), {210, 297}));
                boxes += s.Boxes;
                found += s.Found;
                right += s.Right;
                ++pages;
            }
    std::sort(skewErrors.begin(), skewErrors.end());
    const double missed = 100.0 * (boxes - right) / boxes;
    const double falseShare = found ? 100.0 * (found - right) / found : 0;
    const double skew95 = skewErrors[size_t(0.95 * double(skewErrors.size() - 1))];
    std::printf("box finding on %d pages: %d boxes, %d found, %d right: recall %.3f, precision %.3f; skew within "
                "0.1 degree on %d pages, 95th percentile of the error %.3f degree\n",
                pages, boxes, found, right, double(right) / boxes, found ? double(right) / found : 1.0, skewRight,
                skew95);
    blw::bench::SummaryRow("formimport/boxes missed on scans", missed, 5, "%", 1.0);
    blw::bench::SummaryRow("formimport/false boxes on scans", falseShare, 5, "%", 1.0);
    blw::bench::SummaryRow("formimport/skew error (95 %)", skew95, 0.1, "deg", 1.0);
}

} // namespace

int main(int argc, char** argv)
{
    return runQtBenchmarks(argc, argv, [] {
        auto& t = timings();
        // The CPU time beside the wall time: on a busy machine the wall
        // time says more about the machine than about the finding.
        if (t.count("find300")) {
            blw::bench::SummaryRow("formimport/find boxes, A4 at 300 dpi", t["find300"].wall * 1e3, 300, "ms", 1.0);
            blw::bench::SummaryRow("formimport/find boxes, A4 at 300 dpi (CPU)", t["find300"].cpu * 1e3, 300, "ms",
                                   1.0);
        }
        if (t.count("find300grey"))
            blw::bench::SummaryRow("formimport/find boxes, A4 at 300 dpi, 8-bit grey", t["find300grey"].wall * 1e3, 300,
                                   "ms", 1.0);
        if (t.count("import10"))
            blw::bench::SummaryRow("formimport/fillable PDF of 10 pages", t["import10"].wall * 1e3, 2000, "ms", 1.0);
        ReportQuality();
    });
}
