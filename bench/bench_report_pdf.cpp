// Building, preparing and writing a 50-page report to PDF: 40 text objects
// per page (values from the callback, a third of them with a number
// format) and an A4 background picture (a JPEG of a scanned page at
// 150 dpi) on every page. Once with one picture shared by all pages (a
// form whose pages look alike, or a copy printed many times), once with a
// picture of its own on every page, and once without pictures (the cost of
// the texts alone). Beside them the limit: writing the 50 JPEG files'
// bytes, which is all a PDF that carries the pictures as they are must do
// with them; and for comparison what Qt's own PDF writer did with every
// picture (decoding and compressing it again); and as a second reference
// Qt alone drawing the report's 2000 texts into a PDF file, the least any
// PDF of these pages drawn through Qt costs. At the end the report with a
// picture per page beside its limit, in time and in the file's size beside
// the pictures' sum, and beside that least cost of the texts. Peak memory is the process's maximum resident
// size after the run.
#include "report/frxreport.h"
#include "benchqtmain.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include "benchscan.h"
#include "benchsummary.h"
#include <benchmark/benchmark.h>

using namespace blw;

namespace {

constexpr int kPages = 50;
constexpr int kObjects = 40;

const TPicture& sharedPicture()
{
    static const TPicture picture = TPicture::FromImageAsJpeg(scannedPage(0), 80);
    return picture;
}

const std::vector<TPicture>& ownPictures()
{
    static const std::vector<TPicture> pictures = [] {
        std::vector<TPicture> v;
        for (int i = 0; i < kPages; ++i)
            v.push_back(TPicture::FromImageAsJpeg(scannedPage(i + 1), 80));
        return v;
    }();
    return pictures;
}

std::optional<TfrxValue> value(const QString& name)
{
    if (!name.startsWith("Feld"))
        return std::nullopt;
    const int n = name.mid(4).toInt();
    if (n % 3 == 0)
        return TfrxValue(QStringLiteral("%1,%2").arg(n * 17).arg(n % 100));
    return TfrxValue(QStringLiteral("Wert %1 für das Feld").arg(n));
}

enum Pictures { NoPicture, SharedPicture, OwnPictures };

// The report as the fill-in window builds it from a form.
void build(TfrxReport& report, Pictures pictures)
{
    report.Clear();
    report.ReportName = "Benchmark";
    report.OnGetValue = value;
    TFontDesc font;
    font.Name = "DejaVu Sans";
    font.SetSize(10);
    font.Color = clBlack;
    for (int p = 0; p < kPages; ++p) {
        TfrxReportPage* page = report.AddPage();
        page->SetName(QStringLiteral("Page%1").arg(p + 1));
        page->SetPaperSize(DMPAPER_USER);
        page->Orientation = poPortrait;
        page->PaperWidth = 210;
        page->PaperHeight = 297;
        if (pictures == SharedPicture)
            page->BackPicture = sharedPicture();
        else if (pictures == OwnPictures)
            page->BackPicture = ownPictures()[p];
        page->BackPictureVisible = true;
        page->BackPicturePrintable = true;
        for (int i = 0; i < kObjects; ++i) {
            const int n = p * kObjects + i + 1;
            TfrxMemoView* m = page->AddMemo();
            m->SetName(QStringLiteral("Feld%1").arg(n));
            m->Font = font;
            m->GapX = 0;
            m->GapY = 0;
            m->WordWrap = false;
            m->VAlign = vaTop;
            if (n % 3 == 0) {
                m->DisplayFormat = {fkNumeric, "#,##0.00"};
                m->HideZeros = true;
            }
            m->Text = QStringLiteral("[Feld%1]").arg(n);
            m->Top = (20 + 6 * i) * fr1mm;
            m->Height = m->CalcHeight();
            m->Width = m->CalcWidth();
            m->AutoWidth = true;
            const int align = i % 3;
            m->HAlign = align == 0 ? haLeft : align == 1 ? haRight : haCenter;
            const double anchor = (align == 0 ? 20 : align == 1 ? 190 : 105) * fr1mm;
            m->Left = align == 0 ? anchor : align == 1 ? anchor - m->Width : anchor - m->Width / 2;
        }
    }
}

qint64 g_ownPdfSize = 0;

void BM_ReportToPdf(benchmark::State& state)
{
    const auto pictures = Pictures(state.range(0));
    pictures == SharedPicture ? (void)sharedPicture() : (void)ownPictures();
    QTemporaryDir dir;
    const QString file = dir.filePath("bench.pdf");
    qint64 size = 0;
    timed(state, "pdf/" + std::to_string(int(pictures)), [&] {
        TfrxReport report;
        build(report, pictures);
        report.Prepare();
        report.ExportToPDF(file, true);
        size = QFileInfo(file).size();
    });
    if (pictures == OwnPictures)
        g_ownPdfSize = size;
    state.counters["pdf_MB"] = double(size) / (1024 * 1024);
    state.counters["peak_RSS_MB"] = double(peakRssMB());
    state.SetLabel(pictures == SharedPicture     ? "one picture for all pages"
                       : pictures == OwnPictures ? "a picture per page"
                                                 : "no pictures");
}

qint64 jpegBytes()
{
    qint64 sum = 0;
    for (const TPicture& picture : ownPictures())
        sum += picture.FileData().size();
    return sum;
}

// The limit: the 50 pictures' JPEG files written, each as a file of its own.
void BM_PicturesWritten(benchmark::State& state)
{
    std::vector<QByteArray> files;
    for (const TPicture& picture : ownPictures())
        files.push_back(picture.FileData());
    QTemporaryDir dir;
    timed(state, "jpegs", [&] {
        for (size_t i = 0; i < files.size(); ++i) {
            QFile f(dir.filePath(QStringLiteral("seite%1.jpg").arg(i + 1)));
            if (!f.open(QIODevice::WriteOnly) || f.write(files[i]) != files[i].size())
                state.SkipWithError("a picture could not be written");
        }
    });
    state.counters["jpeg_MB"] = double(jpegBytes()) / (1024 * 1024);
    state.SetLabel("write the 50 JPEG files");
}

// Qt alone drawing the report's texts into a PDF file at the resolution the
// report is written at: each value at its place in the report's font,
// nothing measured, aligned or formatted, no pictures.
void BM_BareQtTexts(benchmark::State& state)
{
    std::vector<QString> texts;
    for (int n = 1; n <= kPages * kObjects; ++n)
        texts.push_back(value(QStringLiteral("Feld%1").arg(n))->toString());
    QTemporaryDir dir;
    const QString file = dir.filePath("texts.pdf");
    timed(state, "texts", [&] {
        QPdfWriter writer(file);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10);
        painter.setFont(font);
        const double mm = 1200 / 25.4;
        for (int p = 0; p < kPages; ++p) {
            if (p > 0)
                writer.newPage();
            for (int i = 0; i < kObjects; ++i)
                painter.drawText(QPointF(20 * mm, (24 + 6 * i) * mm), texts[size_t(p * kObjects + i)]);
        }
    });
    state.SetLabel("Qt alone: 2000 texts into a PDF");
}

// What a picture per page costs any PDF written through Qt: decode the
// JPEG, compress it again at Qt's quality of 94.
void BM_PicturesBaseline(benchmark::State& state)
{
    (void)ownPictures();
    for (auto _ : state) {
        for (const TPicture& picture : ownPictures()) {
            const QImage image = QImage::fromData(picture.FileData(), "JPG");
            QByteArray out;
            QBuffer buf(&out);
            buf.open(QIODevice::WriteOnly);
            QImageWriter writer(&buf, "jpeg");
            writer.setQuality(94);
            writer.write(image);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetLabel("decode and re-encode 50 pictures");
}

} // namespace

// Each comparison runs twice in turns; the faster run of each side counts.
#define BLW_PDF_BENCHMARKS(round)                                                                                      \
    BENCHMARK(BM_ReportToPdf)                                                                                          \
        ->Name("BM_ReportToPdf" #round)                                                                                \
        ->Arg(SharedPicture)                                                                                           \
        ->Arg(OwnPictures)                                                                                             \
        ->Arg(NoPicture)                                                                                               \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK(BM_PicturesWritten)->Name("BM_PicturesWritten" #round)->Unit(benchmark::kMillisecond)->Iterations(3);    \
    BENCHMARK(BM_BareQtTexts)->Name("BM_BareQtTexts" #round)->Unit(benchmark::kMillisecond)->Iterations(3)

BLW_PDF_BENCHMARKS(_1);
BLW_PDF_BENCHMARKS(_2);
BENCHMARK(BM_PicturesBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    const int result = runQtBenchmarks(argc, argv);
    const std::string own = "pdf/" + std::to_string(int(OwnPictures));
    blw::bench::SummaryRowOfTimings("50-page report with a picture per page to PDF / writing the 50 JPEG files", own,
                                    "jpegs", 1.5);
    // The same without the texts' share: what the pictures add to the report.
    auto& t = timings();
    const std::string none = "pdf/" + std::to_string(int(NoPicture));
    if (t.count(own) && t.count(none) && t.count("jpegs"))
        blw::bench::SummaryRow(
            "the pictures' share of that report (with - without pictures) / writing the 50 JPEG files",
            (t[own].wall - t[none].wall) * 1e3, t["jpegs"].wall * 1e3, "ms", 1.5);
    // Beside what Qt alone takes for the texts: the report without pictures,
    // and with them beside the texts and the JPEG files together.
    if (t.count(none) && t.count("texts"))
        blw::bench::SummaryRow("50-page report without pictures to PDF / Qt alone drawing its 2000 texts into a PDF",
                               t[none].wall * 1e3, t["texts"].wall * 1e3, "ms", 1.5);
    if (t.count(own) && t.count("texts") && t.count("jpegs"))
        blw::bench::SummaryRow(
            "50-page report with a picture per page to PDF / Qt alone drawing its texts + writing the 50 JPEG files",
            t[own].wall * 1e3, (t["texts"].wall + t["jpegs"].wall) * 1e3, "ms", 1.5);
    // The same two in the process's CPU time, which the load of a busy
    // machine moves less than the wall clock (waiting for the disk apart).
    if (t.count(own) && t.count("jpegs"))
        blw::bench::SummaryRow("(CPU) 50-page report with a picture per page to PDF / writing the 50 JPEG files",
                               t[own].cpu * 1e3, t["jpegs"].cpu * 1e3, "ms", 1.5);
    if (t.count(none) && t.count("texts"))
        blw::bench::SummaryRow("(CPU) 50-page report without pictures to PDF / Qt alone drawing its 2000 texts",
                               t[none].cpu * 1e3, t["texts"].cpu * 1e3, "ms", 1.5);
    blw::bench::SummaryRow("that PDF's size / the 50 JPEG files' bytes", double(g_ownPdfSize) / (1024 * 1024),
                           double(jpegBytes()) / (1024 * 1024), "MB", 1.05);
    return result;
}
